// The Wayland clipboard as the capture sees it, through each data-control protocol the program speaks,
// against a compositor of the test's own (TTestCompositor). The same client code runs against both
// protocols; sway, which the end-to-end suite runs, offers only the wlr one.

#include "QtWait.h"
#include "TestCompositor.h"
#include "platform/qt/wayland/WaylandClipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using quillbox::qt::TWaylandClipboard;
using quillbox::qt::test::ProcessEventsUntil;
using quillbox::qt::test::TOfferData;
using quillbox::qt::test::TTestCompositor;

namespace {

// What the capture saw in one call of `changed`.
struct TDelivery
{
    bool HasText = false;
    bool DoNotRecord = false;
    std::string Text;
    bool operator==(const TDelivery&) const = default;
};

constexpr std::chrono::milliseconds KNotStuck(120000);

// A source writing into a pipe the watcher has closed must not end the test.
class WaylandDataControlTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
};

// The selection held when the watch begins is not reported; each later one is, once, in order: its best
// text type byte for byte, no text for a picture, do-not-record (its text never asked for) for a password
// manager's; an emptied selection and primary selections report nothing; every offer is destroyed once
// it has been read.
void CheckDeliveries(TTestCompositor::TOptions options)
{
    const std::string large(3 * 1024 * 1024 + 7, 'x');
    const struct
    {
        std::optional<TOfferData> Data;
        bool Primary;
        std::optional<TDelivery> Expected;
    } cases[] = {
        {TOfferData{{"text/plain", "plain"}, {"text/plain;charset=utf-8", "日本語\r\n"}}, false,
         TDelivery{true, false, "日本語\r\n"}},
        {TOfferData{{"text/plain;charset=utf-8", "primary"}}, true, std::nullopt},
        {TOfferData{{"image/png", "\x89PNG"}}, false, TDelivery{false, false, ""}},
        {TOfferData{{"text/plain;charset=utf-8", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}}, false,
         TDelivery{true, true, ""}},
        {std::nullopt, false, std::nullopt},
        {TOfferData{{"STRING", "caf\xe9"}}, false, TDelivery{true, false, "caf\xc3\xa9"}},
        {TOfferData{{"UTF8_STRING", large}}, false, TDelivery{true, false, large}},
        {TOfferData{{"text/plain;charset=utf-8", "last"}}, false, TDelivery{true, false, "last"}},
    };
    std::vector<TDelivery> expected;
    for (const auto& c : cases)
        if (c.Expected)
            expected.push_back(*c.Expected);

    TTestCompositor compositor(options);
    std::vector<TDelivery> deliveries;
    TWaylandClipboard* current = nullptr;
    const auto clipboard = TWaylandClipboard::Create(
        compositor.Connect(),
        [&] {
            TDelivery delivery{current->HasText(), current->DoNotRecord(), ""};
            if (delivery.HasText && !delivery.DoNotRecord)
                delivery.Text = current->GetText();
            deliveries.push_back(delivery);
        },
        [](const std::string&) { return false; });
    ASSERT_TRUE(clipboard);
    current = clipboard.get();
    for (const auto& c : cases)
        compositor.Select(c.Data, c.Primary);
    // Every source is asked while this thread runs no event loop, as a GUI thread busy elsewhere: the
    // marker, and one text type of each of the four copies with text.
    const auto end = std::chrono::steady_clock::now() + KNotStuck;
    while (compositor.Asked().size() < 5 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(compositor.Asked().size(), 5u);
    EXPECT_TRUE(deliveries.empty());
    ASSERT_TRUE(ProcessEventsUntil([&] { return deliveries.size() >= expected.size(); }, KNotStuck));
    ASSERT_EQ(deliveries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("delivery " + std::to_string(i));
        EXPECT_EQ(deliveries[i].HasText, expected[i].HasText);
        EXPECT_EQ(deliveries[i].DoNotRecord, expected[i].DoNotRecord);
        // Compared without printing: one text is 3 MiB.
        EXPECT_TRUE(deliveries[i].Text == expected[i].Text)
            << deliveries[i].Text.size() << " bytes, expected " << expected[i].Text.size();
    }
    // The marker was read, and the marked copy's text never asked for: only the two other copies
    // offering that type were.
    const std::vector<std::string> asked = compositor.Asked();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "x-kde-passwordManagerHint"), 1);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "text/plain;charset=utf-8"), 2);
    // The held selection's and the primary one's offers are destroyed unread, every other once read.
    EXPECT_TRUE(ProcessEventsUntil([&] { return compositor.LiveOffers() == 0; }, KNotStuck))
        << compositor.LiveOffers() << " offers left";
}

} // namespace

// The ext protocol is preferred; without a seat or either protocol there is no watch.
TEST_F(WaylandDataControlTest, BindsTheProtocolOffered)
{
    const struct
    {
        const char* Name;
        TTestCompositor::TOptions Options;
        std::string Bound;
    } cases[] = {
        {"ext only", {true, true, false}, "ext_data_control_manager_v1 version 1"},
        {"wlr only", {true, false, true}, "zwlr_data_control_manager_v1 version 2"},
        {"both: ext first", {true, true, true}, "ext_data_control_manager_v1 version 1"},
        {"neither", {true, false, false}, ""},
        {"no seat", {false, true, true}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestCompositor compositor(c.Options);
        const auto clipboard = TWaylandClipboard::Create(
            compositor.Connect(), [] {}, [](const std::string&) { return false; });
        EXPECT_EQ(clipboard ? clipboard->Describe() : std::string(), c.Bound);
    }
}

TEST_F(WaylandDataControlTest, DeliversEachSelectionOnceInOrder)
{
    const struct
    {
        const char* Name;
        TTestCompositor::TOptions Options;
    } cases[] = {
        {"ext", {true, true, false}},
        {"wlr", {true, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CheckDeliveries(c.Options);
    }
}
