// Reading one Wayland selection offer through a pipe, against a fake offer whose source writes, hangs,
// trickles or closes as scripted: which type is asked for, the password manager's marker, and the
// bounds on a source that never finishes. No compositor is needed.

#include "platform/qt/WaylandTransfer.h"

#include <QTest>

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
                if (type.Source == TSource::Writes || type.Source == TSource::WritesHangs)
                    QCOMPARE(::write(copy, type.Data.data(), type.Data.size()), ssize_t(type.Data.size()));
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
TOutcome Run(std::vector<TType> types, std::vector<std::string>& asked, bool replaced = false)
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

} // namespace

Q_DECLARE_METATYPE(std::vector<TType>)
Q_DECLARE_METATYPE(std::vector<std::string>)
Q_DECLARE_METATYPE(TKind)
Q_DECLARE_METATYPE(TSource)

class TWaylandTransferTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { std::signal(SIGPIPE, SIG_IGN); }

    void ReadsTheBestTextTypeOnce_data()
    {
        QTest::addColumn<std::vector<TType>>("types");
        QTest::addColumn<std::vector<std::string>>("asked");
        QTest::addColumn<TKind>("kind");
        QTest::addColumn<QByteArray>("text");
        const std::string utf8 = "日本語\r\n";
        QTest::newRow("charset named first")
            << std::vector<TType>{{"STRING", "s"},
                                  {"text/plain", "p"},
                                  {"UTF8_STRING", "u"},
                                  {"text/plain;charset=utf-8", utf8}}
            << std::vector<std::string>{"text/plain;charset=utf-8"} << TKind::Text << QByteArray::fromStdString(utf8);
        QTest::newRow("UTF8_STRING before text/plain")
            << std::vector<TType>{{"TEXT", "t"}, {"text/plain", "p"}, {"UTF8_STRING", "u"}}
            << std::vector<std::string>{"UTF8_STRING"} << TKind::Text << QByteArray("u");
        QTest::newRow("text/plain before TEXT")
            << std::vector<TType>{{"TEXT", "t"}, {"text/plain", "p"}} << std::vector<std::string>{"text/plain"}
            << TKind::Text << QByteArray("p");
        QTest::newRow("STRING is Latin-1")
            << std::vector<TType>{{"STRING", "caf\xe9"}} << std::vector<std::string>{"STRING"} << TKind::Text
            << QByteArray("caf\xc3\xa9");
        QTest::newRow("up to the first zero byte")
            << std::vector<TType>{{"text/plain;charset=utf-8", std::string("before\0after", 12)}}
            << std::vector<std::string>{"text/plain;charset=utf-8"} << TKind::Text << QByteArray("before");
        QTest::newRow("empty text") << std::vector<TType>{{"text/plain;charset=utf-8", ""}}
                                    << std::vector<std::string>{"text/plain;charset=utf-8"} << TKind::Text
                                    << QByteArray();
        QTest::newRow("a picture only: nothing asked") << std::vector<TType>{{"image/png", "\x89PNG"}}
                                                       << std::vector<std::string>{} << TKind::NoText << QByteArray();
        QTest::newRow("marked secret: the text never asked")
            << std::vector<TType>{{"text/plain;charset=utf-8", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}}
            << std::vector<std::string>{"x-kde-passwordManagerHint"} << TKind::DoNotRecord << QByteArray();
        QTest::newRow("marked otherwise: the text read")
            << std::vector<TType>{{"text/plain;charset=utf-8", "public"}, {"x-kde-passwordManagerHint", "none"}}
            << std::vector<std::string>{"x-kde-passwordManagerHint", "text/plain;charset=utf-8"} << TKind::Text
            << QByteArray("public");
        QTest::newRow("a marker that never ends: no text")
            << std::vector<TType>{{"text/plain;charset=utf-8", "hunter2"},
                                  {"x-kde-passwordManagerHint", "secret", TSource::WritesHangs}}
            << std::vector<std::string>{"x-kde-passwordManagerHint"} << TKind::NoText << QByteArray();
    }
    // One request for the best text type offered (after the marker, when listed), its bytes as
    // written; no text type, or a secret, gives no text.
    void ReadsTheBestTextTypeOnce()
    {
        QFETCH(std::vector<TType>, types);
        QFETCH(std::vector<std::string>, asked);
        QFETCH(TKind, kind);
        QFETCH(QByteArray, text);
        std::vector<std::string> actualAsked;
        const TOutcome outcome = Run(types, actualAsked);
        QVERIFY(actualAsked == asked);
        QCOMPARE(outcome.Result.Kind, kind);
        QCOMPARE(QByteArray::fromStdString(outcome.Result.Text), text);
        QVERIFY(!outcome.Replaced);
    }

    void ASourceThatNeverFinishesGivesNoText_data()
    {
        QTest::addColumn<TSource>("source");
        QTest::newRow("never writes nor closes") << TSource::Hangs;
        QTest::newRow("writes and never closes") << TSource::WritesHangs;
        QTest::newRow("trickles past the total limit") << TSource::Trickles;
    }
    // The transfer ends by its own bounds, with no text, however the source behaves.
    void ASourceThatNeverFinishesGivesNoText()
    {
        QFETCH(TSource, source);
        std::vector<std::string> asked;
        const TOutcome outcome = Run({{"text/plain;charset=utf-8", "partial", source}}, asked);
        QCOMPARE(outcome.Result.Kind, TKind::NoText);
        QVERIFY(!outcome.Replaced);
    }

    // A source replaced (and so cancelled) closes its pipe unwritten: no text, counted as replaced. A
    // source that wrote its text before it was replaced still gives it.
    void AReplacedSourceGivesWhatItWrote()
    {
        std::vector<std::string> asked;
        const TOutcome cancelled = Run({{"text/plain;charset=utf-8", "", TSource::Closes}}, asked, true);
        QCOMPARE(cancelled.Result.Kind, TKind::NoText);
        QVERIFY(cancelled.Replaced);
        const TOutcome written = Run({{"text/plain;charset=utf-8", "written"}}, asked, true);
        QCOMPARE(written.Result.Kind, TKind::Text);
        QCOMPARE(written.Result.Text, std::string("written"));
        QVERIFY(!written.Replaced);
    }
};

QTEST_GUILESS_MAIN(TWaylandTransferTest)
#include "WaylandTransfer_test.moc"
