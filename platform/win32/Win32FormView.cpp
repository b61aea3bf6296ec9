/*
 * Runs one form as a top-level Win32 window. The constructor creates the window, its controls and
 * their layout. FormProc finds the view through GWLP_USERDATA, stored at WM_NCCREATE, and hands
 * messages to HandleMessage, which turns commands, activation, moves, closes and DPI changes into
 * IFormEvents calls. Tab-stop controls are subclassed by ControlProc to report focus, and panels
 * pass their controls' notifications up to the root form, so a control ID minus one indexes
 * FControls. TakeKey is called from the message loop; it finds the form by its class atom and
 * offers Tab, Enter and Escape to the core, while FPlacing and FQuiet keep the view's own moves
 * and text changes from being reported as the user's.
 */
#include "platform/win32/Win32FormView.h"

#include "platform/win32/WideText.h"
#include "platform/win32/Win32Dpi.h"
#include "platform/win32/Win32Fonts.h"
#include "platform/win32/Win32Icons.h"

#include "platform/win32/Win32Api.h"

namespace quillbox::win32 {

namespace {

constexpr const wchar_t* KFormClass = L"QuillboxForm";

// The atom of the registered form class; FromWindow compares against it, and while it is 0 (before
// registration, after unregistration or on failed registration) no window is taken for a form.
ATOM GFormClass = 0;

// BeginPaint / EndPaint for one WM_PAINT.
class TPaint
{
public:
    // FPaint is declared before FDC, so it is already zeroed when BeginPaint fills it in FDC's
    // initializer; reordering the members would hand BeginPaint an uninitialised structure.
    explicit TPaint(HWND wnd) noexcept : FWnd(wnd), FDC(::BeginPaint(wnd, &FPaint)) {}
    // Not copyable or movable, so EndPaint runs exactly once, in the one object that called
    // BeginPaint.
    TPaint(const TPaint&) = delete;
    TPaint& operator=(const TPaint&) = delete;
    TPaint(TPaint&&) = delete;
    TPaint& operator=(TPaint&&) = delete;
    ~TPaint() { ::EndPaint(FWnd, &FPaint); }
    HDC DC() const noexcept { return FDC; }

private:
    HWND FWnd;
    PAINTSTRUCT FPaint{};
    HDC FDC;
};

} // namespace

void TWin32FormView::RegisterClasses(HINSTANCE instance)
{
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = &FormProc;
    form.hInstance = instance;
    form.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    form.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    form.hIcon = ::LoadIconW(instance, L"MAINICON");
    form.lpszClassName = KFormClass;
    GFormClass = ::RegisterClassExW(&form);

    // The panel class copies the form's cursor, background and instance, and changes only the
    // procedure, icon and name.
    WNDCLASSEXW panel = form;
    panel.lpfnWndProc = &PanelProc;
    panel.hIcon = nullptr;
    panel.lpszClassName = KPanelClass;
    ::RegisterClassExW(&panel);
}

void TWin32FormView::UnregisterClasses(HINSTANCE instance)
{
    ::UnregisterClassW(KPanelClass, instance);
    ::UnregisterClassW(KFormClass, instance);
    // Reset so that FromWindow stops matching windows once the class is gone.
    GFormClass = 0;
}

std::wstring TWin32FormView::TextOf(HWND wnd)
{
    // One more unit than the reported length leaves room for the terminator GetWindowTextW writes.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(wnd)) + 1, L'\0');
    // Cut to the count actually copied, which can be smaller than the length first reported.
    text.resize(static_cast<std::size_t>(::GetWindowTextW(wnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

TWin32FormView::TWin32FormView(HINSTANCE instance, HWND owner, const TFormDesc& desc, IFormEvents& events)
    : FEvents(events), FDesc(desc)
{
    // Dialog forms get a fixed modal frame; any other border is a sizable overlapped window.
    // WS_CLIPCHILDREN keeps the form's own painting off its controls.
    if (desc.Border == TBorderStyle::Dialog) {
        FStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
        FExStyle = WS_EX_DLGMODALFRAME;
    } else {
        FStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    }
    if (desc.StayOnTop)
        FExStyle |= WS_EX_TOPMOST;
    // `this` goes in as the creation parameter; FormProc stores it at WM_NCCREATE. FWnd is only
    // set once this call returns, so every message sent during creation gets the default handling.
    FWnd.Reset(::CreateWindowExW(FExStyle, KFormClass, Utf8ToWide(desc.Caption).c_str(), FStyle, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance, this));
    // On failure the view is left with no window and no controls; every later index is invalid.
    if (!FWnd.Valid())
        return;
    // Read before the controls exist, so their first fonts and positions are already at the
    // monitor's density.
    FDpi = DpiOfWindow(FWnd.Get());
    if (!desc.Icon.empty()) {
        // Each size comes from the system metrics, and the icons are kept for as long as the
        // window shows them.
        FBigIcon.Reset(CreateIconFromFile(desc.Icon, ::GetSystemMetrics(SM_CXICON)));
        FSmallIcon.Reset(CreateIconFromFile(desc.Icon, ::GetSystemMetrics(SM_CXSMICON)));
        ::SendMessageW(FWnd.Get(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(FBigIcon.Get()));
        ::SendMessageW(FWnd.Get(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(FSmallIcon.Get()));
    }
    // Controls first, then their fonts and places, and the form's own bounds last; ApplyBounds
    // needs FStyle and FExStyle, set above, to turn a client size into a window size.
    CreateControls(instance);
    Layout();
    ApplyBounds();
}

TWin32FormView::~TWin32FormView()
{
    // The core's form is going away with its view: what the destruction itself sends (deactivation,
    // focus loss) is not reported.
    for (const TControl& control : FControls)
        if (control.Wnd != nullptr)
            ::RemoveWindowSubclass(control.Wnd, &ControlProc, KSubclassId);
    // With USERDATA cleared, FormProc answers every later message with DefWindowProcW, including
    // those sent while FWnd.Reset() takes the window down.
    if (FWnd.Valid())
        ::SetWindowLongPtrW(FWnd.Get(), GWLP_USERDATA, 0);
    FWnd.Reset();
}

void TWin32FormView::Show()
{
    ::ShowWindow(FWnd.Get(), SW_SHOW);
    ::SetForegroundWindow(FWnd.Get());
}

void TWin32FormView::Hide()
{
    ::ShowWindow(FWnd.Get(), SW_HIDE);
}

void TWin32FormView::SetEnabled(bool enabled)
{
    ::EnableWindow(FWnd.Get(), enabled ? TRUE : FALSE);
}

void TWin32FormView::BringToFront()
{
    // A minimised form is restored first, since raising it alone would leave it minimised.
    if (::IsIconic(FWnd.Get()))
        ::ShowWindow(FWnd.Get(), SW_RESTORE);
    ::SetWindowPos(FWnd.Get(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(FWnd.Get());
}

void TWin32FormView::SetFocus(int control)
{
    if (Valid(control))
        ::SetFocus(FControls[static_cast<std::size_t>(control)].Wnd);
}

void TWin32FormView::SetText(int control, const std::string& text)
{
    if (!Valid(control))
        return;
    TControl& target = FControls[static_cast<std::size_t>(control)];
    // Setting an edit's text raises EN_CHANGE; FQuiet keeps HandleCommand from reporting it as a
    // user edit.
    ++FQuiet;
    ::SetWindowTextW(target.Wnd, Utf8ToWide(text).c_str());
    --FQuiet;
    // The font is chosen for the text's characters.
    if (target.Desc.Kind == TControlKind::Label || target.Desc.Kind == TControlKind::Button)
        LayoutControl(target);
}

// A negative index is sent as all bits set, which clears the combo box's selection.
void TWin32FormView::SetItemIndex(int control, int index)
{
    if (!Valid(control))
        return;
    ::SendMessageW(FControls[static_cast<std::size_t>(control)].Wnd, CB_SETCURSEL,
                   index >= 0 ? static_cast<WPARAM>(index) : ToWParam(~0u), 0);
}

HWND TWin32FormView::ControlHandle(int control) const
{
    return Valid(control) ? FControls[static_cast<std::size_t>(control)].Wnd : nullptr;
}

bool TWin32FormView::Valid(int control) const
{
    return control >= 0 && static_cast<std::size_t>(control) < FControls.size();
}

// Linear search; -1 for any window that is not one of the controls, such as the form itself.
int TWin32FormView::IndexOf(HWND wnd) const
{
    for (std::size_t i = 0; i < FControls.size(); ++i)
        if (FControls[i].Wnd == wnd)
            return static_cast<int>(i);
    return -1;
}

TWin32FormView* TWin32FormView::FromWindow(HWND wnd) noexcept
{
    // The class atom check keeps the USERDATA of a window of another class from being read as a
    // view.
    if (wnd == nullptr || GFormClass == 0 || ::GetClassLongPtrW(wnd, GCW_ATOM) != GFormClass)
        return nullptr;
    return reinterpret_cast<TWin32FormView*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
}

bool TWin32FormView::TakeKey(const MSG& msg)
{
    // With Alt held a key comes as a system key.
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return false;
    // Only an initial value; every key that reaches the code below has set its own.
    TKey key = TKey::Enter;
    switch (msg.wParam) {
    case VK_TAB:
        key = TKey::Tab;
        break;
    case VK_RETURN:
        key = TKey::Enter;
        break;
    case VK_ESCAPE:
        key = TKey::Escape;
        break;
    default:
        return false;
    }
    // The key's target may be a control inside a panel, so the form is found as the top-level
    // ancestor. A disabled form, for example behind a modal one, lets its keys pass.
    const HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
    TWin32FormView* view = FromWindow(root);
    if (view == nullptr || ::IsWindowEnabled(root) == FALSE)
        return false;
    // -1 when the form window itself has the focus; the core gets that index as it is.
    const int control = view->IndexOf(msg.hwnd);
    // An open drop-down list takes Enter and Escape itself, to pick an item or to close.
    if (key != TKey::Tab && control >= 0 &&
        view->FControls[static_cast<std::size_t>(control)].Desc.Kind == TControlKind::ComboBox &&
        ::SendMessageW(msg.hwnd, CB_GETDROPPEDSTATE, 0, 0) != FALSE)
        return false;
    TShiftState shift = 0;
    // A negative GetKeyState result means the key is down.
    if (::GetKeyState(VK_SHIFT) < 0)
        shift |= ssShift;
    if (::GetKeyState(VK_CONTROL) < 0)
        shift |= ssCtrl;
    if (::GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    // True means the core has handled the key and the loop does not dispatch it.
    return view->FEvents.KeyPressed(control, key, shift);
}

LRESULT CALLBACK TWin32FormView::FormProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept
{
    // The view pointer arrives in CREATESTRUCTW and is stored before any later message reads it.
    if (msg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* view = reinterpret_cast<TWin32FormView*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
    // Before WM_NCCREATE, and once the view has let go of the window, the defaults answer.
    if (view == nullptr || !view->FWnd.Valid())
        return ::DefWindowProcW(wnd, msg, wParam, lParam);
    return view->HandleMessage(msg, wParam, lParam);
}

LRESULT TWin32FormView::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const HWND wnd = FWnd.Get();
    switch (msg) {
    case WM_COMMAND:
        // A disabled form's controls still notify what is sent to them; the user can't have done it.
        if (lParam != 0 && ::IsWindowEnabled(wnd) != FALSE)
            HandleCommand(static_cast<int>(LOWORD(wParam)) - 1, HIWORD(wParam));
        return 0;
    case WM_CTLCOLORSTATIC: {
        // Text colour comes from the control's font description, or 0 for a static window that is
        // not one of the controls. The transparent mode and the button-face brush match the form's
        // background.
        const int control = IndexOf(reinterpret_cast<HWND>(lParam));
        const HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, Valid(control) ? FControls[static_cast<std::size_t>(control)].Desc.Font.Color : 0);
        ::SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CLOSE:
        FEvents.CloseRequested();
        return 0;
    case WM_ACTIVATE:
        HandleActivate(wParam);
        return 0;
    case WM_WINDOWPOSCHANGED: {
        // The default handling runs first because it sends WM_MOVE and WM_SIZE; the report is then
        // read from the window's final rectangle.
        const LRESULT result = ::DefWindowProcW(wnd, msg, wParam, lParam);
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        const bool movedOrSized = (pos->flags & SWP_NOMOVE) == 0 || (pos->flags & SWP_NOSIZE) == 0;
        // Moves made by ApplyBounds, by hiding or by minimising are not reported, so the core only
        // learns a place it can restore.
        if (FPlacing == 0 && movedOrSized && ::IsWindowVisible(wnd) && !::IsIconic(wnd))
            FEvents.Moved(CurrentBounds());
        return result;
    }
    case WM_DPICHANGED: {
        // Per-monitor awareness: the form is laid out again for the monitor it has moved to.
        // https://learn.microsoft.com/en-us/windows/win32/hidpi/wm-dpichanged
        FDpi = LOWORD(wParam);
        Layout();
        // A DPI change during ApplyBounds comes from the view's own move, so the form's design
        // bounds are applied again at the new density instead of the suggested rectangle.
        if (FPlacing > 0) {
            ApplyBounds();
        } else {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            ::SetWindowPos(wnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                           suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    }
    default:
        return ::DefWindowProcW(wnd, msg, wParam, lParam);
    }
}

void TWin32FormView::HandleCommand(int control, UINT code)
{
    if (!Valid(control))
        return;
    const TControl& source = FControls[static_cast<std::size_t>(control)];
    switch (source.Desc.Kind) {
    case TControlKind::Button:
        if (code == BN_CLICKED)
            FEvents.Clicked(control);
        break;
    case TControlKind::Edit:
        // FQuiet is non-zero while SetText or CreateControls runs, so only changes the user typed
        // are reported.
        if (code == EN_CHANGE && FQuiet == 0) {
            FEvents.TextEdited(control, WideToUtf8(TextOf(source.Wnd)));
        }
        break;
    case TControlKind::ComboBox:
        // CBN_SELCHANGE comes only from the user: CB_SETCURSEL sends none.
        if (code == CBN_SELCHANGE) {
            // CB_GETCURSEL gives -1 when nothing is selected, and that is passed on as it is.
            FEvents.ItemSelected(control, static_cast<int>(::SendMessageW(source.Wnd, CB_GETCURSEL, 0, 0)));
        }
        break;
    default:
        break;
    }
}

void TWin32FormView::HandleActivate(WPARAM wParam)
{
    // The high word is non-zero when the form is minimised; activating a minimised form reports
    // nothing.
    if (LOWORD(wParam) == WA_INACTIVE || HIWORD(wParam) != 0) // deactivated, or minimised
        return;
    // The window itself holds the focus until the core gives it to its active control, as it does on
    // every activation.
    ::SetFocus(FWnd.Get());
    FEvents.Activated();
}

void TWin32FormView::ControlFocused(HWND wnd)
{
    // Only tab-stop controls are subclassed, so only they come here.
    const int control = IndexOf(wnd);
    if (!Valid(control))
        return;
    FEvents.FocusEntered(control);
}

void TWin32FormView::SetDefaultLook(int control)
{
    // Every button's style is rewritten. An index that is not a button, such as -1, leaves none of
    // them with the default look.
    for (std::size_t i = 0; i < FControls.size(); ++i) {
        TControl& button = FControls[i];
        if (button.Desc.Kind != TControlKind::Button)
            continue;
        // Kept in the description so that a later relayout or restyle shows the same choice.
        button.Desc.Default = static_cast<int>(i) == control;
        ::SendMessageW(button.Wnd, BM_SETSTYLE, button.Desc.Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
}

void TWin32FormView::SetWordWrap(int control, bool wordWrap)
{
    if (!Valid(control) || FControls[static_cast<std::size_t>(control)].Desc.Kind != TControlKind::Label)
        return;
    TControl& label = FControls[static_cast<std::size_t>(control)];
    label.Desc.WordWrap = wordWrap;
    // Only the SS_TYPEMASK bits are replaced, so a wrap change on a centred or right-aligned label
    // keeps its alignment. With WordWrap true and left alignment the label becomes SS_LEFT.
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(label.Wnd, GWL_STYLE));
    ::SetWindowLongPtrW(label.Wnd, GWL_STYLE, static_cast<LONG_PTR>((style & ~SS_TYPEMASK) | LabelStyle(label.Desc)));
    ::InvalidateRect(label.Wnd, nullptr, TRUE);
}

LRESULT CALLBACK TWin32FormView::ControlProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                             DWORD_PTR data) noexcept
{
    if (msg == WM_SETFOCUS) {
        // The default handling runs first, so the control already has the focus when the core
        // hears of it.
        const LRESULT result = ::DefSubclassProc(wnd, msg, wParam, lParam);
        reinterpret_cast<TWin32FormView*>(data)->ControlFocused(wnd);
        return result;
    }
    // The subclass is removed as the control is destroyed, so ControlProc is never called for a
    // gone window.
    if (msg == WM_NCDESTROY)
        ::RemoveWindowSubclass(wnd, &ControlProc, KSubclassId);
    return ::DefSubclassProc(wnd, msg, wParam, lParam);
}

LRESULT CALLBACK TWin32FormView::PanelProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept
{
    switch (msg) {
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        // A panel only groups: its controls' notifications are the form's.
        return ::SendMessageW(::GetAncestor(wnd, GA_ROOT), msg, wParam, lParam);
    case WM_PAINT: {
        const TPaint paint(wnd);
        RECT rect{};
        ::GetClientRect(wnd, &rect);
        // 1 was set by CreateControls for a lowered panel: a sunken edge instead of a raised one.
        const bool lowered = ::GetWindowLongPtrW(wnd, GWLP_USERDATA) != 0;
        ::DrawEdge(paint.DC(), &rect, lowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        return 0;
    }
    default:
        return ::DefWindowProcW(wnd, msg, wParam, lParam);
    }
}

// The windows and their places: the controls made from the description, and the layout of the form and
// its controls at the window's density.
DWORD TWin32FormView::LabelStyle(const TControlDesc& c)
{
    // Only left-aligned labels choose between wrapping (SS_LEFT) and a single line
    // (SS_LEFTNOWORDWRAP); centre and right ignore WordWrap.
    if (c.Alignment == TAlignment::Center)
        return SS_CENTER;
    if (c.Alignment == TAlignment::Right)
        return SS_RIGHT;
    return c.WordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP;
}

void TWin32FormView::CreateControls(HINSTANCE instance)
{
    // Raised while the controls are made and filled, so no edit notification from this work is
    // reported as the user's.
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
        case TControlKind::Image:
            // SS_REALSIZECONTROL fits the icon to the control's size; the icon itself is sent by
            // LayoutControl.
            style |= SS_ICON | SS_REALSIZECONTROL;
            break;
        }
        // A parent index counts only for an earlier control, whose window already exists. -1, or
        // any later or out-of-range index, puts the control directly on the form.
        const bool ownParent = c.Parent >= 0 && static_cast<std::size_t>(c.Parent) < i;
        const HWND parent = ownParent ? FControls[static_cast<std::size_t>(c.Parent)].Wnd : FWnd.Get();
        const std::wstring caption = c.Kind == TControlKind::Image ? std::wstring() : Utf8ToWide(c.Caption);
        // The ID is the index plus one, so no control has ID 0. The zero size lasts until
        // LayoutControl places the control.
        control.Wnd = ::CreateWindowExW(exStyle, className, caption.c_str(), style, 0, 0, 0, 0, parent,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(i + 1)), instance, nullptr);
        if (c.Kind == TControlKind::Panel)
            ::SetWindowLongPtrW(control.Wnd, GWLP_USERDATA, c.Lowered ? 1 : 0);
        for (const std::string& item : c.Items)
            ::SendMessageW(control.Wnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(item).c_str()));
        // The view travels as the subclass data, and ControlProc gets it back from there.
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
    // The new font is made for FDpi and, for labels and buttons, for the text they now show. The
    // message asks for no redraw; Layout invalidates the form afterwards.
    control.Font = CreateFormFont(c.Font, FDpi, hasText ? TextOf(control.Wnd) : std::wstring());
    ::SendMessageW(control.Wnd, WM_SETFONT, reinterpret_cast<WPARAM>(control.Font.Get()), FALSE);
    const int width = ScaleToDpi(c.Bounds.Width, FDpi);
    int height = ScaleToDpi(c.Bounds.Height, FDpi);
    switch (c.Kind) {
    case TControlKind::ComboBox:
        // The item count is capped at eight: a height of 21 with 3 items becomes 21 + 21 × 3 = 84,
        // and with 20 items 21 + 21 × 8 = 189.
        if (c.ItemHeight > 0)
            ::SendMessageW(control.Wnd, CB_SETITEMHEIGHT, 0, ScaleToDpi(c.ItemHeight, FDpi));
        // The height of a drop-down list is that of its open list; the closed box takes the font's.
        height += height * static_cast<int>(c.Items.size() < 8 ? c.Items.size() : 8);
        break;
    case TControlKind::Image: {
        HICON icon = nullptr;
        if (!c.Image.empty()) {
            // A file image is built at the control's scaled width and replaces the previous
            // OwnedIcon. The dialog icons are shared system icons and are not kept, and with
            // neither the control gets a null icon.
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
    // With a positive width the text wraps there and the height grows by line; with 0 it is
    // measured as one line. DT_CALCRECT only measures and draws nothing.
    const UINT format = DT_CALCRECT | DT_EXPANDTABS | (width > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    ::DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &rect, format);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

void TWin32FormView::ApplyBounds()
{
    // SetWindowPos sends WM_WINDOWPOSCHANGED before returning; FPlacing keeps that from being
    // reported as a move.
    ++FPlacing;
    const TRect& b = FDesc.Bounds;
    int width = ScaleToDpi(b.Width, FDpi);
    int height = ScaleToDpi(b.Height, FDpi);
    // With ClientSize the design size is the client area, and the frame for this style and DPI is
    // added to it.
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
    if (FDesc.ClientSize) {
        // The same measure that SetBounds takes, so that a moved form comes back at its size.
        RECT client{};
        ::GetClientRect(FWnd.Get(), &client);
        // In design units, so a form at another density reports the same numbers.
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
    // Stored in the description, so a later Layout after a DPI change keeps the new bounds.
    target.Desc.Bounds = bounds;
    LayoutControl(target);
}

TSize TWin32FormView::TextExtent(int control, const std::string& text, std::int32_t wrapWidth)
{
    if (!Valid(control))
        return {};
    // A wrap width of 0 or less measures one line; the pixel result is turned back into design
    // units.
    const SIZE size = MeasureText(FControls[static_cast<std::size_t>(control)], Utf8ToWide(text),
                                  wrapWidth > 0 ? ScaleToDpi(wrapWidth, FDpi) : 0);
    return {ScaleToDesign(size.cx, FDpi), ScaleToDesign(size.cy, FDpi)};
}

void TWin32FormView::SetBounds(TRect bounds)
{
    // Stored, so a DPI change during ApplyBounds lays the form out at these bounds again.
    FDesc.Bounds = bounds;
    ApplyBounds();
}

} // namespace quillbox::win32
