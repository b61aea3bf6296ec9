#pragma once

#include "platform/ClipWriter.h"

#include "fake/FakeWindows.h"

#include <deque>
#include <string>
#include <utility>

namespace quillbox::test {

// A writer the test drives, on the test's thread: each write is done when it is started, or, while the
// disk is stalled, when the test releases it; its result reaches the GUI thread as a posted message, as
// the platform's thread hands it back.
class TFakeClipWriter final : public IClipWriter
{
public:
    TFakeClipWriter(IFileSystem& files, TFakeWindows& windows) : FFiles(files), FWindows(windows) {}

    void Start(std::string directory, std::string bytes, TDone done) override;
    // Done at once: the test's file system models what it makes durable.
    void SyncDirectory(std::string directory) override { FFiles.SyncDirectory(directory); }
    bool Finish(TClock::time_point deadline) override;

    // While set, writes wait, as on a disk that does not answer, until Release or Finish.
    bool Stalled = false;
    // Finish gives up on the writes that wait, as at its deadline on a disk that never answers.
    bool NeverFinishes = false;
    // Does the writes that wait, in order.
    void Release();
    std::size_t Waiting() const { return FWaiting.size(); }
    int Finishes = 0;

private:
    struct TJob
    {
        std::string Directory;
        std::string Bytes;
        TDone Done;
    };

    void Write(TJob job);
    void DeliverOne();

    IFileSystem& FFiles;
    TFakeWindows& FWindows;
    std::deque<TJob> FWaiting;
    std::deque<std::pair<TDone, TWrittenClip>> FFinished;
};

} // namespace quillbox::test
