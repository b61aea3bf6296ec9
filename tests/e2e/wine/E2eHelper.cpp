// The end-to-end suite's hands inside Wine: another program's clipboard viewer, copying from a
// Windows program, and reading and pressing Quillbox's windows the way a user sees them.
//
//   e2e_helper viewer LOG      join the viewer chain; append "change HEX SEQ US" to LOG per change: the
//                              CF_TEXT bytes, GetClipboardSequenceNumber as the notification came and
//                              the time then (microseconds of the performance counter)
//   e2e_helper viewer-message-only LOG   the same with a message-only window, which the end of the
//                              session (wineboot --end-session) neither asks nor ends
//   e2e_helper stop-viewer     ask the viewer to leave the chain and end
//   e2e_helper viewer-quiet 1|0   have the viewer log "change - SEQ US" without opening the clipboard
//                              (1), so that it does not hold up a copier, or read the text again (0)
//   e2e_helper copy TEXT       put TEXT on the clipboard as Unicode text
//   e2e_helper copy-ansi HEX   put the bytes HEX on the clipboard as CF_TEXT
//   e2e_helper copy-owned HEX COUNT GAP_MS   put the bytes HEX on the clipboard as CF_TEXT COUNT times,
//                              GAP_MS apart, each time opened for one window of class CLIPBRDWNDCLASS,
//                              as a program using the OLE clipboard owns it
//   e2e_helper copies LOG TAG GAP_MS COUNT [LARGE]
//                              COUNT copies of CF_TEXT "TAG INDEX", each OpenClipboard tried no sooner
//                              than GAP_MS after the last CloseClipboard (0: at once); with LARGE, copy
//                              0 is a text of LARGE bytes first, also written to LOG.large. LOG gets
//                              "INDEX SEQ OPEN_WAIT_US CLOSE_US CLOSED_AT_US" per copy: the sequence
//                              number after CloseClipboard, the time spent in OpenClipboard until it
//                              succeeded and in CloseClipboard, and the time it returned
//   e2e_helper read            read the clipboard's CF_TEXT as Quillbox does, opened for a window, and
//                              print its size and the milliseconds from OpenClipboard to CloseClipboard
//   e2e_helper copy-marked FORMAT TEXT   put TEXT on the clipboard with a password manager's marker:
//                              the registered FORMAT (a DWORD 0 for CanIncludeInClipboardHistory)
//   e2e_helper box CAPTION     wait for a message box, print its text, press OK
//   e2e_helper dump CAPTION    wait for a visible window, print its controls, one per line:
//                              class|text|screen centre x,y|selected item
//   e2e_helper menu            wait for a popup menu to show and its loop to take the keyboard
//   e2e_helper list 1|0        wait for a combo box's drop-down list to show (1) or to be gone (0)
//   e2e_helper focus CAPTION   wait for that window to be active with the focus on it or a control of it
//   e2e_helper viewer-is CLASS wait for a window of that class to head the clipboard viewer chain
//   e2e_helper tray-post       post a left press on the tray icon to Quillbox's hidden windows
//
// Text goes out as UTF-8. Exit code 0 on success, 1 when the awaited window never came.

#include "E2eWaits.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const wchar_t* KViewerClass = L"QuillboxE2eViewer";

std::string Utf8(const std::wstring& text)
{
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::wstring TextOf(HWND wnd)
{
    wchar_t text[1024] = {};
    ::GetWindowTextW(wnd, text, 1024);
    return text;
}

using quillbox::e2e::ClassOf;

HWND WaitForWindow(const wchar_t* className, const wchar_t* caption)
{
    HWND wnd = nullptr;
    const auto shown = [&] {
        wnd = ::FindWindowW(className, caption);
        return wnd != nullptr && ::IsWindowVisible(wnd);
    };
    return quillbox::e2e::WaitUntil(shown, std::chrono::seconds(10)) == 0 ? wnd : nullptr;
}

void Put(UINT format, const void* data, std::size_t size)
{
    for (int attempt = 0; attempt < 100 && !::OpenClipboard(nullptr); ++attempt)
        ::Sleep(20);
    ::EmptyClipboard();
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(::GlobalLock(memory), data, size);
    ::GlobalUnlock(memory);
    ::SetClipboardData(format, memory);
    ::CloseClipboard();
}

HGLOBAL Block(const void* data, std::size_t size)
{
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(::GlobalLock(memory), data, size);
    ::GlobalUnlock(memory);
    return memory;
}

// The same bytes copied `count` times by one owner window, `gapMs` apart.
int PutOwned(const std::string& bytes, int count, int gapMs)
{
    WNDCLASSW kind{};
    kind.lpfnWndProc = ::DefWindowProcW;
    kind.hInstance = ::GetModuleHandleW(nullptr);
    kind.lpszClassName = L"CLIPBRDWNDCLASS";
    ::RegisterClassW(&kind);
    const HWND owner =
        ::CreateWindowExW(0, kind.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, kind.hInstance, nullptr);
    if (owner == nullptr)
        return 1;
    const std::string text = bytes + '\0';
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            ::Sleep(static_cast<DWORD>(gapMs));
        int attempt = 0;
        while (!::OpenClipboard(owner) && ++attempt < 100)
            ::Sleep(20);
        ::EmptyClipboard();
        ::SetClipboardData(CF_TEXT, Block(text.data(), text.size()));
        ::CloseClipboard();
    }
    ::DestroyWindow(owner);
    return 0;
}

// Text and a password manager's marker, put on the clipboard in one change, as such programs do.
int PutMarked(const wchar_t* marker, const std::wstring& text)
{
    const UINT format = ::RegisterClipboardFormatW(marker);
    for (int attempt = 0; attempt < 100 && !::OpenClipboard(nullptr); ++attempt)
        ::Sleep(20);
    ::EmptyClipboard();
    ::SetClipboardData(CF_UNICODETEXT, Block(text.c_str(), (text.size() + 1) * sizeof(wchar_t)));
    const DWORD zero = 0;
    ::SetClipboardData(format, Block(&zero, sizeof zero));
    ::CloseClipboard();
    return 0;
}

std::string ClipboardText()
{
    for (int attempt = 0; attempt < 50 && !::OpenClipboard(nullptr); ++attempt)
        ::Sleep(10);
    std::string text;
    if (const HANDLE memory = ::GetClipboardData(CF_TEXT)) {
        if (const auto* data = static_cast<const char*>(::GlobalLock(memory))) {
            text.assign(data, ::strnlen(data, ::GlobalSize(memory)));
            ::GlobalUnlock(memory);
        }
    }
    ::CloseClipboard();
    return text;
}

long long Microseconds()
{
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f{};
        ::QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    return now.QuadPart / frequency * 1000000 + now.QuadPart % frequency * 1000000 / frequency;
}

// The text of the large copy: numbered CR LF lines of printable bytes, cut at `size` bytes.
std::string LargeText(std::size_t size)
{
    std::string text;
    text.reserve(size + 64);
    char line[64];
    for (unsigned long long i = 0; text.size() < size; ++i) {
        const int length = std::snprintf(line, sizeof line, "large line %010llu of the first copy\r\n", i);
        text.append(line, static_cast<std::size_t>(length));
    }
    text.resize(size);
    return text;
}

// A copier that keeps its own pace and logs what it saw of each copy.
int Copies(const wchar_t* logPath, const std::wstring& tag, int gapMs, int count, std::size_t large)
{
    FILE* log = ::_wfopen(logPath, L"w");
    if (log == nullptr)
        return 1;
    std::vector<std::string> texts;
    if (large > 0) {
        texts.push_back(LargeText(large));
        FILE* copy = ::_wfopen((std::wstring(logPath) + L".large").c_str(), L"wb");
        if (copy == nullptr)
            return 1;
        std::fwrite(texts[0].data(), 1, texts[0].size(), copy);
        std::fclose(copy);
    }
    for (int i = 0; i < count; ++i)
        texts.push_back(Utf8(tag) + " " + std::to_string(i));
    long long closedAt = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // However late this copier runs, no copy comes sooner than the gap after the last one.
        while (i > 0 && Microseconds() - closedAt < gapMs * 1000LL)
            ::Sleep(1);
        const long long asked = Microseconds();
        while (!::OpenClipboard(nullptr)) {
            if (Microseconds() - asked > 30000000LL)
                return 1;
            ::Sleep(1);
        }
        const long long opened = Microseconds();
        ::EmptyClipboard();
        ::SetClipboardData(CF_TEXT, Block(texts[i].c_str(), texts[i].size() + 1));
        const long long closing = Microseconds();
        ::CloseClipboard();
        closedAt = Microseconds();
        std::fprintf(log, "%zu %lu %lld %lld %lld\n", i, ::GetClipboardSequenceNumber(), opened - asked,
                     closedAt - closing, closedAt);
    }
    std::fclose(log);
    return 0;
}

int ReadTime()
{
    const HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr);
    const long long start = Microseconds();
    if (!::OpenClipboard(window))
        return 1;
    std::string text;
    if (const HANDLE memory = ::GetClipboardData(CF_TEXT)) {
        if (const auto* data = static_cast<const char*>(::GlobalLock(memory))) {
            const void* zero = std::memchr(data, 0, ::GlobalSize(memory));
            text.assign(data, zero != nullptr ? static_cast<const char*>(zero) : data + ::GlobalSize(memory));
            ::GlobalUnlock(memory);
        }
    }
    ::CloseClipboard();
    const long long end = Microseconds();
    std::printf("%zu bytes of CF_TEXT read in %.1f ms from OpenClipboard to CloseClipboard\n", text.size(),
                static_cast<double>(end - start) / 1000);
    ::DestroyWindow(window);
    return 0;
}

// The viewer.
HWND GNext = nullptr;
FILE* GLog = nullptr;
bool GQuiet = false;
constexpr UINT KQuietMessage = WM_USER + 1;

LRESULT CALLBACK ViewerProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_DRAWCLIPBOARD: {
        const DWORD sequence = ::GetClipboardSequenceNumber();
        const long long at = Microseconds();
        std::string hex = GQuiet ? "-" : "";
        char byte[4];
        for (const unsigned char c : GQuiet ? std::string() : ClipboardText()) {
            std::snprintf(byte, sizeof byte, "%02x", c);
            hex += byte;
        }
        std::fprintf(GLog, "change %s %lu %lld\n", hex.c_str(), sequence, at);
        std::fflush(GLog);
        if (GNext != nullptr)
            ::SendMessageW(GNext, msg, wParam, lParam);
        return 0;
    }
    case WM_CHANGECBCHAIN:
        if (reinterpret_cast<HWND>(wParam) == GNext)
            GNext = reinterpret_cast<HWND>(lParam);
        else if (GNext != nullptr)
            return ::SendMessageW(GNext, msg, wParam, lParam);
        return 0;
    case KQuietMessage:
        GQuiet = wParam != 0;
        return 0;
    case WM_CLOSE:
        ::ChangeClipboardChain(wnd, GNext);
        ::DestroyWindow(wnd);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(wnd, msg, wParam, lParam);
    }
}

// A message-only viewer has no top-level window, so `wineboot --end-session`, which asks and then ends
// the programs that own top-level windows, leaves it running: it tells whether the chain survived.
int RunViewer(const wchar_t* logPath, bool messageOnly)
{
    GLog = ::_wfopen(logPath, L"a");
    if (GLog == nullptr)
        return 1;
    WNDCLASSW viewerClass{};
    viewerClass.lpfnWndProc = &ViewerProc;
    viewerClass.hInstance = ::GetModuleHandleW(nullptr);
    viewerClass.lpszClassName = KViewerClass;
    ::RegisterClassW(&viewerClass);
    const HWND wnd = ::CreateWindowExW(0, KViewerClass, L"", WS_POPUP, 0, 0, 0, 0, messageOnly ? HWND_MESSAGE : nullptr,
                                       nullptr, viewerClass.hInstance, nullptr);
    std::fputs("joining\n", GLog);
    GNext = ::SetClipboardViewer(wnd);
    std::fputs("ready\n", GLog);
    std::fflush(GLog);
    MSG msg{};
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    std::fputs("left\n", GLog);
    std::fclose(GLog);
    return 0;
}

HWND FindViewer()
{
    if (const HWND viewer = ::FindWindowW(KViewerClass, nullptr))
        return viewer;
    return ::FindWindowExW(HWND_MESSAGE, nullptr, KViewerClass, nullptr);
}

int Box(const wchar_t* caption)
{
    const HWND box = WaitForWindow(L"#32770", caption);
    if (box == nullptr)
        return 1;
    wchar_t text[1024] = {};
    ::GetDlgItemTextW(box, 0xFFFF, text, 1024);
    std::fputs(Utf8(text).c_str(), stdout);
    std::fputs("\n", stdout);
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    return 0;
}

BOOL CALLBACK DumpControl(HWND wnd, LPARAM)
{
    RECT rect{};
    ::GetWindowRect(wnd, &rect);
    std::wstring selected;
    const std::wstring className = ClassOf(wnd);
    if (_wcsicmp(className.c_str(), L"ComboBox") == 0) {
        const auto index = ::SendMessageW(wnd, CB_GETCURSEL, 0, 0);
        if (index != CB_ERR) {
            wchar_t item[256] = {};
            ::SendMessageW(wnd, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item));
            selected = item;
        }
    }
    std::printf("%s|%s|%ld,%ld|%s\n", Utf8(className).c_str(), Utf8(TextOf(wnd)).c_str(), (rect.left + rect.right) / 2,
                (rect.top + rect.bottom) / 2, Utf8(selected).c_str());
    return TRUE;
}

int Dump(const wchar_t* caption)
{
    const HWND wnd = WaitForWindow(nullptr, caption);
    if (wnd == nullptr)
        return 1;
    ::EnumChildWindows(wnd, &DumpControl, 0);
    return 0;
}

BOOL CALLBACK PostTrayPress(HWND wnd, LPARAM)
{
    if (ClassOf(wnd) == L"QuillboxHiddenWindow")
        ::PostMessageW(wnd, WM_USER + 200, 1, WM_LBUTTONDOWN);
    return TRUE;
}

std::string FromHex(const std::wstring& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(Utf8(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    const wchar_t* argument = argc > 2 ? argv[2] : L"";
    if (command == L"viewer")
        return RunViewer(argument, false);
    if (command == L"viewer-message-only")
        return RunViewer(argument, true);
    if (command == L"stop-viewer") {
        const HWND viewer = FindViewer();
        return viewer != nullptr && ::PostMessageW(viewer, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (command == L"viewer-quiet") {
        const HWND viewer = FindViewer();
        return viewer != nullptr && ::SendMessageW(viewer, KQuietMessage, argument[0] == L'1', 0) == 0 ? 0 : 1;
    }
    if (command == L"copy") {
        const std::wstring text = argument;
        Put(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        return 0;
    }
    if (command == L"copy-ansi") {
        const std::string bytes = FromHex(argument) + '\0';
        Put(CF_TEXT, bytes.data(), bytes.size());
        return 0;
    }
    if (command == L"copy-owned" && argc > 4)
        return PutOwned(FromHex(argument), std::stoi(argv[3]), std::stoi(argv[4]));
    if (command == L"copies" && argc > 5)
        return Copies(argument, argv[3], std::stoi(argv[4]), std::stoi(argv[5]), argc > 6 ? std::stoull(argv[6]) : 0);
    if (command == L"read")
        return ReadTime();
    if (command == L"copy-marked" && argc > 3)
        return PutMarked(argument, argv[3]);
    if (command == L"box")
        return Box(argument);
    if (command == L"dump")
        return Dump(argument);
    if (command == L"menu")
        return quillbox::e2e::WaitForMenuLoop();
    if (command == L"list")
        return quillbox::e2e::WaitForDropDownList(argument[0] == L'1');
    if (command == L"focus")
        return quillbox::e2e::WaitForFocusIn(argument);
    if (command == L"viewer-is")
        return quillbox::e2e::WaitForViewerClass(argument);
    if (command == L"tray-post")
        return ::EnumWindows(&PostTrayPress, 0) ? 0 : 1;
    std::fputs("usage: e2e_helper viewer|stop-viewer|viewer-quiet|copy|copy-ansi|copy-owned|copies|read|box|dump|menu|"
               "list|focus|"
               "viewer-is|tray-post ...\n",
               stderr);
    return 2;
}
