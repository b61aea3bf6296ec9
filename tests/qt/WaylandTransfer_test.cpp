// Reading one Wayland selection offer through a pipe, against a fake offer whose source writes, hangs,
// trickles or closes as scripted: which type is asked for, the password manager's marker, and the
// bounds on a source that never finishes. No compositor is needed.

#include "platform/qt/wayland/WaylandTransfer.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

using quillbox::qt::IWaylandOffer;
using quillbox::qt::TWaylandTransfer;
using TKind = TWaylandTransfer::TResult::TKind;
using namespace std::chrono_literals;

namespace {

// What a source does with a pipe it is asked to write to.
enum class TSource {
    Writes,      // writes its data and closes
    Hangs,       // never writes nor closes
    WritesHangs, // writes its data and never closes
    Trickles,    // writes a byte every 20 ms, never closing
    Closes       // closes without writing
};

struct TType
{
    std::string Mime;
    std::string Data;
    TSource Source = TSource::Writes;
};

// An offer of the given types; the pipes it keeps open go with it, as they would with a source that
// is killed.
class TFakeOffer final : public IWaylandOffer
{
public:
    TFakeOffer(std::vector<TType> types, std::vector<std::string>& asked) : FTypes(std::move(types)), FAsked(asked)
    {
        for (const TType& type : FTypes)
            FMimeTypes.push_back(type.Mime);
    }
    TFakeOffer(const TFakeOffer&) = delete;
    TFakeOffer& operator=(const TFakeOffer&) = delete;
    ~TFakeOffer() override
    {
        FStop = true;
        for (std::thread& thread : FThreads)
            thread.join();
        for (const int fd : FHeld)
            ::close(fd);
    }

    const std::vector<std::string>& MimeTypes() const override { return FMimeTypes; }

    void Receive(const std::string& mimeType, int fd) override
    {
        FAsked.push_back(mimeType);
        const int copy = ::dup(fd);
        for (const TType& type : FTypes)
            if (type.Mime == mimeType) {
                if (type.Source == TSource::Writes || type.Source == TSource::WritesHangs) {
                    EXPECT_EQ(::write(copy, type.Data.data(), type.Data.size()), ssize_t(type.Data.size()));
                }
                if (type.Source == TSource::Trickles)
                    FThreads.emplace_back([this, copy] {
                        while (!FStop && ::write(copy, "x", 1) == 1)
                            std::this_thread::sleep_for(20ms);
                    });
                if (type.Source == TSource::Writes || type.Source == TSource::Closes)
                    ::close(copy);
                else
                    FHeld.push_back(copy);
                return;
            }
        ::close(copy);
    }

private:
    std::vector<TType> FTypes;
    std::vector<std::string> FMimeTypes;
    std::vector<std::string>& FAsked;
    std::vector<int> FHeld;
    std::atomic<bool> FStop = false;
    std::vector<std::thread> FThreads;
};

struct TOutcome
{
    TWaylandTransfer::TResult Result;
    bool Replaced = false;
};

// Runs a transfer to its end as the watcher's thread does, the offer replaced at once when `replaced`.
TOutcome RunTransfer(std::vector<TType> types, std::vector<std::string>& asked, bool replaced = false)
{
    TWaylandTransfer::TOptions options;
    options.IdleTimeout = 300ms;
    options.TotalLimit = 1500ms;
    TWaylandTransfer transfer(std::make_unique<TFakeOffer>(std::move(types), asked), options);
    transfer.Start();
    if (replaced)
        transfer.Replace();
    while (!transfer.Ended()) {
        pollfd fd{transfer.Fd(), POLLIN, 0};
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(transfer.Deadline() - TWaylandTransfer::TClock::now());
        if (::poll(&fd, 1, static_cast<int>(std::max<long long>(left.count(), 0))) > 0)
            transfer.OnReadable();
        transfer.CheckTime(TWaylandTransfer::TClock::now());
    }
    return {transfer.TakeResult(), transfer.Replaced()};
}

// A source writing into a pipe the reader has closed must not end the test.
class WaylandTransferTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
};

} // namespace

// One request for the best text type offered (after the marker, when listed), its bytes as written; no
// text type, or a secret, gives no text.
TEST_F(WaylandTransferTest, ReadsTheBestTextTypeOnce)
{
    const std::string utf8 = "日本語\r\n";
    const struct
    {
        const char* Name;
        std::vector<TType> Types;
        std::vector<std::string> Asked;
        TKind Kind;
        std::string Text;
    } cases[] = {
        {"charset named first",
         {{"STRING", "s"}, {"text/plain", "p"}, {"UTF8_STRING", "u"}, {"text/plain;charset=utf-8", utf8}},
         {"text/plain;charset=utf-8"},
         TKind::Text,
         utf8},
        {"UTF8_STRING before text/plain",
         {{"TEXT", "t"}, {"text/plain", "p"}, {"UTF8_STRING", "u"}},
         {"UTF8_STRING"},
         TKind::Text,
         "u"},
        {"text/plain before TEXT", {{"TEXT", "t"}, {"text/plain", "p"}}, {"text/plain"}, TKind::Text, "p"},
        {"STRING is Latin-1", {{"STRING", "caf\xe9"}}, {"STRING"}, TKind::Text, "caf\xc3\xa9"},
        {"up to the first zero byte",
         {{"text/plain;charset=utf-8", std::string("before\0after", 12)}},
         {"text/plain;charset=utf-8"},
         TKind::Text,
         "before"},
        {"empty text", {{"text/plain;charset=utf-8", ""}}, {"text/plain;charset=utf-8"}, TKind::Text, ""},
        {"a picture only: nothing asked", {{"image/png", "\x89PNG"}}, {}, TKind::NoText, ""},
        {"marked secret: the text never asked",
         {{"text/plain;charset=utf-8", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}},
         {"x-kde-passwordManagerHint"},
         TKind::DoNotRecord,
         ""},
        {"marked otherwise: the text read",
         {{"text/plain;charset=utf-8", "public"}, {"x-kde-passwordManagerHint", "none"}},
         {"x-kde-passwordManagerHint", "text/plain;charset=utf-8"},
         TKind::Text,
         "public"},
        {"a marker that never ends: no text",
         {{"text/plain;charset=utf-8", "hunter2"}, {"x-kde-passwordManagerHint", "secret", TSource::WritesHangs}},
         {"x-kde-passwordManagerHint"},
         TKind::NoText,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> asked;
        const TOutcome outcome = RunTransfer(c.Types, asked);
        EXPECT_EQ(asked, c.Asked);
        EXPECT_EQ(outcome.Result.Kind, c.Kind);
        EXPECT_EQ(outcome.Result.Text, c.Text);
        EXPECT_FALSE(outcome.Replaced);
    }
}

// The transfer ends by its own bounds, with no text, however the source behaves.
TEST_F(WaylandTransferTest, ASourceThatNeverFinishesGivesNoText)
{
    const struct
    {
        const char* Name;
        TSource Source;
    } cases[] = {
        {"never writes nor closes", TSource::Hangs},
        {"writes and never closes", TSource::WritesHangs},
        {"trickles past the total limit", TSource::Trickles},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> asked;
        const TOutcome outcome = RunTransfer({{"text/plain;charset=utf-8", "partial", c.Source}}, asked);
        EXPECT_EQ(outcome.Result.Kind, TKind::NoText);
        EXPECT_FALSE(outcome.Replaced);
    }
}

// A source replaced (and so cancelled) closes its pipe unwritten: no text, counted as replaced. A source
// that wrote its text before it was replaced still gives it.
TEST_F(WaylandTransferTest, AReplacedSourceGivesWhatItWrote)
{
    std::vector<std::string> asked;
    const TOutcome cancelled = RunTransfer({{"text/plain;charset=utf-8", "", TSource::Closes}}, asked, true);
    EXPECT_EQ(cancelled.Result.Kind, TKind::NoText);
    EXPECT_TRUE(cancelled.Replaced);
    const TOutcome written = RunTransfer({{"text/plain;charset=utf-8", "written"}}, asked, true);
    EXPECT_EQ(written.Result.Kind, TKind::Text);
    EXPECT_EQ(written.Result.Text, std::string("written"));
    EXPECT_FALSE(written.Replaced);
}
