/*
 * Tests how errno values translate into Windows-style error codes and registry statuses. It also
 * tests the POSIX file system on real files, in a temporary directory that each fixture test
 * enters. The table tests pass errno and context pairs straight to the two mapping functions. The
 * fixture tests cause the same failures with real calls and read the code from the EInOutError
 * that is thrown. Further tests cover telling files from directories, listing a directory, naming
 * versus replacing a clip file, the modes of what is created, and the length limits of PathFits.
 */
#include "classlib/Exceptions.h"
#include "platform/posix/ErrnoMap.h"
#include "platform/posix/PosixFileSystem.h"

#include "fake/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillbox::posix {
namespace {

using namespace std::string_literals;

TEST(ErrnoMap, GivesTheWindowsCodeOfTheSameMeaning)
{
    const struct
    {
        int Errno;
        // The context can change the code for the same errno: ENOENT gives 2 on a lookup but 3 on
        // a create.
        TErrnoContext Context;
        int Code;
    } cases[] = {
        {ENOENT, TErrnoContext::Lookup, 2},   {ENOENT, TErrnoContext::Create, 3},
        {ENOTDIR, TErrnoContext::Create, 3},  {ENAMETOOLONG, TErrnoContext::Create, 3},
        {EMFILE, TErrnoContext::Create, 4},   {ENFILE, TErrnoContext::Lookup, 4},
        {EACCES, TErrnoContext::Create, 5},   {EPERM, TErrnoContext::Create, 5},
        {EROFS, TErrnoContext::Create, 5},    {EISDIR, TErrnoContext::Create, 5},
        {ENOSPC, TErrnoContext::Lookup, 112}, {EDQUOT, TErrnoContext::Lookup, 112},
        {EEXIST, TErrnoContext::Create, 183},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Errno);
        EXPECT_EQ(OsCodeFromErrno(c.Errno, c.Context), c.Code);
    }
}

// A registry call that cannot read its file is refused; one that cannot write it is refused when the system
// refuses the write, and otherwise a write fault.
TEST(ErrnoMap, GivesTheRegistryStatusOfAFailedReadOrWrite)
{
    const struct
    {
        int Errno;
        TErrnoContext Context;
        // Every lookup failure shown gives 5. A create gives 5 only for EACCES, EPERM and EROFS,
        // and 29 for the rest.
        long Status;
    } cases[] = {
        {EACCES, TErrnoContext::Lookup, 5},  {EIO, TErrnoContext::Lookup, 5},      {EISDIR, TErrnoContext::Lookup, 5},
        {EACCES, TErrnoContext::Create, 5},  {EPERM, TErrnoContext::Create, 5},    {EROFS, TErrnoContext::Create, 5},
        {ENOSPC, TErrnoContext::Create, 29}, {ENOTDIR, TErrnoContext::Create, 29}, {EIO, TErrnoContext::Create, 29},
        {EINVAL, TErrnoContext::Create, 29},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Errno);
        EXPECT_EQ(RegStatusFromErrno(c.Errno, c.Context), c.Status);
    }
}

// The codes the real calls give for the failures a capture meets.
class PosixFileSystemTest : public ::testing::Test
{
protected:
    // Returns 0 when the step throws nothing, so a call that succeeds when it should fail breaks
    // the comparison. Any exception other than EInOutError leaves the test.
    int CodeOf(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const EInOutError& e) {
            return e.ErrorCode();
        }
        return 0;
    }

    // Constructed so that it enters the directory, so the relative names below resolve inside it.
    test::TTempDir FDir{true};
    TPosixFileSystem FFiles;
};

TEST_F(PosixFileSystemTest, FailuresCarryMeaningfulCodes)
{
    test::WriteFile("plain", "x");
    ASSERT_EQ(::mkdir("dir", 0777), 0);
    EXPECT_EQ(CodeOf([&] { FFiles.CreateDirectory("plain"); }), 183);
    EXPECT_EQ(CodeOf([&] { FFiles.CreateDirectory("missing/child"); }), 3);
    EXPECT_EQ(CodeOf([&] { FFiles.CreateClipFile("missing"); }), 3);
    // A regular file used as the directory of a new clip file fails with the same code as a
    // missing directory.
    EXPECT_EQ(CodeOf([&] { FFiles.CreateClipFile("plain"); }), 3);
    // A clip file in the working directory, kept for the naming failures that follow.
    auto file = FFiles.CreateClipFile(".");
    EXPECT_EQ(CodeOf([&] { file->NameAs("missing/1.txt"); }), 3);
    EXPECT_EQ(CodeOf([&] { file->NameAs("plain/1.txt"); }), 3);
    EXPECT_EQ(CodeOf([&] { file->Replace("dir"); }), 5);
    // A 300-character name is longer than one name may be, and it also gives 3.
    EXPECT_EQ(CodeOf([&] { file->NameAs(std::string(300, 'n')); }), 3);
}

TEST_F(PosixFileSystemTest, ExistenceTestsTellFilesFromDirectories)
{
    test::WriteFile("plain", "x");
    ASSERT_EQ(::mkdir("dir", 0777), 0);
    EXPECT_TRUE(FFiles.FileExists("plain"));
    EXPECT_FALSE(FFiles.FileExists("dir"));
    EXPECT_FALSE(FFiles.FileExists("none"));
    EXPECT_TRUE(FFiles.DirectoryExists("dir"));
    EXPECT_FALSE(FFiles.DirectoryExists("plain"));
    // The fixture entered FDir, so the current directory is its path.
    EXPECT_EQ(FFiles.CurrentDirectory(), FDir.Path());
}

// The listing holds only names FileExists confirms: plain files, not directories, and not links, which
// are left to FileExists.
TEST_F(PosixFileSystemTest, ListsThePlainFilesOfADirectory)
{
    // 3.txt is a directory and 4.txt a symbolic link, so neither is listed. Names are not filtered
    // by the case of the extension or by script, and a missing directory lists as empty instead of
    // throwing.
    ASSERT_EQ(::mkdir("day", 0777), 0);
    ASSERT_EQ(::mkdir("day/3.txt", 0777), 0);
    for (const char* name : {"1.txt", "2.TXT", "メモ.txt"})
        test::WriteFile("day/"s + name, "");
    ASSERT_EQ(::symlink("1.txt", "day/4.txt"), 0);
    std::vector<std::string> names = FFiles.FileNames("day");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"1.txt", "2.TXT", "メモ.txt"}));
    EXPECT_TRUE(FFiles.FileNames("missing").empty());
}

TEST_F(PosixFileSystemTest, NamingRefusesAnyExistingEntryAndReplacingReplaces)
{
    test::WriteFile("plain", "old content");
    ASSERT_EQ(::mkdir("dir", 0777), 0);
    auto file = FFiles.CreateClipFile(".");
    file->Write("new");
    file->Flush();
    // NameAs returns false when a file or a directory already holds the name, and it leaves that
    // file's content as it was.
    EXPECT_FALSE(file->NameAs("plain"));
    EXPECT_FALSE(file->NameAs("dir"));
    EXPECT_EQ(test::ReadFile("plain"), "old content");

    file->Replace("plain");
    EXPECT_EQ(test::ReadFile("plain"), "new");
    file.reset();
    EXPECT_EQ(test::ReadFile("plain"), "new") << "a named file stays when its writer ends";
}

TEST_F(PosixFileSystemTest, DateDirectoriesAndClipFilesAreTheUsersAlone)
{
    // Under the usual umask new entries would be readable by everyone.
    const mode_t previous = ::umask(022);
    auto modeOf = [](const char* path) {
        struct stat st
        {
        };
        EXPECT_EQ(::stat(path, &st), 0) << path;
        return st.st_mode & 07777;
    };
    // A new directory is expected at 0700 and new files at 0600, whether they were placed by
    // NameAs or by Replace.
    FFiles.CreateDirectory("980304");
    auto save = [this](const char* path, bool replace) {
        auto file = FFiles.CreateClipFile("980304");
        file->Flush();
        if (replace)
            file->Replace(path);
        else
            EXPECT_TRUE(file->NameAs(path));
    };
    save("980304/1.txt", false);
    save("980304/typed.txt", true);
    test::WriteFile("980304/shared.txt", "old");
    ASSERT_EQ(::chmod("980304/shared.txt", 0644), 0);
    save("980304/shared.txt", true);
    ::umask(previous);

    EXPECT_EQ(modeOf("980304"), 0700u);
    EXPECT_EQ(modeOf("980304/1.txt"), 0600u);
    EXPECT_EQ(modeOf("980304/typed.txt"), 0600u);
    EXPECT_EQ(modeOf("980304/shared.txt"), 0644u) << "an overwritten file keeps its mode";
}

} // namespace
} // namespace quillbox::posix

namespace quillbox::posix {
namespace {

TEST(PosixPathFits, LimitsThePathAndEachName)
{
    const TPosixFileSystem files;
    const std::string name255(255, 'n');
    const struct
    {
        std::string Path;
        // A single name of 256 characters fails however short the path is. The first name of the
        // fourth path, 4090 characters long, fails for the same reason.
        bool Fits;
    } cases[] = {
        {"/base/" + name255, true},
        {"/base/" + name255 + "x", false},
        {"/base/" + name255 + "x/1.txt", false},
        {std::string(4095 - 4, 'a').replace(0, 1, "/") + "/b/c", false},
        {[] {
             std::string path;
             // Adds pieces of 101 characters while the total stays at most 4095. Forty pieces make
             // 4040 and a 41st would make 4141, so no name is longer than 100 and the path fits.
             while (path.size() + 101 <= 4095)
                 path += "/" + std::string(100, 'd');
             return path;
         }(),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.size());
        EXPECT_EQ(files.PathFits(c.Path), c.Fits);
    }
    // 4096 slashes hold no name at all, so only the length of the whole path can refuse it.
    EXPECT_FALSE(files.PathFits(std::string(4096, '/')));
}

} // namespace
} // namespace quillbox::posix
