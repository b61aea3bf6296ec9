/*
 * Exercises TWin32FileSystem against a real directory under the system temp path, which
 * TTempDirectory creates and makes current for each test and removes afterwards. Clips are written
 * through CreateClipFile: a temporary is created in the target directory, written and flushed,
 * then either named with NameAs, which must not replace anything, or put over an existing file
 * with Replace. The checks cover the MAX_PATH and name-length limits counted in UTF-16 units,
 * Unicode names, telling files from directories, directory listings, EInOutError codes and
 * messages, and how temporaries are hidden, shared and cleaned up. Results are read back with
 * std::filesystem and raw Win32 calls rather than through the class under test.
 */
#include "Raised.h"

#include "platform/win32/WideText.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32Handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace quillbox::win32::test {

namespace {

// A fresh directory of the test's own, the current directory while it lives.
class TTempDirectory
{
public:
    // The directory is named after the process id, so test processes running side by side don't
    // share one; remove_all first clears whatever an earlier process with the same id left behind.
    TTempDirectory()
    {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        FPath = std::filesystem::path(temp) / (L"quillbox-test-" + std::to_wstring(::GetCurrentProcessId()));
        std::filesystem::remove_all(FPath);
        std::filesystem::create_directories(FPath);
        // The previous directory is saved so the destructor can restore it; while this object
        // lives, relative paths resolve inside FPath.
        FPrevious = std::filesystem::current_path();
        std::filesystem::current_path(FPath);
    }
    // Not copyable: each copy's destructor would restore the current directory and delete FPath
    // again.
    TTempDirectory(const TTempDirectory&) = delete;
    TTempDirectory& operator=(const TTempDirectory&) = delete;
    ~TTempDirectory()
    {
        // The current directory is moved back first because Windows won't remove a directory that
        // is a process's current directory; the error_code overload keeps remove_all from throwing
        // out of the destructor.
        std::filesystem::current_path(FPrevious);
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }

    // The UTF-8 path of `name` in the directory.
    std::string operator/(const std::string& name) const { return WideToUtf8((FPath / Utf8ToWide(name)).wstring()); }
    // The directory itself in UTF-8, with no trailing backslash, since FPath ends in the
    // directory's own name.
    std::string Utf8() const { return WideToUtf8(FPath.wstring()); }

private:
    std::filesystem::path FPath;
    std::filesystem::path FPrevious;
};

// Reads the whole file in binary mode, so a \r\n comes back as the same two bytes; a file that
// can't be opened reads as an empty string.
std::string Contents(const std::string& path)
{
    std::ifstream in(std::filesystem::path(Utf8ToWide(path)), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Saves `bytes` under `path` as a clip is saved: in a temporary beside it, flushed, then named.
void Write(IFileSystem& files, const std::string& path, bool replace, const std::string& bytes)
{
    // The temporary goes into the directory part of path, everything before its last backslash,
    // e.g. dir\day for dir\day\1.txt.
    auto file = files.CreateClipFile(path.substr(0, path.rfind('\\')));
    file->Write(bytes);
    file->Flush();
    // A failed ASSERT_TRUE below returns only from Write, not from the calling test, though the
    // failure is still recorded.
    if (replace)
        file->Replace(path);
    else
        ASSERT_TRUE(file->NameAs(path));
}

// The names in a directory, hidden ones included, sorted.
std::vector<std::string> Names(const std::string& directory)
{
    std::vector<std::string> names;
    // directory_iterator skips only . and .., so hidden temporaries are listed too; sorting makes
    // the result comparable with a literal vector.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(Utf8ToWide(directory))))
        names.push_back(WideToUtf8(entry.path().filename().wstring()));
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(Win32FileSystem, PathFitsTheMaxPathRules)
{
    const std::string drive = "C:\\";
    const struct
    {
        const char* Name;
        std::string Path;
        bool Fits;
    } cases[] = {
        {"259 units in all", drive + std::string(256, 'a'), false},
        {"a name of 255", drive + std::string(255, 'a'), true},
        {"a name of 256", drive + "d\\" + std::string(256, 'a'), false},
        {"259 units over several names", drive + std::string(200, 'a') + "\\" + std::string(55, 'b'), true},
        {"260 units", drive + std::string(200, 'a') + "\\" + std::string(56, 'b'), false},
        // Counted in UTF-16 units, not in UTF-8 bytes: 255 kanji are 765 bytes but fit.
        {"255 kanji in a name",
         drive +
             [] {
                 std::string name;
                 for (int i = 0; i < 255; ++i)
                     name += "日";
                 return name;
             }(),
         true},
        {"128 characters outside the BMP make 256 units",
         drive +
             [] {
                 std::string name;
                 // Each four-byte UTF-8 character is a surrogate pair, two UTF-16 units, so 128 of
                 // them make a 256-unit name: 259 in all, which would fit, but one over the 255
                 // allowed for a name.
                 for (int i = 0; i < 128; ++i)
                     name += "\xF0\x9F\x93\x8B";
                 return name;
             }(),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FitsMaxPath(c.Path), c.Fits);
    }
}

TEST(Win32FileSystem, RelativePathsCountTheCurrentDirectory)
{
    const TTempDirectory dir;
    TWin32FileSystem files;
    // Room left for a relative name: MAX_PATH less one for the terminator, less the directory's
    // length, less one for the joining backslash. A 40-unit directory leaves 218, and the single
    // name is held to 255 anyway.
    const std::size_t room = MAX_PATH - 1 - Utf8ToWide(dir.Utf8()).size() - 1;
    EXPECT_TRUE(files.PathFits(std::string(room < 255 ? room : 255, 'a')));
    // room / 2, a backslash and room - room / 2 make room + 1 units, one too many: with room 218
    // that is 109 + 1 + 109 = 219.
    EXPECT_FALSE(files.PathFits(std::string(room / 2, 'a') + "\\" + std::string(room - room / 2, 'b')));
}

TEST(Win32FileSystem, NamingNeverReplacesAnEntry)
{
    const TTempDirectory dir;
    TWin32FileSystem files;
    Write(files, dir / "1.txt", false, "first");
    // A directory under a file's name shows that NameAs refuses a directory as well as a file.
    files.CreateDirectory(dir / "2.txt");
    auto file = files.CreateClipFile(dir.Utf8());
    file->Write("second");
    file->Flush();
    EXPECT_FALSE(file->NameAs(dir / "1.txt"));
    EXPECT_FALSE(file->NameAs(dir / "2.txt"));
    EXPECT_EQ(Contents(dir / "1.txt"), std::string("first"));
    EXPECT_TRUE(files.DirectoryExists(dir / "2.txt"));
    // Dropping the unnamed clip file must delete its temporary, leaving only the two entries made
    // above.
    file.reset();
    EXPECT_EQ(Names(dir.Utf8()), (std::vector<std::string>{"1.txt", "2.txt"})) << "the temporary stayed";
}

// An overwrite replaces the bytes and keeps the old file's attributes; a read-only file is refused and
// stays as it was.
TEST(Win32FileSystem, ReplacingReplacesTheBytes)
{
    const TTempDirectory dir;
    TWin32FileSystem files;
    Write(files, dir / "name.txt", false, "a longer first text");
    // Archive alone is set, so a hidden result after the replace would mean the temporary's hidden
    // attribute was carried over instead of the old file's.
    ASSERT_TRUE(::SetFileAttributesW(Utf8ToWide(dir / "name.txt").c_str(), FILE_ATTRIBUTE_ARCHIVE));
    // The clip's bytes exactly: no line end or terminator, and CP932 passes untouched.
    Write(files, dir / "name.txt", true, "\x93\xfa\x96\x7b\r\n");
    EXPECT_EQ(Contents(dir / "name.txt"), std::string("\x93\xfa\x96\x7b\r\n"));
    EXPECT_EQ(::GetFileAttributesW(Utf8ToWide(dir / "name.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);

    Write(files, dir / "fixed.txt", false, "fixed");
    // A read-only target: Replace must fail with ERROR_ACCESS_DENIED and leave neither changed
    // bytes nor a temporary behind.
    ASSERT_TRUE(::SetFileAttributesW(Utf8ToWide(dir / "fixed.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    const std::optional<EInOutError> refused = Raised<EInOutError>([&] { Write(files, dir / "fixed.txt", true, "x"); });
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->ErrorCode(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Contents(dir / "fixed.txt"), std::string("fixed"));
    // No temporary remains after the refused replace. The read-only flag is cleared afterwards so
    // the file can be deleted along with the directory.
    EXPECT_EQ(Names(dir.Utf8()), (std::vector<std::string>{"fixed.txt", "name.txt"}));
    ::SetFileAttributesW(Utf8ToWide(dir / "fixed.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32FileSystem, NamesAreUnicode)
{
    const TTempDirectory dir;
    TWin32FileSystem files;
    // The directory is made first because CreateClipFile fails in a missing directory, as the
    // failure cases show.
    files.CreateDirectory(dir / "98年03月04日(水)");
    Write(files, dir / "98年03月04日(水)\\メモ.txt", false, "x");
    EXPECT_TRUE(
        std::filesystem::exists(std::filesystem::path(Utf8ToWide(dir.Utf8())) / L"98年03月04日(水)" / L"メモ.txt"));
    EXPECT_TRUE(files.FileExists(dir / "98年03月04日(水)\\メモ.txt"));
}

TEST(Win32FileSystem, ExistenceTellsFilesFromDirectories)
{
    const TTempDirectory dir;
    TWin32FileSystem files;
    files.CreateDirectory(dir / "d");
    // An empty clip still has to create the file.
    Write(files, dir / "f", false, "");
    const struct
    {
        const char* Name;
        bool Directory;
        bool File;
    } cases[] = {{"d", true, false}, {"f", false, true}, {"missing", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(files.DirectoryExists(dir / c.Name), c.Directory);
        EXPECT_EQ(files.FileExists(dir / c.Name), c.File);
    }
}

// The listing names the files, in UTF-8, and leaves directories out; a missing directory lists nothing.
TEST(Win32FileSystem, ListsTheFilesOfADirectory)
{
    const TTempDirectory dir;
    TWin32FileSystem files;
    files.CreateDirectory(dir / "day");
    // A directory with a file-like name, which the listing must leave out; 2.TXT must come back
    // with its case as written.
    files.CreateDirectory(dir / "day\\3.txt");
    for (const char* name : {"1.txt", "2.TXT", "メモ.txt"})
        Write(files, dir / ("day\\" + std::string(name)), false, "");
    std::vector<std::string> names = files.FileNames(dir / "day");
    // Sorted here so the test doesn't depend on the order of the listing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"1.txt", "2.TXT", "メモ.txt"}));
    EXPECT_TRUE(files.FileNames(dir / "missing").empty());
}

TEST(Win32FileSystem, FailuresCarryTheWindowsCode)
{
    const TTempDirectory dir;
    TWin32FileSystem files;
    files.CreateDirectory(dir / "d");
    // ERROR_PATH_NOT_FOUND carries a fixed message of its own, while the other codes get the
    // generic message with the decimal code, 183 for ERROR_ALREADY_EXISTS and 123 for
    // ERROR_INVALID_NAME. The last case shows NameAs raising, not returning false, when Windows
    // rejects the name itself.
    const struct
    {
        const char* Name;
        std::function<void()> Step;
        int Code;
        const char* Message;
    } cases[] = {
        {"a file in a missing directory", [&] { files.CreateClipFile(dir / "none"); }, ERROR_PATH_NOT_FOUND,
         "不正なﾌｧｲﾙ名です"},
        {"a directory that exists", [&] { files.CreateDirectory(dir / "d"); }, ERROR_ALREADY_EXISTS, "I/O ｴﾗｰ (183)"},
        {"a directory in a missing one", [&] { files.CreateDirectory(dir / "none\\d"); }, ERROR_PATH_NOT_FOUND,
         "不正なﾌｧｲﾙ名です"},
        {"a name Windows refuses", [&] { files.CreateClipFile(dir.Utf8())->NameAs(dir / "a?.txt"); },
         ERROR_INVALID_NAME, "I/O ｴﾗｰ (123)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<EInOutError> caught = Raised<EInOutError>(c.Step);
        ASSERT_TRUE(caught.has_value()) << "no EInOutError";
        EXPECT_EQ(caught->ErrorCode(), c.Code);
        EXPECT_EQ(caught->Message(), c.Message);
    }
}

// A clip's temporary is hidden, may be read but not written by others, and is not taken for a stale one
// while its writer holds it; one left by a writer that is gone is removed.
TEST(Win32FileSystem, ATemporaryIsHiddenAndKeptWhileHeld)
{
    const TTempDirectory dir;
    TWin32FileSystem files;
    // A file with a temporary's form of name, written and named normally so that no live writer
    // holds it, stands in for one left by a crash.
    const std::string stale = dir / ".quillbox-0000000000000001.tmp";
    Write(files, stale, false, "left by a crash");
    auto file = files.CreateClipFile(dir.Utf8());
    file->Write("partial");
    std::vector<std::string> names = Names(dir.Utf8());
    ASSERT_EQ(names.size(), 2u);
    // The held temporary is whichever of the two entries isn't the stale one.
    const std::string held = dir / (names.front() == ".quillbox-0000000000000001.tmp" ? names.back() : names.front());
    EXPECT_NE(::GetFileAttributesW(Utf8ToWide(held).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    // Opens the temporary as another process would, sharing everything, so only the writer's own
    // share mode decides the outcome.
    const auto openOther = [&](DWORD access) {
        return TUniqueFile(::CreateFileW(Utf8ToWide(held).c_str(), access,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         0, nullptr));
    };
    EXPECT_TRUE(openOther(GENERIC_READ).Valid());
    // Writing is refused with ERROR_SHARING_VIOLATION because the clip file's handle doesn't share
    // write access; the error is read at once, before another call can overwrite it.
    const TUniqueFile writer = openOther(GENERIC_WRITE);
    const DWORD error = ::GetLastError();
    EXPECT_FALSE(writer.Valid());
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    // The stale file goes; the held one stays because its writer still has it open, so its name
    // alone is left.
    files.RemoveStaleTemporary(stale);
    files.RemoveStaleTemporary(held);
    EXPECT_EQ(Names(dir.Utf8()), std::vector<std::string>{held.substr(held.rfind('\\') + 1)});
    // Releasing the clip file without naming it deletes its temporary.
    file.reset();
    EXPECT_TRUE(Names(dir.Utf8()).empty()) << "an unnamed clip file stayed";
}

TEST(Win32FileSystem, CurrentDirectoryIsAbsoluteWithoutATrailingDelimiter)
{
    const TTempDirectory dir;
    TWin32FileSystem files;
    // FPath ends in a name, so equality also checks that no trailing delimiter is added.
    EXPECT_EQ(files.CurrentDirectory(), dir.Utf8());
    EXPECT_EQ(files.PathDelimiter(), '\\');
}

} // namespace quillbox::win32::test
