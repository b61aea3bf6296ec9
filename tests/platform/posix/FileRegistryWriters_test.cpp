// Writers in other processes: running at once, and killed at any moment.
#include "FileRegistryFixture.h"

#include "platform/posix/RegFile.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillbox::posix::test {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;
using quillbox::test::ReadFile;

// Children rewrite the file concurrently, each through its own object; the lock must serialize their
// read-modify-write cycles so that no child's value is lost.
TEST_F(TFileRegistryTest, ConcurrentWritersLoseNoUpdate)
{
    constexpr int Children = 4, ValuesEach = 15;
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (int child = 0; child < Children; ++child) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            TFileRegistry registry(FFile);
            int failures = 0;
            for (int i = 0; i < ValuesEach; ++i) {
                const std::string name = "C" + std::to_string(child) + "_" + std::to_string(i);
                failures += Set(registry, "Software\\Quillbox", name, TRegType::Sz, name) != regstatus::Success;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int wstatus = 0;
        ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
        EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
    }

    TRegFileTree tree;
    TRegParseError error;
    ASSERT_TRUE(ParseRegFile(ReadFile(FFile), tree, error)) << error.Line << ": " << error.Message;
    const TRegFileKey* key = tree.FindKey("HKEY_CURRENT_USER\\Software\\Quillbox");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->Values().size(), std::size_t{Children * ValuesEach});
    for (int child = 0; child < Children; ++child)
        for (int i = 0; i < ValuesEach; ++i) {
            const std::string name = "C" + std::to_string(child) + "_" + std::to_string(i);
            const TRegFileValue* value = key->FindValue(name);
            EXPECT_TRUE(value != nullptr && value->Data == name) << name;
        }
    EXPECT_EQ(DirectoryEntries(FConfigDir), (std::set<std::string>{"registry.reg", "registry.reg.lock"}));
}

// A writer killed at any moment leaves the file whole: the last value it completed, or the one before, and
// an untouched payload beside it. The next write clears the temporary file a killed writer left behind.
TEST_F(TFileRegistryTest, AWriterKilledAtAnyMomentLeavesAWholeFile)
{
    const std::string payload(3000, '\x5a');
    ASSERT_EQ(Set(FRegistry, "Software\\Quillbox", "Payload", TRegType::Binary, payload), regstatus::Success);
    ASSERT_EQ(Set(FRegistry, "Software\\Quillbox", "Counter", TRegType::Sz, "0"), regstatus::Success);

    std::mt19937 random(20240601);
    long last = 0;
    std::fflush(nullptr);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            TFileRegistry registry(FFile);
            for (;;) {
                long status = 0;
                const auto counter = Get(registry, "Software\\Quillbox", "Counter", status);
                if (!counter)
                    ::_exit(1);
                Set(registry, "Software\\Quillbox", "Counter", TRegType::Sz, std::to_string(std::stol(*counter) + 1));
            }
        }
        // Let the writer complete one write, reading beside it all the while, then kill it somewhere in a
        // later one.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (long seen = last; seen == last && std::chrono::steady_clock::now() < deadline;) {
            long status = 0;
            const auto counter = Get(FRegistry, "Software\\Quillbox", "Counter", status);
            ASSERT_TRUE(counter.has_value()) << status;
            seen = std::stol(*counter);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        ::kill(pid, SIGKILL);
        int wstatus = 0;
        ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(wstatus)) << "the writer stopped on its own";

        long status = 0;
        const auto counter = Get(FRegistry, "Software\\Quillbox", "Counter", status);
        ASSERT_TRUE(counter.has_value()) << status;
        EXPECT_GT(std::stol(*counter), last);
        last = std::stol(*counter);
        EXPECT_EQ(Get(FRegistry, "Software\\Quillbox", "Payload", status), payload);
    }
    ASSERT_EQ(Set(FRegistry, "Software\\Quillbox", "Counter", TRegType::Sz, "done"), regstatus::Success);
    EXPECT_EQ(DirectoryEntries(FConfigDir), (std::set<std::string>{"registry.reg", "registry.reg.lock"}));
}

} // namespace
} // namespace quillbox::posix::test
