/*
 * Tests the icon code: choosing which image of an .ico file to draw, refusing malformed files, and
 * turning the program's embedded icons into handles. The choice and refusal tests build .ico bytes
 * in memory with IconFile, so each case sets the widths and directory offsets itself. The last
 * test loads the real resources and checks the handle's mask against the system icon width.
 */
#include "platform/win32/Win32Handles.h"
#include "platform/win32/Win32Icons.h"
#include "resources/Icons.h"

#include <gtest/gtest.h>

namespace quillbox::win32::test {

namespace {

// An .ico file's header and directory for images of the given widths (square), each image 40
// bytes of nothing, laid out one after another.
std::string IconFile(const std::vector<int>& widths)
{
    // The header is reserved 0, type 1, then the image count in two little-endian bytes whose high
    // byte is 0, so the count holds at most 255.
    std::string file = {0, 0, 1, 0, static_cast<char>(widths.size()), 0};
    const std::size_t imageSize = 40;
    // The first image starts after the 6-byte header and one 16-byte entry per image; for three
    // widths that is 6 + 48 = 54.
    std::size_t offset = 6 + 16 * widths.size();
    for (const int width : widths) {
        // A width of 256 is stored as byte 0, because a byte holds at most 255.
        const char w = static_cast<char>(width == 256 ? 0 : width);
        // The fields are width, height, colour count 0, reserved 0, planes 1 and bit count 4, each
        // 16-bit field little-endian; the size and offset follow.
        file += std::string{w, w, 0, 0, 1, 0, 4, 0};
        // Writes the size, then the offset, as four little-endian bytes each; an offset of 54
        // becomes 36 00 00 00.
        for (const std::size_t value : {imageSize, offset})
            for (int i = 0; i < 4; ++i)
                file.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        offset += imageSize;
    }
    // The file ends exactly where the last image ends, so dropping one byte makes that image reach
    // past the end.
    return file + std::string(imageSize * widths.size(), '\0');
}

} // namespace

TEST(Win32Icons, PicksTheImageToDraw)
{
    const struct
    {
        const char* Name;
        std::vector<int> Widths;
        int Wanted;
        int Picked;
    } cases[] = {
        {"the only image", {32}, 32, 32},
        {"the exact size among others", {16, 32, 48}, 32, 32},
        {"the smallest larger one", {16, 48, 64}, 32, 48},
        {"else the largest", {16, 24}, 32, 24},
        {"a width byte of 0 means 256", {16, 256}, 128, 256},
    };
    // The rule the cases show: an exact width wins, else the smallest wider image, else the
    // widest. With {16, 48, 64} and 32 wanted, 48 is picked, and a stored 0 comes back as 256.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto entry = PickIconEntry(IconFile(c.Widths), c.Wanted);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->Width, c.Picked);
    }
}

TEST(Win32Icons, RefusesBytesThatAreNoIconFile)
{
    // One byte short: the only image runs from offset 22 to 62, but the file is 61 bytes long.
    std::string pointsOutside = IconFile({32});
    pointsOutside.resize(pointsOutside.size() - 1);
    const struct
    {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"empty", ""},
        {"a cursor file", std::string{0, 0, 2, 0, 1, 0} + IconFile({32}).substr(6)},
        {"no images", std::string{0, 0, 1, 0, 0, 0}},
        {"a directory longer than the file", std::string{0, 0, 1, 0, 3, 0} + std::string(16, '\0')},
        {"an image reaching past the end", pointsOutside},
    };
    // A cursor file has type 2, and a zero count has no image. A directory claiming three entries
    // needs 54 bytes, but that file has 22. The picker and CreateIconFromFile must each refuse
    // every case, the latter with a null handle.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(PickIconEntry(c.Bytes, 32).has_value());
        EXPECT_EQ(CreateIconFromFile(c.Bytes, 32), nullptr);
    }
}

TEST(Win32Icons, MakesIconHandlesFromTheProgramsIcons)
{
    TWin32Icons icons;
    for (const std::string_view image : {resources::MainIcon(), resources::PromptIcon(), resources::AboutIcon()}) {
        const THandle icon = icons.CreateIconFromImage(std::string(image));
        // GetIconInfo hands back copies of the mask and colour bitmaps that the caller must
        // delete, which is why they are freed before the icon is destroyed.
        ASSERT_NE(icon, 0u);
        ICONINFO info{};
        ASSERT_TRUE(::GetIconInfo(ToHicon(icon), &info));
        BITMAP mask{};
        ::GetObjectW(info.hbmMask, sizeof mask, &mask);
        // The icon is made at the system icon width, whatever sizes the resource holds.
        EXPECT_EQ(mask.bmWidth, static_cast<LONG>(::GetSystemMetrics(SM_CXICON)));
        ::DeleteObject(info.hbmMask);
        ::DeleteObject(info.hbmColor);
        icons.DestroyIcon(icon);
    }
}

} // namespace quillbox::win32::test
