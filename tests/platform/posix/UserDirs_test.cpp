/*
 * Checks how the path of a user directory is found. UserDirInConfig reads one name's assignment
 * out of the text of a user-dirs.dirs file and expands $HOME against a home it is given. UserDir
 * chooses, in order, that file (under $XDG_CONFIG_HOME or ~/.config), an XDG_<NAME>_DIR variable,
 * and an English default folder under the home. The fixture gives each test a temporary home of
 * its own. It hands UserDir a lookup over a map rather than the real environment, so no case sees
 * the settings of the user running it.
 */
#include "platform/posix/UserDirs.h"

#include "fake/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace quillbox::posix {
namespace {

namespace fs = std::filesystem;

// What the shell makes of each line when xdg-user-dir sources the file, for the lines that
// xdg-user-dirs-update writes and the ones a person editing the file might leave.
TEST(UserDirInConfig, ReadsTheAssignmentAsTheShellWould)
{
    // Each case gives the file's text and the path the shell would end up with; nullopt means the
    // text leaves XDG_DOCUMENTS_DIR unset or gives it no absolute value.
    const struct
    {
        const char* Name;
        const char* Text;
        std::optional<fs::path> Expected;
    } cases[] = {
        {"as written by xdg-user-dirs-update",
         "# This file is written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n",
         "/home/u/Dokumente"},
        {"an absolute path", "XDG_DOCUMENTS_DIR=\"/srv/docs\"", "/srv/docs"},
        {"a Japanese folder name, byte for byte", "XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"\n", "/home/u/ドキュメント"},
        {"$HOME alone: the directory is the home (disabled)", "XDG_DOCUMENTS_DIR=\"$HOME\"", "/home/u"},
        {"$HOME/ alone", "XDG_DOCUMENTS_DIR=\"$HOME/\"", "/home/u/"},
        {"backslash escapes", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\" \\\\ \\$x\"", "/home/u/My \"Docs\" \\ $x"},
        {"leading blanks and a trailing comment", " \tXDG_DOCUMENTS_DIR=\"$HOME/D\" # mine", "/home/u/D"},
        {"the last assignment wins", "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", "/home/u/B"},
        {"a later line that sets nothing keeps the earlier value",
         "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"relative\"\n", "/home/u/A"},
        {"a comment", "# XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", std::nullopt},
        {"another directory only", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", std::nullopt},
        {"a longer name", "XDG_DOCUMENTSX_DIR=\"$HOME/X\"\nXDG_DOCUMENTS_DIRX=\"$HOME/Y\"\n", std::nullopt},
        {"a relative path", "XDG_DOCUMENTS_DIR=\"Documents\"", std::nullopt},
        {"another variable that starts like HOME", "XDG_DOCUMENTS_DIR=\"$HOMEDIR/D\"", std::nullopt},
        {"no quotes", "XDG_DOCUMENTS_DIR=$HOME/D", std::nullopt},
        {"an unterminated quote", "XDG_DOCUMENTS_DIR=\"$HOME/D\n", std::nullopt},
        {"blanks around =, which the shell refuses", "XDG_DOCUMENTS_DIR = \"$HOME/D\"", std::nullopt},
        {"an empty file", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // "DOCUMENTS" selects the XDG_DOCUMENTS_DIR line, and "/home/u" is what $HOME stands for,
        // so "$HOME/Dokumente" gives /home/u/Dokumente.
        EXPECT_EQ(UserDirInConfig(c.Text, "DOCUMENTS", "/home/u"), c.Expected);
    }
}

// A home of its own with ~/.config, and an environment that holds only what a case sets.
class UserDirTest : public ::testing::Test
{
protected:
    // UserDir looks for user-dirs.dirs under the home's .config, so that directory must exist
    // before a case writes the file into it.
    UserDirTest() { fs::create_directories(Home() / ".config"); }

    fs::path Home() const { return FHome.Path(); }
    // The lookup behaves like getenv: nullptr for a name the map lacks, otherwise a pointer into
    // the map's string, which stays valid only until FEnv is reassigned.
    TGetEnv Env() const
    {
        return [this](const char* name) {
            const auto it = FEnv.find(name);
            return it == FEnv.end() ? nullptr : it->second.c_str();
        };
    }

    test::TTempDir FHome;
    // Declared after FHome, so the temporary home exists by the time its path seeds HOME.
    std::map<std::string, std::string> FEnv{{"HOME", FHome.Path()}};
};

TEST_F(UserDirTest, FollowsTheFileThenTheEnvironmentThenTheEnglishDefault)
{
    // A second config directory whose file names Other; a case whose $XDG_CONFIG_HOME points here
    // must get Other, not the Dokumente of ~/.config.
    test::TTempDir otherConfig;
    test::WriteFile(otherConfig.Path() + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Other\"\n");
    const struct
    {
        const char* Name;
        const char* File;
        std::map<std::string, std::string> Env;
        fs::path Expected;
    } cases[] = {
        {"nothing set: ~/Documents", nullptr, {}, "Documents"},
        {"the file", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", {}, "Dokumente"},
        {"the file in $XDG_CONFIG_HOME",
         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         {{"XDG_CONFIG_HOME", otherConfig.Path()}},
         "Other"},
        {"a relative $XDG_CONFIG_HOME is ignored",
         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         {{"XDG_CONFIG_HOME", "config"}},
         "Dokumente"},
        {"the environment, where the file is silent",
         "XDG_DOWNLOAD_DIR=\"$HOME/Dl\"\n",
         {{"XDG_DOCUMENTS_DIR", FHome.Path() + "/FromEnv"}},
         "FromEnv"},
        {"the file before the environment",
         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         {{"XDG_DOCUMENTS_DIR", FHome.Path() + "/FromEnv"}},
         "Dokumente"},
        {"a relative value in the environment is ignored", nullptr, {{"XDG_DOCUMENTS_DIR", "FromEnv"}}, "Documents"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path file = Home() / ".config" / "user-dirs.dirs";
        // Cases share one home, so the previous case's file is removed first; with File null no
        // file exists at all.
        fs::remove(file);
        if (c.File != nullptr)
            test::WriteFile(file.string(), c.File);
        // The case's map replaces the whole environment, and HOME is put back because no case
        // lists it.
        FEnv = c.Env;
        FEnv["HOME"] = Home();
        // Expected is relative to the home, so "Documents" checks for <home>/Documents.
        EXPECT_EQ(UserDir("DOCUMENTS", Env()), Home() / c.Expected);
    }
}

TEST_F(UserDirTest, KnowsTheOtherUserDirectoriesByTheirEnglishDefaults)
{
    // Without a file or variable, each name falls back to its English folder: DOWNLOAD to
    // Downloads, PUBLICSHARE to Public.
    EXPECT_EQ(UserDir("DOWNLOAD", Env()), Home() / "Downloads");
    EXPECT_EQ(UserDir("PUBLICSHARE", Env()), Home() / "Public");
}

TEST_F(UserDirTest, RefusesANameThatIsNoUserDirectory)
{
    // Only the exact upper-case names are accepted: lower case, empty, HOME and the full variable
    // name are all refused.
    for (const char* name : {"documents", "", "HOME", "DOCUMENTS_DIR"}) {
        SCOPED_TRACE(name);
        try {
            UserDir(name, Env());
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            // The message quotes the refused name and lists the eight names UserDir knows.
            EXPECT_EQ(e.what(), "'" + std::string(name) +
                                    "' is not a user directory (DESKTOP, DOCUMENTS, DOWNLOAD, MUSIC, PICTURES, "
                                    "PUBLICSHARE, TEMPLATES or VIDEOS)");
        }
    }
}

} // namespace
} // namespace quillbox::posix
