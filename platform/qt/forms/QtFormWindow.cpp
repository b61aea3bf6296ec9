#include "platform/qt/forms/QtFormWindow.h"

#include "platform/qt/forms/QtFormView.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace quillbox::qt {

std::optional<TFormKey> FormKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    TShiftState shift = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        shift |= ssShift;
    if (modifiers.testFlag(Qt::ControlModifier))
        shift |= ssCtrl;
    if (modifiers.testFlag(Qt::AltModifier))
        shift |= ssAlt;
    switch (event.key()) {
    case Qt::Key_Tab:
        return TFormKey{TKey::Tab, shift};
    case Qt::Key_Backtab:
        // Qt's name for Shift+Tab, which some keyboard layouts send without Shift.
        return TFormKey{TKey::Tab, shift | ssShift};
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return TFormKey{TKey::Enter, shift};
    case Qt::Key_Escape:
        return TFormKey{TKey::Escape, shift};
    default:
        return std::nullopt;
    }
}

TQtFormWindow::TQtFormWindow(TQtFormView* view) : FView(view)
{
    installEventFilter(this);
}

bool TQtFormWindow::eventFilter(QObject* watched, QEvent* event)
{
    return FView != nullptr && FView->ControlEvent(watched, event);
}

bool TQtFormWindow::event(QEvent* event)
{
    if (FView != nullptr) {
        switch (event->type()) {
        case QEvent::WindowActivate:
            FView->WindowActivated();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // Only what the window system reports: our own SetBounds is no move by the user.
            if (event->spontaneous())
                FView->WindowMoved();
            break;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

void TQtFormWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (FView != nullptr)
        FView->WindowCloseRequested();
}

} // namespace quillbox::qt
