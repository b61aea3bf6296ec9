#pragma once

#include "platform/FormView.h"
#include "platform/qt/forms/QtFonts.h"

#include <QMargins>
#include <QWidget>

#include <memory>
#include <unordered_map>
#include <vector>

namespace quillbox::qt {

class TQtForms;
class TQtFormWindow;

// One form as a top-level widget with a child widget per control, laid out at the resource's design
// geometry scaled to the screen. The view draws and reports; the core decides: Tab, Enter and Escape
// reach IFormEvents::KeyPressed with their modifiers and Qt does nothing with those the core takes,
// and the close box only reports CloseRequested. Keys go through the platform input method first, so
// Japanese text is typed into an edit box as usual. An owned form is transient for the forms' hidden
// owner window, so that it gets no taskbar entry of its own.
class TQtFormView final : public IFormView
{
public:
    TQtFormView(TQtForms& forms, const TFormDesc& desc, IFormEvents& events);
    TQtFormView(const TQtFormView&) = delete;
    TQtFormView& operator=(const TQtFormView&) = delete;
    ~TQtFormView() override;

    void SetBounds(TRect bounds) override;
    void SetControlBounds(int control, TRect bounds) override;
    TSize TextExtent(int control, const std::string& text, std::int32_t wrapWidth) override;
    void Show() override;
    void Hide() override;
    void SetEnabled(bool enabled) override;
    void BringToFront() override;
    void SetFocus(int control) override;
    void SetText(int control, const std::string& text) override;
    void SetItemIndex(int control, int index) override;
    void SetWordWrap(int control, bool wordWrap) override;
    void SetDefaultLook(int control) override;

    QWidget* Window() const;
    // The widget of a control; null for an index outside the form.
    QWidget* Control(int control) const;

private:
    friend class TQtFormWindow;

    QWidget* Build(const TControlDesc& desc, int index);
    // The frame the window manager puts around the client area, in screen pixels.
    QMargins FrameMargins() const;
    TRect DesignBounds() const;

    // Called by the window for its own events and those of its controls.
    bool ControlEvent(QObject* watched, QEvent* event);
    void WindowActivated();
    void WindowCloseRequested();
    void WindowMoved();

    // Runs one report to the core; the core may destroy this view while it runs.
    template <class F>
    void Report(F&& report) noexcept;

    TQtForms& FForms;
    IFormEvents& FEvents;
    TFormDesc FDesc;
    TDesignScale FScale;
    std::unique_ptr<TQtFormWindow> FWindow;
    std::vector<QWidget*> FControls; // owned by FWindow
    std::unordered_map<const QObject*, int> FIndexOf;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    int FReporting = 0;
    bool FShown = false;
};

} // namespace quillbox::qt
