// Our own copies, recognised when their selection comes back through the watcher.

#include "platform/qt/QtOwnCopies.h"

#include <gtest/gtest.h>

using quillbox::qt::TQtOwnCopies;

TEST(QtOwnCopiesTest, ACopyInOurEditBoxIsRecognisedOnceAndNothingElse)
{
    // Qt's own clipboard reports our copy in a Wayland session; the end-to-end suite shows that.
    TQtOwnCopies own;
    own.Copied("ours");
    EXPECT_FALSE(own.TakeOwn("another program's"));
    EXPECT_TRUE(own.TakeOwn("ours"));
    // The same text copied again, by another program this time.
    EXPECT_FALSE(own.TakeOwn("ours"));
}

TEST(QtOwnCopiesTest, OurCopiesComeBackInOrder)
{
    TQtOwnCopies own;
    for (const char* text : {"first", "second", "third"})
        own.Copied(text);
    // The first was replaced before it could be read: it never comes back, and is forgotten with the
    // second.
    EXPECT_TRUE(own.TakeOwn("second"));
    EXPECT_FALSE(own.TakeOwn("first"));
    EXPECT_TRUE(own.TakeOwn("third"));
}

TEST(QtOwnCopiesTest, TheTextCountsUpToItsFirstZero)
{
    TQtOwnCopies own;
    own.Copied(std::string("cut\0here", 8));
    EXPECT_TRUE(own.TakeOwn("cut"));
}
