// Saving clips through a machine that loses its power at every step in turn: after the restart, and after
// the next save, every clip name is absent or holds its whole text, an overwritten name holds its old or
// its new text whole, and no temporary counts as a clip or outlives that next save.
#include "app/ClipSaving.h"

#include "classlib/Exceptions.h"

#include "CaptureFixture.h"
#include "fake/CrashFileSystem.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillbox::test {
namespace {

using TFiles = std::map<std::string, std::string>;
using TSurvivors = TCrashFileSystem::TSurvivors;

struct TSave
{
    std::string Text;
    std::optional<std::string> Typed; // numbered without
    int Code = 0;                     // the EInOutError the save ends with, or 0
};

TSave Numbered(std::string text, int code = 0)
{
    return {std::move(text), std::nullopt, code};
}

TSave Typed(std::string text, std::string name)
{
    return {std::move(text), std::move(name), 0};
}

struct TScenario
{
    const char* Name;
    TFiles Before; // in the date directory, on the disk
    std::vector<TSave> Saves;
    std::size_t Capacity = 0;
    bool OtherCopy = false; // another running copy saves "theirs" as the first clip is about to be named
    TFiles After;           // the date directory when nothing crashes
};

const TScenario KScenarios[] = {
    {"numbered",
     {{"2.txt", "two"}},
     {Numbered("one"), Numbered("three"), Numbered("four")},
     0,
     false,
     {{"1.txt", "one"}, {"2.txt", "two"}, {"3.txt", "three"}, {"4.txt", "four"}}},
    {"typed",
     {},
     {Typed("memo text", "memo"), Typed("numbered", "")},
     0,
     false,
     {{"memo.txt", "memo text"}, {"1.txt", "numbered"}}},
    {"overwrite",
     {{"memo.txt", "the old text"}},
     {Typed("the new text", "memo")},
     0,
     false,
     {{"memo.txt", "the new text"}}},
    {"two running copies", {}, {Numbered("mine")}, 0, true, {{"1.txt", "theirs"}, {"2.txt", "mine"}}},
    {"a full disk",
     {},
     {Numbered("aaaa"), Numbered("a text that does not fit", oscode::DiskFull), Numbered("cc")},
     16,
     false,
     {{"1.txt", "aaaa"}, {"2.txt", "cc"}}},
};

class ClipCrashTest : public CaptureTest
{
protected:
    // Services over `files` in which every typed name is confirmed.
    TCaptureServices Over(IFileSystem& files, std::optional<std::string>& typed)
    {
        return {FClipboard,
                FRegistry,
                FClock,
                files,
                [&typed] { return typed.value_or(""); },
                [](const std::string&) { return true; }};
    }

    void SaveOn(TCrashFileSystem& files, const TSave& save)
    {
        std::optional<std::string> typed = save.Typed;
        const TClip clip{save.Text, {1998, 3, 4}, 0, typed ? 1 : 0};
        try {
            SaveClip(Over(files, typed), clip);
            EXPECT_EQ(save.Code, 0) << save.Text;
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.ErrorCode(), save.Code) << save.Text;
        }
    }

    // Runs the scenario on a fresh disk that crashes at `crashAt` (0: never); false when it crashed.
    bool Run(const TScenario& scenario, TCrashFileSystem& files, int crashAt)
    {
        files.CreateDirectory("980304");
        for (const auto& [name, text] : scenario.Before)
            files.Put("980304/" + name, text);
        files.SetCapacity(scenario.Capacity);
        if (scenario.OtherCopy)
            files.BeforeName = [this, &files](const std::string&) { SaveOn(files, Numbered("theirs")); };
        files.CrashAt(crashAt);
        const int start = files.Steps();
        try {
            for (const TSave& save : scenario.Saves)
                SaveOn(files, save);
        } catch (const TCrash&) {
            return false;
        }
        FScenarioSteps = files.Steps() - start;
        return true;
    }

    // The changes the last scenario run to its end made.
    int FScenarioSteps = 0;

    // Every clip name holds one whole text of the scenario, none two names; a name that was there holds
    // its old or its new text.
    static void ExpectWholeOrAbsent(const TScenario& scenario, const TFiles& files)
    {
        std::set<std::string> whole{"theirs", "after the restart"};
        for (const TSave& save : scenario.Saves)
            whole.insert(save.Text);
        for (const auto& [name, text] : scenario.Before)
            whole.insert(text);
        std::set<std::string> seen;
        for (const auto& [name, text] : files) {
            if (IsClipTemporaryName(name))
                continue;
            EXPECT_TRUE(whole.count(text)) << name << " holds \"" << text << "\"";
            EXPECT_TRUE(seen.insert(text).second) << "\"" << text << "\" under two names";
        }
        for (const auto& [name, old] : scenario.Before) {
            const auto found = files.find(name);
            ASSERT_NE(found, files.end()) << name << " is gone";
            const auto after = scenario.After.find(name);
            EXPECT_TRUE(found->second == old || (after != scenario.After.end() && found->second == after->second))
                << name << " holds \"" << found->second << "\"";
        }
    }
};

TEST_F(ClipCrashTest, WithoutACrashEveryClipIsSavedAndNoTemporaryStays)
{
    for (const TScenario& scenario : KScenarios) {
        SCOPED_TRACE(scenario.Name);
        TCrashFileSystem files;
        ASSERT_TRUE(Run(scenario, files, 0));
        EXPECT_EQ(files.Files("980304"), scenario.After);
    }
}

TEST_F(ClipCrashTest, ACrashAtAnyStepLeavesClipsWholeOrAbsent)
{
    for (const TScenario& scenario : KScenarios) {
        int steps = 0;
        {
            TCrashFileSystem files;
            ASSERT_TRUE(Run(scenario, files, 0));
            steps = FScenarioSteps;
        }
        for (int crashAt = 1; crashAt <= steps; ++crashAt) {
            for (const TSurvivors survivors : {TSurvivors::SyncedNames, TSurvivors::EveryName}) {
                SCOPED_TRACE(std::string(scenario.Name) + ", crash before step " + std::to_string(crashAt) +
                             (survivors == TSurvivors::SyncedNames ? ", unsynced names lost" : ", every name kept"));
                TCrashFileSystem files;
                ASSERT_FALSE(Run(scenario, files, crashAt));
                files.Restart(survivors);
                ExpectWholeOrAbsent(scenario, files.Files("980304"));

                // The next save, after the restart, clears the temporaries the crash left.
                files.SetCapacity(0);
                SaveOn(files, Numbered("after the restart"));
                const TFiles after = files.Files("980304");
                ExpectWholeOrAbsent(scenario, after);
                for (const auto& [name, text] : after)
                    EXPECT_FALSE(IsClipTemporaryName(name)) << name << " stayed";
                EXPECT_EQ(std::count_if(after.begin(), after.end(),
                                        [](const auto& file) { return file.second == "after the restart"; }),
                          1);
            }
        }
    }
}

} // namespace
} // namespace quillbox::test
