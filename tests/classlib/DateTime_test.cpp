/*
 * Checks FormatDateTime against a table of patterns and dates, and checks its weekday token "aaa"
 * on each day of one week and on two century dates. SCOPED_TRACE names the failing row.
 */
#include "classlib/DateTime.h"

#include <gtest/gtest.h>

namespace quillbox {
namespace {

// One row: a pattern, the date it formats, and the exact text it must produce.
struct TFormatCase
{
    const char* Pattern;
    TLocalDateTime Date;
    const char* Expected;
};

TEST(FormatDateTime, RendersTokensQuotesAndLiterals)
{
    const TLocalDateTime wed19980304{1998, 3, 4};
    const TLocalDateTime sat20000101{2000, 1, 1};
    // The rows set the rules. yy is the last two digits of the year, so 2000 gives 00 and 2005
    // gives 05. Single m and d drop the leading zero, as in 2026-12-1. Upper case works like lower
    // case. Quoted text loses its quotes, and an unclosed quote runs to the end. "yyy" and "q" are
    // no tokens and pass through.
    const TFormatCase cases[] = {
        {"yymmdd", wed19980304, "980304"},
        {"yymmdd(aaa)", wed19980304, "980304(水)"},
        {R"(yy"年"mm"月"dd"日")", wed19980304, "98年03月04日"},
        {R"(yy"年"mm"月"dd"日"(aaa))", wed19980304, "98年03月04日(水)"},
        {"yymmdd", sat20000101, "000101"},
        {"yymmdd(aaa)", sat20000101, "000101(土)"},
        {R"(yy"年"mm"月"dd"日")", sat20000101, "00年01月01日"},
        {R"(yy"年"mm"月"dd"日"(aaa))", sat20000101, "00年01月01日(土)"},
        {"yy", {2005, 6, 7}, "05"},
        {"yyyy-m-d", {2026, 12, 1}, "2026-12-1"},
        {"YYMMDD", wed19980304, "980304"},
        {"'yy'yy", wed19980304, "yy98"},
        {R"("unclosed)", wed19980304, "unclosed"},
        {"yyy q", wed19980304, "yyy q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Pattern);
        EXPECT_EQ(FormatDateTime(c.Pattern, c.Date), c.Expected);
    }
}

TEST(FormatDateTime, WeekdayCharacterForEveryDay)
{
    // 2026-12-06 is a Sunday.
    const char* expected[] = {"日", "月", "火", "水", "木", "金", "土"};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // Adding i to the 6th walks from Sunday to Saturday, the same order as the expected
        // characters.
        EXPECT_EQ(FormatDateTime("aaa", {2026, 12, 6 + i}), expected[i]);
    }
    EXPECT_EQ(FormatDateTime("aaa", {2000, 2, 29}), "火");
    EXPECT_EQ(FormatDateTime("aaa", {1900, 1, 1}), "月");
}

} // namespace
} // namespace quillbox
