/*
 * Tests of the in-memory tree. Keys and values match regardless of case and keep the spelling they
 * were first given. A key exists when it is listed or when a listed key lies below it. Names that
 * could not be written back are refused.
 */
#include "platform/posix/RegFileTree.h"

#include <gtest/gtest.h>

#include <string>

namespace quillbox::posix {
namespace {

using namespace std::string_literals;

TEST(TRegFileTree, KeysMatchCaseInsensitivelyAndKeepTheirFirstSpelling)
{
    TRegFileTree tree;
    tree.AddKey("HKEY_CURRENT_USER\\Software\\Quillbox\\Directory");
    // AddKey returns the new or existing key. Levels that already exist keep their first spelling,
    // and only the new last level keeps the case given here.
    EXPECT_EQ(tree.AddKey("hkey_current_user\\SOFTWARE\\quillbox\\File")->Path(),
              "HKEY_CURRENT_USER\\Software\\Quillbox\\File");
    EXPECT_EQ(tree.AddKey("HKEY_CURRENT_USER\\software\\QUILLBOX\\directory")->Path(),
              "HKEY_CURRENT_USER\\Software\\Quillbox\\Directory");
    // Only the two listed keys are stored; their ancestors are not added.
    EXPECT_EQ(tree.Keys().size(), 2u);
    ASSERT_NE(tree.FindKey("HKEY_CURRENT_USER\\SOFTWARE\\QUILLBOX\\FILE"), nullptr);
    EXPECT_EQ(tree.FindKey("HKEY_CURRENT_USER\\Software"), nullptr); // implied, not listed

    TRegFileKey& key = *tree.FindKey("HKEY_CURRENT_USER\\Software\\Quillbox\\Directory");
    ASSERT_TRUE(key.SetValue("DNumber", TRegType::Sz, "3"));
    // The s suffix keeps the zero bytes, making four in all. A name that differs only in case
    // replaces the type and data but keeps the name DNumber.
    ASSERT_TRUE(key.SetValue("dnumber", TRegType::Dword, "\x05\0\0\0"s));
    ASSERT_EQ(key.Values().size(), 1u);
    EXPECT_EQ(key.Values()[0], (TRegFileValue{"DNumber", TRegType::Dword, "\x05\0\0\0"s}));
    // FindValue returns a pointer into Values(), hence the same address.
    EXPECT_EQ(key.FindValue("DNUMBER"), &key.Values()[0]);
    EXPECT_EQ(key.FindValue("DNumber2"), nullptr);
}

TEST(TRegFileTree, KeyExistsWhenListedOrImpliedByADescendant)
{
    TRegFileTree tree;
    tree.AddKey("Root\\b c"); // sorts between "root\b" and "root\b\..."
    tree.AddKey("Root\\b\\c\\d");
    // A trailing backslash, a bare prefix such as Roo, and a level below the deepest listed key do
    // not exist.
    const struct
    {
        const char* Path;
        bool Exists;
    } cases[] = {
        {"Root", true},          {"ROOT\\B", true},   {"root\\b\\c", true},
        {"Root\\b\\c\\d", true}, {"Root\\b c", true}, {"Root\\b\\c\\d\\e", false},
        {"Root\\b\\", false},    {"Roo", false},      {"Root\\b\\c\\", false},
        {"Other", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(tree.KeyExists(c.Path), c.Exists);
    }
}

TEST(TRegFileTree, RefusesNamesThatCannotBeWritten)
{
    // Refused: empty names, leading, trailing or doubled backslashes, a leading '-', and CR, LF or
    // DEL. A refused AddKey adds no key at all.
    for (const char* path : {"", "\\A", "A\\", "A\\\\B", "-A\\B", "A\nB", "A\rB", "A\x7f"}) {
        SCOPED_TRACE(path);
        TRegFileTree tree;
        EXPECT_EQ(tree.AddKey(path), nullptr);
        EXPECT_TRUE(tree.Keys().empty());
    }
    TRegFileTree tree;
    // A '-' at the start of a later level is accepted.
    TRegFileKey& key = *tree.AddKey("A\\-B");
    // Names with CR, LF, a zero byte or another control byte are refused, and no value is added.
    for (const std::string& name : {"a\nb"s, "a\rb"s, "a\0b"s, "\x1f"s}) {
        EXPECT_FALSE(key.SetValue(name, TRegType::Sz, "x"));
        EXPECT_TRUE(key.Values().empty());
    }
}

} // namespace
} // namespace quillbox::posix
