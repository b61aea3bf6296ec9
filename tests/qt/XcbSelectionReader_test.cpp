// Reading CLIPBOARD from other X clients: what each kind of owner gives, large texts, and owners that
// hang or die. Needs an X server (run under Xvfb).

#include "TestSelectionOwner.h"
#include "platform/qt/x11/XcbSelectionReader.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <xcb/xfixes.h>

#include <chrono>
#include <optional>
#include <thread>

using quillbox::qt::TXcbConnection;
using quillbox::qt::TXcbSelectionReader;
using quillbox::qt::test::TOwnerScript;
using quillbox::qt::test::TTestSelectionOwner;
using TFault = TOwnerScript::TFault;

namespace {

// A reader on a connection of its own that, like the program's, hears of CLIPBOARD's owners.
class TReaderFixture
{
public:
    explicit TReaderFixture(TXcbSelectionReader::TOptions options = {}) : FConnection(TXcbConnection::Open())
    {
        if (!FConnection)
            qFatal("no X server: run this test under Xvfb");
        xcb_connection_t* c = FConnection->Get();
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        const xcb_atom_t clipboard = FConnection->Atom("CLIPBOARD");
        xcb_xfixes_select_selection_input(c, FConnection->Screen()->root, clipboard,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY);
        Reader = std::make_unique<TXcbSelectionReader>(*FConnection, clipboard, xfixes->first_event, nullptr, options);
    }

    std::unique_ptr<TXcbConnection> FConnection;
    std::unique_ptr<TXcbSelectionReader> Reader;
};

TOwnerScript Script(std::string text, std::vector<std::string> targets = {"UTF8_STRING", "STRING"},
                    std::string type = "UTF8_STRING")
{
    TOwnerScript script;
    script.Text = std::move(text);
    script.Targets = std::move(targets);
    script.Type = std::move(type);
    return script;
}

std::string Pattern(std::size_t size)
{
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
    return text;
}

// What one owner offers, and the text read from it (nullopt: none).
struct TOfferCase
{
    const char* Name;
    TOwnerScript Script;
    std::optional<std::string> Expected;
};

void CheckRead(const TOfferCase& c)
{
    TReaderFixture fixture;
    const TTestSelectionOwner owner(c.Script);
    const std::optional<std::string> text = fixture.Reader->ReadText();
    ASSERT_EQ(text.has_value(), c.Expected.has_value());
    // Compared without printing: one text is 300 KiB.
    if (c.Expected) {
        EXPECT_TRUE(*text == *c.Expected) << text->size() << " bytes read, expected " << c.Expected->size();
    }
}

} // namespace

TEST(XcbSelectionReaderTest, ReadsWhatTheOwnerOffers)
{
    const std::string japanese = "日本語のテキスト\r\n二行目\r\n";
    TOwnerScript marked = Script("hunter2");
    marked.Extra = {{"x-kde-passwordManagerHint", "secret"}};
    TOwnerScript noTargets = Script("without TARGETS");
    noTargets.ListsTargets = false;
    TOwnerScript incr = Script(Pattern(300 * 1024 + 17));
    incr.IncrPiece = 4096;

    const TOfferCase cases[] = {
        {"UTF-8 with CR LF, bytes unchanged", Script(japanese), japanese},
        {"text/plain;charset=utf-8 only", Script(japanese, {"text/plain;charset=utf-8"}, "text/plain;charset=utf-8"),
         japanese},
        {"STRING only is ISO 8859-1", Script("caf\xe9 \xb5", {"STRING"}, "STRING"), "caf\xc3\xa9 \xc2\xb5"},
        {"TEXT answered as ASCII compound text", Script("plain", {"TEXT"}, "COMPOUND_TEXT"), "plain"},
        {"compound text beyond ASCII is not taken", Script("\x1b-A\xe9", {"TEXT"}, "COMPOUND_TEXT"), std::nullopt},
        {"only an image: no text", Script("\x89PNG", {"image/png"}, "image/png"), std::nullopt},
        {"text up to its first zero byte", Script(std::string("ab\0cd", 5)), "ab"},
        {"an empty text is text", Script(""), ""},
        {"a copy marked as not to be recorded gives no text", marked, std::nullopt},
        {"an owner that refuses TARGETS is asked for UTF8_STRING", noTargets, "without TARGETS"},
        {"INCR in small pieces", incr, incr.Text},
    };
    for (const TOfferCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CheckRead(c);
    }
}

TEST(XcbSelectionReaderTest, ReadsOneHundredMebibytesByteExact)
{
    TOwnerScript script = Script(Pattern(100u << 20));
    script.IncrPiece = 256 * 1024;
    TReaderFixture fixture;
    const TTestSelectionOwner owner(script);
    const std::optional<std::string> text = fixture.Reader->ReadText();
    ASSERT_TRUE(text.has_value());
    ASSERT_EQ(text->size(), script.Text.size());
    EXPECT_TRUE(*text == script.Text);
}

TEST(XcbSelectionReaderTest, GivesNothingWithoutOwner)
{
    TReaderFixture fixture;
    {
        const TTestSelectionOwner gone(Script("gone"));
    }
    EXPECT_FALSE(fixture.Reader->ReadText().has_value());
}

// Asked for the selection as it was at an earlier copy, a later owner refuses, so its text is not taken
// for that copy's; asked at its own time, it answers.
TEST(XcbSelectionReaderTest, AsksForTheSelectionAtTheTimeOfTheChange)
{
    TReaderFixture fixture;
    const TTestSelectionOwner earlier(Script("the earlier copy"));
    // The server counts its time in milliseconds: the later copy comes at least one later.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const TTestSelectionOwner later(Script("the later copy"));
    ASSERT_GT(later.OwnedSince(), earlier.OwnedSince());
    EXPECT_EQ(fixture.Reader->ReadText(earlier.OwnedSince()), std::optional<std::string>());
    EXPECT_EQ(later.TextTransfers(), 0);

    EXPECT_EQ(fixture.Reader->ReadText(later.OwnedSince()), std::optional<std::string>("the later copy"));
    EXPECT_EQ(fixture.Reader->ReadText(XCB_CURRENT_TIME), std::optional<std::string>("the later copy"));
}

// A hung owner is given up on; the next owner is read as usual.
TEST(XcbSelectionReaderTest, GivesUpOnAHungOwner)
{
    TReaderFixture fixture({std::chrono::milliseconds(300), std::chrono::milliseconds(60000)});
    TOwnerScript hung = Script("never sent");
    hung.Fault = TFault::Hang;
    {
        const TTestSelectionOwner owner(hung);
        EXPECT_FALSE(fixture.Reader->ReadText().has_value());
        EXPECT_GE(owner.Requests(), 1);
    }
    const TTestSelectionOwner next(Script("next copy"));
    EXPECT_EQ(fixture.Reader->ReadText(), std::optional<std::string>("next copy"));
}

// The owner's client closing mid-transfer ends the wait at once: with an idle timeout of an hour, a
// reader that missed it would never return.
TEST(XcbSelectionReaderTest, StopsWhenTheOwnerDiesMidTransfer)
{
    TReaderFixture fixture({std::chrono::hours(1), std::chrono::hours(1)});
    TOwnerScript dying = Script(Pattern(64 * 1024));
    dying.IncrPiece = 1024;
    dying.Fault = TFault::DieMidIncr;
    const TTestSelectionOwner owner(dying);
    EXPECT_FALSE(fixture.Reader->ReadText().has_value());
}
