// A clip's way to its name on a real directory: a full disk met halfway, a file system without
// RENAME_NOREPLACE, and temporaries left by a crash beside those of live writers.
#include "classlib/Exceptions.h"
#include "platform/posix/PosixFileSystem.h"

#include "fake/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace quillbox::posix {
namespace {

// Bytes the disk takes before it is full; the calls are plain function pointers, so the budget is too.
std::size_t GRoom = 0;

ssize_t WriteUntilFull(int fd, const void* data, std::size_t size)
{
    if (GRoom == 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t written = ::write(fd, data, std::min(size, GRoom));
    if (written > 0)
        GRoom -= static_cast<std::size_t>(written);
    return written;
}

int RenameUnsupported(const char*, const char*)
{
    errno = EINVAL;
    return -1;
}

class PosixClipFileTest : public ::testing::Test
{
protected:
    // The directory's entries, sorted, temporaries included.
    std::vector<std::string> List() const { return test::ListDirectory(FDir.Path()); }

    // Writes `text` to a clip file and gives it `name`; the EInOutError code, or 0.
    int Save(TPosixFileSystem& files, const std::string& name, const std::string& text, bool replace)
    {
        try {
            auto file = files.CreateClipFile(".");
            file->Write(text);
            file->Flush();
            if (replace)
                file->Replace(name);
            else
                EXPECT_TRUE(file->NameAs(name));
        } catch (const EInOutError& e) {
            return e.ErrorCode();
        }
        return 0;
    }

    test::TTempDir FDir{true};
};

using TNames = std::vector<std::string>;

// A full disk leaves every name as it was, and no temporary.
TEST_F(PosixClipFileTest, AFullDiskLeavesNoFileAndTheOldTextWhole)
{
    TPosixFileSystem full({&WriteUntilFull, TPosixFileCalls::System().RenameNoReplace});
    test::WriteFile("memo.txt", "old text");
    const struct
    {
        const char* Name;
        const char* Target;
        bool Replace;
    } cases[] = {
        {"a new clip", "1.txt", false},
        {"an overwrite", "memo.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        GRoom = 4;
        EXPECT_EQ(Save(full, c.Target, "a text too big", c.Replace), 112);
        EXPECT_EQ(List(), TNames{"memo.txt"});
        EXPECT_EQ(test::ReadFile("memo.txt"), "old text");
    }
}

TEST_F(PosixClipFileTest, WithoutRenameNoReplaceALinkRefusesATakenName)
{
    TPosixFileSystem old({TPosixFileCalls::System().Write, &RenameUnsupported});
    test::WriteFile("1.txt", "theirs");
    auto file = old.CreateClipFile(".");
    file->Write("mine");
    file->Flush();
    EXPECT_FALSE(file->NameAs("1.txt"));
    EXPECT_TRUE(file->NameAs("2.txt"));
    file.reset();
    EXPECT_EQ(List(), (TNames{"1.txt", "2.txt"}));
    EXPECT_EQ(test::ReadFile("1.txt"), "theirs");
    EXPECT_EQ(test::ReadFile("2.txt"), "mine");
}

// A temporary whose writer is gone goes; one a writer holds, in this process or another, stays.
TEST_F(PosixClipFileTest, OnlyStaleTemporariesAreRemoved)
{
    TPosixFileSystem files;
    const std::string stale = ".quillbox-0123456789abcdef.tmp";
    test::WriteFile(stale, "half");
    auto live = files.CreateClipFile(".");
    live->Write("live");
    TNames names = List();
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& name : names)
        files.RemoveStaleTemporary(name);
    names = List();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(names.front(), stale);
    live->Flush();
    EXPECT_TRUE(live->NameAs("1.txt"));
    EXPECT_EQ(List(), TNames{"1.txt"});
    EXPECT_EQ(test::ReadFile("1.txt"), "live");
}

} // namespace
} // namespace quillbox::posix
