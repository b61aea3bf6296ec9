/*
 * Tests the windows service: hidden windows that pass each message to a handler, and their
 * teardown. It also covers exception handling inside the window procedure, the clipboard viewer
 * chain and the application window. TOtherViewer plays another program's viewer in the chain, so
 * the tests can check that TVxClipDetector passes notifications on and unlinks itself cleanly.
 * PutOnClipboard and PumpUntil from the test header make clipboard changes and wait for their
 * notices.
 */
#include "TestWindows.h"

#include "components/VxClipDetector.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillbox::win32::test {

namespace {

// A private message number that no system message uses.
constexpr std::uint32_t KProbe = WM_USER + 77;

// A clipboard viewer of another program, as a well-behaved one is written: it forwards changes to
// its next viewer and repairs its link when that one leaves.
class TOtherViewer
{
public:
    explicit TOtherViewer(IWindows& windows) : FWindow(windows)
    {
        // Each change is forwarded to the next viewer. On a chain change, the viewer either takes
        // over the leaving window's successor or passes the notice down, returning the next
        // viewer's answer.
        FWindow.OnMessage = [this, &windows](TMessage& message) {
            if (message.Msg == WM_DRAWCLIPBOARD && FNext != 0)
                windows.SendMessage(FNext, WM_DRAWCLIPBOARD, 0, 0);
            if (message.Msg == WM_CHANGECBCHAIN) {
                if (message.WParam == FNext)
                    FNext = message.LParam;
                else if (FNext != 0)
                    message.Result = windows.SendMessage(FNext, WM_CHANGECBCHAIN, message.WParam, message.LParam);
            }
        };
        // Joining returns the previous head of the chain, which becomes this viewer's next.
        FNext = windows.SetClipboardViewer(FWindow.Handle());
    }
    TOtherViewer(const TOtherViewer&) = delete;
    TOtherViewer& operator=(const TOtherViewer&) = delete;
    // Leaves the chain on destruction, so later tests start with it whole.
    ~TOtherViewer() { ::ChangeClipboardChain(ToHwnd(FWindow.Handle()), ToHwnd(FNext)); }

    std::size_t Changes() const { return FWindow.Count(WM_DRAWCLIPBOARD); }

private:
    TRecordingWindow FWindow;
    THandle FNext = 0;
};

struct TChangeCounter
{
    int Changes = 0;
    // Matches the member form TNotifyEvent::Of takes; the sender is ignored.
    void ClipChange(TObject*) { ++Changes; }
};

} // namespace

TEST(Win32Windows, HiddenWindowDeliversEveryMessageToItsMethod)
{
    TPlatformFixture fixture;
    IWindows& windows = fixture.Platform.Windows();
    TRecordingWindow window(windows);
    ASSERT_NE(window.Handle(), 0u);
    // What CreateWindowExW sends goes to the default procedure, not to a method not yet attached.
    EXPECT_TRUE(window.Received.empty());
    EXPECT_FALSE(::IsWindowVisible(ToHwnd(window.Handle())));

    // A result with its top bits set checks that the whole value comes back through SendMessage.
    // The recorded copy keeps Result 0, so the record holds the message as it arrived.
    window.Answer = 0xFFFFFFFE;
    // 0x9ABCDEF0 has its high bit set, so it must pass through as the same unsigned value.
    EXPECT_EQ(windows.SendMessage(window.Handle(), KProbe, 0x12345678, 0x9ABCDEF0), 0xFFFFFFFEu);
    ASSERT_EQ(window.Received.size(), std::size_t{1});
    const TMessage& got = window.Received[0];
    EXPECT_EQ(got.Msg, KProbe);
    EXPECT_EQ(got.WParam, 0x12345678u);
    EXPECT_EQ(got.LParam, 0x9ABCDEF0u);
    EXPECT_EQ(got.Result, 0u);
}

TEST(Win32Windows, DeallocatedWindowsHearNothingMore)
{
    TPlatformFixture fixture;
    IWindows& windows = fixture.Platform.Windows();
    const auto count = [](const TRecordingWindow& w) { return w.Received.size(); };

    auto window = std::make_unique<TRecordingWindow>(windows);
    const THandle handle = window->Handle();
    // Destroying the object destroys its window, and a message to the stale handle returns 0.
    window.reset();
    EXPECT_FALSE(::IsWindow(ToHwnd(handle)));
    EXPECT_EQ(windows.SendMessage(handle, KProbe, 0, 0), 0u);

    // A method may let its own window go while it handles a message of it.
    TRecordingWindow self(windows);
    const THandle selfHandle = self.Handle();
    // The handler deallocates its own window mid-message. The window must be gone, and the message
    // counted once.
    self.OnMessage = [&](TMessage&) { windows.DeallocateHWnd(selfHandle); };
    windows.SendMessage(selfHandle, KProbe, 0, 0);
    EXPECT_FALSE(::IsWindow(ToHwnd(selfHandle)));
    EXPECT_EQ(count(self), std::size_t{1});
}

TEST(Win32Windows, AnExceptionNeverLeavesTheWindowProcedure)
{
    TPlatformFixture fixture;
    IWindows& windows = fixture.Platform.Windows();
    // Static so the lambda handed to SetMessageExceptionHandler can reach it without capturing.
    static std::string reported;
    reported.clear();
    SetMessageExceptionHandler([](const std::exception& e) { reported = e.what(); });
    TRecordingWindow window(windows);
    window.OnMessage = [](TMessage& message) {
        message.Result = 5;
        throw std::runtime_error("from a handler");
    };
    windows.SendMessage(window.Handle(), KProbe, 0, 0);
    // Cleared so later tests run with no handler set.
    SetMessageExceptionHandler(nullptr);
    EXPECT_EQ(reported, std::string("from a handler"));
    // The exception was caught inside the procedure and reported, and the window lives on.
    EXPECT_TRUE(::IsWindow(ToHwnd(window.Handle())));
}

TEST(Win32Windows, JoiningTheChainHearsTheClipboardInsideTheCall)
{
    TPlatformFixture fixture;
    IWindows& windows = fixture.Platform.Windows();
    // The clipboard already holds text before the viewer joins.
    PutOnClipboard(CF_TEXT, std::string("already there\0", 14));
    TRecordingWindow window(windows);
    bool joining = false;
    std::size_t heardWhileJoining = 0;
    window.OnMessage = [&](TMessage& message) {
        if (message.Msg == WM_DRAWCLIPBOARD && joining)
            ++heardWhileJoining;
    };
    joining = true;
    // Joining sends WM_DRAWCLIPBOARD during the call itself, so exactly one arrives while joining
    // is true.
    const THandle next = windows.SetClipboardViewer(window.Handle());
    joining = false;
    EXPECT_EQ(heardWhileJoining, std::size_t{1});
    // Restores the chain so later tests see it whole.
    windows.ChangeClipboardChain(window.Handle(), next);
}

TEST(Win32Windows, DetectorPassesChangesOnAndLeavesTheChainWhole)
{
    TPlatformFixture fixture;
    IWindows& windows = fixture.Platform.Windows();
    // other joins first. A change reaching it while the detector is in the chain shows that the
    // detector forwarded it.
    TOtherViewer other(windows);
    TChangeCounter counter;
    auto detector = std::make_unique<TVxClipDetector>(nullptr);
    detector->SetOnClipChange(TNotifyEvent::Of<&TChangeCounter::ClipChange>(&counter));
    // The notification of joining is not a change.
    EXPECT_EQ(counter.Changes, 0);

    const std::size_t before = other.Changes();
    PutOnClipboard(CF_TEXT, std::string("one\0", 4));
    // Waits until both the detector's event and other have seen the one change.
    PumpUntil([&] { return counter.Changes == 1 && other.Changes() == before + 1; });

    // After the detector leaves, other must still hear changes, so the chain was relinked around
    // it. The counter stays at 1.
    detector.reset();
    PutOnClipboard(CF_TEXT, std::string("two\0", 4));
    PumpUntil([&] { return other.Changes() == before + 2; });
    EXPECT_EQ(counter.Changes, 1);
}

TEST(Win32Windows, ApplicationWindowIsHiddenAndEndsTheLoopsWhenClosed)
{
    TPlatformFixture fixture;
    TWin32Windows& windows = fixture.Platform.Win32Windows();
    const HWND application = ToHwnd(windows.ApplicationHandle());
    EXPECT_FALSE(::IsWindowVisible(application));
    // A tool window: never a taskbar button, whatever shows it.
    EXPECT_TRUE((::GetWindowLongPtrW(application, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0);
    // ShowWindow returns whether the window was visible before, so false confirms it was hidden.
    EXPECT_FALSE(windows.ShowWindow(windows.ApplicationHandle(), SW_HIDE));

    ::PostMessageW(application, WM_CLOSE, 0, 0);
    // WM_CLOSE to the application window must end the running loop without destroying the window.
    EXPECT_TRUE(LoopEndsByItself(fixture.Platform.Forms()));
    EXPECT_TRUE(::IsWindow(application));
}

TEST(Win32Windows, ProcessMessagesDeliversWhatWaitsAndLeavesTheQuit)
{
    TPlatformFixture fixture;
    IWindows& windows = fixture.Platform.Windows();
    TRecordingWindow window(windows);
    ::PostMessageW(ToHwnd(window.Handle()), KProbe, 1, 0);
    ::PostMessageW(ToHwnd(window.Handle()), KProbe, 2, 0);
    ::PostQuitMessage(0);
    // Both probes are delivered, but the quit posted after them must stay queued for an outer
    // loop, which PeekMessage then finds.
    windows.ProcessMessages();
    EXPECT_EQ(window.Count(KProbe), std::size_t{2});
    MSG msg{};
    EXPECT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

} // namespace quillbox::win32::test
