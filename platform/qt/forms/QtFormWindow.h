#pragma once

#include "platform/FormView.h"

#include <QWidget>

#include <optional>

class QKeyEvent;

namespace quillbox::qt {

class TQtFormView;

// A key the form may take (Tab, Enter, Escape) with its modifiers, for a key press; none for any other.
struct TFormKey
{
    TKey Key;
    TShiftState Shift;
};
std::optional<TFormKey> FormKey(const QKeyEvent& event);

// The form's top-level widget. It hands its own events and, as their event filter, those of its
// controls to the view, until the view lets go of it.
class TQtFormWindow final : public QWidget
{
public:
    explicit TQtFormWindow(TQtFormView* view);
    void Detach() { FView = nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TQtFormView* FView;
};

} // namespace quillbox::qt
