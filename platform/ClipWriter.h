#pragma once

#include "platform/FileSystem.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quillbox {

// A clip's bytes in a temporary of its date directory, brought to the disk and ready to take a name, or
// the error that stopped them. The directory's stamp is read just before the temporary was made and just
// after, so that the naming can tell whether anything but the temporary changed the directory since the
// clip before was named.
struct TWrittenClip
{
    std::unique_ptr<IClipFile> File; // null when Error is set
    std::exception_ptr Error;
    std::uint64_t StampBefore = 0;
    std::uint64_t StampAfter = 0;
};

// Writes `bytes` to a new temporary in `directory` and flushes them, on the calling thread. Never raises:
// a failure is in the result, and the temporary is gone.
TWrittenClip WriteClip(IFileSystem& files, const std::string& directory, std::string_view bytes);

// Writes clips' bytes beside the GUI thread, so that neither a slow disk nor a large text holds the
// message loop. Everything but the work itself runs on the GUI thread: Start, Finish, and each `done`.
//
// Invariants. Writes are done one at a time, in the order they were started, and each finished one
// reaches its `done` on the GUI thread, from the message loop that runs next (the main one or a nested
// one), after every write started before it. A write whose `done` never runs (Finish gave up on it, or
// the writer went first) leaves no temporary behind once it ends.
class IClipWriter
{
public:
    using TDone = std::function<void(TWrittenClip written)>;
    using TClock = std::chrono::steady_clock;

    IClipWriter() = default;
    IClipWriter(const IClipWriter&) = delete;
    IClipWriter& operator=(const IClipWriter&) = delete;
    virtual ~IClipWriter() = default;

    // Queues the writing of `bytes` to a new temporary in `directory`, and returns at once.
    virtual void Start(std::string directory, std::string bytes, TDone done) = 0;

    // Queues making the names given in `directory` survive a crash (IFileSystem::SyncDirectory), behind
    // the writes started before; nothing comes back.
    virtual void SyncDirectory(std::string directory) = 0;

    // For the end of the program or of the session, when no loop will run again: waits until every write
    // started has finished or `deadline` has passed (TClock::time_point::max() waits for all), then gives
    // each finished one to its `done`, in order, before it returns. Writes not finished by then are given
    // up: their `done` never runs. True when none was given up.
    virtual bool Finish(TClock::time_point deadline) = 0;
};

} // namespace quillbox
