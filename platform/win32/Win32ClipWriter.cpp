#include "platform/win32/Win32ClipWriter.h"

#include "platform/win32/Win32Handles.h"

#include <thread>

namespace quillbox::win32 {

namespace {

constexpr UINT KDeliverMessage = WM_APP + 0x57;

} // namespace

TWin32ClipWriter::TWin32ClipWriter(TWin32Windows& windows, IFileSystem& files)
    : FWindows(windows), FWnd(windows.AllocateHWnd(TWndMethod::Of<&TWin32ClipWriter::WndProc>(this)))
{
    const HWND wnd = ToHwnd(FWnd);
    FWriter = std::make_unique<TThreadClipWriter>(files, [wnd] {
        // A full queue (ten thousand messages) empties as the GUI thread works: the result waits, never
        // lost. A window that is gone no longer wants it.
        while (!::PostMessageW(wnd, KDeliverMessage, 0, 0) && ::IsWindow(wnd))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
}

TWin32ClipWriter::~TWin32ClipWriter()
{
    // The thread stops (or is left to end alone) before the window it posts to goes.
    FWriter.reset();
    if (FWnd != 0)
        FWindows.DeallocateHWnd(FWnd);
}

void TWin32ClipWriter::Start(std::string directory, std::string bytes, TDone done)
{
    FWriter->Start(std::move(directory), std::move(bytes), std::move(done));
}

void TWin32ClipWriter::SyncDirectory(std::string directory)
{
    FWriter->SyncDirectory(std::move(directory));
}

bool TWin32ClipWriter::Finish(TClock::time_point deadline)
{
    return FWriter->Finish(deadline);
}

void TWin32ClipWriter::WndProc(TMessage& message)
{
    if (message.Msg == KDeliverMessage) {
        FWriter->Deliver();
        return;
    }
    message.Result = FWindows.DefWindowProc(FWnd, message.Msg, message.WParam, message.LParam);
}

} // namespace quillbox::win32
