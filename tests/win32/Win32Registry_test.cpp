/*
 * Tests the registry wrapper, and the ini-style store built on it, against the live
 * HKEY_CURRENT_USER hive. Each test gets a fresh per-process key from TTestKey and writes values
 * with the raw A functions, as other tools would. It then reads them back through TRegIniFile, or
 * calls TWin32Registry directly, and checks values, types and status codes. Each section is a
 * subkey of the product key.
 */
#include "Raised.h"

#include "platform/win32/WideText.h"
#include "platform/win32/Win32Handles.h"
#include "platform/win32/Win32Registry.h"
#include "settings/RegIniFile.h"

#include <gtest/gtest.h>

namespace quillbox::win32::test {

namespace {

// A product key of the test's own under HKEY_CURRENT_USER\Software, deleted afterwards.
class TTestKey
{
public:
    // The process id keeps concurrent runs apart. The tree is deleted first in case an earlier
    // process with the same id left it behind.
    TTestKey() : FPath("Software\\QuillboxTest-" + std::to_string(::GetCurrentProcessId()))
    {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, FPath.c_str());
    }
    TTestKey(const TTestKey&) = delete;
    TTestKey& operator=(const TTestKey&) = delete;
    // Deletes the whole tree, sections included, so no case sees another's values.
    ~TTestKey() { ::RegDeleteTreeA(HKEY_CURRENT_USER, FPath.c_str()); }

    const std::string& Path() const { return FPath; }
    // The form of the path handed to TRegIniFile, with a leading backslash.
    std::string StorePath() const { return "\\" + FPath; }

    // Sets a value of a section key the way another program (regedit, reg add) would.
    void Put(const std::string& section, const std::string& name, DWORD type, const std::string& data) const
    {
        HKEY key = nullptr;
        // ASSERT inside a void helper returns only from the helper. The test goes on and fails at
        // its own checks.
        ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, (FPath + "\\" + section).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // Closes the key on every way out, a failed ASSERT below included.
        const TUniqueKey owned(key);
        // Stores the bytes exactly as given, with no terminator added, so cases can supply text
        // with or without its zero.
        ASSERT_EQ(::RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                   static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }

    bool Exists(const std::string& subKey) const
    {
        HKEY key = nullptr;
        // An empty subKey checks the product key itself.
        const std::string path = subKey.empty() ? FPath : FPath + "\\" + subKey;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        ::RegCloseKey(key);
        return true;
    }

private:
    std::string FPath;
};

std::string Dword(DWORD value)
{
    // The value's bytes in memory order, little-endian on Windows: 1 becomes 01 00 00 00.
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace

TEST(Win32Registry, StoreReadsWhatOtherProgramsWrote)
{
    const struct
    {
        const char* Name;
        DWORD Type;
        std::string Data;
        std::int32_t Expected;
    } cases[] = {
        {"decimal text", REG_SZ, "3", 3},
        {"text with its terminating zero", REG_SZ, std::string("3\0", 2), 3},
        {"leading blanks", REG_SZ, "  3", 3},
        {"a blank after the digit", REG_SZ, "3 ", 7},
        {"hexadecimal with 0x", REG_SZ, "0x1F", 31},
        {"an expandable string, not expanded", REG_EXPAND_SZ, "2", 2},
        {"a zero byte inside", REG_SZ, std::string("2\0xx", 4), 2},
        {"empty string", REG_SZ, "", 7},
        {"empty data of another type", REG_BINARY, "", 7},
        {"out of range", REG_SZ, "2147483648", 7},
    };
    TWin32Registry registry;
    // 7 is the default, so every case expecting 7 is one the store declines to parse. These are a
    // trailing blank, no digits, non-text data and 2147483648, one past the int32 maximum. Parsing
    // stops at the first zero byte and accepts a 0x prefix, and REG_EXPAND_SZ text is read as
    // stored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new key per case, destroyed at the end of the iteration.
        const TTestKey key;
        key.Put("Directory", "DNumber", c.Type, c.Data);
        TRegIniFile store(registry, key.StorePath());
        EXPECT_EQ(store.ReadInteger("Directory", "DNumber", 7), c.Expected);
    }
}

TEST(Win32Registry, StoreRefusesANumberTypedValue)
{
    TWin32Registry registry;
    const TTestKey key;
    // A REG_DWORD value is not read as a number; the store raises ERegistryException with the
    // message checked below.
    key.Put("Directory", "DNumber", REG_DWORD, Dword(1));
    TRegIniFile store(registry, key.StorePath());
    const std::optional<ERegistryException> caught =
        Raised<ERegistryException>([&] { store.ReadInteger("Directory", "DNumber", 0); });
    ASSERT_TRUE(caught.has_value()) << "no ERegistryException";
    EXPECT_EQ(caught->Message(), "'DNumber' のﾃﾞｰﾀ型が不正です");
}

TEST(Win32Registry, ReadingLeavesTheProductKeyAloneWithoutSections)
{
    TWin32Registry registry;
    const TTestKey key;
    {
        // Reads of missing sections give the defaults. The Exists checks show that the product key
        // then exists but no section key was created.
        TRegIniFile store(registry, key.StorePath());
        EXPECT_EQ(store.ReadInteger("Directory", "DNumber", 0), 0);
        EXPECT_EQ(store.ReadInteger("File", "FNumber", 0), 0);
    }
    EXPECT_TRUE(key.Exists(""));
    EXPECT_FALSE(key.Exists("Directory"));
    EXPECT_FALSE(key.Exists("File"));
}

TEST(Win32Registry, WritesDecimalTextAsAString)
{
    TWin32Registry registry;
    const TTestKey key;
    {
        // The store lives only in this block, so it is gone before the raw reads below.
        TRegIniFile store(registry, key.StorePath());
        store.WriteInteger("Directory", "DNumber", 0);
        store.WriteInteger("File", "FNumber", -12);
    }
    const struct
    {
        const char* Section;
        const char* Name;
        std::string Expected;
    } cases[] = {{"Directory", "DNumber", "0"}, {"File", "FNumber", "-12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Read back as stored, in UTF-16. Wine's RegSetValueExA (8.0) adds a terminating zero that it was
        // not given, so only the text before the first zero is compared.
        HKEY section = nullptr;
        // Opened with the W functions to see the value as stored in UTF-16.
        ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, Utf8ToWide(key.Path() + "\\" + c.Section).c_str(), 0, KEY_READ,
                                  &section),
                  ERROR_SUCCESS);
        const TUniqueKey owned(section);
        wchar_t data[16] = {};
        DWORD size = sizeof data;
        DWORD type = REG_NONE;
        ASSERT_EQ(::RegQueryValueExW(section, Utf8ToWide(c.Name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data),
                                     &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        // size is in bytes, so the comparison looks at no more than size / 2 characters.
        EXPECT_EQ(std::wstring(data, ::wcsnlen(data, size / sizeof(wchar_t))), Utf8ToWide(c.Expected));
        TRegIniFile store(registry, key.StorePath());
        // Read back through the store, -12 must return as -12, never the default 99.
        EXPECT_EQ(store.ReadInteger(c.Section, c.Name, 99), std::stoi(c.Expected));
    }
}

TEST(Win32Registry, PassesTheRegistrysStatusCodesOn)
{
    TWin32Registry registry;
    const TTestKey key;
    key.Put("File", "FNumber", REG_SZ, "12345");
    TRegKey product = 0;
    // OpenKey returns the registry's status codes, not a flag, so a missing key can be told apart
    // from other failures.
    ASSERT_EQ(registry.OpenKey(registry.CurrentUser(), key.Path(), product), regstatus::Success);
    TRegKey missing = 0;
    EXPECT_EQ(registry.OpenKey(product, "Directory", missing), regstatus::FileNotFound);
    TRegKey file = 0;
    ASSERT_EQ(registry.OpenKey(product, "File", file), regstatus::Success);

    TRegType type = TRegType::None;
    std::size_t size = 0;
    // A null buffer asks only for the type and size; size then holds the byte count, at least the
    // five digits.
    EXPECT_EQ(registry.QueryValue(file, "Missing", type, nullptr, size), regstatus::FileNotFound);
    EXPECT_EQ(registry.QueryValue(file, "FNumber", type, nullptr, size), regstatus::Success);
    EXPECT_EQ(type, TRegType::Sz);
    EXPECT_GE(size, 5u);
    // A value grown since its size was learnt: the store raises "'%s' の取得に失敗しました" on this.
    std::string data;
    // A 2-byte buffer for a value of 5 or more bytes gets MoreData, with tooSmall raised to the
    // size needed.
    std::size_t tooSmall = 2;
    EXPECT_EQ(registry.QueryValue(file, "FNumber", type, &data, tooSmall), regstatus::MoreData);
    EXPECT_GE(tooSmall, 5u);
    // With the size learnt above the read succeeds. Only the first 5 bytes are compared, since a
    // terminator may follow.
    EXPECT_EQ(registry.QueryValue(file, "FNumber", type, &data, size), regstatus::Success);
    EXPECT_EQ(data.substr(0, 5), std::string("12345"));

    EXPECT_EQ(registry.CloseKey(file), regstatus::Success);
    EXPECT_EQ(registry.CloseKey(product), regstatus::Success);
}

} // namespace quillbox::win32::test
