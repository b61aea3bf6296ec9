// Our own copies, recognised when their selection comes back through the watcher.

#include "platform/qt/QtOwnCopies.h"

#include <QTest>

using quillbox::qt::TQtOwnCopies;

class TQtOwnCopiesTest : public QObject
{
    Q_OBJECT

private slots:
    void ACopyInOurEditBoxIsRecognisedOnceAndNothingElse()
    {
        // Qt's own clipboard reports our copy in a Wayland session; the end-to-end suite shows that.
        TQtOwnCopies own;
        own.Copied("ours");
        QVERIFY(!own.TakeOwn("another program's"));
        QVERIFY(own.TakeOwn("ours"));
        // The same text copied again, by another program this time.
        QVERIFY(!own.TakeOwn("ours"));
    }

    void OurCopiesComeBackInOrder()
    {
        TQtOwnCopies own;
        for (const char* text : {"first", "second", "third"})
            own.Copied(text);
        // The first was replaced before it could be read: it never comes back, and is forgotten with
        // the second.
        QVERIFY(own.TakeOwn("second"));
        QVERIFY(!own.TakeOwn("first"));
        QVERIFY(own.TakeOwn("third"));
    }

    void TheTextCountsUpToItsFirstZero()
    {
        TQtOwnCopies own;
        own.Copied(std::string("cut\0here", 8));
        QVERIFY(own.TakeOwn("cut"));
    }
};

QTEST_MAIN(TQtOwnCopiesTest)
#include "QtOwnCopies_test.moc"
