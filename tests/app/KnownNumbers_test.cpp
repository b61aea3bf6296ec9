// Numbered clips with the numbers of the last listing kept between clips: the directory is listed again
// only when it changed, and what a stale list misses is still found.
#include "app/ClipSaving.h"

#include "CaptureFixture.h"
#include "fake/CrashFileSystem.h"

#include <map>
#include <string>

namespace quillbox::test {
namespace {

using TFiles = std::map<std::string, std::string>;

class KnownNumbersTest : public CaptureTest
{
protected:
    void Save(const std::string& text)
    {
        TCaptureServices services{FClipboard, FRegistry, FClock, FMemory, nullptr, nullptr};
        services.KnownNumbers = &FKnown;
        SaveClip(services, TClip{text, {1998, 3, 4}, 0, 0});
    }

    TCrashFileSystem FMemory;
    TKnownNumbers FKnown;
};

TEST_F(KnownNumbersTest, AnUnchangedDirectoryIsListedOnce)
{
    for (const char* text : {"one", "two", "three"})
        Save(text);
    EXPECT_EQ(FMemory.Files("980304"), (TFiles{{"1.txt", "one"}, {"2.txt", "two"}, {"3.txt", "three"}}));
    EXPECT_EQ(FMemory.Listings(), 1);
}

// Another program removes a clip, or adds one, between two clips.
TEST_F(KnownNumbersTest, AChangedDirectoryIsListedAgain)
{
    for (const char* text : {"one", "two", "three"})
        Save(text);
    FMemory.Remove("980304/2.txt");
    Save("fills the gap");
    FMemory.Put("980304/4.txt", "theirs");
    FMemory.Put("980304/5.txt", "theirs too");
    Save("after theirs");
    EXPECT_EQ(FMemory.Files("980304"), (TFiles{{"1.txt", "one"},
                                               {"2.txt", "fills the gap"},
                                               {"3.txt", "three"},
                                               {"4.txt", "theirs"},
                                               {"5.txt", "theirs too"},
                                               {"6.txt", "after theirs"}}));
    EXPECT_EQ(FMemory.Listings(), 3);
}

// Timestamps coarser than the changes: a clip another program adds is still never overwritten.
TEST_F(KnownNumbersTest, ANumberTakenUnseenIsStillSkipped)
{
    Save("one");
    FMemory.FrozenStamps = true;
    Save("two");
    FMemory.Put("980304/3.txt", "theirs");
    Save("three");
    EXPECT_EQ(FMemory.Files("980304"),
              (TFiles{{"1.txt", "one"}, {"2.txt", "two"}, {"3.txt", "theirs"}, {"4.txt", "three"}}));
    EXPECT_EQ(FMemory.Listings(), 2);
}

} // namespace
} // namespace quillbox::test
