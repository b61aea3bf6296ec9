/*
 * Lets window and clipboard tests drive the real Windows platform on the test thread.
 * TPlatformFixture installs the platform for a test's lifetime. The pumps run message loops
 * bounded by a thread timer that sets a shared flag. TRecordingWindow logs what reaches a platform
 * window, and the remaining helpers place clipboard content, run work on a helper thread and
 * locate windows.
 */
#include "TestWindows.h"

#include "platform/win32/MessageLoop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace quillbox::win32::test {

namespace {

// Far beyond anything the tests wait for; reached only when a message never comes.
constexpr UINT KGuardMs = 10000;
// Shared by the pumps and the timer callback, and reset before each guard starts, so a timeout
// from an earlier wait is not seen.
bool GTimedOut = false;

void CALLBACK GuardElapsed(HWND, UINT, UINT_PTR, DWORD)
{
    GTimedOut = true;
}

} // namespace

TPlatformFixture::TPlatformFixture() : Platform(::GetModuleHandleW(nullptr))
{
    InstallPlatform(&Platform);
}

TPlatformFixture::~TPlatformFixture()
{
    InstallPlatform(nullptr);
}

bool PumpFor(const std::function<bool()>& condition)
{
    GTimedOut = false;
    // A thread timer with no window: its callback runs when the loop dispatches the WM_TIMER.
    const UINT_PTR guard = ::SetTimer(nullptr, 0, KGuardMs, &GuardElapsed);
    RunMessageLoop([&] { return condition() || GTimedOut; });
    ::KillTimer(nullptr, guard);
    // Checked again after the loop, so a condition that came true at the same moment as the
    // timeout still counts as met.
    return condition();
}

void PumpUntil(const std::function<bool()>& condition)
{
    ASSERT_TRUE(PumpFor(condition)) << "the awaited message never came";
}

bool LoopEndsByItself(IForms& forms)
{
    GTimedOut = false;
    const UINT_PTR guard = ::SetTimer(nullptr, 0, KGuardMs, &GuardElapsed);
    // `done` turns true only at the guard, so an earlier return means the loop ended on its own.
    forms.RunLoop([] { return GTimedOut; });
    ::KillTimer(nullptr, guard);
    MSG msg{};
    const bool quitPosted = ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
    // Both must hold: an ending at the guard, or one without a queued WM_QUIT, gives false.
    return !GTimedOut && quitPosted;
}

TRecordingWindow::TRecordingWindow(IWindows& windows) : FWindows(windows)
{
    FHandle = FWindows.AllocateHWnd(TWndMethod::Of<&TRecordingWindow::WndProc>(this));
}

TRecordingWindow::~TRecordingWindow()
{
    // A zero handle means allocation gave no window, so there is nothing to free.
    if (FHandle != 0)
        FWindows.DeallocateHWnd(FHandle);
}

std::size_t TRecordingWindow::Count(std::uint32_t msg) const
{
    std::size_t count = 0;
    for (const TMessage& message : Received)
        count += message.Msg == msg ? 1 : 0;
    return count;
}

void TRecordingWindow::WndProc(TMessage& message)
{
    // Recorded before Answer and OnMessage run, so Received keeps the message as it arrived, and
    // OnMessage can still override the result set from Answer.
    Received.push_back(message);
    message.Result = Answer;
    if (OnMessage)
        OnMessage(message);
}

void PutOnClipboard(UINT format, const std::string& bytes)
{
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    // Unlike Block, no zero byte is appended and there is no minimum size: callers pass their own
    // terminator, as in "held\0".
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(::GlobalLock(memory), bytes.data(), bytes.size());
    ::GlobalUnlock(memory);
    ::SetClipboardData(format, memory);
    ::CloseClipboard();
}

void EmptyTheClipboard()
{
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    ::CloseClipboard();
}

void WhileRunning(const std::function<void()>& work, const std::function<void()>& onThisThread)
{
    // Joined also when a failure on this thread ends the test.
    const std::jthread helper(work);
    onThisThread();
}

HWND WaitForWindow(const wchar_t* className, const std::wstring& caption)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // An empty caption matches any window; 1000 tries 10 ms apart give up after about ten
        // seconds and return null.
        const HWND found = ::FindWindowW(className, caption.empty() ? nullptr : caption.c_str());
        if (found != nullptr && ::IsWindowVisible(found))
            return found;
        ::Sleep(10);
    }
    return nullptr;
}

RECT RectInParent(HWND wnd)
{
    RECT rect{};
    ::GetWindowRect(wnd, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(wnd), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

} // namespace quillbox::win32::test
