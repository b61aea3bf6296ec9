// The form view's windows and their places: the controls made from the description, and the layout
// of the form and its controls at the window's density.
#include "platform/win32/Win32FormView.h"

#include "platform/win32/WideText.h"
#include "platform/win32/Win32Dpi.h"
#include "platform/win32/Win32Fonts.h"
#include "platform/win32/Win32Icons.h"

namespace quillbox::win32 {

// Centre and right alignment ignore WordWrap. Only a left-aligned label chooses between SS_LEFT,
// which wraps, and SS_LEFTNOWORDWRAP, e.g. WordWrap false gives the latter.
DWORD TWin32FormView::LabelStyle(const TControlDesc& c)
{
    if (c.Alignment == TAlignment::Center)
        return SS_CENTER;
    if (c.Alignment == TAlignment::Right)
        return SS_RIGHT;
    return c.WordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP;
}

void TWin32FormView::CreateControls(HINSTANCE instance)
{
    // Raised while controls are made and filled, so edit notifications caused by that work are not
    // reported as the user's edits.
    ++FQuiet;
    FControls.reserve(FDesc.Controls.size());
    for (std::size_t i = 0; i < FDesc.Controls.size(); ++i) {
        TControl control;
        control.Desc = FDesc.Controls[i];
        const TControlDesc& c = control.Desc;
        const wchar_t* className = L"STATIC";
        DWORD style = WS_CHILD | WS_VISIBLE | (c.TabStop ? WS_TABSTOP : 0);
        DWORD exStyle = 0;
        switch (c.Kind) {
        case TControlKind::Label:
            style |= LabelStyle(c);
            break;
        case TControlKind::Button:
            className = L"BUTTON";
            style |= c.Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
            break;
        case TControlKind::Edit:
            className = L"EDIT";
            style |= ES_LEFT | ES_AUTOHSCROLL;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        case TControlKind::ComboBox:
            className = L"COMBOBOX";
            style |= CBS_DROPDOWNLIST | WS_VSCROLL;
            break;
        case TControlKind::Panel:
            className = KPanelClass;
            break;
        // SS_REALSIZECONTROL fits the icon to the control's size; LayoutControl sends the icon
        // itself.
        case TControlKind::Image:
            style |= SS_ICON | SS_REALSIZECONTROL;
            break;
        }
        // A parent index counts only if it names an earlier control, whose window already exists.
        // -1, or a later or out-of-range index, puts the control straight on the form.
        const bool ownParent = c.Parent >= 0 && static_cast<std::size_t>(c.Parent) < i;
        const HWND parent = ownParent ? FControls[static_cast<std::size_t>(c.Parent)].Wnd : FWnd.Get();
        const std::wstring caption = c.Kind == TControlKind::Image ? std::wstring() : Utf8ToWide(c.Caption);
        // The ID is the index plus one, so that HandleCommand gets the index back by subtracting
        // one and no control has ID 0. Windows start at zero size until LayoutControl places them.
        control.Wnd = ::CreateWindowExW(exStyle, className, caption.c_str(), style, 0, 0, 0, 0, parent,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(i + 1)), instance, nullptr);
        // PanelProc reads this flag when painting: 1 draws a sunken edge, 0 a raised one.
        if (c.Kind == TControlKind::Panel)
            ::SetWindowLongPtrW(control.Wnd, GWLP_USERDATA, c.Lowered ? 1 : 0);
        for (const std::string& item : c.Items)
            ::SendMessageW(control.Wnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(item).c_str()));
        // Only tab-stop controls get ControlProc, and with it focus reports; the view pointer
        // travels as the subclass data.
        if (c.TabStop)
            ::SetWindowSubclass(control.Wnd, &ControlProc, KSubclassId, reinterpret_cast<DWORD_PTR>(this));
        FControls.push_back(std::move(control));
    }
    --FQuiet;
}

void TWin32FormView::Layout()
{
    for (TControl& control : FControls)
        LayoutControl(control);
    ::InvalidateRect(FWnd.Get(), nullptr, TRUE);
}

void TWin32FormView::LayoutControl(TControl& control)
{
    const TControlDesc& c = control.Desc;
    const bool hasText = c.Kind == TControlKind::Label || c.Kind == TControlKind::Button;
    // The font is remade for FDpi and, for labels and buttons, for the text they show now.
    // WM_SETFONT is sent without redraw; Layout invalidates the form afterwards.
    control.Font = CreateFormFont(c.Font, FDpi, hasText ? TextOf(control.Wnd) : std::wstring());
    ::SendMessageW(control.Wnd, WM_SETFONT, reinterpret_cast<WPARAM>(control.Font.Get()), FALSE);
    const int width = ScaleToDpi(c.Bounds.Width, FDpi);
    int height = ScaleToDpi(c.Bounds.Height, FDpi);
    switch (c.Kind) {
    case TControlKind::ComboBox:
        // The item count is capped at eight: a box 21 high with 3 items gets 21 + 21 × 3 = 84, and
        // with 20 items 21 + 21 × 8 = 189.
        if (c.ItemHeight > 0)
            ::SendMessageW(control.Wnd, CB_SETITEMHEIGHT, 0, ScaleToDpi(c.ItemHeight, FDpi));
        // The height of a drop-down list is that of its open list; the closed box takes the font's.
        height += height * static_cast<int>(c.Items.size() < 8 ? c.Items.size() : 8);
        break;
    case TControlKind::Image: {
        HICON icon = nullptr;
        if (!c.Image.empty()) {
            // The file icon is made at the control's scaled width and replaces any earlier
            // OwnedIcon. System dialog icons are shared and not kept, and with neither source the
            // control gets a null icon.
            control.OwnedIcon.Reset(CreateIconFromFile(c.Image, width));
            icon = control.OwnedIcon.Get();
        } else if (c.Icon != TDialogIcon::None) {
            icon = ::LoadIconW(nullptr, c.Icon == TDialogIcon::Question ? IDI_QUESTION : IDI_ERROR);
        }
        ::SendMessageW(control.Wnd, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
        break;
    }
    default:
        break;
    }
    ::SetWindowPos(control.Wnd, nullptr, ScaleToDpi(c.Bounds.Left, FDpi), ScaleToDpi(c.Bounds.Top, FDpi), width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE TWin32FormView::MeasureText(const TControl& control, const std::wstring& text, int width) const
{
    const TWindowDC dc(control.Wnd);
    const TSelectObject font(dc.Get(), control.Font.Get());
    RECT rect{0, 0, width, 0};
    // A positive width wraps the text at it, so the height grows by line; 0 measures a single
    // line. DT_CALCRECT fills the rectangle without drawing.
    const UINT format = DT_CALCRECT | DT_EXPANDTABS | (width > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    ::DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &rect, format);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

void TWin32FormView::ApplyBounds()
{
    // SetWindowPos sends WM_WINDOWPOSCHANGED before it returns; FPlacing keeps that from being
    // reported to the core as a move.
    ++FPlacing;
    const TRect& b = FDesc.Bounds;
    int width = ScaleToDpi(b.Width, FDpi);
    int height = ScaleToDpi(b.Height, FDpi);
    // With ClientSize the design size is the client area, and the frame for this style and DPI is
    // added around it.
    if (FDesc.ClientSize) {
        RECT rect{0, 0, width, height};
        AdjustWindowRectForDpi(rect, FStyle, FExStyle, FDpi);
        width = rect.right - rect.left;
        height = rect.bottom - rect.top;
    }
    ::SetWindowPos(FWnd.Get(), nullptr, ScaleToDpi(b.Left, FDpi), ScaleToDpi(b.Top, FDpi), width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    --FPlacing;
}

TRect TWin32FormView::CurrentBounds() const
{
    RECT outer{};
    ::GetWindowRect(FWnd.Get(), &outer);
    TRect bounds{ScaleToDesign(outer.left, FDpi), ScaleToDesign(outer.top, FDpi),
                 ScaleToDesign(outer.right - outer.left, FDpi), ScaleToDesign(outer.bottom - outer.top, FDpi)};
    // Position always comes from the outer rectangle, and all values are turned back into design
    // units.
    if (FDesc.ClientSize) {
        // The same measure that SetBounds takes, so that a moved form comes back at its size.
        RECT client{};
        ::GetClientRect(FWnd.Get(), &client);
        bounds.Width = ScaleToDesign(client.right, FDpi);
        bounds.Height = ScaleToDesign(client.bottom, FDpi);
    }
    return bounds;
}

void TWin32FormView::SetControlBounds(int control, TRect bounds)
{
    if (!Valid(control))
        return;
    TControl& target = FControls[static_cast<std::size_t>(control)];
    // Kept in the description, so a later Layout after a DPI change places the control at these
    // bounds.
    target.Desc.Bounds = bounds;
    LayoutControl(target);
}

TSize TWin32FormView::TextExtent(int control, const std::string& text, std::int32_t wrapWidth)
{
    if (!Valid(control))
        return {};
    // The wrap width is turned into pixels for measuring, and the pixel size back into design
    // units; an invalid index gives an empty size.
    const SIZE size = MeasureText(FControls[static_cast<std::size_t>(control)], Utf8ToWide(text),
                                  wrapWidth > 0 ? ScaleToDpi(wrapWidth, FDpi) : 0);
    return {ScaleToDesign(size.cx, FDpi), ScaleToDesign(size.cy, FDpi)};
}

void TWin32FormView::SetBounds(TRect bounds)
{
    // Stored first, so ApplyBounds and any DPI change during it use these bounds.
    FDesc.Bounds = bounds;
    ApplyBounds();
}

} // namespace quillbox::win32
