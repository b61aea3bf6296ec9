#pragma once

#include "platform/ClipWriter.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace quillbox {

// The clip writer of both targets: one thread of its own, which the platform's message loop hands
// the results back from. `wake` is called on the writer's thread when a write has finished and no
// earlier wake is still unanswered; it must make the GUI thread call Deliver() from its message loop
// (a posted message), and must not wait for it.
//
// When the writer goes while a write is still under way (a disk that does not answer at the end of
// the session), the thread is left to end on its own: it finishes that write, removes its temporary,
// and touches nothing of the writer's owner.
class TThreadClipWriter final : public IClipWriter
{
public:
    TThreadClipWriter(IFileSystem& files, std::function<void()> wake);
    ~TThreadClipWriter() override;

    void Start(std::string directory, std::string bytes, TDone done) override;
    void SyncDirectory(std::string directory) override;
    bool Finish(TClock::time_point deadline) override;

    // On the GUI thread: gives each finished write to its `done`, in order. A `done` that runs a nested
    // loop may see the ones after it delivered from inside that loop.
    void Deliver();

private:
    struct TJob
    {
        std::string Directory;
        std::string Bytes;
        TDone Done; // none for a directory's sync
        TWrittenClip Result;
    };
    // Shared with the thread, which may outlive the writer.
    struct TShared
    {
        std::mutex Lock;
        std::condition_variable Changed;
        std::deque<TJob> Waiting;  // not yet begun
        std::deque<TJob> Finished; // not yet delivered
        bool Writing = false;
        bool DropCurrent = false; // the write under way was given up
        bool WakeUnanswered = false;
        bool Stop = false;
    };

    static void Run(const std::shared_ptr<TShared>& shared, IFileSystem& files, const std::function<void()>& wake);

    std::shared_ptr<TShared> FShared;
    std::thread FThread;
};

} // namespace quillbox
