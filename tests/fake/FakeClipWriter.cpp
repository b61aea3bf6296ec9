/*
 * Runs clip writes on the test's thread and hands each result back through a posted message, while
 * Finish drains the queues synchronously instead.
 */
#include "fake/FakeClipWriter.h"

namespace quillbox::test {

void TFakeClipWriter::Start(std::string directory, std::string bytes, TDone done)
{
    FWaiting.push_back({std::move(directory), std::move(bytes), std::move(done)});
    if (!Stalled)
        Release();
}

void TFakeClipWriter::Release()
{
    while (!FWaiting.empty()) {
        TJob job = std::move(FWaiting.front());
        FWaiting.pop_front();
        Write(std::move(job));
    }
}

void TFakeClipWriter::Write(TJob job)
{
    FFinished.emplace_back(std::move(job.Done), WriteClip(FFiles, job.Directory, job.Bytes));
    // One message is posted per finished job, so results reach their callbacks in write order.
    FWindows.Post([this] { DeliverOne(); });
}

void TFakeClipWriter::DeliverOne()
{
    // Finish may have delivered it already.
    if (FFinished.empty())
        return;
    auto [done, written] = std::move(FFinished.front());
    FFinished.pop_front();
    done(std::move(written));
}

bool TFakeClipWriter::Finish(TClock::time_point)
{
    ++Finishes;
    // With NeverFinishes set, waiting jobs are dropped and their callbacks never run.
    const bool all = !NeverFinishes || FWaiting.empty();
    if (NeverFinishes)
        FWaiting.clear();
    else
        Release();
    while (!FFinished.empty())
        DeliverOne();
    return all;
}

} // namespace quillbox::test
