// The main of the test programs whose code needs widgets (menus, the tray icon, forms) or the GUI
// (the clipboard, the X11 connection).

#include "QtTestMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    return quillbox::qt::test::RunTests<QApplication>(argc, argv);
}
