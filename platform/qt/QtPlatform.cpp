/*
 * Builds the Qt platform and chooses how clipboard changes are watched. In a Wayland session
 * data-control is tried first; when that fails, or outside Wayland, X11 is tried through Qt's own
 * xcb connection. With neither, a clipboard that never holds text stands in and WatchesClipboard
 * reports false. The clip writer's results return to the GUI thread as queued calls, and session
 * end reaches both windows and forms.
 */
#include "platform/qt/QtPlatform.h"

#include "platform/qt/wayland/WaylandClipboard.h"
#include "platform/qt/x11/XcbClipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QObject>
#include <QtGui/qguiapplication_platform.h>

#include <cstdio>
#include <cstdlib>

namespace quillbox::qt {

namespace {

// Stands in for the clipboard where Qt does not run on X11: it never holds text.
class TNoClipboard final : public IClipboard
{
public:
    bool HasText() override { return false; }
    bool DoNotRecord() override { return false; }
    std::string GetText() override { return {}; }
};

// Null when Qt is not on xcb or exposes no X11 interface; otherwise it lets the X11 watcher treat
// windows of Qt's connection as this process's own.
xcb_connection_t* QtConnection()
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

} // namespace

TQtPlatform::TQtPlatform()
    : FShell(FWindows, FIcons), FRegistry(posix::TFileRegistry::DefaultPath()), FSessionEnd([this] {
          FWindows.EndSession();
          FForms.EndSession();
      })
{
    FClipWriterContext = std::make_unique<QObject>();
    // This callback may run off the GUI thread, so it queues Deliver on FClipWriterContext, which
    // lives on the GUI thread.
    FClipWriter = std::make_unique<TThreadClipWriter>(FFiles, [this, context = FClipWriterContext.get()] {
        QMetaObject::invokeMethod(
            context, [this] { FClipWriter->Deliver(); }, Qt::QueuedConnection);
    });
    std::unique_ptr<IClipboard> clipboard;
    // In a Wayland session the compositor may hand other programs' copies to XWayland only while an X11
    // window has the focus; data-control sees every copy without a window.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // An empty WAYLAND_DISPLAY counts as no Wayland session.
    if (wayland != nullptr && *wayland != '\0') {
        auto watcher = TWaylandClipboard::Create([this] { FWindows.ClipboardChanged(); },
                                                 [this](const std::string& text) { return FOwnCopies.TakeOwn(text); });
        if (watcher) {
            std::fprintf(stderr, "quillbox: watching the clipboard through Wayland data-control (%s)\n",
                         watcher->Describe().c_str());
            clipboard = std::move(watcher);
        }
    }
    xcb_connection_t* own = QtConnection();
    // X11 is tried only when no Wayland watcher was made; the notice below is printed only in a
    // Wayland session, where this means XWayland.
    if (!clipboard && own != nullptr) {
        clipboard = TXcbClipboard::Create([this] { FWindows.ClipboardChanged(); }, own);
        if (clipboard && wayland != nullptr && *wayland != '\0')
            std::fputs("quillbox: the Wayland compositor offers no data-control; watching the clipboard through "
                       "X11 (XWayland)\n",
                       stderr);
    }
    FWatchesClipboard = clipboard != nullptr;
    FClipboard = FWatchesClipboard ? std::move(clipboard) : std::make_unique<TNoClipboard>();
}

TQtPlatform::~TQtPlatform()
{
    // The writer is destroyed before every other member, even those declared after it, such as the
    // clipboard and the session-end hook.
    FClipWriter.reset();
}

std::string TQtPlatform::ExecutableName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
}

} // namespace quillbox::qt

namespace quillbox {

std::unique_ptr<IPlatform> CreatePlatform()
{
    return std::make_unique<qt::TQtPlatform>();
}

} // namespace quillbox
