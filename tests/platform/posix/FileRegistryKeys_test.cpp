// Keys, values and handles: the registry calls over the file.
#include "FileRegistryFixture.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quillbox::posix::test {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;
using quillbox::test::ReadFile;

// With no file yet, reads report FileNotFound and must not create the directory that a write would
// create.
TEST_F(TFileRegistryTest, OpeningAndReadingAMissingFileFindNothingAndCreateNothing)
{
    // Starting at 123 shows that a failed OpenKey resets the handle to 0.
    TRegKey key = 123;
    EXPECT_EQ(FRegistry.OpenKey(FRegistry.CurrentUser(), "Software\\Quillbox", key), regstatus::FileNotFound);
    EXPECT_EQ(key, 0u);
    long status = 0;
    // Even with an empty subkey, the read reports FileNotFound.
    EXPECT_EQ(Get(FRegistry, "", "DNumber", status), std::nullopt);
    EXPECT_EQ(status, regstatus::FileNotFound);
    EXPECT_FALSE(fs::exists(FTemp.Path() + "/Quillbox"));
}

// The file lists only the Directory key, in lower case. Its ancestors open because a listed
// descendant implies them, and every level matches regardless of case. Software\Quill is a prefix
// of a name, not a key.
TEST_F(TFileRegistryTest, OpensListedKeysAndTheirAncestorsWithoutRewriting)
{
    const std::string text = "; kept by hand\n[hkey_current_user\\software\\quillbox\\directory]\n\"DNumber\"=\"3\"\n";
    WriteByHand(text);

    const struct
    {
        const char* SubKey;
        long Status;
    } cases[] = {
        {"Software", regstatus::Success},
        {"Software\\Quillbox", regstatus::Success},
        {"SOFTWARE\\QUILLBOX\\DIRECTORY", regstatus::Success},
        {"Software\\Quillbox\\File", regstatus::FileNotFound},
        {"Software\\Quill", regstatus::FileNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.SubKey);
        TRegKey key = 0;
        EXPECT_EQ(FRegistry.OpenKey(FRegistry.CurrentUser(), c.SubKey, key), c.Status);
        // A handle is non-zero exactly when the open succeeded. The 0 from a failed case still
        // goes to CloseKey, and that status is ignored.
        EXPECT_EQ(key != 0, c.Status == regstatus::Success);
        FRegistry.CloseKey(key);
    }

    // Creating a key that exists opens it: the file, comment included, is not rewritten.
    TRegKey key = 0;
    // The key already exists, so CreateKey only opens it: the bytes, comment included, stay the
    // same, and no lock file appears.
    ASSERT_EQ(FRegistry.CreateKey(FRegistry.CurrentUser(), "Software\\Quillbox", key), regstatus::Success);
    EXPECT_EQ(ReadFile(FFile), text);
    EXPECT_FALSE(fs::exists(FFile + ".lock"));
}

TEST_F(TFileRegistryTest, QueryValueGivesTypeAndSizeOrDataAsCapacityAllows)
{
    // This stores three bytes of ExpandSz data under a mixed-case name.
    ASSERT_EQ(Set(FRegistry, "Software\\Quillbox", "Name", TRegType::ExpandSz, "abc"), regstatus::Success);
    TRegKey key = 0;
    ASSERT_EQ(FRegistry.OpenKey(FRegistry.CurrentUser(), "Software\\Quillbox", key), regstatus::Success);

    const struct
    {
        const char* Title;
        bool WithData;
        std::size_t Capacity;
        long Status;
        std::size_t Size;
        std::string Data;
    } cases[] = {
        {"size only", false, 0, regstatus::Success, 3, "untouched"},
        {"too small", true, 2, regstatus::MoreData, 3, "untouched"},
        {"exact", true, 3, regstatus::Success, 3, "abc"},
        {"larger", true, 100, regstatus::Success, 3, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        TRegType type = TRegType::None;
        std::string data = "untouched";
        // size goes in as the capacity and comes back as the value's length, which is 3 in every
        // case.
        std::size_t size = c.Capacity;
        // The name matches regardless of case. A null data pointer asks for the size only. A
        // capacity of 2 < 3 gives MoreData, leaves data as it was, and still reports 3.
        EXPECT_EQ(FRegistry.QueryValue(key, "NAME", type, c.WithData ? &data : nullptr, size), c.Status);
        EXPECT_EQ(type, TRegType::ExpandSz);
        EXPECT_EQ(size, c.Size);
        EXPECT_EQ(data, c.Data);
    }

    TRegType type = TRegType::None;
    std::size_t size = 0;
    EXPECT_EQ(FRegistry.QueryValue(key, "Missing", type, nullptr, size), regstatus::FileNotFound);
    // The value lives under Software\Quillbox, so the root has no value of that name.
    EXPECT_EQ(FRegistry.QueryValue(FRegistry.CurrentUser(), "Name", type, nullptr, size), regstatus::FileNotFound);
}

TEST_F(TFileRegistryTest, HandlesAndArgumentsAreChecked)
{
    TRegKey key = 0;
    ASSERT_EQ(FRegistry.CreateKey(FRegistry.CurrentUser(), "Software", key), regstatus::Success);
    EXPECT_NE(key, 0u);
    EXPECT_NE(key, FRegistry.CurrentUser());
    TRegKey same = 0;
    // Opening an empty subkey gives a second handle to the same key. It stays usable after the
    // first handle is closed.
    ASSERT_EQ(FRegistry.OpenKey(key, "", same), regstatus::Success);
    EXPECT_NE(same, key);
    ASSERT_EQ(FRegistry.CloseKey(key), regstatus::Success);

    TRegType type = TRegType::None;
    std::size_t size = 0;
    TRegKey out = 0;
    const TRegKey root = FRegistry.CurrentUser();
    // The calls run in list order, so the order is part of the test. key is already closed by
    // then, and the last entry, on the twin handle, is the only value written.
    const struct
    {
        const char* Title;
        long Status;
        long Expected;
    } cases[] = {
        {"close twice", FRegistry.CloseKey(key), regstatus::InvalidHandle},
        {"close unknown", FRegistry.CloseKey(4242), regstatus::InvalidHandle},
        {"close root", FRegistry.CloseKey(root), regstatus::Success},
        {"open below closed", FRegistry.OpenKey(key, "x", out), regstatus::InvalidHandle},
        {"create below closed", FRegistry.CreateKey(key, "x", out), regstatus::InvalidHandle},
        {"query closed", FRegistry.QueryValue(key, "v", type, nullptr, size), regstatus::InvalidHandle},
        {"set closed", FRegistry.SetValue(key, "v", TRegType::Sz, "1"), regstatus::InvalidHandle},
        {"leading backslash", FRegistry.CreateKey(root, "\\Software", out), regstatus::InvalidParameter},
        {"empty level", FRegistry.OpenKey(root, "Software\\\\Quillbox", out), regstatus::InvalidParameter},
        {"trailing backslash", FRegistry.CreateKey(root, "Software\\", out), regstatus::InvalidParameter},
        {"control character in key", FRegistry.CreateKey(root, "Soft\nware", out), regstatus::InvalidParameter},
        {"control character in value name", FRegistry.SetValue(same, "a\nb", TRegType::Sz, "1"),
         regstatus::InvalidParameter},
        {"handle still open after its twin closed", FRegistry.SetValue(same, "v", TRegType::Sz, "1"),
         regstatus::Success},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        EXPECT_EQ(c.Status, c.Expected);
    }
    // The failed calls left nothing behind: the file holds the Software key from the first
    // CreateKey and the single value v.
    EXPECT_EQ(ReadFile(FFile), VersionLine + "[HKEY_CURRENT_USER\\Software]\n\"v\"=\"1\"\n\n");
}

} // namespace
} // namespace quillbox::posix::test
