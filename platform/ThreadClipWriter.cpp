/*
 * Runs clip writes and directory syncs on one worker thread, fed by a queue under one mutex. Start
 * and SyncDirectory append jobs. Run takes them one at a time and writes with the lock released.
 * It moves each completed write to Finished for Deliver to hand over on the GUI thread. Finish and
 * the destructor drop the waiting jobs and mark a write under way as given up, so its result is
 * discarded.
 */
#include "platform/ThreadClipWriter.h"

#include <utility>

namespace quillbox {

TThreadClipWriter::TThreadClipWriter(IFileSystem& files, std::function<void()> wake)
    : FShared(std::make_shared<TShared>())
{
    // The lambda holds its own reference to the shared state, so the thread can go on running
    // after the destructor detaches it.
    FThread = std::thread([shared = FShared, &files, wake = std::move(wake)] { Run(shared, files, wake); });
}

TThreadClipWriter::~TThreadClipWriter()
{
    std::deque<TJob> dropped;
    bool writing = false;
    {
        const std::lock_guard lock(FShared->Lock);
        FShared->Stop = true;
        dropped.swap(FShared->Waiting);
        writing = FShared->Writing;
        FShared->DropCurrent = writing;
    }
    FShared->Changed.notify_all();
    // Joining could block on a write that never completes, so a busy thread is detached. An idle
    // thread returns on Stop and can be joined.
    if (writing)
        FThread.detach();
    else
        FThread.join();
}

void TThreadClipWriter::Run(const std::shared_ptr<TShared>& shared, IFileSystem& files,
                            const std::function<void()>& wake)
{
    std::unique_lock lock(shared->Lock);
    for (;;) {
        shared->Changed.wait(lock, [&] { return shared->Stop || !shared->Waiting.empty(); });
        if (shared->Stop)
            return;
        TJob job = std::move(shared->Waiting.front());
        shared->Waiting.pop_front();
        shared->Writing = true;
        shared->DropCurrent = false;
        lock.unlock();
        if (job.Done)
            job.Result = WriteClip(files, job.Directory, job.Bytes);
        else
            files.SyncDirectory(job.Directory);
        std::string().swap(job.Bytes); // a large text's memory goes as soon as it is on the disk
        lock.lock();
        shared->Writing = false;
        // A sync job has no Done, so it has nothing to deliver and is discarded like a given-up
        // write.
        if (shared->DropCurrent || !job.Done) {
            // Given up: the temporary goes with the job, outside the lock.
            lock.unlock();
            job = {};
            lock.lock();
        } else {
            shared->Finished.push_back(std::move(job));
            // Only the first write to finish since the last Deliver calls wake. Deliver clears the
            // flag before it reads Finished, so a write that finishes later wakes the GUI thread
            // again.
            if (!shared->WakeUnanswered) {
                shared->WakeUnanswered = true;
                lock.unlock();
                wake();
                lock.lock();
            }
        }
        shared->Changed.notify_all();
    }
}

void TThreadClipWriter::Start(std::string directory, std::string bytes, TDone done)
{
    {
        const std::lock_guard lock(FShared->Lock);
        FShared->Waiting.push_back({std::move(directory), std::move(bytes), std::move(done), {}});
    }
    FShared->Changed.notify_all();
}

void TThreadClipWriter::SyncDirectory(std::string directory)
{
    {
        const std::lock_guard lock(FShared->Lock);
        FShared->Waiting.push_back({std::move(directory), {}, {}, {}});
    }
    FShared->Changed.notify_all();
}

bool TThreadClipWriter::Finish(TClock::time_point deadline)
{
    std::deque<TJob> dropped;
    bool gaveUp = false;
    {
        std::unique_lock lock(FShared->Lock);
        const auto idle = [this] { return FShared->Waiting.empty() && !FShared->Writing; };
        if (deadline == TClock::time_point::max())
            FShared->Changed.wait(lock, idle);
        else
            FShared->Changed.wait_until(lock, deadline, idle);
        if (!idle()) {
            gaveUp = true;
            dropped.swap(FShared->Waiting);
            FShared->DropCurrent = FShared->Writing;
        }
    }
    Deliver();
    return !gaveUp;
}

void TThreadClipWriter::Deliver()
{
    for (;;) {
        TJob job;
        {
            const std::lock_guard lock(FShared->Lock);
            FShared->WakeUnanswered = false;
            if (FShared->Finished.empty())
                return;
            job = std::move(FShared->Finished.front());
            FShared->Finished.pop_front();
        }
        // Done runs outside the lock, so a callback may start new writes or run a nested loop that
        // enters Deliver again.
        job.Done(std::move(job.Result));
    }
}

} // namespace quillbox
