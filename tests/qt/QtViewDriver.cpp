// The Qt views under the form view contract, on the offscreen platform.

#include "QtWait.h"
#include "contract/FormViewContract.h"

#include "platform/qt/forms/QtFormView.h"
#include "platform/qt/forms/QtForms.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace quillbox::test {
namespace {

using quillbox::qt::TQtFormView;
using quillbox::qt::test::ProcessEventsFor;
using quillbox::qt::test::ProcessEventsUntil;

// Drives TQtFormView widgets with real Qt input (mouse clicks, key events, combo popups) and reads
// state back from the widgets themselves, converting geometry to design units through FForms'
// scale.
class TQtViewDriver final : public IViewDriver
{
public:
    IForms& Forms() override { return FForms; }
    // WaitFor pumps events until the condition holds or the default five seconds pass; Settle
    // pumps for 20 ms when there is no condition to wait on.
    bool WaitFor(const std::function<bool()>& done) override { return ProcessEventsUntil(done); }
    void Settle() override { ProcessEventsFor(std::chrono::milliseconds(20)); }
    int Tolerance() const override { return 2; }

    // With no position given, QTest clicks the widget's centre.
    void Click(IFormView& view, int control) override { QTest::mouseClick(Qt(view).Control(control), Qt::LeftButton); }
    void Type(IFormView& view, int control, const std::string& text) override
    {
        // QTest::keyClicks aborts on text outside Latin-1; a key event carrying the text is what a
        // keyboard layout or input method produces.
        for (const QChar ch : QString::fromStdString(text)) {
            // Key code 0 with the character as text makes the widget insert the text without
            // mapping a key; sendEvent delivers it synchronously, and no release event follows.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(Qt(view).Control(control), &press);
        }
    }
    // If the popup's window is never exposed, this returns without clicking, so the current index
    // stays as it was.
    void Pick(IFormView& view, int control, int item) override
    {
        auto* list = qobject_cast<QComboBox*>(Qt(view).Control(control));
        list->showPopup();
        auto* items = qobject_cast<QListView*>(list->view());
        if (!QTest::qWaitForWindowExposed(items->window()))
            return;
        // The row's centre in viewport coordinates is where the click lands, so the item must be
        // laid out in the popup's visible area.
        const QRect row = items->visualRect(items->model()->index(item, 0));
        QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, row.center());
        // The result is discarded; callers read ItemIndex afterwards to see whether the pick took.
        static_cast<void>(ProcessEventsUntil([items] { return !items->isVisible(); }));
    }
    void Press(IFormView& view, int control, TKey key, TShiftState shift) override
    {
        Qt::KeyboardModifiers modifiers;
        modifiers.setFlag(Qt::ShiftModifier, (shift & ssShift) != 0);
        modifiers.setFlag(Qt::ControlModifier, (shift & ssCtrl) != 0);
        modifiers.setFlag(Qt::AltModifier, (shift & ssAlt) != 0);
        // As X and Wayland deliver it: Shift+Tab is Backtab.
        const Qt::Key keys[] = {Qt::Key_Return, Qt::Key_Escape, (shift & ssShift) != 0 ? Qt::Key_Backtab : Qt::Key_Tab};
        QTest::keyClick(Qt(view).Control(control), keys[static_cast<int>(key)], modifiers);
    }
    void CloseBox(IFormView& view) override { Qt(view).Window()->close(); }

    // Tries a line edit, a push button and a label in turn; any other widget, such as a combo box,
    // gives an empty string.
    std::string Text(IFormView& view, int control) override
    {
        QWidget* widget = Qt(view).Control(control);
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            return edit->text().toStdString();
        if (auto* button = qobject_cast<QPushButton*>(widget))
            return button->text().toStdString();
        if (auto* label = qobject_cast<QLabel*>(widget))
            return label->text().toStdString();
        return {};
    }
    int ItemIndex(IFormView& view, int control) override
    {
        return qobject_cast<QComboBox*>(Qt(view).Control(control))->currentIndex();
    }
    int ItemHeight(IFormView& view, int control) override
    {
        auto* list = qobject_cast<QComboBox*>(Qt(view).Control(control));
        // Only row 0's suggested height is measured, so rows of differing heights are not
        // reflected.
        return FForms.Scale().ToDesign(list->view()->sizeHintForRow(0));
    }
    TRect ControlBounds(IFormView& view, int control) override
    {
        return FForms.Scale().ToDesign(Qt(view).Control(control)->geometry());
    }
    bool Visible(IFormView& view) override { return Qt(view).Window()->isVisible(); }
    bool Enabled(IFormView& view) override { return Qt(view).Window()->isEnabled(); }
    // Scans controls from 0 until Control returns null, so control numbers must run without gaps;
    // -1 when focus is outside the view or nowhere.
    int Focused(IFormView& view) override
    {
        const QWidget* focus = QApplication::focusWidget();
        for (int i = 0; Qt(view).Control(i) != nullptr; ++i)
            if (Qt(view).Control(i) == focus)
                return i;
        return -1;
    }
    bool LooksDefault(IFormView& view, int control) override
    {
        const auto* button = qobject_cast<const QPushButton*>(Qt(view).Control(control));
        return button != nullptr && button->isDefault();
    }
    // False until Qt has created the native window, since windowHandle is null before then.
    bool Owned(IFormView& view) override
    {
        const QWindow* handle = Qt(view).Window()->windowHandle();
        return handle != nullptr && handle->transientParent() != nullptr;
    }

private:
    // Every view passed in must have been made by FForms, since the cast is unchecked.
    static TQtFormView& Qt(IFormView& view) { return static_cast<TQtFormView&>(view); }

    qt::TQtForms FForms;
};

} // namespace

std::unique_ptr<IViewDriver> MakeViewDriver()
{
    return std::make_unique<TQtViewDriver>();
}

} // namespace quillbox::test
