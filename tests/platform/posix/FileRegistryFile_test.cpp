// The file on disk: its form and permissions, what a rewrite keeps, a file that does not parse or cannot
// be used, and where it lives.
#include "FileRegistryFixture.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quillbox::posix::test {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;
using quillbox::test::ReadFile;

// Two levels are created before any value is set, so the file carries a header with no values for
// Software\Quillbox ahead of the Directory section. Each section ends with a blank line, and
// sections appear in the order the keys were first created.
TEST_F(TFileRegistryTest, WritesKeysAndValuesInRegeditFormWithPrivatePermissions)
{
    TRegKey product = 0, section = 0;
    ASSERT_EQ(FRegistry.CreateKey(FRegistry.CurrentUser(), "Software\\Quillbox", product), regstatus::Success);
    ASSERT_EQ(FRegistry.CreateKey(product, "Directory", section), regstatus::Success);
    ASSERT_EQ(FRegistry.SetValue(section, "DNumber", TRegType::Sz, "3"), regstatus::Success);

    EXPECT_EQ(ReadFile(FFile), VersionLine + "[HKEY_CURRENT_USER\\Software\\Quillbox]\n\n"
                                             "[HKEY_CURRENT_USER\\Software\\Quillbox\\Directory]\n"
                                             "\"DNumber\"=\"3\"\n\n");
    // The first write creates the directory with mode 0700 and the file with mode 0600.
    EXPECT_EQ(PermissionBits(FConfigDir), 0700u);
    EXPECT_EQ(PermissionBits(FFile), 0600u);
    // Only the file and its lock remain afterwards, so the write leaves no temporary behind.
    EXPECT_EQ(DirectoryEntries(FConfigDir), (std::set<std::string>{"registry.reg", "registry.reg.lock"}));
}

TEST_F(TFileRegistryTest, AMalformedFileIsReportedOnceAndNeverWritten)
{
    // The third line opens a quoted string that it never closes, which is why the reported line is
    // 3.
    const std::string text = "[HKEY_CURRENT_USER\\Software\\Quillbox\\Directory]\n\"DNumber\"=\"1\"\n\"FNumber\"=\"2\n";
    WriteByHand(text);
    ::chmod(FFile.c_str(), 0644);

    // A second object on the same path shows that the failure is met by a separate object too, not
    // only by the one used for the other calls.
    TFileRegistry other(FFile);
    // Capture begins after both objects exist, so only what the six calls below print is compared.
    testing::internal::CaptureStderr();
    TRegKey key = 0;
    const TRegKey root = FRegistry.CurrentUser();
    long status = 0;
    // Elements of a braced list are evaluated left to right, so the calls run in the order
    // written. Each Get entry uses the comma operator to yield the status that Get stored.
    const long statuses[] = {
        FRegistry.OpenKey(root, "Software\\Quillbox", key),
        FRegistry.CreateKey(root, "Software\\Quillbox\\File", key),
        Set(FRegistry, "Software\\Quillbox\\Directory", "DNumber", TRegType::Sz, "5"),
        FRegistry.SetValue(root, "v", TRegType::Sz, "5"),
        (Get(FRegistry, "", "v", status), status),
        (Get(other, "Software\\Quillbox\\Directory", "DNumber", status), status),
    };
    const std::string told = testing::internal::GetCapturedStderr();

    for (const long s : statuses)
        EXPECT_EQ(s, regstatus::BadDatabase);
    EXPECT_EQ(told, "quillbox: " + FFile +
                        ":3: unterminated quoted string; using default settings and leaving the file unchanged\n");
    // Neither the bytes nor the 0644 mode change, so a file that does not parse is never replaced
    // by the defaults.
    EXPECT_EQ(ReadFile(FFile), text);
    EXPECT_EQ(PermissionBits(FFile), 0644u);
    EXPECT_EQ(DirectoryEntries(FConfigDir), (std::set<std::string>{"registry.reg", "registry.reg.lock"}));
}

TEST_F(TFileRegistryTest, ARewriteKeepsOtherKeysValuesAndPermissions)
{
    // The input has a comment, no version line and no blank lines between sections. It also has a
    // value under another root and a type with no named form.
    WriteByHand("; comments are not kept\n"
                "[HKEY_LOCAL_MACHINE\\Software\\Quillbox]\n\"Machine\"=dword:00000001\n"
                "[HKEY_CURRENT_USER\\Software\\Quillbox\\Directory]\n\"Future\"=hex(7):61,00,00,00\n"
                "\"DNumber\"=\"1\"\n"
                "[HKEY_CURRENT_USER\\Software\\Other]\n@=hex:\n");
    ::chmod(FFile.c_str(), 0640);

    ASSERT_EQ(Set(FRegistry, "Software\\Quillbox\\Directory", "DNumber", TRegType::Sz, "2"), regstatus::Success);
    ASSERT_EQ(Set(FRegistry, "Software\\Quillbox\\File", "FNumber", TRegType::Sz, "0"), regstatus::Success);

    // The rewrite adds the version line, drops the comment, and replaces DNumber where it stood,
    // after Future. The new File key goes last. Software\Quillbox, only implied by File, gets no
    // header of its own.
    EXPECT_EQ(ReadFile(FFile), VersionLine + "[HKEY_LOCAL_MACHINE\\Software\\Quillbox]\n\"Machine\"=dword:00000001\n\n"
                                             "[HKEY_CURRENT_USER\\Software\\Quillbox\\Directory]\n"
                                             "\"Future\"=hex(7):61,00,00,00\n\"DNumber\"=\"2\"\n\n"
                                             "[HKEY_CURRENT_USER\\Software\\Other]\n@=hex:\n\n"
                                             "[HKEY_CURRENT_USER\\Software\\Quillbox\\File]\n\"FNumber\"=\"0\"\n\n");
    // The existing mode 0640 is carried over rather than reset to 0600.
    EXPECT_EQ(PermissionBits(FFile), 0640u);
    EXPECT_EQ(DirectoryEntries(FConfigDir), (std::set<std::string>{"registry.reg", "registry.reg.lock"}));
}

TEST_F(TFileRegistryTest, AFileThatCannotBeReadOrWrittenGivesItsStatus)
{
    // Each case breaks the path in its own way. Reads and writes are checked separately because a
    // missing directory reads as absent but cannot be written.
    const struct
    {
        const char* Title;
        void (*Arrange)(const std::string& dir, const std::string& file);
        long ReadStatus;  // of OpenKey
        long WriteStatus; // of SetValue and CreateKey
        bool StopsRoot;   // permission bits do not stop root
    } cases[] = {
        {"file is a directory", [](const std::string&, const std::string& file) { fs::create_directories(file); },
         regstatus::AccessDenied, regstatus::AccessDenied, true},
        {"directory is a file",
         [](const std::string& dir, const std::string&) {
             // A regular file stands where the Quillbox directory belongs, so the registry path
             // runs through a non-directory.
             fs::create_directories(fs::path(dir).parent_path());
             quillbox::test::WriteFile(dir, "");
         },
         regstatus::FileNotFound, regstatus::WriteFault, true},
        {"file unreadable",
         [](const std::string& dir, const std::string& file) {
             // A well-formed file is made unreadable with mode 0, so the only obstacle is
             // permission.
             fs::create_directories(dir);
             quillbox::test::WriteFile(file, "[HKEY_CURRENT_USER\\Software]\n");
             ::chmod(file.c_str(), 0);
         },
         regstatus::AccessDenied, regstatus::AccessDenied, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        // Root bypasses permission bits, so a case that depends on them is skipped when the
        // effective user is root.
        if (!c.StopsRoot && ::geteuid() == 0)
            continue;
        // Each case gets a new temporary directory, so one arrangement cannot leak into the next.
        const quillbox::test::TTempDir temp;
        const std::string dir = temp.Path() + "/Quillbox", file = dir + "/registry.reg";
        c.Arrange(dir, file);
        // The object is made after Arrange, on a path inside the broken layout.
        TFileRegistry registry(file);
        TRegKey key = 0;
        EXPECT_EQ(registry.OpenKey(registry.CurrentUser(), "Software", key), c.ReadStatus);
        EXPECT_EQ(registry.SetValue(registry.CurrentUser(), "v", TRegType::Sz, "1"), c.WriteStatus);
        // Creating a key that does not exist must write the file, so it fails with the same status
        // as SetValue.
        EXPECT_EQ(registry.CreateKey(registry.CurrentUser(), "Software\\New", key), c.WriteStatus);
    }
}

// Saves XDG_CONFIG_HOME and HOME as found, so the test can change them freely.
class TFileRegistryDefaultPath : public testing::Test
{
protected:
    void SetUp() override
    {
        // Only variables that are set get recorded; an unset one has no entry.
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"})
            if (const char* value = std::getenv(name))
                FSaved.emplace_back(name, value);
    }

    // XDG_CONFIG_HOME is cleared first, so if it was unset before the test it is unset again; the
    // saved values are then put back.
    void TearDown() override
    {
        ::unsetenv("XDG_CONFIG_HOME");
        for (const auto& [name, value] : FSaved)
            ::setenv(name.c_str(), value.c_str(), 1);
    }

    std::vector<std::pair<std::string, std::string>> FSaved;
};

// Only an absolute XDG_CONFIG_HOME is used. When it is unset, empty or relative, $HOME/.config is
// used instead, and Quillbox/registry.reg is appended either way.
TEST_F(TFileRegistryDefaultPath, FollowsXdgConfigHomeOrFallsBackToHome)
{
    const struct
    {
        const char* Xdg; // null: unset
        const char* Expected;
    } cases[] = {
        {"/x/cfg", "/x/cfg/Quillbox/registry.reg"},
        {nullptr, "/home/u/.config/Quillbox/registry.reg"},
        {"", "/home/u/.config/Quillbox/registry.reg"},
        {"relative/cfg", "/home/u/.config/Quillbox/registry.reg"},
    };
    ::setenv("HOME", "/home/u", 1);
    for (const auto& c : cases) {
        // SCOPED_TRACE needs text, so an unset variable is traced as "unset".
        SCOPED_TRACE(c.Xdg == nullptr ? "unset" : c.Xdg);
        if (c.Xdg == nullptr)
            ::unsetenv("XDG_CONFIG_HOME");
        else
            ::setenv("XDG_CONFIG_HOME", c.Xdg, 1);
        // The result is compared as a path, component by component.
        EXPECT_EQ(TFileRegistry::DefaultPath(), fs::path(c.Expected));
    }
}

} // namespace
} // namespace quillbox::posix::test
