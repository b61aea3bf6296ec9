/*
 * Drives SaveClip through the CaptureTest fixture's fake clock, registry, prompt answers and file
 * system hooks, checking the resulting files under the fixture's base directory. The covered
 * behaviours are date-directory naming, number allocation, typed names with the overwrite
 * question, races that hooks stage as another process, path limits and I/O failures. Save runs one
 * clip with the fixture's services, and SaveError turns an EInOutError into its code so a case can
 * assert a specific failure while other exceptions still propagate.
 */
#include "app/ClipSaving.h"

#include "classlib/Exceptions.h"

#include "CaptureFixture.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quillbox::test {
namespace {

using namespace std::string_literals;
using TNames = std::vector<std::string>;

// Cases share one fixture, so files from earlier saves in a test stay in place for later ones.
class ClipSavingTest : public CaptureTest
{
protected:
    void Save(const std::string& text) { SaveClip(Services(), text); }

    // The EInOutError code a save raises, or 0.
    int SaveError(const std::string& text)
    {
        // Only EInOutError is caught here; the registry test calls Save directly so its
        // ERegistryException reaches EXPECT_THROW.
        try {
            Save(text);
        } catch (const EInOutError& e) {
            return e.ErrorCode();
        }
        return 0;
    }
};

TEST_F(ClipSavingTest, NumbersClipsInTodaysDirectory)
{
    Save("first");
    Save("second");
    EXPECT_EQ(List(), TNames{"980304/"});
    EXPECT_EQ(List("980304"), (TNames{"1.txt", "2.txt"}));
    EXPECT_EQ(Clip("980304/1.txt"), "first");
    EXPECT_EQ(Clip("980304/2.txt"), "second");
}

TEST_F(ClipSavingTest, DirectoryNameFollowsTheStyle)
{
    const struct
    {
        int DNumber;
        TLocalDateTime Date;
        const char* Directory;
    } cases[] = {
        {0, {1998, 3, 4}, "980304"},           {1, {1998, 3, 4}, "980304(水)"},       {2, {1998, 3, 4}, "98年03月04日"},
        {3, {1998, 3, 4}, "98年03月04日(水)"}, {0, {2000, 1, 1}, "000101"},           {1, {2000, 1, 1}, "000101(土)"},
        {2, {2000, 1, 1}, "00年01月01日"},     {3, {2000, 1, 1}, "00年01月01日(土)"}, {4, {2000, 1, 1}, "000101"},
        {-1, {2000, 1, 1}, "000101"},
    };
    // Styles 4 and -1 share "000101" with style 0, so their saves land in 2.txt and 3.txt; the
    // check only needs 1.txt to exist there, which the first save made.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Directory);
        SetStyles(c.DNumber, 0);
        FClock.Set(c.Date);
        Save("x");
        EXPECT_TRUE(FRealFiles.FileExists(Base() + "/" + c.Directory + "/1.txt"));
    }
}

TEST_F(ClipSavingTest, NumberingFillsGapsAndIsNotPadded)
{
    ASSERT_EQ(::mkdir("980304", 0777), 0);
    for (const char* name : {"1.txt", "2.txt", "4.txt"})
        WriteFile("980304/"s + name, "old");
    // With 1, 2 and 4 taken, "a" fills the gap at 3 and "b" gets 5; the loop then fills 6 to 9, so
    // "tenth" checks that 10 is written unpadded.
    Save("a");
    Save("b");
    EXPECT_EQ(Clip("980304/3.txt"), "a");
    EXPECT_EQ(Clip("980304/5.txt"), "b");
    for (int i = 6; i <= 9; ++i)
        Save("c");
    Save("tenth");
    EXPECT_EQ(Clip("980304/10.txt"), "tenth");
    EXPECT_EQ(Clip("980304/1.txt"), "old");
}

// Whatever the directory holds besides clip files, the next number is the smallest one whose file does
// not exist, whether the directory can be listed or not.
TEST_F(ClipSavingTest, NumberingTakesTheSmallestNumberWithoutAFile)
{
    const struct
    {
        const char* Name;
        std::vector<std::string> Files;
        std::vector<std::pair<std::string, std::string>> Links; // name, target
        const char* Next;                                       // null: the save fails with code 5
    } cases[] = {
        {"names that only look numbered",
         {"01.txt", "0.txt", "+1.txt", "1.txt.bak", "1.TXT", " 1.txt", "1"},
         {},
         "1.txt"},
        {"a number too large for any counter", {"1.txt", "18446744073709551616.txt"}, {}, "2.txt"},
        {"a link to a clip file", {"1.txt", "3.txt"}, {{"2.txt", "3.txt"}}, "4.txt"},
        {"a link to nowhere", {"1.txt"}, {{"2.txt", "missing"}}, "3.txt"},
        {"a link to a directory, which is in the way as a directory is", {}, {{"1.txt", "."}}, nullptr},
    };
    // The fixture is not rebuilt between iterations, so the date directory is removed and
    // recreated for each case.
    for (const bool unlisted : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (unlisted ? ", unlisted" : ""));
            std::filesystem::remove_all("980304");
            ASSERT_EQ(::mkdir("980304", 0777), 0);
            for (const std::string& name : c.Files)
                WriteFile("980304/" + name, "old");
            for (const auto& [name, target] : c.Links)
                ASSERT_EQ(::symlink(target.c_str(), ("980304/" + name).c_str()), 0);
            FFiles.Unlisted = unlisted;
            // The link to "." makes 1.txt resolve to a directory, which ends the save with code 5
            // rather than moving on to 2.txt.
            if (c.Next == nullptr) {
                EXPECT_EQ(SaveError("new"), 5);
                continue;
            }
            Save("new");
            EXPECT_EQ(Clip("980304/"s + c.Next), "new");
            for (const std::string& name : c.Files)
                EXPECT_EQ(Clip("980304/" + name), "old") << name;
        }
    }
}

TEST_F(ClipSavingTest, DirectoryInTheWayOfANumberFails)
{
    ASSERT_EQ(::mkdir("980304", 0777), 0);
    WriteFile("980304/1.txt", "");
    WriteFile("980304/2.txt", "");
    ASSERT_EQ(::mkdir("980304/3.txt", 0777), 0);
    // Number 3 is the smallest without a file, but a directory holds it, so the save fails instead
    // of taking 4, and the listing shows nothing added.
    EXPECT_EQ(SaveError("x"), 5);
    EXPECT_EQ(List("980304"), (TNames{"1.txt", "2.txt", "3.txt/"}));
}

TEST_F(ClipSavingTest, FileNamedLikeTheDateDirectoryFails)
{
    WriteFile("980304", "not a directory");
    // Only a nonzero code is required, and the file in the way must keep its text.
    EXPECT_NE(SaveError("x"), 0);
    EXPECT_EQ(Clip("980304"), "not a directory");
}

TEST_F(ClipSavingTest, WritesTheBytesUnchanged)
{
    // The texts cover CRLF line ends, an empty clip, high bytes and 1 MiB; n follows the clip
    // numbers 1 to 5.
    const std::string texts[] = {"abc", "line 1\r\nline 2", "", "\x82\xa0\xff\x01", std::string(1 << 20, 'z')};
    int n = 0;
    for (const auto& text : texts) {
        SCOPED_TRACE(n);
        Save(text);
        EXPECT_EQ(Clip("980304/" + std::to_string(++n) + ".txt"), text);
    }
}

TEST_F(ClipSavingTest, OutOfRangeFileStyleNumbers)
{
    // File style 2 is outside the accepted values and falls back to numbering, with no name asked
    // for.
    SetStyles(0, 2);
    Save("x");
    EXPECT_EQ(List("980304"), TNames{"1.txt"});
}

TEST_F(ClipSavingTest, SettingsAreReadAtEveryClip)
{
    Save("a");
    SetStyles(1, 0);
    // The second save follows the new directory style, so it opens a new directory and starts
    // again at 1.
    Save("b");
    EXPECT_EQ(List(), (TNames{"980304(水)/", "980304/"}));
    EXPECT_EQ(Clip("980304(水)/1.txt"), "b");
}

TEST_F(ClipSavingTest, RegistryErrorEndsTheClipBeforeAnyDirectoryWork)
{
    // A DWORD where a string is expected must fail the clip before anything is created and leave
    // no registry handle open.
    FRegistry.Put("Software\\Quillbox\\Directory", "DNumber", TRegType::Dword, "\1\0\0\0"s);
    EXPECT_THROW(Save("x"), ERegistryException);
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(FRegistry.OpenHandles(), 0u);
}

TEST_F(ClipSavingTest, TypedNamesAreUsedAsTyped)
{
    // "sub" must exist beforehand; typed names get ".txt" appended verbatim, separators and ".."
    // included, so "../beside" lands beside the date directory.
    ASSERT_EQ(::mkdir("980304", 0777), 0);
    ASSERT_EQ(::mkdir("980304/sub", 0777), 0);
    SetStyles(0, 1);
    const struct
    {
        const char* Typed;
        const char* File;
    } cases[] = {
        {"memo", "980304/memo.txt"},
        {"memo.txt", "980304/memo.txt.txt"},
        {" spaced ", "980304/ spaced .txt"},
        {"メモ", "980304/メモ.txt"},
        {"..", "980304/...txt"},
        {"sub/inner", "980304/sub/inner.txt"},
        {"../beside", "beside.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        Type({c.Typed});
        Save(c.Typed);
        EXPECT_EQ(Clip(c.File), c.Typed);
    }
    // No typed file existed before its save, so no overwrite question was asked.
    EXPECT_TRUE(FQuestions.empty());
}

TEST_F(ClipSavingTest, EmptyTypedNameNumbers)
{
    SetStyles(0, 1);
    // An empty typed name falls back to numbering.
    Type({""});
    Save("x");
    EXPECT_EQ(Clip("980304/1.txt"), "x");
}

TEST_F(ClipSavingTest, TypedNameIntoMissingDirectoryFails)
{
    SetStyles(0, 1);
    Type({"nowhere/x"});
    // The missing subdirectory is not created; the save fails with code 3 and leaves nothing in
    // the date directory.
    EXPECT_EQ(SaveError("x"), 3);
    EXPECT_EQ(List("980304"), TNames{});
}

TEST_F(ClipSavingTest, TakenNameOverwritesOnlyAfterOk)
{
    SetStyles(0, 1);
    ASSERT_EQ(::mkdir("980304", 0777), 0);
    WriteFile("980304/memo.txt", "old and longer");

    // Two declined questions for "memo" lead to the third typed name, "other"; the later accepted
    // overwrite must replace the longer old text entirely.
    Type({"memo", "memo", "other"});
    Answer({false, false});
    Save("one");
    EXPECT_EQ(Clip("980304/memo.txt"), "old and longer");
    EXPECT_EQ(Clip("980304/other.txt"), "one");

    Type({"memo"});
    Answer({true});
    Save("two");
    EXPECT_EQ(Clip("980304/memo.txt"), "two");
    EXPECT_EQ(FQuestions, TNames(3, "既に同じﾌｧｲﾙ名があります！上書きしますか？"));
}

TEST_F(ClipSavingTest, DateIsTakenBeforeThePrompt)
{
    SetStyles(0, 1);
    FClock.Set({1998, 3, 4, 23, 59, 30});
    // The prompt moves the clock past midnight, yet the clip still goes to the day taken before
    // prompting.
    OnPrompt = [this](int) { FClock.Set({1998, 3, 5, 0, 0, 10}); };
    Type({"late"});
    Save("x");
    EXPECT_EQ(Clip("980304/late.txt"), "x");
}

TEST_F(ClipSavingTest, NumberTakenByAnotherProcessMeanwhileIsSkipped)
{
    // The hook writes the candidate file just before the save names its own, so 1.txt is lost to
    // "theirs".
    FFiles.BeforeName = [](const std::string& path) { WriteFile(path, "theirs"); };
    Save("mine");
    EXPECT_EQ(Clip("980304/1.txt"), "theirs");
    EXPECT_EQ(Clip("980304/2.txt"), "mine");
}

// Two running copies start the day together: the one whose directory creation comes second saves its
// clip in the directory the other made.
TEST_F(ClipSavingTest, DateDirectoryMadeByAnotherProcessMeanwhileIsUsed)
{
    // The directory already exists when the save tries to create it, and that must not fail the
    // save.
    FFiles.BeforeCreateDirectory = [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0777), 0); };
    Save("mine");
    EXPECT_EQ(Clip("980304/1.txt"), "mine");
}

TEST_F(ClipSavingTest, TypedNameTakenByAnotherProcessMeanwhileAsks)
{
    SetStyles(0, 1);
    // A typed name taken during the race asks once; after the refusal the next typed name is used.
    FFiles.BeforeName = [](const std::string& path) { WriteFile(path, "theirs"); };
    Type({"memo", "mine"});
    Answer({false});
    Save("mine");
    EXPECT_EQ(Clip("980304/memo.txt"), "theirs");
    EXPECT_EQ(Clip("980304/mine.txt"), "mine");
    EXPECT_EQ(FQuestions.size(), 1u);
}

TEST_F(ClipSavingTest, OverlongPathsAreRefusedBeforeAnyNameIsGiven)
{
    SetStyles(0, 1);
    Type({std::string(252, 'n')});
    // 252 bytes plus ".txt" gives 256.
    EXPECT_EQ(SaveError("x"), 3) << "a 256-byte name";

    FFiles.SetMaxPath(Base().size() + 14);
    Type({"abcd"}); // base + "/980304/abcd.txt" is 16 bytes past the base
    EXPECT_EQ(SaveError("x"), 3);
    // "/980304/ab.txt" is 8 + 6 = 14 bytes, exactly the limit; Named() staying at 1 shows the
    // refused saves never reached naming.
    Type({"ab"});
    Save("fits");
    EXPECT_EQ(List("980304"), TNames{"ab.txt"});
    EXPECT_EQ(FFiles.Named(), 1);
}

// A clip is whole under its name or absent: a failure on the way leaves no file, not even the temporary.
TEST_F(ClipSavingTest, IoFailuresLeaveNoFileAndReportTheirCode)
{
    const struct
    {
        const char* Name;
        std::function<void(TFaultyFileSystem&)> Arm;
        int Code;
    } cases[] = {
        {"directory", [](TFaultyFileSystem& f) { f.FailCreateDirectory(5); }, 5},
        {"write", [](TFaultyFileSystem& f) { f.FailWriteAfter(2, 112); }, 112},
        {"flush", [](TFaultyFileSystem& f) { f.FailFlush(1117); }, 1117},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own day: index 0, 1, 2 gives directories 010101, 010102, 010103.
        FClock.Set({2001, 1, static_cast<int>(&c - cases) + 1});
        c.Arm(FFiles);
        EXPECT_EQ(SaveError("abcdef"), c.Code);
    }
    // The directory case never creates 010101, so only the write and flush directories are checked
    // to be empty.
    EXPECT_EQ(List("010102"), TNames{});
    EXPECT_EQ(List("010103"), TNames{});
    // No temporary was ever renamed into place in any failing case.
    EXPECT_EQ(FFiles.Named(), 0);
}

} // namespace
} // namespace quillbox::test
