// The clipboard as the capture sees it on X11: every copy made by another program is fetched as it is
// made, on the watcher's own thread, and delivered once, in order, on the GUI thread; never a newer
// copy's text for an older change; owners that hang or die cost a bounded wait. Needs an X server (run
// under Xvfb).
//
// X keeps no replaced owner's text, so a copy replaced before its owner has answered cannot be saved.
// Where that limit is not what a test is about, each copy is made only once the previous owner has
// handed over its text and the server has handled that answer (TTestSelectionOwner::Served), however
// late this thread runs.

#include "QtWait.h"
#include "TestSelectionOwner.h"
#include "platform/qt/x11/XcbClipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <thread>

using quillbox::qt::TXcbClipboard;
using quillbox::qt::TXcbTransfer;
using quillbox::qt::test::ProcessEventsUntil;
using quillbox::qt::test::TOwnerScript;
using quillbox::qt::test::TTestSelectionOwner;
using TFault = TOwnerScript::TFault;
using namespace std::chrono_literals;

namespace {

// Long enough to prove "not stuck" on a loaded 2-core machine under the sanitizers, and no more.
constexpr auto KNotStuck = 120s;

TOwnerScript Script(std::string text)
{
    TOwnerScript script;
    script.Text = std::move(text);
    return script;
}

std::string Pattern(std::size_t size)
{
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
    return text;
}

xcb_connection_t* QtConnection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// Waits on this thread without running its event loop, as a GUI thread busy elsewhere would.
[[nodiscard]] bool WaitUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + KNotStuck;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The owner has answered a request for its text, and the server has handled that answer.
[[nodiscard]] bool WaitServed(const TTestSelectionOwner& owner)
{
    return WaitUntil([&owner] {
        const auto served = owner.Served();
        return !served.Clean.empty() || !served.Late.empty();
    });
}

// What the capture saw in one call of `changed`.
struct TDelivery
{
    bool HasText = false;
    bool DoNotRecord = false;
    std::string Text;
};

// The clipboard of a process, recording what each delivery tells.
class TClipboardFixture
{
public:
    explicit TClipboardFixture(TXcbTransfer::TOptions options = {})
        : Clipboard(TXcbClipboard::Create([this] { Record(); }, QtConnection(), options))
    {
        if (!Clipboard)
            qFatal("no X server with XFixes: run this test under Xvfb");
    }

    // Runs the event loop until `count` results have been delivered.
    [[nodiscard]] bool WaitForDeliveries(std::size_t count)
    {
        return ProcessEventsUntil([&] { return Deliveries.size() >= count; }, KNotStuck);
    }

    // The texts delivered, nullopt for a delivery without text.
    std::vector<std::optional<std::string>> Texts() const
    {
        std::vector<std::optional<std::string>> texts;
        for (const TDelivery& delivery : Deliveries)
            texts.push_back(delivery.HasText ? std::optional(delivery.Text) : std::nullopt);
        return texts;
    }

    std::vector<TDelivery> Deliveries;
    std::unique_ptr<TXcbClipboard> Clipboard;

private:
    void Record()
    {
        TDelivery delivery;
        delivery.HasText = Clipboard->HasText();
        delivery.DoNotRecord = Clipboard->DoNotRecord();
        if (delivery.HasText && !delivery.DoNotRecord)
            delivery.Text = Clipboard->GetText();
        Deliveries.push_back(std::move(delivery));
    }
};

// Texts compared without printing them: some are 100 MiB.
testing::AssertionResult SameTexts(const std::vector<std::optional<std::string>>& actual,
                                   const std::vector<std::optional<std::string>>& expected)
{
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << actual.size() << " deliveries, expected " << expected.size();
    const auto describe = [](const std::optional<std::string>& text) {
        return text ? "text of " + std::to_string(text->size()) + " bytes" : std::string("no text");
    };
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (actual[i] != expected[i])
            return testing::AssertionFailure()
                   << "delivery " << i << ": " << describe(actual[i]) << ", expected " << describe(expected[i]);
    return testing::AssertionSuccess();
}

} // namespace

// Copies made by new clients one right after another, the GUI thread not running meanwhile: each is
// delivered once, in order, byte for byte, whatever its target and transfer.
TEST(XcbClipboardTest, DeliversEachCopyOnceInOrder)
{
    std::vector<TOwnerScript> scripts;
    for (int i = 0; i < 20; ++i)
        scripts.push_back(Script("copy " + std::to_string(i)));
    scripts[3] = Script("日本語のテキスト\r\n二行目\r\n");
    scripts[5] = Script("caf\xe9");
    scripts[5].Targets = {"STRING"};
    scripts[5].Type = "STRING";
    scripts[8] = Script(Pattern(300 * 1024 + 17));
    scripts[8].IncrPiece = 4096;
    scripts[11] = Script("");
    scripts[14] = Script("without TARGETS");
    scripts[14].ListsTargets = false;
    std::vector<std::optional<std::string>> expected;
    for (const TOwnerScript& script : scripts)
        expected.push_back(script.Type == "STRING" ? "caf\xc3\xa9" : script.Text);

    TClipboardFixture fixture;
    std::deque<TTestSelectionOwner> owners;
    for (const TOwnerScript& script : scripts) {
        owners.emplace_back(script);
        ASSERT_TRUE(WaitServed(owners.back())) << "copy " << owners.size() - 1 << " never served";
    }
    ASSERT_TRUE(fixture.WaitForDeliveries(scripts.size()));
    EXPECT_TRUE(SameTexts(fixture.Texts(), expected));
    EXPECT_EQ(fixture.Clipboard->ReplacedChanges(), 0u);
    for (std::size_t i = 0; i < owners.size(); ++i)
        EXPECT_EQ(owners[i].TextTransfers(), 1) << "copy " << i;
}

// A copy replaced before anyone could ask for it gives nothing, although the request made for it
// reaches its successor, which (as xclip and xsel do) answers for any time: the successor's text is
// saved once, for its own change, and the replaced change is counted. The two changes come within one
// server grab, so the watcher's first request always reaches the successor.
TEST(XcbClipboardTest, ACopyReplacedBeforeItCouldBeAskedGivesNothingNotItsSuccessorsText)
{
    constexpr int KRounds = 5;
    TClipboardFixture fixture;
    std::vector<std::optional<std::string>> expected;
    for (int round = 0; round < KRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TOwnerScript script = Script("the successor's copy " + std::to_string(round));
        script.IgnoresTime = true;
        script.TakesTwice = true;
        const TTestSelectionOwner owner(script);
        expected.insert(expected.end(), {std::nullopt, script.Text});
        ASSERT_TRUE(fixture.WaitForDeliveries(expected.size()));
        // TARGETS for the replaced change, then TARGETS and the text for its own.
        EXPECT_EQ(owner.Requests(), 3);
        EXPECT_EQ(owner.TextTransfers(), 1);
    }
    EXPECT_TRUE(SameTexts(fixture.Texts(), expected));
    EXPECT_EQ(fixture.Clipboard->ReplacedChanges(), std::uint64_t{KRounds});
}

// A 100 MiB copy, then small copies while it is still being transferred, all while the GUI thread is
// busy for a second: the large one is fetched whole and the small ones are not lost behind it, and all
// are delivered in the order they were made.
TEST(XcbClipboardTest, DeliversALargeCopyAndTheCopiesAfterItWhileTheGuiThreadIsBusy)
{
    TOwnerScript large = Script(Pattern(100u << 20));
    large.IncrPiece = 64 * 1024;
    std::vector<std::optional<std::string>> expected = {large.Text};

    TClipboardFixture fixture;
    std::deque<TTestSelectionOwner> owners;
    owners.emplace_back(large);
    // Its first piece is sent once the watcher has started the INCR transfer.
    ASSERT_TRUE(WaitUntil([&] { return owners.front().PiecesSent() > 0; }));
    for (int i = 0; i < 5; ++i) {
        expected.push_back("small copy " + std::to_string(i));
        owners.emplace_back(Script(*expected.back()));
        ASSERT_TRUE(WaitServed(owners.back())) << "small copy " << i << " never served";
    }
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(fixture.WaitForDeliveries(expected.size()));
    EXPECT_TRUE(SameTexts(fixture.Texts(), expected));
}

namespace {

// An owner that fails, and the idle bound of the transfer from it.
struct TFaultCase
{
    const char* Name;
    TFault Fault;
    std::chrono::milliseconds Idle;
};

void CheckFaultyOwnerThenNext(const TFaultCase& c)
{
    TClipboardFixture fixture({c.Idle, 2h});
    TOwnerScript faulty = Script(Pattern(64 * 1024));
    faulty.IncrPiece = 1024;
    faulty.Fault = c.Fault;
    const TTestSelectionOwner first(faulty);
    ASSERT_TRUE(WaitUntil([&] {
        return c.Fault == TFault::Hang         ? first.Requests() > 0
               : c.Fault == TFault::DieMidIncr ? first.Died()
                                               : first.PiecesSent() > 0;
    }));
    const TTestSelectionOwner next(Script("the next copy"));
    ASSERT_TRUE(fixture.WaitForDeliveries(2));
    EXPECT_TRUE(SameTexts(fixture.Texts(), {std::nullopt, "the next copy"}));
}

} // namespace

// An owner that hangs or dies gives nothing, and the copy after it is delivered: a hung owner that is
// replaced is given up at once (its idle bound here is an hour), one that stops in the middle of an INCR
// transfer after its idle bound, one that dies as soon as XFixes tells of it.
TEST(XcbClipboardTest, AnOwnerThatHangsOrDiesGivesNothingAndTheNextCopyIsDelivered)
{
    const TFaultCase cases[] = {
        {"hangs at the first request", TFault::Hang, 1h},
        {"stops serving mid-INCR", TFault::StallMidIncr, 300ms},
        {"dies mid-INCR", TFault::DieMidIncr, 1h},
    };
    for (const TFaultCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CheckFaultyOwnerThenNext(c);
    }
}

namespace {

// The password manager's marker an owner lists (nullptr: none), and whether its copy is not to be
// recorded.
struct THintCase
{
    const char* Name;
    const char* Hint;
    bool DoNotRecord;
};

void CheckHint(const THintCase& c)
{
    TClipboardFixture fixture;
    TOwnerScript script = Script("hunter2");
    if (c.Hint)
        script.Extra = {{"x-kde-passwordManagerHint", c.Hint}};
    const TTestSelectionOwner owner(script);
    ASSERT_TRUE(fixture.WaitForDeliveries(1));
    ASSERT_EQ(fixture.Deliveries.size(), 1u);
    EXPECT_TRUE(fixture.Deliveries[0].HasText);
    EXPECT_EQ(fixture.Deliveries[0].DoNotRecord, c.DoNotRecord);
    EXPECT_EQ(owner.TextTransfers(), c.DoNotRecord ? 0 : 1);
    if (!c.DoNotRecord) {
        EXPECT_EQ(fixture.Deliveries[0].Text, "hunter2");
    }
}

} // namespace

TEST(XcbClipboardTest, APasswordManagersCopyIsMarkedAndItsTextNeverAsked)
{
    const THintCase cases[] = {
        {"marked secret", "secret", true},
        {"a hint of another kind", "public", false},
        {"no hint", nullptr, false},
    };
    for (const THintCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CheckHint(c);
    }
}

// Our own copy (Qt owning the clipboard) gives nothing: the next program's copy is the first delivery,
// since results come in the order of the changes. Outside a delivery there is no text.
TEST(XcbClipboardTest, GivesNothingForTheProgramsOwnCopy)
{
    TClipboardFixture fixture;
    QGuiApplication::clipboard()->setText(QStringLiteral("typed in our own edit box"));
    xcb_connection_t* qt = QtConnection();
    std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
    ASSERT_TRUE(QGuiApplication::clipboard()->ownsClipboard());
    const TTestSelectionOwner other(Script("another program"));
    ASSERT_TRUE(fixture.WaitForDeliveries(1));
    EXPECT_TRUE(SameTexts(fixture.Texts(), {"another program"}));
    EXPECT_FALSE(fixture.Clipboard->HasText());
    EXPECT_EQ(fixture.Clipboard->GetText(), std::string());
}

namespace {

void CheckDestructionReturns(TFault fault)
{
    auto fixture = std::make_unique<TClipboardFixture>(TXcbTransfer::TOptions{1h, 2h});
    TOwnerScript script = Script(Pattern(100u << 20));
    script.IncrPiece = 4096;
    script.Fault = fault;
    const TTestSelectionOwner owner(script);
    ASSERT_TRUE(WaitUntil([&] { return fault == TFault::Hang ? owner.Requests() > 0 : owner.PiecesSent() > 0; }));
    fixture.reset();
}

} // namespace

// The destructor stops the watcher at once, whatever transfer is under way: one waiting on a hung owner
// with an idle bound of an hour, or a 100 MiB INCR transfer in flow.
TEST(XcbClipboardTest, DestructionWithATransferUnderWayReturns)
{
    const struct
    {
        const char* Name;
        TFault Fault;
    } cases[] = {
        {"waiting on a hung owner", TFault::Hang},
        {"in the middle of a large INCR transfer", TFault::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CheckDestructionReturns(c.Fault);
    }
}
