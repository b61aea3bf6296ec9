/*
 * Builds a form description with one control of each kind, creates a TWin32FormView for it owned
 * by the application window, and checks the native windows it makes. The tests cover each
 * control's window class, style type bits and UTF-16 text, the panel's child, the scaling of
 * design coordinates and font height from 120 pixels per inch to the window's DPI, and the events
 * written to a TFormEventLog when the form is shown or moved. TViewFixture builds the platform,
 * the event log and the view in that order, and lets a shown form settle by dispatching pending
 * messages.
 */
#include "TestWindows.h"
#include "contract/FormEventLog.h"

#include "platform/win32/MessageLoop.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32Dpi.h"
#include "platform/win32/Win32FormView.h"

#include <gtest/gtest.h>

namespace quillbox::win32::test {

namespace {

// Indices into TFormDesc::Controls and the ids ControlHandle takes; they must follow Form's
// push_back order, which inPanel.Parent relies on too.
enum : int { KLabel, KEdit, KOk, KCancel, KCombo, KPanel, KInPanel, KImage };

TControlDesc Control(TControlKind kind, TRect bounds, std::string caption = {})
{
    TControlDesc c;
    c.Kind = kind;
    c.Bounds = bounds;
    // 15 is the design character height, which the scaling test expects back as a negative
    // lfHeight.
    c.Font = {"ＭＳ Ｐゴシック", 15, false, false, 0};
    c.Caption = std::move(caption);
    // Only buttons, edit boxes and combo boxes get a tab stop.
    c.TabStop = kind == TControlKind::Button || kind == TControlKind::Edit || kind == TControlKind::ComboBox;
    return c;
}

// One form with a control of every kind, numbered as the enum above.
TFormDesc Form(bool clientSize = false)
{
    TFormDesc desc;
    desc.Caption = "ﾌｧｲﾙ名を付ける";
    // Bounds are left, top, width, height in design units: the scaling test expects the outer
    // rectangle to start at 120 and be 300 wide before scaling.
    desc.Bounds = {120, 120, 300, 240};
    desc.ClientSize = clientSize;
    desc.Font = {"ＭＳ Ｐゴシック", 15, false, false, 0};
    desc.Controls.push_back(Control(TControlKind::Label, {8, 8, 57, 15}, "ﾌｧｲﾙ名；"));
    desc.Controls.push_back(Control(TControlKind::Edit, {24, 24, 217, 23}, "初め"));
    desc.Controls.push_back(Control(TControlKind::Button, {40, 56, 90, 25}, "OK"));
    desc.Controls.back().Default = true;
    desc.Controls.push_back(Control(TControlKind::Button, {140, 56, 90, 25}, "ｷｬﾝｾﾙ"));
    auto combo = Control(TControlKind::ComboBox, {24, 90, 193, 23});
    combo.Items = {"980304", "980304(水)", "98年3月4日"};
    desc.Controls.push_back(combo);
    auto panel = Control(TControlKind::Panel, {10, 130, 200, 80});
    panel.Lowered = true;
    desc.Controls.push_back(panel);
    auto inPanel = Control(TControlKind::Label, {30, 20, 100, 21}, "E-mail");
    // This label's bounds are then relative to the panel whose index it names.
    inPanel.Parent = KPanel;
    desc.Controls.push_back(inPanel);
    auto image = Control(TControlKind::Image, {220, 130, 32, 32});
    image.Icon = TDialogIcon::Question;
    desc.Controls.push_back(image);
    return desc;
}

struct TViewFixture
{
    TPlatformFixture Platform;
    quillbox::test::TFormEventLog Events;
    // Declared after Platform and Events, which its constructor uses, so it is built after them
    // and destroyed before them.
    TWin32FormView View;

    explicit TViewFixture(const TFormDesc& desc = Form())
        : View(::GetModuleHandleW(nullptr), Platform.Platform.Win32Windows().ApplicationWindow(), desc, Events)
    {
    }

    HWND Of(int control) const { return View.ControlHandle(control); }

    void ShowAndSettle()
    {
        View.Show();
        // Lets the messages Show caused be handled before any event is checked.
        DispatchWaitingMessages();
    }
};

std::wstring ClassOf(HWND wnd)
{
    // Zeroed so a failed call yields an empty name; longer class names are cut to 63 characters.
    wchar_t name[64] = {};
    ::GetClassNameW(wnd, name, 64);
    return name;
}

} // namespace

TEST(Win32FormView, DrawsEachControlAsANativeOne)
{
    TViewFixture f;
    // Class names are compared without regard to case. A TypeMask of 0 accepts any style, and 3
    // covers the two low bits that select a combo box's type. The expected texts are the captions
    // in UTF-16, with the half-width katakana written as escapes.
    const struct
    {
        const char* Name;
        int Control;
        const wchar_t* Class;
        DWORD TypeMask;
        DWORD Type;
        std::wstring Text;
    } cases[] = {
        {"label", KLabel, L"Static", SS_TYPEMASK, SS_LEFTNOWORDWRAP, L"\uFF8C\uFF67\uFF72\uFF99名；"},
        {"edit box", KEdit, L"Edit", 0, 0, L"初め"},
        {"default button", KOk, L"Button", BS_TYPEMASK, BS_DEFPUSHBUTTON, L"OK"},
        {"button", KCancel, L"Button", BS_TYPEMASK, BS_PUSHBUTTON, L"\uFF77\uFF6C\uFF9D\uFF7E\uFF99"},
        {"drop-down list", KCombo, L"ComboBox", 3, CBS_DROPDOWNLIST, L""},
        {"image", KImage, L"Static", SS_TYPEMASK, SS_ICON, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const HWND wnd = f.Of(c.Control);
        ASSERT_NE(wnd, nullptr);
        EXPECT_EQ(_wcsicmp(ClassOf(wnd).c_str(), c.Class), 0) << "class " << ClassOf(wnd);
        EXPECT_EQ(static_cast<DWORD>(::GetWindowLongPtrW(wnd, GWL_STYLE)) & c.TypeMask, c.Type);
        EXPECT_EQ(TWin32FormView::TextOf(wnd), c.Text);
    }
    // The form's caption goes through the same conversion.
    EXPECT_EQ(TWin32FormView::TextOf(f.View.Handle()), L"\uFF8C\uFF67\uFF72\uFF99名を付ける");
    EXPECT_EQ(::SendMessageW(f.Of(KCombo), CB_GETCOUNT, 0, 0), 3);
    // The panel, not the form, is the parent of a control whose Parent names it.
    EXPECT_EQ(::GetParent(f.Of(KInPanel)), f.Of(KPanel));
    // A nonzero icon handle shows an icon was set for TDialogIcon::Question.
    EXPECT_NE(::SendMessageW(f.Of(KImage), STM_GETICON, 0, 0), 0);
    // Owned by the application's hidden window: no taskbar button of its own, and hidden at first.
    EXPECT_EQ(::GetWindow(f.View.Handle(), GW_OWNER), f.Platform.Platform.Win32Windows().ApplicationWindow());
    EXPECT_FALSE(::IsWindowVisible(f.View.Handle()));
}

TEST(Win32FormView, ScalesTheDesignFrom120PixelsPerInch)
{
    TViewFixture f;
    // Design units are scaled by dpi / 120 with MulDiv rounding: at 96 dpi the edit's left of 24
    // becomes 19 (from 19.2) and its width of 217 becomes 174 (from 173.6); at 120 dpi nothing
    // changes.
    const UINT dpi = DpiOfWindow(f.View.Handle());
    const RECT edit = RectInParent(f.Of(KEdit));
    EXPECT_EQ(edit.left, static_cast<LONG>(::MulDiv(24, static_cast<int>(dpi), 120)));
    EXPECT_EQ(edit.right - edit.left, static_cast<LONG>(::MulDiv(217, static_cast<int>(dpi), 120)));
    // Positions inside a panel are the panel's own.
    EXPECT_EQ(RectInParent(f.Of(KInPanel)).left, static_cast<LONG>(::MulDiv(30, static_cast<int>(dpi), 120)));
    RECT outer{};
    ::GetWindowRect(f.View.Handle(), &outer);
    EXPECT_EQ(outer.left, static_cast<LONG>(::MulDiv(120, static_cast<int>(dpi), 120)));
    EXPECT_EQ(outer.right - outer.left, static_cast<LONG>(::MulDiv(300, static_cast<int>(dpi), 120)));
    // The font's character height is scaled too.
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(f.Of(KEdit), WM_GETFONT, 0, 0)), sizeof font, &font);
    // A negative LOGFONT height gives the character height rather than the cell height, so 15 at
    // 96 dpi becomes -12.
    EXPECT_EQ(font.lfHeight, static_cast<LONG>(-::MulDiv(15, static_cast<int>(dpi), 120)));
}

TEST(Win32FormView, ShowingActivatesAndMovingReportsDesignBounds)
{
    // Both sizing modes must report the same design bounds back.
    for (const bool clientSize : {false, true}) {
        SCOPED_TRACE(clientSize ? "client size" : "outer size");
        TViewFixture f(Form(clientSize));
        f.ShowAndSettle();
        EXPECT_TRUE(f.Events.Has("activated"));
        // The view's own placing is no move by the user.
        f.View.SetBounds({150, 150, 300, 240});
        EXPECT_FALSE(f.Events.Has("moved"));

        // The move is made in device pixels, as a user's drag would be, so the view must convert
        // back: the expected rectangle is 200, 160 with the design size of 300 by 240 unchanged.
        const UINT dpi = DpiOfWindow(f.View.Handle());
        ::SetWindowPos(f.View.Handle(), nullptr, ScaleToDpi(200, dpi), ScaleToDpi(160, dpi), 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER);
        EXPECT_TRUE(f.Events.Has("moved"));
        // In the measure SetBounds takes, so that the form comes back where and as large as it was.
        EXPECT_TRUE(f.Events.LastMoved == (TRect{200, 160, 300, 240}));
    }
}

} // namespace quillbox::win32::test
