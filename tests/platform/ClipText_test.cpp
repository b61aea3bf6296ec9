/*
 * Checks the choice between code-page and Unicode clipboard text, and the UTF-16 to UTF-8
 * conversion, each as a table of cases run in a loop that names the failing case.
 */
#include "platform/ClipText.h"

#include <gtest/gtest.h>

namespace quillbox {
namespace {

using namespace std::string_literals;

TEST(ClipText, TheCodePageTextIsKeptUnlessItLostCharacters)
{
    const struct
    {
        const char* Name;
        std::string Ansi;
        std::optional<std::u16string> Unicode;
        // The code-page text read back as UTF-16. Where it differs from Unicode, as u"cafe"
        // differs from u"café", characters were lost, and the case expects the Unicode text after
        // a three-byte prefix in place of the code-page bytes.
        std::u16string AnsiAsUnicode;
        std::string Expected;
    } cases[] = {
        {"no Unicode text offered", "abc", std::nullopt, u"abc", "abc"},
        {"ASCII", "abc\r\n", u"abc\r\n", u"abc\r\n", "abc\r\n"},
        // Shift-JIS bytes of 日本 stay exactly as they were written before.
        {"Japanese held by code page 932", "\x93\xfa\x96\x7b", u"日本", u"日本", "\x93\xfa\x96\x7b"},
        {"an emoji and Hebrew replaced by ?", "smile ?? shalom ????", u"smile 😀 shalom שלום", u"smile ?? shalom ????",
         "\xEF\xBB\xBFsmile 😀 shalom שלום"},
        {"é folded to e by a best-fit mapping", "cafe", u"café", u"cafe",
         "\xEF\xBB\xBF"
         "café"},
        {"an empty text", "", u"", u"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ChooseClipBytes(c.Ansi, c.Unicode, c.AnsiAsUnicode), c.Expected);
    }
}

// A paired surrogate gives four bytes. Each unpaired one gives one fixed three-byte sequence,
// whether it is high or low, mid-text, last or alone.
TEST(ClipText, Utf16ToUtf8)
{
    const struct
    {
        std::u16string Utf16;
        std::string Utf8;
    } cases[] = {
        {u"", ""},
        {u"a\u00e9\u65e5", "a\xC3\xA9\xE6\x97\xA5"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"x"s + char16_t{0xD83D} + u"y", "x\xEF\xBF\xBDy"},
        {u"x"s + char16_t{0xDE00}, "x\xEF\xBF\xBD"},
        {std::u16string(1, char16_t{0xD83D}), "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf16ToUtf8(c.Utf16), c.Utf8);
}

} // namespace
} // namespace quillbox
