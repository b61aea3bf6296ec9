/*
 * Tests TRegIniFile against a fake registry: integers read from and written to value names in
 * section subkeys under a product key, and the messages raised on failure. Each helper opens its
 * own store, so every read or write opens and then releases its keys. TearDown then checks that no
 * handle was left open on any path, including those that throw. Errors are compared by their full
 * message text.
 */
#include "settings/RegIniFile.h"

#include "classlib/Exceptions.h"

#include "fake/FakeRegistry.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using quillbox::TRegType;
using quillbox::test::TFakeRegistry;
using namespace std::string_literals;

// Keys as the fake registry names them, without the leading backslash that the store's root path
// carries.
const std::string KProduct = "Software\\Quillbox";
const std::string KDirectory = "Software\\Quillbox\\Directory";

class RegIniFileTest : public ::testing::Test
{
protected:
    // A fresh store per call, so each read sees whatever the fake holds at that moment.
    std::int32_t ReadDNumber(std::int32_t defaultValue = 0)
    {
        TRegIniFile store(FRegistry, "\\Software\\Quillbox");
        return store.ReadInteger("Directory", "DNumber", defaultValue);
    }

    // A read that unexpectedly succeeds returns "(no error)", which fails the caller's message
    // comparison instead of passing.
    std::string ReadError()
    {
        try {
            ReadDNumber();
        } catch (const ERegistryException& e) {
            return e.what();
        }
        return "(no error)";
    }

    void TearDown() override { EXPECT_EQ(FRegistry.OpenHandles(), 0u) << "a key was left open"; }

    TFakeRegistry FRegistry;
};

// Reading alone leaves the product key behind but creates no section key.
TEST_F(RegIniFileTest, NothingStoredGivesDefaultsAndLeavesTheEmptyProductKey)
{
    {
        TRegIniFile store(FRegistry, "\\Software\\Quillbox");
        EXPECT_EQ(store.ReadInteger("Directory", "DNumber", 0), 0);
        EXPECT_EQ(store.ReadInteger("File", "FNumber", 7), 7);
    }
    EXPECT_TRUE(FRegistry.KeyExists(KProduct));
    EXPECT_FALSE(FRegistry.KeyExists(KDirectory));
    EXPECT_FALSE(FRegistry.KeyExists(KProduct + "\\File"));
}

TEST_F(RegIniFileTest, WritesDecimalTextWithoutTerminatorAndReadsItBack)
{
    // Both ends of the range except INT32_MIN, each stored as exactly its digits.
    const struct
    {
        std::int32_t Value;
        const char* Text;
    } cases[] = {{0, "0"}, {3, "3"}, {-1, "-1"}, {2147483647, "2147483647"}, {-2147483647, "-2147483647"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        {
            TRegIniFile store(FRegistry, "\\Software\\Quillbox");
            store.WriteInteger("Directory", "DNumber", c.Value);
        }
        const auto stored = FRegistry.Get(KDirectory, "DNumber");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->Type, TRegType::Sz);
        EXPECT_EQ(stored->Data, c.Text);
        // The default 99 matches none of the written values, so a match proves the value came from
        // storage.
        EXPECT_EQ(ReadDNumber(99), c.Value);
    }
}

// The default 42 matches no accepted parse, so 42 marks a rejected value. Leading blanks are
// skipped but a trailing one rejects. Data ends at its first zero byte, so "2\0 99x" reads 2 and
// "\0 5" reads as empty. "2147483648" is one past INT32_MAX.
TEST_F(RegIniFileTest, ReadingRulesOverStoredData)
{
    const struct
    {
        const char* Name;
        TRegType Type;
        std::string Data;
        std::int32_t Expected;
    } cases[] = {
        {"decimal", TRegType::Sz, "3", 3},
        {"leading blanks", TRegType::Sz, "  3", 3},
        {"trailing blank", TRegType::Sz, "3 ", 42},
        {"hex 0x", TRegType::Sz, "0x1F", 31},
        {"hex dollar", TRegType::Sz, "$1f", 31},
        {"terminated", TRegType::Sz, "3\0"s, 3},
        {"zero byte then more", TRegType::Sz,
         "2\0"
         "99x"s,
         2},
        {"zero byte first", TRegType::Sz,
         "\0"
         "5"s,
         42},
        {"expand not expanded", TRegType::ExpandSz, "%X%", 42},
        {"expand digits", TRegType::ExpandSz, "12", 12},
        {"empty string", TRegType::Sz, "", 42},
        {"empty dword", TRegType::Dword, "", 42},
        {"empty binary", TRegType::Binary, "", 42},
        {"out of range", TRegType::Sz, "2147483648", 42},
        {"junk", TRegType::Sz, "abc", 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Put replaces the value each round, so cases do not build on each other.
        FRegistry.Put(KDirectory, "DNumber", c.Type, c.Data);
        EXPECT_EQ(ReadDNumber(42), c.Expected);
    }
}

// Non-empty data of these types raises, while the empty Dword and Binary cases above read as the
// default.
TEST_F(RegIniFileTest, NonStringDataRaiseTheTypeError)
{
    for (const TRegType type : {TRegType::Dword, TRegType::Binary, TRegType::MultiSz, TRegType::QWord}) {
        SCOPED_TRACE(static_cast<int>(type));
        FRegistry.Put(KDirectory, "DNumber", type, "\x03\0\0\0"s);
        EXPECT_EQ(ReadError(), "'DNumber' のﾃﾞｰﾀ型が不正です");
    }
}

TEST_F(RegIniFileTest, MissingSectionOrValueGivesTheDefault)
{
    EXPECT_EQ(ReadDNumber(5), 5);
    FRegistry.Put(KDirectory, "Other", TRegType::Sz, "1");
    EXPECT_EQ(ReadDNumber(5), 5);
}

TEST_F(RegIniFileTest, ValueThatGrowsBetweenSizeAndFetchRaises)
{
    FRegistry.Put(KDirectory, "DNumber", TRegType::Sz, "1");
    // The hook grows the value from one byte to five after its size was asked, so the fetch must
    // fail and raise rather than return part of it.
    FRegistry.AfterSizeQuery = [this] { FRegistry.Put(KDirectory, "DNumber", TRegType::Sz, "12345"); };
    EXPECT_EQ(ReadError(), "'DNumber' の取得に失敗しました");
}

TEST_F(RegIniFileTest, UnreachableSectionKeyGivesTheDefault)
{
    FRegistry.Put(KDirectory, "DNumber", TRegType::Sz, "2");
    FRegistry.DenyAccess(KDirectory);
    // A denied section key gives the default instead of raising.
    EXPECT_EQ(ReadDNumber(), 0);
}

TEST_F(RegIniFileTest, WriteFailuresRaiseWithTheirNames)
{
    const auto writeError = [this] {
        try {
            TRegIniFile store(FRegistry, "\\Software\\Quillbox");
            store.WriteInteger("Directory", "DNumber", 1);
        } catch (const ERegistryException& e) {
            return std::string(e.what());
        }
        return std::string("(no error)");
    };

    FRegistry.FailSetValue(quillbox::regstatus::AccessDenied);
    EXPECT_EQ(writeError(), "'DNumber' の設定に失敗しました");
    // SetValue is reset to succeed, so the next write fails only because of the denied key.
    FRegistry.FailSetValue(quillbox::regstatus::Success);

    FRegistry.DenyAccess(KDirectory);
    EXPECT_EQ(writeError(), "ｷｰ Directory の作成に失敗しました");
}

// With the product key denied, reads fall back to defaults, but a write raises and names the
// section it could not create.
TEST_F(RegIniFileTest, UnreachableProductKeyReadsDefaultsAndRefusesWrites)
{
    FRegistry.Put(KDirectory, "DNumber", TRegType::Sz, "2");
    FRegistry.DenyAccess(KProduct);
    EXPECT_EQ(ReadDNumber(), 0);
    try {
        TRegIniFile store(FRegistry, "\\Software\\Quillbox");
        store.WriteInteger("File", "FNumber", 1);
        FAIL() << "the write was reported as done";
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), "ｷｰ File の作成に失敗しました");
    }
    EXPECT_FALSE(FRegistry.KeyExists("File"));
}

} // namespace
