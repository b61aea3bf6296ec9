/*
 * Checks a clipboard viewer chain component against a fake window system. The detector joins the
 * chain only when it has a handler with code and its owner is not designing. On each clipboard
 * change it fires its handler before passing the change to the next viewer, it adopts a new next
 * viewer when the old one leaves, and it leaves the chain when it is deleted. The fixture builds
 * the fake platform and an owner, creates the detector with that owner, and binds the handler to
 * Changed. FWindows.Head() shows which window sits first in the chain.
 */
#include "components/VxClipDetector.h"

#include "classlib/Exceptions.h"
#include "platform/ScopeExit.h"

#include "fake/FakePlatform.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace quillbox::test {
namespace {

// A detector owned by a form-like owner, with a handler that counts its calls.
class VxClipDetectorTest : public ::testing::Test
{
protected:
    // Counts each call and records the sender; when FRaise is set it throws, so a test can follow
    // a failing handler's error to the message exception handler.
    void Changed(TObject* sender)
    {
        ++FChanges;
        FLastSender = sender;
        if (FRaise)
            throw std::runtime_error("handler failed");
    }
    // Each call builds a fresh event bound to Changed on this fixture, so tests can assign it
    // again to rejoin the chain.
    TNotifyEvent Handler() { return TNotifyEvent::Of<&VxClipDetectorTest::Changed>(this); }

    TFakePlatform FPlatform;
    TFakeWindows& FWindows = FPlatform.FakeWindows;
    // Declared before FDetector because members are built in declaration order, so the owner
    // exists when the detector's constructor receives its address.
    TComponent FOwner{nullptr};
    TVxClipDetector* FDetector = new TVxClipDetector(&FOwner);
    int FChanges = 0;
    TObject* FLastSender = nullptr;
    bool FRaise = false;
};

// Without a handler no window is allocated, so deleting the detector neither adds nor removes
// windows and the chain stays empty.
TEST_F(VxClipDetectorTest, NewDetectorIsDetached)
{
    EXPECT_TRUE(FDetector->IgnoreFirst());
    EXPECT_EQ(FDetector->Handle(), 0u);
    const auto windows = FWindows.WindowCount();
    delete FDetector;
    EXPECT_EQ(FWindows.WindowCount(), windows);
    EXPECT_EQ(FWindows.Head(), 0u);
}

TEST_F(VxClipDetectorTest, JoiningNotificationFollowsIgnoreFirst)
{
    // With IgnoreFirst set, the notification sent on joining is swallowed; without it, it reaches
    // the handler once. Clearing the handler leaves the chain (Handle 0), so each pass joins
    // afresh.
    for (const bool ignoreFirst : {true, false}) {
        SCOPED_TRACE(ignoreFirst);
        FChanges = 0;
        FDetector->SetIgnoreFirst(ignoreFirst);
        FDetector->SetOnClipChange(Handler());
        EXPECT_EQ(FChanges, ignoreFirst ? 0 : 1);
        EXPECT_NE(FDetector->Handle(), 0u);
        EXPECT_EQ(FWindows.Head(), FDetector->Handle());
        FDetector->SetOnClipChange({});
        EXPECT_EQ(FDetector->Handle(), 0u);
        EXPECT_FALSE(FDetector->OnClipChange().Assigned());
    }
}

// The viewer that joined earlier becomes the next viewer, and its one draw is its own join. A draw
// message with parameters 7 and 9 fires the handler with the detector as sender, then reaches the
// next viewer with both parameters set to 0.
TEST_F(VxClipDetectorTest, FiresThenForwardsWithZeroParameters)
{
    TFakeViewer before(FWindows);
    before.Join();
    FDetector->SetOnClipChange(Handler());
    EXPECT_EQ(before.Draws, 1) << "the joining notification is not forwarded on a first join";
    EXPECT_EQ(FDetector->NextViewer(), before.Handle());

    before.Received.clear();
    FWindows.SendMessage(FDetector->Handle(), wm::WM_DRAWCLIPBOARD, 7, 9);
    EXPECT_EQ(FChanges, 1);
    EXPECT_EQ(FLastSender, FDetector);
    ASSERT_EQ(before.Received.size(), 1u);
    EXPECT_EQ(before.Received[0].WParam, 0u);
    EXPECT_EQ(before.Received[0].LParam, 0u);
}

// The probe reads the next viewer's draw count while the handler runs. Seeing 1, not 2, proves the
// handler ran before the change was forwarded.
TEST_F(VxClipDetectorTest, HandlerSeesTheChangeBeforeTheNextViewer)
{
    TFakeViewer before(FWindows);
    before.Join();
    int drawsSeenByHandler = -1;
    struct TProbe
    {
        TFakeViewer* Viewer;
        int* Seen;
        void Changed(TObject*) { *Seen = Viewer->Draws; }
    } probe{&before, &drawsSeenByHandler};
    FDetector->SetOnClipChange(TNotifyEvent::Of<&TProbe::Changed>(&probe));
    FWindows.ClipboardChanged();
    EXPECT_EQ(drawsSeenByHandler, 1);
    EXPECT_EQ(before.Draws, 2);
}

// Swapping one handler with code for another keeps the same window, allocates nothing and sends no
// joining call. Later changes reach only the new handler.
TEST_F(VxClipDetectorTest, ReplacingTheHandlerDoesNotRejoin)
{
    FDetector->SetOnClipChange(Handler());
    const THandle wnd = FDetector->Handle();
    const auto windows = FWindows.WindowCount();
    struct TOther
    {
        int Calls = 0;
        void Changed(TObject*) { ++Calls; }
    } other;
    FDetector->SetOnClipChange(TNotifyEvent::Of<&TOther::Changed>(&other));
    EXPECT_EQ(FDetector->Handle(), wnd);
    EXPECT_EQ(FWindows.WindowCount(), windows);
    EXPECT_EQ(other.Calls, 0);
    FWindows.ClipboardChanged();
    EXPECT_EQ(other.Calls, 1);
    EXPECT_EQ(FChanges, 0);
}

// An event with an object but no code counts as unassigned. Alone it never joins, and when it
// replaces a real handler the detector leaves the chain.
TEST_F(VxClipDetectorTest, NullCodeClearsWhateverTheObjectPart)
{
    TNotifyEvent objectOnly;
    objectOnly.Data = this;
    FDetector->SetOnClipChange(objectOnly);
    EXPECT_EQ(FDetector->Handle(), 0u) << "an object part alone is no handler";

    FDetector->SetOnClipChange(Handler());
    FDetector->SetOnClipChange(objectOnly);
    EXPECT_EQ(FDetector->Handle(), 0u);
    EXPECT_EQ(FWindows.Head(), 0u);
    FWindows.ClipboardChanged();
    EXPECT_EQ(FChanges, 0);
}

// The chain is detector, then middle, then last. When middle leaves, the detector takes last as
// its next viewer, and last draws twice: once on joining and once for the forwarded change. Once
// last leaves there is no next viewer, yet changes still fire the handler.
TEST_F(VxClipDetectorTest, RepairsTheChainWhenTheNextViewerLeaves)
{
    TFakeViewer last(FWindows);
    TFakeViewer middle(FWindows);
    last.Join();
    middle.Join();
    FDetector->SetOnClipChange(Handler());
    ASSERT_EQ(FDetector->NextViewer(), middle.Handle());

    middle.Leave();
    EXPECT_EQ(FDetector->NextViewer(), last.Handle());
    FWindows.ClipboardChanged();
    EXPECT_EQ(last.Draws, 2);

    last.Leave();
    EXPECT_EQ(FDetector->NextViewer(), 0u);
    FWindows.ClipboardChanged();
    EXPECT_EQ(FChanges, 2);
    EXPECT_EQ(last.Draws, 2);
}

TEST_F(VxClipDetectorTest, ForwardsOtherChainChangesAndReturnsTheAnswer)
{
    TFakeViewer next(FWindows);
    next.Join();
    FDetector->SetOnClipChange(Handler());
    // A chain change naming a window other than the next viewer is passed on with its parameters
    // unchanged, and the next viewer's answer (0 here) is returned.
    const std::uint32_t result = FWindows.SendMessage(FDetector->Handle(), wm::WM_CHANGECBCHAIN, 0x999, 0x998);
    EXPECT_EQ(FDetector->NextViewer(), next.Handle());
    ASSERT_FALSE(next.Received.empty());
    EXPECT_EQ(next.Received.back().Msg, wm::WM_CHANGECBCHAIN);
    EXPECT_EQ(next.Received.back().WParam, 0x999u);
    EXPECT_EQ(next.Received.back().LParam, 0x998u);
    EXPECT_EQ(result, 0u);

    // The answer is the next viewer's, whatever it is.
    struct TAnswering
    {
        void WndProc(TMessage& m) { m.Result = 42; }
    } answering;
    const THandle answerer = FWindows.AllocateHWnd(TWndMethod::Of<&TAnswering::WndProc>(&answering));
    // This message names the next viewer as leaving and the answerer as its successor, so the
    // answerer becomes the next viewer and its 42 comes back from later forwards.
    FWindows.SendMessage(FDetector->Handle(), wm::WM_CHANGECBCHAIN, next.Handle(), answerer);
    EXPECT_EQ(FWindows.SendMessage(FDetector->Handle(), wm::WM_CHANGECBCHAIN, 0x999, 0), 42u);
}

// The next viewer's window disappears without leaving the chain; a change still fires the handler
// once.
TEST_F(VxClipDetectorTest, VanishedNextViewerSimplyReceivesNothing)
{
    TFakeViewer next(FWindows);
    next.Join();
    FDetector->SetOnClipChange(Handler());
    next.Vanish();
    FWindows.ClipboardChanged();
    EXPECT_EQ(FChanges, 1);
}

// The head joined after the detector, so the chain is head, detector, next. Deleting the detector
// must link head straight to next, which then draws a second time on the change.
TEST_F(VxClipDetectorTest, LeavingOnDestructionKeepsTheRestOfTheChain)
{
    TFakeViewer next(FWindows);
    next.Join();
    FDetector->SetOnClipChange(Handler());
    TFakeViewer head(FWindows);
    head.Join();
    delete FDetector;
    EXPECT_EQ(head.Next(), next.Handle());
    FWindows.ClipboardChanged();
    EXPECT_EQ(next.Draws, 2);
}

// The throwing handler's error reaches the message exception handler once, that change is not
// forwarded (next stays at 1 draw), and the link survives, so the next change is forwarded.
TEST_F(VxClipDetectorTest, RaisingHandlerStopsOnlyThatForward)
{
    TFakeViewer next(FWindows);
    next.Join();
    FDetector->SetOnClipChange(Handler());
    // Static so the captureless lambda can reach it; it is reset because it outlives the test.
    static int reported = 0;
    reported = 0;
    SetMessageExceptionHandler([](const std::exception&) { ++reported; });
    // Clears the exception handler when the test ends, so later tests do not count into this one.
    const TScopeExit restore([]() noexcept { SetMessageExceptionHandler(nullptr); });
    FRaise = true;
    FWindows.ClipboardChanged();
    EXPECT_EQ(reported, 1) << "the error did not reach the window's error handler";
    EXPECT_EQ(next.Draws, 1);
    EXPECT_EQ(FDetector->NextViewer(), next.Handle());
    FRaise = false;
    FWindows.ClipboardChanged();
    EXPECT_EQ(next.Draws, 2);
}

// Rejoining with the default IgnoreFirst swallows the joining notification again, so only the real
// change is counted.
TEST_F(VxClipDetectorTest, RejoiningIgnoresTheJoiningNotificationAgain)
{
    FDetector->SetOnClipChange(Handler());
    FDetector->SetOnClipChange({});
    FDetector->SetOnClipChange(Handler());
    EXPECT_EQ(FChanges, 0);
    FWindows.ClipboardChanged();
    EXPECT_EQ(FChanges, 1);
}

// An unhandled message goes to the default procedure for the detector's window, and that
// procedure's result is returned.
TEST_F(VxClipDetectorTest, OtherMessagesGoToTheDefaultProcedure)
{
    FDetector->SetOnClipChange(Handler());
    FWindows.DefResult = 77;
    EXPECT_EQ(FWindows.SendMessage(FDetector->Handle(), wm::WM_QUERYENDSESSION, 0, 0), 77u);
    ASSERT_EQ(FWindows.DefCalls.size(), 1u);
    EXPECT_EQ(FWindows.DefCalls[0].Wnd, FDetector->Handle());
}

// A failed allocation raises with this exact message and leaves no handler, no window and an empty
// chain. The next try succeeds, so nothing stays stuck.
TEST_F(VxClipDetectorTest, AllocationFailureRaisesAndStaysDetached)
{
    FWindows.FailNextAllocation();
    try {
        FDetector->SetOnClipChange(Handler());
        FAIL() << "no error";
    } catch (const EOutOfResources& e) {
        EXPECT_STREQ(e.what(), "TVxClipDetector.SetOnClipChange: Cannot Allocate HWnd");
    }
    EXPECT_EQ(FDetector->Handle(), 0u);
    EXPECT_FALSE(FDetector->OnClipChange().Assigned());
    EXPECT_EQ(FWindows.Head(), 0u);
    FDetector->SetOnClipChange(Handler());
    EXPECT_NE(FDetector->Handle(), 0u);
}

// While the owner is designing, the handler is only stored: no window is allocated and the chain
// is not joined.
TEST_F(VxClipDetectorTest, DesigningOnlyStoresTheHandler)
{
    FOwner.SetDesigning(true);
    const auto windows = FWindows.WindowCount();
    FDetector->SetOnClipChange(Handler());
    EXPECT_TRUE(FDetector->OnClipChange().Assigned());
    EXPECT_EQ(FDetector->Handle(), 0u);
    EXPECT_EQ(FWindows.WindowCount(), windows);
}

} // namespace
} // namespace quillbox::test
