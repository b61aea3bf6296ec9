// An access, from the first key opened to the last closed: what it reads, and what it sees.
#include "FileRegistryFixture.h"

#include "platform/posix/UniqueFd.h"
#include "settings/RegIniFile.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

namespace quillbox::posix::test {
namespace {

using namespace std::string_literals;
using quillbox::test::ReadFile;

const std::string Stored = VersionLine + "[HKEY_CURRENT_USER\\Software\\Quillbox]\n\n"
                                         "[HKEY_CURRENT_USER\\Software\\Quillbox\\Directory]\n"
                                         "\"DNumber\"=\"2\"\n\n"
                                         "[HKEY_CURRENT_USER\\Software\\Quillbox\\File]\n"
                                         "\"FNumber\"=\"1\"\n\n";

// Counts the opens of one file in a directory, each a read or a rewrite's read under the lock, as the kernel
// reports them. Closes are watched too: inotify merges an event into an identical one still unread, so two
// opens in a row would count as one.
class TOpenCounter
{
public:
    TOpenCounter(const std::string& dir, std::string name)
        : FNotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), FName(std::move(name))
    {
        EXPECT_TRUE(FNotify.Valid());
        EXPECT_GE(::inotify_add_watch(FNotify.Get(), dir.c_str(), IN_OPEN | IN_CLOSE), 0);
    }

    // The opens since the last call.
    int Opens()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(FNotify.Get(), buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got;) {
                inotify_event event = {};
                std::memcpy(&event, buffer + at, sizeof event);
                const char* name = buffer + at + sizeof event;
                opens += (event.mask & IN_OPEN) != 0 && event.len != 0 && name == FName;
                at += static_cast<ssize_t>(sizeof event + event.len);
            }
        return opens;
    }

private:
    TUniqueFd FNotify;
    std::string FName;
};

// One access of the settings store, as the program makes them, and what it read.
using TAccess = std::function<std::string(IRegistry&)>;

std::string ReadBoth(IRegistry& registry)
{
    TRegIniFile store(registry, "\\Software\\Quillbox");
    const std::int32_t directory = store.ReadInteger("Directory", "DNumber", 0);
    return std::to_string(directory) + " " + std::to_string(store.ReadInteger("File", "FNumber", 0));
}

std::string WriteBoth(IRegistry& registry)
{
    TRegIniFile store(registry, "\\Software\\Quillbox");
    store.WriteInteger("Directory", "DNumber", 2);
    store.WriteInteger("File", "FNumber", 1);
    return {};
}

// The file is read once when an access begins; a write reads it again under the lock, so that it keeps what
// another writer stored in between, and parses it again only if it changed.
TEST_F(TFileRegistryTest, AnAccessReadsTheFileOnceAndEachWriteOnceMore)
{
    const struct
    {
        const char* Title;
        TAccess Access;
        std::string Result;
        int Opens;
    } cases[] = {
        {"two ReadInteger", ReadBoth, "2 1", 1},
        {"two WriteInteger", WriteBoth, "", 3},
        {"a write between two reads",
         [](IRegistry& registry) {
             TRegIniFile store(registry, "\\Software\\Quillbox");
             const std::int32_t before = store.ReadInteger("Directory", "DNumber", 0);
             store.WriteInteger("Directory", "DNumber", before + 1);
             return std::to_string(store.ReadInteger("Directory", "DNumber", 0));
         },
         "3", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        WriteByHand(Stored);
        TOpenCounter counter(FConfigDir, "registry.reg");
        EXPECT_EQ(c.Access(FRegistry), c.Result);
        EXPECT_EQ(counter.Opens(), c.Opens);
    }
    EXPECT_EQ(ReadBoth(FRegistry), "3 1");
}

// A write made within an access starts from the file as it is, not as the access first read it.
TEST_F(TFileRegistryTest, AWriteKeepsWhatAnotherWroteSinceTheAccessBegan)
{
    WriteByHand(Stored);
    TFileRegistry other(FFile);
    {
        TRegIniFile store(FRegistry, "\\Software\\Quillbox");
        EXPECT_EQ(store.ReadInteger("File", "FNumber", 9), 1);
        {
            TRegIniFile second(other, "\\Software\\Quillbox");
            second.WriteInteger("File", "FNumber", 0);
        }
        store.WriteInteger("Directory", "DNumber", 3);
        EXPECT_EQ(store.ReadInteger("File", "FNumber", 9), 0);
    }
    EXPECT_EQ(ReadBoth(other), "3 0");
}

// A call that leaves no key open ends the access, even when it fails: a file mended by hand is read at the
// next call, and the same fault, come back, is told again.
TEST_F(TFileRegistryTest, AFileMendedOrBrokenAgainIsSeenAtTheNextCall)
{
    const std::string broken = "[HKEY_CURRENT_USER\\Software\\Quillbox]\n\"DNumber\"=\"1\n";
    const std::string mended = "[HKEY_CURRENT_USER\\Software\\Quillbox]\n\"DNumber\"=\"1\"\n";
    const std::string told = "quillbox: " + FFile +
                             ":2: unterminated quoted string; using default settings and leaving the file unchanged\n";
    const struct
    {
        const std::string* Text;
        std::optional<std::string> Value;
        long Status;
    } steps[] = {
        {&broken, std::nullopt, regstatus::BadDatabase},
        {&mended, "1", regstatus::Success},
        {&broken, std::nullopt, regstatus::BadDatabase},
    };
    testing::internal::CaptureStderr();
    for (const auto& step : steps) {
        WriteByHand(*step.Text);
        long status = 0;
        EXPECT_EQ(Get(FRegistry, "Software\\Quillbox", "DNumber", status), step.Value);
        EXPECT_EQ(status, step.Status);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), told + told);
}

TEST_F(TFileRegistryTest, EveryObjectSeesWhatAnyOtherWroteBefore)
{
    TFileRegistry other(FFile);
    long status = 0;
    ASSERT_EQ(Set(FRegistry, "Software\\Quillbox\\Directory", "DNumber", TRegType::Sz, "1"), regstatus::Success);
    EXPECT_EQ(Get(other, "Software\\Quillbox\\Directory", "DNumber", status), "1");
    ASSERT_EQ(Set(other, "software\\quillbox\\directory", "dnumber", TRegType::Sz, "2"), regstatus::Success);
    EXPECT_EQ(Get(FRegistry, "Software\\Quillbox\\Directory", "DNumber", status), "2");

    // An edit by another program, here by hand, shows at the next read, with no new object made.
    WriteByHand("\xEF\xBB\xBF[HKEY_CURRENT_USER\\Software\\Quillbox\\Directory]\r\n\"DNumber\"=dword:00000007\r\n"
                "@=hex(1):61,00\r\n");
    TRegType type = TRegType::None;
    EXPECT_EQ(Get(FRegistry, "Software\\Quillbox\\Directory", "DNumber", status, &type), "\x07\0\0\0"s);
    EXPECT_EQ(type, TRegType::Dword);
    EXPECT_EQ(Get(FRegistry, "Software\\Quillbox\\Directory", "", status, &type), "a\0"s);
    EXPECT_EQ(type, TRegType::Sz);
}

} // namespace
} // namespace quillbox::posix::test
