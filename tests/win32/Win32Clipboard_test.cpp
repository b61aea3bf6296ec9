#include "TestRunner.h"
#include "TestWindows.h"

#include "platform/win32/WideText.h"
#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Handles.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

namespace quillbox::win32::test {

namespace {

std::string Ansi(const std::wstring& text)
{
    const int size =
        ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), ansi.data(), size, nullptr, nullptr);
    return ansi;
}

std::string Utf16Bytes(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

std::string Dword(DWORD value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// A block holding `bytes`; a marker of no bytes still gets one, as GlobalLock gives no pointer for none.
HGLOBAL Block(const std::string& bytes)
{
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::max<std::size_t>(bytes.size(), 1));
    std::memcpy(::GlobalLock(memory), bytes.data(), bytes.size());
    ::GlobalUnlock(memory);
    return memory;
}

struct TFormat
{
    const wchar_t* Registered; // null for CF_TEXT, whose zero byte is added
    std::string Bytes;
};

// One change that puts every format given, as a program that copies several at once.
void PutFormats(const std::vector<TFormat>& formats)
{
    QB_CHECK(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    for (const TFormat& format : formats) {
        if (format.Registered == nullptr)
            ::SetClipboardData(CF_TEXT, Block(format.Bytes + '\0'));
        else
            ::SetClipboardData(::RegisterClipboardFormatW(format.Registered), Block(format.Bytes));
    }
    ::CloseClipboard();
}

// What the capture learns from one notification, asking in the order it asks.
struct TAnswer
{
    bool HasText = false;
    bool DoNotRecord = false;
    std::string Text;
    bool operator==(const TAnswer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TAnswer& answer)
{
    return out << "{HasText " << answer.HasText << ", DoNotRecord " << answer.DoNotRecord << ", \"" << answer.Text
               << "\"}";
}

TAnswer Notify(TWin32Clipboard& clipboard)
{
    TAnswer answer;
    answer.HasText = clipboard.HasText();
    if (!answer.HasText)
        return answer;
    answer.DoNotRecord = clipboard.DoNotRecord();
    if (!answer.DoNotRecord)
        answer.Text = clipboard.GetText();
    return answer;
}

const TAnswer KNoClip{};
TAnswer Clip(std::string text)
{
    return {true, false, std::move(text)};
}
const TAnswer KMarked{true, true, {}};

// A clipboard owner that renders CF_TEXT only on request (delayed rendering), answering each
// WM_RENDERFORMAT with the next of Renders: a text, or nothing for nullopt (and after the last).
class TRenderingOwner
{
public:
    explicit TRenderingOwner(std::vector<std::optional<std::string>> renders) : FRenders(std::move(renders))
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Proc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QuillboxTestRenderingOwner";
        ::RegisterClassW(&windowClass);
        FWindow.Reset(::CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                        windowClass.hInstance, nullptr));
        ::SetWindowLongPtrW(FWindow.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    TRenderingOwner(const TRenderingOwner&) = delete;
    TRenderingOwner& operator=(const TRenderingOwner&) = delete;
    ~TRenderingOwner() = default;

    // Offers CF_TEXT, and the markers given, as one change; the text is rendered when asked for.
    void Offer(const std::vector<TFormat>& markers = {})
    {
        QB_CHECK(::OpenClipboard(FWindow.Get()));
        ::EmptyClipboard();
        ::SetClipboardData(CF_TEXT, nullptr);
        for (const TFormat& marker : markers)
            ::SetClipboardData(::RegisterClipboardFormatW(marker.Registered), Block(marker.Bytes));
        ::CloseClipboard();
    }
    // The owner goes, and with it every format it had yet to render.
    void Leave() { FWindow.Reset(); }
    int Asked() const { return FAsked; }

private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<TRenderingOwner*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
        if (self == nullptr || msg != WM_RENDERFORMAT || wParam != CF_TEXT)
            return ::DefWindowProcW(wnd, msg, wParam, lParam);
        const auto at = static_cast<std::size_t>(self->FAsked++);
        if (at < self->FRenders.size() && self->FRenders[at])
            ::SetClipboardData(CF_TEXT, Block(*self->FRenders[at] + '\0'));
        return 0;
    }

    std::vector<std::optional<std::string>> FRenders;
    int FAsked = 0;
    TUniqueWindow FWindow;
};

// Another thread that opens the clipboard and keeps it open until told to close it. It opens it for a
// window of its own: Wine lets a second thread in while the holder opened it for no window.
class THolder
{
public:
    THolder()
        : FOpened(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          FRelease(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        FThread = std::thread([this] {
            const TUniqueWindow owner(
                ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr));
            const bool opened = ::OpenClipboard(owner.Get()) != FALSE;
            ::SetEvent(FOpened.Get());
            ::WaitForSingleObject(FRelease.Get(), INFINITE);
            if (opened)
                ::CloseClipboard();
        });
        ::WaitForSingleObject(FOpened.Get(), INFINITE);
    }
    THolder(const THolder&) = delete;
    THolder& operator=(const THolder&) = delete;
    ~THolder()
    {
        Release();
        FThread.join();
    }
    void Release() { ::SetEvent(FRelease.Get()); }

private:
    struct TEventTraits
    {
        using Type = HANDLE;
        static Type Invalid() noexcept { return nullptr; }
        static void Close(Type h) noexcept { ::CloseHandle(h); }
    };
    TUniqueHandle<TEventTraits> FOpened;
    TUniqueHandle<TEventTraits> FRelease;
    std::thread FThread;
};

// Another thread that makes a copy in two steps, holding the clipboard between them as a program does
// that puts several formats: it empties the clipboard and puts `first`, waits to be told, then puts
// `last` in its place and closes. It opens the clipboard for no window, as most programs do.
class THalfMadeCopy
{
public:
    THalfMadeCopy(std::string first, std::string last)
        : FHalfway(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          FFinish(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        FThread = std::thread([this, first = std::move(first), last = std::move(last)] {
            const bool opened = ::OpenClipboard(nullptr) != FALSE;
            if (opened) {
                ::EmptyClipboard();
                ::SetClipboardData(CF_TEXT, Block(first + '\0'));
            }
            ::SetEvent(FHalfway.Get());
            ::WaitForSingleObject(FFinish.Get(), INFINITE);
            if (opened) {
                ::SetClipboardData(CF_TEXT, Block(last + '\0'));
                ::CloseClipboard();
            }
        });
        ::WaitForSingleObject(FHalfway.Get(), INFINITE);
    }
    THalfMadeCopy(const THalfMadeCopy&) = delete;
    THalfMadeCopy& operator=(const THalfMadeCopy&) = delete;
    ~THalfMadeCopy()
    {
        Finish();
        FThread.join();
    }
    void Finish() { ::SetEvent(FFinish.Get()); }

private:
    struct TEventTraits
    {
        using Type = HANDLE;
        static Type Invalid() noexcept { return nullptr; }
        static void Close(Type h) noexcept { ::CloseHandle(h); }
    };
    TUniqueHandle<TEventTraits> FHalfway;
    TUniqueHandle<TEventTraits> FFinish;
    std::thread FThread;
};

constexpr const wchar_t* KExclude = L"ExcludeClipboardContentFromMonitorProcessing";
constexpr const wchar_t* KIgnore = L"Clipboard Viewer Ignore";
constexpr const wchar_t* KHistory = L"CanIncludeInClipboardHistory";

} // namespace

QB_TEST(Win32Clipboard, TextIsTheAnsiBytesUpToTheFirstZero)
{
    const struct
    {
        const char* Name;
        UINT Format;
        std::string Put;
        TAnswer Expected;
    } cases[] = {
        {"8-bit text, byte for byte", CF_TEXT, std::string("\x93\xfa\x96\x7b\r\n\0", 7), Clip("\x93\xfa\x96\x7b\r\n")},
        {"an embedded zero ends the text", CF_TEXT, std::string("abc\0def\0", 8), Clip("abc")},
        {"Unicode text, converted by the system", CF_UNICODETEXT, Utf16Bytes(L"日本語 text"),
         Clip(Ansi(L"日本語 text"))},
        // What the code page lacks would become "?" (or é a plain e): the Unicode text goes as UTF-8.
        {"Unicode text the code page cannot hold", CF_UNICODETEXT, Utf16Bytes(L"smile 😀 shalom שלום café"),
         Clip("\xEF\xBB\xBF" + quillbox::win32::WideToUtf8(L"smile 😀 shalom שלום café"))},
        {"an empty text is no clip", CF_TEXT, std::string("\0", 1), KNoClip},
        {"a zero first is no clip", CF_TEXT, std::string("\0after", 6), KNoClip},
        {"no text format", ::RegisterClipboardFormatW(L"Quillbox test format"), "not text", KNoClip},
    };
    TWin32Clipboard clipboard;
    for (const auto& c : cases) {
        const TTrace trace(c.Name);
        PutOnClipboard(c.Format, c.Put);
        QB_CHECK_EQ(Notify(clipboard), c.Expected);
    }
    EmptyTheClipboard();
    QB_CHECK_EQ(Notify(clipboard), KNoClip);
}

// The three answers belong to the change HasText saw, whatever the clipboard holds by the time the
// later questions are asked.
QB_TEST(Win32Clipboard, AnswersForTheChangeSeenAtHasText)
{
    const struct
    {
        const char* Name;
        std::vector<TFormat> Seen;
        std::vector<TFormat> Then;
        TAnswer Expected;
    } cases[] = {
        {"a later text", {{nullptr, "first"}}, {{nullptr, "second"}}, Clip("first")},
        {"a later marked text", {{nullptr, "plain"}}, {{nullptr, "secret"}, {KExclude, ""}}, Clip("plain")},
        {"a later plain text after a marked one", {{nullptr, "secret"}, {KIgnore, ""}}, {{nullptr, "plain"}}, KMarked},
        {"emptied later", {{nullptr, "kept"}}, {}, Clip("kept")},
    };
    for (const auto& c : cases) {
        const TTrace trace(c.Name);
        TWin32Clipboard clipboard;
        PutFormats(c.Seen);
        TAnswer answer;
        answer.HasText = clipboard.HasText();
        PutFormats(c.Then);
        answer.DoNotRecord = clipboard.DoNotRecord();
        if (!answer.DoNotRecord)
            answer.Text = clipboard.GetText();
        QB_CHECK_EQ(answer, c.Expected);
    }
}

// Notifications queue up behind a busy program: by the time one is answered the clipboard may hold a
// later change, which the later notifications then find again.
QB_TEST(Win32Clipboard, OneSequenceNumberGivesAtMostOneClip)
{
    const struct
    {
        const char* Name;
        std::vector<std::string> Copies;    // each one change, all made before the notifications
        std::vector<TAnswer> Notifications; // one per copy, answered after all of them
        std::uint64_t Repeated;
    } cases[] = {
        {"one change, notified once", {"one"}, {Clip("one")}, 0},
        {"two changes, both notified late", {"one", "two"}, {Clip("two"), KNoClip}, 1},
        {"three changes, all notified late", {"a", "b", "c"}, {Clip("c"), KNoClip, KNoClip}, 2},
    };
    for (const auto& c : cases) {
        const TTrace trace(c.Name);
        TWin32Clipboard clipboard;
        for (const std::string& copy : c.Copies)
            PutFormats({{nullptr, copy}});
        std::vector<TAnswer> answers;
        for (std::size_t i = 0; i < c.Copies.size(); ++i)
            answers.push_back(Notify(clipboard));
        QB_CHECK(answers == c.Notifications);
        QB_CHECK_EQ(clipboard.RepeatedChanges(), c.Repeated);
        // The next change is taken again.
        PutFormats({{nullptr, "next"}});
        QB_CHECK_EQ(Notify(clipboard), Clip("next"));
    }
    // The same text copied twice is two changes, so two clips.
    TWin32Clipboard clipboard;
    for (int copy = 0; copy < 2; ++copy) {
        PutFormats({{nullptr, "same"}});
        QB_CHECK_EQ(Notify(clipboard), Clip("same"));
    }
    QB_CHECK_EQ(clipboard.RepeatedChanges(), std::uint64_t{0});
}

QB_TEST(Win32Clipboard, AMarkedCopyIsNeverRead)
{
    const struct
    {
        const char* Name;
        std::vector<TFormat> Markers;
        TAnswer Expected;
    } cases[] = {
        {"ExcludeClipboardContentFromMonitorProcessing", {{KExclude, ""}}, KMarked},
        {"Clipboard Viewer Ignore", {{KIgnore, ""}}, KMarked},
        {"CanIncludeInClipboardHistory of zero", {{KHistory, Dword(0)}}, KMarked},
        {"CanIncludeInClipboardHistory of one", {{KHistory, Dword(1)}}, Clip("rendered")},
        {"CanIncludeInClipboardHistory too short", {{KHistory, "\0"}}, Clip("rendered")},
        {"no marker", {}, Clip("rendered")},
    };
    for (const auto& c : cases) {
        const TTrace trace(c.Name);
        TWin32Clipboard clipboard;
        TRenderingOwner owner({"rendered"});
        owner.Offer(c.Markers);
        QB_CHECK_EQ(Notify(clipboard), c.Expected);
        // The owner renders the text only for a read: a marked text was never asked for.
        QB_CHECK_EQ(owner.Asked(), c.Expected.DoNotRecord ? 0 : 1);
    }
}

// A text offered by an owner that renders it on request may come late or not at all.
QB_TEST(Win32Clipboard, ATextRenderedOnRequest)
{
    using TRenders = std::vector<std::optional<std::string>>;
    const struct
    {
        const char* Name;
        TRenders Renders;
        bool OwnerLeaves;
        TAnswer Expected;
    } cases[] = {
        {"rendered when asked", {"at once"}, false, Clip("at once")},
        {"rendered when asked again", {std::nullopt, std::nullopt, "later"}, false, Clip("later")},
        {"never rendered: no clip, never an empty one", {}, false, KNoClip},
        {"rendered empty", {""}, false, KNoClip},
        {"gone with its owner before the read", {"never asked"}, true, KNoClip},
    };
    for (const auto& c : cases) {
        const TTrace trace(c.Name);
        TWin32Clipboard clipboard;
        TRenderingOwner owner(c.Renders);
        owner.Offer();
        if (c.OwnerLeaves)
            owner.Leave();
        QB_CHECK_EQ(Notify(clipboard), c.Expected);
    }
}

QB_TEST(Win32Clipboard, WaitsBrieflyForAnotherHolder)
{
    TWin32Clipboard clipboard;
    PutOnClipboard(CF_TEXT, std::string("held\0", 5));
    {
        THolder holder;
        // Released while the reader retries: well inside its attempts.
        std::thread release([&] {
            ::Sleep(TWin32Clipboard::KOpenPauseMs * 2);
            holder.Release();
        });
        QB_CHECK_EQ(Notify(clipboard), Clip("held"));
        release.join();
    }
    PutOnClipboard(CF_TEXT, std::string("held again\0", 11));
    {
        // Held throughout: the read gives up rather than freezing the program, and says so.
        THolder holder;
        QB_CHECK_EQ(Notify(clipboard), KNoClip);
        QB_CHECK_EQ(clipboard.UnopenedChanges(), std::uint64_t{1});
    }
    // The failed read neither left the clipboard open nor used up the change.
    QB_CHECK_EQ(Notify(clipboard), Clip("held again"));
}

// Wine lets a second thread open the clipboard for no window while another holds it so: the read
// must still wait for the copy to be finished.
QB_TEST(Win32Clipboard, NeverReadsACopyHalfMade)
{
    TWin32Clipboard clipboard;
    THalfMadeCopy copy("half made", "finished");
    std::thread finish([&] {
        ::Sleep(TWin32Clipboard::KOpenPauseMs * 3);
        copy.Finish();
    });
    const TAnswer answer = Notify(clipboard);
    finish.join();
    QB_CHECK_EQ(answer, Clip("finished"));
}

// Wine's bridge to the X11 clipboard may announce one copy of an X program twice, under two sequence
// numbers: the same owner window and text moments apart are one copy. The same text from another owner,
// or another text, is a copy of its own.
QB_TEST(Win32Clipboard, ACopyAnnouncedAgainIsOneClip)
{
    const TUniqueWindow bridge(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                                 ::GetModuleHandleW(nullptr), nullptr));
    auto placeAs = [](HWND owner, const std::string& text) {
        QB_CHECK(::OpenClipboard(owner));
        ::EmptyClipboard();
        ::SetClipboardData(CF_TEXT, Block(text + '\0'));
        ::CloseClipboard();
    };
    TWin32Clipboard clipboard;
    placeAs(bridge.Get(), "from X");
    QB_CHECK_EQ(Notify(clipboard), Clip("from X"));
    placeAs(bridge.Get(), "from X");
    QB_CHECK_EQ(Notify(clipboard), KNoClip);
    QB_CHECK_EQ(clipboard.RepeatedChanges(), std::uint64_t{1});
    placeAs(bridge.Get(), "another text");
    QB_CHECK_EQ(Notify(clipboard), Clip("another text"));
    placeAs(nullptr, "another text");
    QB_CHECK_EQ(Notify(clipboard), Clip("another text"));
}

} // namespace quillbox::win32::test
