// Hidden windows, SendMessage and the clipboard viewer chain of the Qt layer, with the core's own
// clipboard detector as the chain's members.

#include "QtTestSupport.h"
#include "components/VxClipDetector.h"
#include "platform/qt/QtPlatform.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>

using namespace quillbox;
using quillbox::qt::test::TRecordingWindow;

namespace {

// Counts the change events one detector fires.
struct TChangeCounter
{
    // Handler binds Changed to this counter, so the counter must outlive any detector that fires
    // it.
    void Changed(TObject*) { ++Count; }
    TNotifyEvent Handler() { return TNotifyEvent::Of<&TChangeCounter::Changed>(this); }
    int Count = 0;
};

// The Qt platform, installed as the core's for the length of a test.
class QtWindowsTest : public testing::Test
{
protected:
    // FPlatform is built before this body runs and destroyed after the destructor's body, so the
    // platform is uninstalled while it still exists.
    QtWindowsTest() { InstallPlatform(&FPlatform); }
    ~QtWindowsTest() override { InstallPlatform(nullptr); }
    QtWindowsTest(const QtWindowsTest&) = delete;
    QtWindowsTest& operator=(const QtWindowsTest&) = delete;

    qt::TQtWindows& Windows() { return FPlatform.QtWindows(); }

    qt::TQtPlatform FPlatform;
};

} // namespace

// One window method backs all 100 handles; each must be nonzero, unique and distinct from the
// application's handle, and all are freed at the end.
TEST_F(QtWindowsTest, HandlesAreNeverZeroNorSharedByLiveWindows)
{
    TRecordingWindow window;
    std::set<THandle> handles;
    for (int i = 0; i < 100; ++i) {
        const THandle handle = Windows().AllocateHWnd(window.Method());
        EXPECT_NE(handle, 0u);
        EXPECT_TRUE(handles.insert(handle).second) << "handle " << handle << " given twice";
    }
    EXPECT_EQ(handles.count(Windows().ApplicationHandle()), 0u);
    for (const THandle handle : handles)
        Windows().DeallocateHWnd(handle);
}

// SendMessage runs the window method before returning, so the 42 comes straight from Answer;
// Result is 0 on entry. After deallocation the stale handle gets 0 and reaches nobody, so Received
// stays at one.
TEST_F(QtWindowsTest, SendMessageDeliversAtOnceAndGivesTheAnswer)
{
    TRecordingWindow window;
    window.Answer = 42;
    std::uint32_t resultOnEntry = 99;
    window.OnMessage = [&](TMessage& message) { resultOnEntry = message.Result; };
    const THandle handle = Windows().AllocateHWnd(window.Method());
    EXPECT_EQ(Windows().SendMessage(handle, wm::WM_USER + 200, 7, 513), 42u);
    ASSERT_EQ(window.Received.size(), std::size_t(1));
    EXPECT_EQ(window.Received[0].Msg, wm::WM_USER + 200);
    EXPECT_EQ(window.Received[0].WParam, 7u);
    EXPECT_EQ(window.Received[0].LParam, 513u);
    EXPECT_EQ(resultOnEntry, 0u);
    Windows().DeallocateHWnd(handle);
    EXPECT_EQ(Windows().SendMessage(handle, wm::WM_USER, 0, 0), 0u);
    EXPECT_EQ(window.Received.size(), std::size_t(1));
}

// Nothing is delivered until ProcessMessages; the message queued for `gone` is dropped because its
// window was freed before the loop ran, so only 1 and 3 arrive, in the order posted, and posting
// to a freed handle returns false.
TEST_F(QtWindowsTest, PostMessageDeliversFromTheLoopInOrder)
{
    TRecordingWindow window;
    const THandle kept = Windows().AllocateHWnd(window.Method());
    const THandle gone = Windows().AllocateHWnd(window.Method());
    EXPECT_TRUE(Windows().PostMessage(kept, wm::WM_USER + 1, 1, 0));
    EXPECT_TRUE(Windows().PostMessage(gone, wm::WM_USER + 2, 2, 0));
    EXPECT_TRUE(Windows().PostMessage(kept, wm::WM_USER + 3, 3, 0));
    EXPECT_TRUE(window.Received.empty());
    Windows().DeallocateHWnd(gone);
    EXPECT_FALSE(Windows().PostMessage(gone, wm::WM_USER, 0, 0));
    Windows().ProcessMessages();
    ASSERT_EQ(window.Received.size(), std::size_t(2));
    EXPECT_EQ(window.Received[0].Msg, wm::WM_USER + 1);
    EXPECT_EQ(window.Received[1].Msg, wm::WM_USER + 3);
    Windows().DeallocateHWnd(kept);
}

// Reaching the expectation shows the exception stayed inside SendMessage, which then answers 0.
TEST_F(QtWindowsTest, AnExceptionNeverLeavesAWindow)
{
    TRecordingWindow window;
    window.OnMessage = [](TMessage&) { throw std::runtime_error("raised in a window method"); };
    const THandle handle = Windows().AllocateHWnd(window.Method());
    EXPECT_EQ(Windows().SendMessage(handle, wm::WM_USER, 0, 0), 0u);
    Windows().DeallocateHWnd(handle);
}

// WndProc records the message before OnMessage frees the handle, so the first send is counted; the
// second goes to a freed handle and is not delivered.
TEST_F(QtWindowsTest, AWindowMayDeallocateItselfWhileHandlingAMessage)
{
    TRecordingWindow window;
    THandle handle = 0;
    window.OnMessage = [&](TMessage&) { Windows().DeallocateHWnd(handle); };
    handle = Windows().AllocateHWnd(window.Method());
    Windows().SendMessage(handle, wm::WM_USER, 0, 0);
    Windows().SendMessage(handle, wm::WM_USER, 0, 0);
    EXPECT_EQ(window.Received.size(), std::size_t(1));
}

// WM_QUERYENDSESSION answers 1 so that the session may end; every other case answers 0, both from
// DefWindowProc and from the application's own window.
TEST_F(QtWindowsTest, DefaultAnswers)
{
    const struct
    {
        const char* Name;
        std::uint32_t Msg;
        std::uint32_t Answer;
    } cases[] = {
        {"the end of the session is allowed", wm::WM_QUERYENDSESSION, 1u},
        {"close", wm::WM_CLOSE, 0u},
        {"a callback message", wm::WM_USER + 200, 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Windows().DefWindowProc(Windows().ApplicationHandle(), c.Msg, 0, 0), c.Answer);
        // The application's window handles nothing itself.
        EXPECT_EQ(Windows().SendMessage(Windows().ApplicationHandle(), c.Msg, 0, 0), c.Answer);
    }
}

// The count is 1 with no event loop run, so the notification sent on joining was delivered
// synchronously; the detector's handle is then the viewer the platform holds.
TEST_F(QtWindowsTest, TheJoiningNotificationArrivesInsideTheJoin)
{
    TVxClipDetector detector(nullptr);
    detector.SetIgnoreFirst(false);
    TChangeCounter counter;
    detector.SetOnClipChange(counter.Handler());
    EXPECT_EQ(counter.Count, 1);
    EXPECT_EQ(FPlatform.QtWindows().ClipboardViewer(), detector.Handle());
}

// The later detector joins in front, so its next viewer is the first; one change must pass along
// the chain to both. Counts of exactly 1 also show neither counted its join here, unlike with
// SetIgnoreFirst(false).
TEST_F(QtWindowsTest, AChangeTravelsTheWholeChain)
{
    TVxClipDetector first(nullptr);
    TVxClipDetector second(nullptr);
    TChangeCounter firstCount, secondCount;
    first.SetOnClipChange(firstCount.Handler());
    second.SetOnClipChange(secondCount.Handler());
    EXPECT_EQ(second.NextViewer(), first.Handle());

    FPlatform.QtWindows().ClipboardChanged();
    EXPECT_EQ(firstCount.Count, 1);
    EXPECT_EQ(secondCount.Count, 1);
}

// Detectors join in order 0, 1, 2, so 2 heads the chain and 0 is last; each case removes one
// position.
TEST_F(QtWindowsTest, TheChainIsRepairedWhenAMemberLeaves)
{
    const struct
    {
        const char* Name;
        int Leaving;
    } cases[] = {
        {"the head leaves", 2},
        {"a member in the middle leaves", 1},
        {"the last member leaves", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TChangeCounter counts[3];
        std::unique_ptr<TVxClipDetector> detectors[3];
        for (int i = 0; i < 3; ++i) {
            detectors[i] = std::make_unique<TVxClipDetector>(nullptr);
            detectors[i]->SetOnClipChange(counts[i].Handler());
        }
        // Destroying the detector takes it out of the chain; its counter must then stay at 0 while
        // the other two still get the change.
        detectors[c.Leaving].reset();
        FPlatform.QtWindows().ClipboardChanged();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(counts[i].Count, i == c.Leaving ? 0 : 1) << "member " << i;
    }
}
