// The writer's thread on a real directory: results handed back in order through the wake, a disk that
// does not answer within the session's bound, and a writer that goes while its thread is stuck.
#include "platform/ThreadClipWriter.h"

#include "classlib/Exceptions.h"
#include "platform/posix/PosixFileSystem.h"

#include "fake/TempDir.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillbox {
namespace {

using namespace std::chrono_literals;

// A disk whose writes wait while it is held; the calls are plain function pointers, so the gate is global.
struct TGate
{
    std::mutex Lock;
    std::condition_variable Changed;
    bool Held = false;
    int Waiting = 0;
} GGate;

ssize_t GatedWrite(int fd, const void* data, std::size_t size)
{
    {
        std::unique_lock lock(GGate.Lock);
        ++GGate.Waiting;
        GGate.Changed.notify_all();
        GGate.Changed.wait(lock, [] { return !GGate.Held; });
        --GGate.Waiting;
    }
    return ::write(fd, data, size);
}

int SystemRename(const char* from, const char* to)
{
    return posix::TPosixFileCalls::System().RenameNoReplace(from, to);
}

// Waits (bounded) until `done` holds; false when it never did.
template <class F>
bool WaitUntil(F done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
        std::this_thread::sleep_for(5ms);
    return done();
}

class ThreadClipWriterTest : public ::testing::Test
{
protected:
    ThreadClipWriterTest() { Hold(false); }
    ~ThreadClipWriterTest() override { Hold(false); }

    static void Hold(bool held)
    {
        const std::lock_guard lock(GGate.Lock);
        GGate.Held = held;
        GGate.Changed.notify_all();
    }
    static bool WriteIsWaiting()
    {
        const std::lock_guard lock(GGate.Lock);
        return GGate.Waiting > 0;
    }

    std::vector<std::string> List() const { return test::ListDirectory(FDir.Path()); }

    // What the GUI thread's loop would do on each wake: deliver, here on the test's thread.
    void DeliverWoken(TThreadClipWriter& writer)
    {
        std::unique_lock lock(FWakeLock);
        FWakeChanged.wait_for(lock, 5s, [this] { return FWakes > 0; });
        FWakes = 0;
        lock.unlock();
        writer.Deliver();
    }
    std::function<void()> Wake()
    {
        return [this] {
            const std::lock_guard lock(FWakeLock);
            ++FWakes;
            FWakeChanged.notify_all();
        };
    }

    IClipWriter::TDone Record(std::vector<std::string>& names)
    {
        return [this, &names](TWrittenClip written) {
            EXPECT_EQ(std::this_thread::get_id(), FTestThread) << "delivered on another thread";
            if (written.Error) {
                names.push_back("error");
                return;
            }
            const std::string name = std::to_string(names.size() + 1) + ".txt";
            EXPECT_TRUE(written.File->NameAs(FDir.Path() + "/" + name));
            names.push_back(name);
        };
    }

    test::TTempDir FDir;
    posix::TPosixFileSystem FFiles{{&GatedWrite, &SystemRename}};
    std::mutex FWakeLock;
    std::condition_variable FWakeChanged;
    int FWakes = 0;
    std::thread::id FTestThread = std::this_thread::get_id();
};

TEST_F(ThreadClipWriterTest, HandsEveryWriteBackInOrderOnTheThreadThatDelivers)
{
    TThreadClipWriter writer(FFiles, Wake());
    std::vector<std::string> named;
    const std::vector<std::string> texts = {"first", std::string(3 << 20, 'L'), "", "last"};
    for (const std::string& text : texts)
        writer.Start(FDir.Path(), text, Record(named));
    // However the wakes fall, delivering on each gives every write once, in order.
    EXPECT_TRUE(WaitUntil([&] {
        DeliverWoken(writer);
        return named.size() == texts.size();
    }));
    ASSERT_EQ(named, (std::vector<std::string>{"1.txt", "2.txt", "3.txt", "4.txt"}));
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(test::ReadFile(FDir.Path() + "/" + named[i]), texts[i]);
    EXPECT_EQ(List(), named) << "a temporary was left";
}

TEST_F(ThreadClipWriterTest, ErrorsComeBackAsResultsAndLeaveNoTemporary)
{
    TThreadClipWriter writer(FFiles, Wake());
    std::vector<std::string> named;
    writer.Start(FDir.Path() + "/missing", "lost", Record(named));
    writer.Start(FDir.Path(), "kept", Record(named));
    EXPECT_TRUE(writer.Finish(IClipWriter::TClock::time_point::max()));
    EXPECT_EQ(named, (std::vector<std::string>{"error", "2.txt"}));
    EXPECT_EQ(List(), std::vector<std::string>{"2.txt"});
}

// The session's end waits no longer than its bound: what the disk has not finished by then is given up,
// never delivered, and its temporary goes once the disk answers; later writes are never begun.
TEST_F(ThreadClipWriterTest, FinishGivesUpOnADiskThatDoesNotAnswerInTime)
{
    TThreadClipWriter writer(FFiles, Wake());
    std::vector<std::string> named;
    writer.Start(FDir.Path(), "before", Record(named));
    ASSERT_TRUE(writer.Finish(IClipWriter::TClock::time_point::max()));
    Hold(true);
    writer.Start(FDir.Path(), "stuck", Record(named));
    writer.Start(FDir.Path(), "behind it", Record(named));
    ASSERT_TRUE(WaitUntil(WriteIsWaiting));

    const auto started = IClipWriter::TClock::now();
    EXPECT_FALSE(writer.Finish(started + 100ms));
    EXPECT_EQ(named, std::vector<std::string>{"1.txt"});

    Hold(false);
    EXPECT_TRUE(WaitUntil([&] { return List() == std::vector<std::string>{"1.txt"}; })) << "a temporary was left";
    EXPECT_TRUE(writer.Finish(IClipWriter::TClock::time_point::max()));
    EXPECT_EQ(named, std::vector<std::string>{"1.txt"}) << "a given-up write was delivered";
}

TEST_F(ThreadClipWriterTest, AWriterGoingWhileItsThreadIsStuckLeavesItToEndAlone)
{
    std::vector<std::string> named;
    {
        TThreadClipWriter writer(FFiles, [] { ADD_FAILURE() << "woken after the writer went"; });
        Hold(true);
        writer.Start(FDir.Path(), "stuck", Record(named));
        ASSERT_TRUE(WaitUntil(WriteIsWaiting));
    }
    Hold(false);
    EXPECT_TRUE(WaitUntil([&] { return List().empty(); })) << "a temporary was left";
    EXPECT_TRUE(named.empty());
}

} // namespace
} // namespace quillbox
