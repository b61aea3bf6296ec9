// The main of the test programs that need only an event loop: the X11 reader on a connection of its
// own and the Wayland clipboard.

#include "QtTestMain.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    return quillbox::qt::test::RunTests<QCoreApplication>(argc, argv);
}
