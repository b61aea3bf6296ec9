#include "platform/qt/forms/QtFormView.h"

#include "platform/qt/forms/QtFormWindow.h"
#include "platform/qt/forms/QtForms.h"
#include "platform/qt/forms/QtIcons.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QWindow>

#include <optional>

namespace quillbox::qt {

namespace {

// The frame Windows draws around a client area at the resources' 120 pixels per inch, used until
// the window manager has shown the window once and told its real frame.
QMargins DesignFrame(TBorderStyle border)
{
    return border == TBorderStyle::Dialog ? QMargins(4, 29, 4, 4) : QMargins(5, 30, 5, 5);
}

// Draws a drop-down list's items as tall as the form states.
class TItemHeightDelegate final : public QStyledItemDelegate
{
public:
    TItemHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), FHeight(height) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), FHeight};
    }

private:
    int FHeight;
};

} // namespace

TQtFormView::TQtFormView(TQtForms& forms, const TFormDesc& desc, IFormEvents& events)
    : FForms(forms), FEvents(events), FDesc(desc), FScale(forms.Scale()), FWindow(std::make_unique<TQtFormWindow>(this))
{
    // Every form is owned by the application's window, and so of the dialog type: only a dialog gets
    // WM_TRANSIENT_FOR from Qt on X11.
    Qt::WindowFlags flags = Qt::Dialog;
    if (desc.Border == TBorderStyle::Dialog)
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    else
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    if (desc.StayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    FWindow->setWindowFlags(flags);
    FWindow->setWindowTitle(QString::fromStdString(desc.Caption));
    FWindow->setWindowIcon(desc.Icon.empty() ? QApplication::windowIcon() : IconFromImage(desc.Icon));
    FWindow->setFont(FontFor(desc.Font, FScale));
    for (std::size_t i = 0; i < desc.Controls.size(); ++i)
        FControls.push_back(Build(desc.Controls[i], static_cast<int>(i)));
    FWindow->winId();
    if (QWindow* handle = FWindow->windowHandle())
        handle->setTransientParent(FForms.OwnerWindow());
    SetBounds(desc.Bounds);
}

TQtFormView::~TQtFormView()
{
    *FAlive = false;
    FWindow->Detach();
    // Destroyed from inside one of its own reports, the window is still in the middle of an event.
    if (FReporting > 0)
        FWindow.release()->deleteLater();
}

QWidget* TQtFormView::Build(const TControlDesc& desc, int index)
{
    QWidget* parent =
        desc.Parent >= 0 && desc.Parent < index ? FControls[static_cast<std::size_t>(desc.Parent)] : FWindow.get();
    const QString caption = QString::fromStdString(desc.Caption);
    const QRect bounds = FScale.ToScreen(desc.Bounds);
    QWidget* widget = nullptr;
    switch (desc.Kind) {
    case TControlKind::Label: {
        auto* label = new QLabel(caption, parent);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(desc.WordWrap);
        const Qt::Alignment horizontal = desc.Alignment == TAlignment::Center  ? Qt::AlignHCenter
                                         : desc.Alignment == TAlignment::Right ? Qt::AlignRight
                                                                               : Qt::AlignLeft;
        label->setAlignment(horizontal | Qt::AlignTop);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ColorOf(desc.Font.Color));
        label->setPalette(palette);
        widget = label;
        break;
    }
    case TControlKind::Button: {
        auto* button = new QPushButton(caption, parent);
        // Drawn as the default button only (the core says which); Enter is the core's to handle.
        button->setAutoDefault(false);
        button->setDefault(desc.Default);
        QObject::connect(button, &QPushButton::clicked, button,
                         [this, index] { Report([&] { FEvents.Clicked(index); }); });
        widget = button;
        break;
    }
    case TControlKind::Edit: {
        auto* edit = new QLineEdit(caption, parent);
        // textEdited, unlike textChanged, is only what the user types (input method commits included),
        // never SetText.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [this, index](const QString& text) {
            Report([&] { FEvents.TextEdited(index, text.toStdString()); });
        });
        widget = edit;
        break;
    }
    case TControlKind::ComboBox: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(false);
        for (const std::string& item : desc.Items)
            combo->addItem(QString::fromStdString(item));
        combo->setCurrentIndex(-1);
        if (desc.ItemHeight > 0)
            combo->setItemDelegate(new TItemHeightDelegate(FScale.ToScreen(desc.ItemHeight), combo));
        // activated, unlike currentIndexChanged, is only the user's pick.
        QObject::connect(combo, &QComboBox::activated, combo,
                         [this, index](int item) { Report([&] { FEvents.ItemSelected(index, item); }); });
        widget = combo;
        break;
    }
    case TControlKind::Panel: {
        auto* panel = new QFrame(parent);
        panel->setFrameStyle(QFrame::Panel | (desc.Lowered ? QFrame::Sunken : QFrame::Raised));
        widget = panel;
        break;
    }
    case TControlKind::Image: {
        auto* image = new QLabel(parent);
        QPixmap pixmap;
        if (!desc.Image.empty()) {
            pixmap = IconFromImage(desc.Image).pixmap(bounds.size());
        } else if (desc.Icon != TDialogIcon::None) {
            const QStyle::StandardPixmap standard =
                desc.Icon == TDialogIcon::Question ? QStyle::SP_MessageBoxQuestion : QStyle::SP_MessageBoxCritical;
            pixmap = image->style()->standardIcon(standard).pixmap(bounds.size());
        }
        image->setPixmap(pixmap);
        widget = image;
        break;
    }
    }
    widget->setFont(FontFor(desc.Font, FScale));
    widget->setGeometry(bounds);
    widget->setFocusPolicy(desc.TabStop ? Qt::StrongFocus : Qt::NoFocus);
    if (desc.TabStop)
        widget->installEventFilter(FWindow.get());
    FIndexOf[widget] = index;
    return widget;
}

void TQtFormView::SetControlBounds(int control, TRect bounds)
{
    if (QWidget* widget = Control(control))
        widget->setGeometry(FScale.ToScreen(bounds));
}

TSize TQtFormView::TextExtent(int control, const std::string& text, std::int32_t wrapWidth)
{
    const QWidget* widget = Control(control);
    if (widget == nullptr)
        return {};
    // As a label draws it: broken at spaces when it wraps, else on one line.
    const QFontMetrics metrics(widget->font());
    const int flags = wrapWidth > 0 ? Qt::TextWordWrap : Qt::TextSingleLine;
    const int width = wrapWidth > 0 ? FScale.ToScreen(wrapWidth) : QWIDGETSIZE_MAX;
    const QRect extent = metrics.boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX), flags | Qt::TextExpandTabs,
                                              QString::fromStdString(text));
    return {FScale.ToDesign(extent.width()), FScale.ToDesign(extent.height())};
}

QMargins TQtFormView::FrameMargins() const
{
    if (!FShown) {
        const QMargins design = DesignFrame(FDesc.Border);
        return {FScale.ToScreen(design.left()), FScale.ToScreen(design.top()), FScale.ToScreen(design.right()),
                FScale.ToScreen(design.bottom())};
    }
    const QRect frame = FWindow->frameGeometry();
    const QRect client = FWindow->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

TRect TQtFormView::DesignBounds() const
{
    // Reported in the form's own terms, so that SetBounds(the report) leaves the window where it is.
    QSize size = FWindow->size();
    if (!FDesc.ClientSize) {
        const QMargins frame = FrameMargins();
        size += QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    }
    return FScale.ToDesign(QRect(FWindow->frameGeometry().topLeft(), size));
}

void TQtFormView::SetBounds(TRect bounds)
{
    const QRect outer = FScale.ToScreen(bounds);
    QSize client = outer.size();
    if (!FDesc.ClientSize) {
        const QMargins frame = FrameMargins();
        client -= QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    }
    client = client.expandedTo(QSize(1, 1));
    FWindow->move(outer.topLeft());
    if (FDesc.Border == TBorderStyle::Dialog)
        FWindow->setFixedSize(client);
    else
        FWindow->resize(client);
}

void TQtFormView::Show()
{
    FWindow->show();
    FShown = true;
    FWindow->raise();
    FWindow->activateWindow();
    // Shown again moments after it was hidden, the window is still Qt's focus window: xcb holds a
    // focus-out back for 400 ms in case another window of ours takes the focus (QXcbWindow::doFocusOut
    // in qtbase src/plugins/platforms/xcb/qxcbwindow.cpp, Qt 6.4), and the offscreen platform never
    // takes the focus from a hidden window. hide() has already made QApplication::activeWindow()
    // null, though, so the activation asked for above changes nothing for Qt, the widgets never see
    // the window active again, and setFocus() only records the widget
    // (https://doc.qt.io/qt-6/qwidget.html#setFocus): no control would take or report the focus.
    // The widgets are brought in line with the focus window; if the window system does not give the
    // window the focus after all, the held-back focus-out deactivates it as usual.
    const QWindow* handle = FWindow->windowHandle();
    if (handle != nullptr && QGuiApplication::focusWindow() == handle &&
        QApplication::activeWindow() != FWindow.get()) {
        // Deprecated from Qt 6.5 on in favour of activateWindow(), which is the request dropped here.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(FWindow.get());
        QT_WARNING_POP
    }
}

void TQtFormView::Hide()
{
    FWindow->hide();
}

void TQtFormView::SetEnabled(bool enabled)
{
    FWindow->setEnabled(enabled);
}

void TQtFormView::BringToFront()
{
    if (FWindow->isMinimized())
        FWindow->showNormal();
    FWindow->raise();
    FWindow->activateWindow();
}

void TQtFormView::SetFocus(int control)
{
    // On a window that is not active yet, Qt remembers the widget and focuses it on activation
    // (https://doc.qt.io/qt-6/qwidget.html#setFocus); FocusEntered is reported then.
    if (QWidget* widget = Control(control))
        widget->setFocus(Qt::OtherFocusReason);
}

void TQtFormView::SetText(int control, const std::string& text)
{
    QWidget* widget = Control(control);
    if (widget == nullptr)
        return;
    const QString value = QString::fromStdString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(value);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        button->setText(value);
    } else if (auto* label = qobject_cast<QLabel*>(widget);
               label != nullptr && FDesc.Controls[static_cast<std::size_t>(control)].Kind == TControlKind::Label) {
        label->setText(value);
    }
}

void TQtFormView::SetWordWrap(int control, bool wordWrap)
{
    if (auto* label = qobject_cast<QLabel*>(Control(control));
        label != nullptr && FDesc.Controls[static_cast<std::size_t>(control)].Kind == TControlKind::Label)
        label->setWordWrap(wordWrap);
}

void TQtFormView::SetDefaultLook(int control)
{
    for (std::size_t i = 0; i < FControls.size(); ++i)
        if (auto* button = qobject_cast<QPushButton*>(FControls[i]))
            button->setDefault(static_cast<int>(i) == control);
}

void TQtFormView::SetItemIndex(int control, int index)
{
    if (auto* combo = qobject_cast<QComboBox*>(Control(control)))
        combo->setCurrentIndex(index);
}

QWidget* TQtFormView::Window() const
{
    return FWindow.get();
}

QWidget* TQtFormView::Control(int control) const
{
    if (control < 0 || static_cast<std::size_t>(control) >= FControls.size())
        return nullptr;
    return FControls[static_cast<std::size_t>(control)];
}

bool TQtFormView::ControlEvent(QObject* watched, QEvent* event)
{
    const auto it = FIndexOf.find(watched);
    const int index = it != FIndexOf.end() ? it->second : -1;
    if (event->type() == QEvent::KeyPress) {
        // A disabled window's widgets ignore their input, but the filter sees it first.
        if (!FWindow->isEnabled())
            return false;
        const std::optional<TFormKey> key = FormKey(*static_cast<QKeyEvent*>(event));
        if (!key)
            return false;
        bool taken = false;
        Report([&] { taken = FEvents.KeyPressed(index, key->Key, key->Shift); });
        // A push button drawn as the default one clicks itself on Enter in Qt, whatever the modifiers
        // (QPushButton::keyPressEvent); the core has declined this Enter, so no click either.
        return taken || (key->Key == TKey::Enter && qobject_cast<QPushButton*>(watched) != nullptr);
    } else if (event->type() == QEvent::FocusIn && index >= 0) {
        Report([&] { FEvents.FocusEntered(index); });
    }
    return false;
}

void TQtFormView::WindowActivated()
{
    Report([&] { FEvents.Activated(); });
}

void TQtFormView::WindowCloseRequested()
{
    Report([&] { FEvents.CloseRequested(); });
}

void TQtFormView::WindowMoved()
{
    if (FWindow->isVisible())
        Report([&] { FEvents.Moved(DesignBounds()); });
}

template <class F>
void TQtFormView::Report(F&& report) noexcept
{
    const std::shared_ptr<bool> alive = FAlive;
    ++FReporting;
    report();
    if (*alive)
        --FReporting;
}

} // namespace quillbox::qt
