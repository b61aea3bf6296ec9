/*
 * Turns Qt window events into calls on a TQtFormView. FormKey maps key events to the form's TKey
 * values, and the window passes its own events through the view's ControlEvent. Activation, moves
 * made by the user and close requests are forwarded to the view. With a null view the window acts
 * as a plain QWidget, apart from refusing to close.
 */
#include "platform/qt/QtFormWindow.h"

#include "platform/qt/QtFormView.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace quillbox::qt {

std::optional<TKey> FormKey(const QKeyEvent& event)
{
    // The keypad flag is dropped so that the keypad Enter key matches just as Return does.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    switch (event.key()) {
    case Qt::Key_Tab:
        if (modifiers == Qt::NoModifier)
            return TKey::Tab;
        if (modifiers == Qt::ShiftModifier)
            return TKey::ShiftTab;
        break;
    case Qt::Key_Backtab:
        // Shift+Tab usually arrives as Key_Backtab with Shift held, so either modifier state
        // counts.
        if (modifiers == Qt::ShiftModifier || modifiers == Qt::NoModifier)
            return TKey::ShiftTab;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers == Qt::NoModifier)
            return TKey::Enter;
        break;
    case Qt::Key_Escape:
        if (modifiers == Qt::NoModifier)
            return TKey::Escape;
        break;
    default:
        break;
    }
    return std::nullopt;
}

TQtFormWindow::TQtFormWindow(TQtFormView* view) : FView(view)
{
    // The window filters its own events, so each passes through eventFilter and the view's
    // ControlEvent before event() and its handlers see it.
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
    // The close is refused here, and what follows is left to the view's WindowCloseRequested.
    event->ignore();
    if (FView != nullptr)
        FView->WindowCloseRequested();
}

} // namespace quillbox::qt
