#include "app/Program.h"
#include "platform/Platform.h"
#include "platform/posix/ClipsDirectory.h"
#include "platform/qt/QtCommandLine.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/forms/QtIcons.h"
#include "platform/qt/wayland/WaylandDataControl.h"
#include "resources/Icons.h"

#include <QApplication>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace {

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether Qt will run on X11. Where the Wayland compositor offers data-control, the clipboard is read
// through it and Qt runs on Wayland (falling back to X11 when its Wayland plugin is missing); elsewhere
// the clipboard is read through X11, so that is the platform, unless the user asks for another. Qt would
// otherwise pick Wayland in a Wayland session that also offers X11.
bool UseX11()
{
    if (Set("QT_QPA_PLATFORM"))
        return std::string_view(std::getenv("QT_QPA_PLATFORM")).substr(0, 3) == "xcb";
    if (Set("WAYLAND_DISPLAY") && quillbox::qt::TWaylandDataControl::Offered()) {
        // https://doc.qt.io/qt-6/qguiapplication.html#QGuiApplication: a list is tried in order.
        ::setenv("QT_QPA_PLATFORM", Set("DISPLAY") ? "wayland;xcb" : "wayland", 1);
        return false;
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}

// Qt aborts with a core dump when it cannot reach the X server; tell the user plainly instead.
bool DisplayReachable()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        if (Set("WAYLAND_DISPLAY"))
            std::fputs("quillbox: the Wayland compositor offers no clipboard data-control and there is no X11 display "
                       "(DISPLAY is not set); start Quillbox with XWayland.\n",
                       stderr);
        else
            std::fputs("quillbox: no X11 display: DISPLAY is not set. Start Quillbox inside a desktop session.\n",
                       stderr);
        return false;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (!reachable)
        std::fprintf(stderr, "quillbox: cannot open the X11 display \"%s\".\n", display);
    return reachable;
}

} // namespace

int main(int argc, char** argv)
{
    const quillbox::qt::TCommandLine commandLine = quillbox::qt::ParseCommandLine(argc, argv);
    if (commandLine.ExitStatus) {
        std::fputs(commandLine.Output.c_str(), *commandLine.ExitStatus == 0 ? stdout : stderr);
        return *commandLine.ExitStatus;
    }
    // The directory is named before the display is checked and made only after, so that a mistake in it is
    // reported anywhere and a start that cannot run creates nothing.
    std::optional<quillbox::posix::TClipsDirectory> clipsDirectory;
    try {
        if (commandLine.Directory)
            clipsDirectory = quillbox::posix::ResolveClipsDirectory(*commandLine.Directory,
                                                                    [](const char* name) { return std::getenv(name); });
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "quillbox: %s\n", e.what());
        return 2;
    }
    if (UseX11() && !DisplayReachable())
        return 2;
    try {
        if (clipsDirectory)
            quillbox::posix::EnterClipsDirectory(*clipsDirectory);
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "quillbox: %s\n", e.what());
        return 2;
    }
    // Qt reads options of its own from the arguments (-style, -platform, ...); the command line is ours alone,
    // so Qt sees only the program's name and cannot take a directory for one of them.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // Tray-resident: closing the settings dialog must not quit, which is QApplication's default when
    // the last window closes (https://doc.qt.io/qt-6/qguiapplication.html#quitOnLastWindowClosed-prop).
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("quillbox"));
    QApplication::setDesktopFileName(QStringLiteral("org.example.Quillbox"));
    QApplication::setWindowIcon(quillbox::qt::IconFromImage(quillbox::resources::MainIcon()));

    const std::unique_ptr<quillbox::IPlatform> platform = quillbox::CreatePlatform();
    if (!static_cast<quillbox::qt::TQtPlatform&>(*platform).WatchesClipboard())
        std::fputs(
            "quillbox: clipboard changes cannot be watched (no Wayland data-control, no X11 XFixes); nothing will "
            "be saved.\n",
            stderr);
    quillbox::InstallPlatform(platform.get());
    const int exitCode = quillbox::RunProgram();
    quillbox::InstallPlatform(nullptr);
    return exitCode;
}
