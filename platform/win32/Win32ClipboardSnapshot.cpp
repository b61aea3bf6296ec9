#include "platform/win32/Win32ClipboardSnapshot.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

namespace quillbox::win32 {

namespace {

// OpenClipboard / CloseClipboard for one scope, one attempt.
class TOpenClipboard
{
public:
    explicit TOpenClipboard(HWND window) noexcept : FOpen(::OpenClipboard(window) != FALSE) {}
    TOpenClipboard(const TOpenClipboard&) = delete;
    TOpenClipboard& operator=(const TOpenClipboard&) = delete;
    TOpenClipboard(TOpenClipboard&&) = delete;
    TOpenClipboard& operator=(TOpenClipboard&&) = delete;
    ~TOpenClipboard()
    {
        if (FOpen)
            ::CloseClipboard();
    }
    bool Open() const noexcept { return FOpen; }

private:
    bool FOpen;
};

class TGlobalLock
{
public:
    explicit TGlobalLock(HGLOBAL memory) noexcept : FMemory(memory), FData(::GlobalLock(memory)) {}
    TGlobalLock(const TGlobalLock&) = delete;
    TGlobalLock& operator=(const TGlobalLock&) = delete;
    TGlobalLock(TGlobalLock&&) = delete;
    TGlobalLock& operator=(TGlobalLock&&) = delete;
    ~TGlobalLock()
    {
        if (FData != nullptr)
            ::GlobalUnlock(FMemory);
    }
    const char* Data() const noexcept { return static_cast<const char*>(FData); }

private:
    HGLOBAL FMemory;
    void* FData;
};

// The markers with which password managers ask clipboard monitors not to record a copy
// (https://learn.microsoft.com/windows/win32/dataxchg/clipboard-formats#cloud-clipboard-and-clipboard-history-formats).
// Called with the clipboard open.
bool MarkedDoNotRecord()
{
    static const UINT exclude = ::RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing");
    static const UINT ignore = ::RegisterClipboardFormatW(L"Clipboard Viewer Ignore");
    static const UINT history = ::RegisterClipboardFormatW(L"CanIncludeInClipboardHistory");
    if ((exclude != 0 && ::IsClipboardFormatAvailable(exclude)) ||
        (ignore != 0 && ::IsClipboardFormatAvailable(ignore)))
        return true;
    if (history == 0 || !::IsClipboardFormatAvailable(history))
        return false;
    // Only a DWORD of zero says "not for the history".
    const HANDLE memory = ::GetClipboardData(history);
    if (memory == nullptr || ::GlobalSize(memory) < sizeof(DWORD))
        return false;
    const TGlobalLock lock(memory);
    if (lock.Data() == nullptr)
        return false;
    DWORD value = 1;
    std::memcpy(&value, lock.Data(), sizeof value);
    return value == 0;
}

// The Unicode text beside the 8-bit one, copied out while the clipboard is open; comparing the two
// is left until it is closed again.
void ReadUnicodeText(TClipboardSnapshot& snapshot)
{
    // Formats are listed in the order their owner placed them, the ones the system converts after
    // (https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-enumclipboardformats): a
    // CF_TEXT placed first is the original, which loses nothing, and its Unicode form is not read.
    UINT format = 0;
    while ((format = ::EnumClipboardFormats(format)) != 0 && format != CF_TEXT && format != CF_UNICODETEXT) {
    }
    if (format != CF_UNICODETEXT)
        return;
    const HANDLE memory = ::GetClipboardData(CF_UNICODETEXT);
    if (memory == nullptr)
        return;
    const TGlobalLock lock(memory);
    if (lock.Data() == nullptr)
        return;
    const std::size_t units = ::GlobalSize(memory) / sizeof(char16_t);
    std::u16string text(units, u'\0');
    std::memcpy(text.data(), lock.Data(), units * sizeof(char16_t));
    text.resize(std::min(text.size(), text.find(u'\0')));
    snapshot.Unicode = std::move(text);
}

enum class TRead {
    Done,
    NotRendered,
};

// The text of the change on the open clipboard into `snapshot`. Every text format the capture reads
// is read here.
TRead ReadText(TClipboardSnapshot& snapshot)
{
    const HANDLE memory = ::GetClipboardData(CF_TEXT);
    if (memory == nullptr) {
        // Still offered: its owner renders on request and has not yet (Wine's bridge to the X11
        // clipboard fetches the text from the X owner then). No longer offered: the text is gone.
        snapshot.TextOffered = ::IsClipboardFormatAvailable(CF_TEXT) != FALSE;
        return snapshot.TextOffered ? TRead::NotRendered : TRead::Done;
    }
    const TGlobalLock lock(memory);
    if (lock.Data() == nullptr)
        return TRead::Done;
    // The block may be larger than the text and need not end in a zero byte of its own. The
    // clipboard keeps the block, which may go with the next change, so the bytes are copied now.
    const std::size_t size = ::GlobalSize(memory);
    const void* zero = std::memchr(lock.Data(), 0, size);
    snapshot.Text.assign(lock.Data(), zero != nullptr ? static_cast<const char*>(zero) : lock.Data() + size);
    ReadUnicodeText(snapshot);
    return TRead::Done;
}

// Wine's X11 driver owns the clipboard for X programs through a window of this class, made by
// explorer.exe (dlls/winex11.drv/clipboard.c, Wine 8.0). The class is asked while the clipboard is
// open, so that the owner cannot have gone meanwhile.
bool IsWineBridge(HWND owner)
{
    if (owner == nullptr)
        return false;
    static constexpr std::wstring_view bridgeClass = L"__wine_clipboard_manager";
    wchar_t name[64] = {};
    const int length = ::GetClassNameW(owner, name, static_cast<int>(std::size(name)));
    return length > 0 && std::wstring_view(name, static_cast<std::size_t>(length)) == bridgeClass;
}

} // namespace

TClipboardSnapshot TakeClipboardSnapshot(HWND window, DWORD patienceMs, DWORD pauseMs)
{
    TClipboardSnapshot snapshot;
    const ULONGLONG end = ::GetTickCount64() + patienceMs;
    for (bool first = true;; first = false) {
        // The program that changed the clipboard may still hold it for a moment while it adds further
        // formats, and an owner that renders on request needs it closed to answer.
        if (!first) {
            if (::GetTickCount64() >= end)
                return snapshot;
            ::Sleep(pauseMs);
        }
        const TOpenClipboard clipboard(window);
        if (!clipboard.Open())
            continue;
        snapshot = TClipboardSnapshot{};
        snapshot.Opened = true;
        snapshot.Sequence = ::GetClipboardSequenceNumber();
        snapshot.Owner = ::GetClipboardOwner();
        snapshot.OwnerIsWineBridge = IsWineBridge(snapshot.Owner);
        snapshot.TextOffered = ::IsClipboardFormatAvailable(CF_TEXT) != FALSE;
        if (!snapshot.TextOffered)
            return snapshot;
        // A secret is never read at all.
        snapshot.DoNotRecord = MarkedDoNotRecord();
        if (snapshot.DoNotRecord || ReadText(snapshot) == TRead::Done)
            return snapshot;
    }
}

} // namespace quillbox::win32
