#pragma once

#include "platform/ThreadClipWriter.h"
#include "platform/win32/Win32Windows.h"

namespace quillbox::win32 {

// The clip writer's thread, handing its results back through a hidden window of the GUI thread: the
// thread posts it a message, and its procedure delivers them from whichever loop runs next.
class TWin32ClipWriter final : public IClipWriter
{
public:
    TWin32ClipWriter(TWin32Windows& windows, IFileSystem& files);
    TWin32ClipWriter(const TWin32ClipWriter&) = delete;
    TWin32ClipWriter& operator=(const TWin32ClipWriter&) = delete;
    ~TWin32ClipWriter() override;

    void Start(std::string directory, std::string bytes, TDone done) override;
    void SyncDirectory(std::string directory) override;
    bool Finish(TClock::time_point deadline) override;

private:
    void WndProc(TMessage& message);

    TWin32Windows& FWindows;
    THandle FWnd = 0;
    std::unique_ptr<TThreadClipWriter> FWriter;
};

} // namespace quillbox::win32
