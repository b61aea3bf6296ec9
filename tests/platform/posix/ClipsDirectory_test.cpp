/*
 * Tests how a clips directory argument is resolved and then entered. An argument that starts with
 * the exact prefix xdg: names a user directory under the home the test environment gives, and only
 * that kind of result is marked to have missing levels created. Any other text is kept as a path.
 * Entering is checked on the real file system, inside a temporary working directory. The tests
 * check the modes of the levels it creates and of the levels it finds. They also check the error,
 * carrying the errno and the path, when it cannot enter.
 */
#include "platform/posix/ClipsDirectory.h"

#include "fake/TempDir.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace quillbox::posix {
namespace {

namespace fs = std::filesystem;

// An environment with a home and nothing else: its Documents is ~/Documents.
class ClipsDirectoryTest : public ::testing::Test
{
protected:
    TGetEnv Env() const
    {
        // Only HOME is set. The returned pointer stays valid while FHome lives, and FHome outlives
        // each call in these tests.
        return [this](const char* name) { return std::string(name) == "HOME" ? FHome.Path().c_str() : nullptr; };
    }
    fs::path Home() const { return FHome.Path(); }

    test::TTempDir FHome;
};

// DOWNLOAD maps to Downloads and a trailing slash is kept. When the prefix is not first or not in
// lower case, the argument stays a plain relative path with nothing created.
TEST_F(ClipsDirectoryTest, ResolvesAUserDirectoryAndTakesAnyOtherPathAsGiven)
{
    const struct
    {
        const char* Argument;
        fs::path Expected;
        bool CreateMissing;
    } cases[] = {
        {"xdg:DOCUMENTS/Quillbox", Home() / "Documents/Quillbox", true},
        {"xdg:DOCUMENTS", Home() / "Documents", true},
        {"xdg:DOCUMENTS/", Home() / "Documents/", true},
        {"xdg:DOWNLOAD/a/b", Home() / "Downloads/a/b", true},
        {"clips", "clips", false},
        {"/srv/clips", "/srv/clips", false},
        {"./xdg:DOCUMENTS", "./xdg:DOCUMENTS", false},
        {"XDG:DOCUMENTS", "XDG:DOCUMENTS", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Argument);
        const TClipsDirectory resolved = ResolveClipsDirectory(c.Argument, Env());
        EXPECT_EQ(resolved.Path, c.Expected);
        EXPECT_EQ(resolved.CreateMissing, c.CreateMissing);
    }
}

// The name after the prefix must match one of the listed upper-case names exactly. So Documents
// and an empty name are both refused, and the message gives the full list.
TEST_F(ClipsDirectoryTest, RefusesAnUnknownUserDirectoryWithAMessage)
{
    const struct
    {
        const char* Argument;
        const char* Message;
    } cases[] = {
        {"xdg:Documents/Quillbox",
         "cannot resolve the directory 'xdg:Documents/Quillbox': 'Documents' is not a user directory (DESKTOP, "
         "DOCUMENTS, DOWNLOAD, MUSIC, PICTURES, PUBLICSHARE, TEMPLATES or VIDEOS)"},
        {"xdg:", "cannot resolve the directory 'xdg:': '' is not a user directory (DESKTOP, DOCUMENTS, DOWNLOAD, "
                 "MUSIC, PICTURES, PUBLICSHARE, TEMPLATES or VIDEOS)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Argument);
        try {
            ResolveClipsDirectory(c.Argument, Env());
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
}

mode_t ModeOf(const fs::path& path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // Masks off the file-type bits and keeps the permission, setuid, setgid and sticky bits that
    // are compared below.
    return st.st_mode & 07777;
}

// Entering changes the process's directory; a working directory of the test's own puts it back.
class EnterClipsDirectoryTest : public ::testing::Test
{
protected:
    test::TTempDir FWork{true};
    fs::path Work() const { return FWork.Path(); }
};

TEST_F(EnterClipsDirectoryTest, CreatesEachMissingLevelPrivateAndEntersIt)
{
    // Under umask 022, the mode 0700 on both created levels cannot come from the umask alone, so
    // it shows the levels are made private.
    const mode_t previous = ::umask(022);
    EnterClipsDirectory({Work() / "Documents/Quillbox", true});
    ::umask(previous);
    EXPECT_EQ(fs::current_path(), Work() / "Documents/Quillbox");
    EXPECT_EQ(ModeOf(Work() / "Documents"), 0700u);
    EXPECT_EQ(ModeOf(Work() / "Documents/Quillbox"), 0700u);
}

TEST_F(EnterClipsDirectoryTest, LeavesTheModeOfWhatExists)
{
    fs::create_directories(Work() / "Documents/Quillbox");
    fs::permissions(Work() / "Documents", fs::perms(0755));
    fs::permissions(Work() / "Documents/Quillbox", fs::perms(0750));
    // Existing levels are entered as they are, and the 0755 and 0750 set above stay.
    EnterClipsDirectory({Work() / "Documents/Quillbox", true});
    EXPECT_EQ(fs::current_path(), Work() / "Documents/Quillbox");
    EXPECT_EQ(ModeOf(Work() / "Documents"), 0755u);
    EXPECT_EQ(ModeOf(Work() / "Documents/Quillbox"), 0750u);
}

TEST_F(EnterClipsDirectoryTest, FailsNamingTheDirectoryAndCreatesNothing)
{
    test::WriteFile((Work() / "file").string(), "x");
    const struct
    {
        const char* Name;
        TClipsDirectory Directory;
        int Errno;
    } cases[] = {
        {"a missing directory given by hand", {"missing/deeper", false}, ENOENT},
        {"a file in the way", {"file", true}, ENOTDIR},
        {"a file in the way of a level", {"file/Quillbox", true}, ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            EnterClipsDirectory(c.Directory);
            ADD_FAILURE() << "no exception";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), c.Errno);
            EXPECT_EQ(e.what(), "cannot use the directory '" + c.Directory.Path.string() +
                                    "': " + std::generic_category().message(c.Errno));
        }
        // A failed enter leaves the working directory where the fixture put it. After the loop,
        // the missing directory given by hand was never made.
        EXPECT_EQ(fs::current_path(), Work());
    }
    EXPECT_FALSE(fs::exists(Work() / "missing"));
}

} // namespace
} // namespace quillbox::posix
