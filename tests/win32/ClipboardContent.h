#pragma once

#include "platform/win32/Win32Clipboard.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace quillbox::win32::test {

// What the clipboard tests put on the clipboard, and what the capture learns from one notification.

// `text` in the system's ANSI code page, as the system converts CF_UNICODETEXT to CF_TEXT.
std::string Ansi(const std::wstring& text);
// The bytes of a CF_UNICODETEXT block holding `text` and its terminating zero.
std::string Utf16Bytes(const std::wstring& text);
std::string Dword(DWORD value);

// A movable block holding `bytes`; a marker of no bytes still gets one, as GlobalLock gives no pointer
// for none.
HGLOBAL Block(const std::string& bytes);

struct TFormat
{
    const wchar_t* Registered; // null for CF_TEXT, whose zero byte is added
    std::string Bytes;
};

// One change that puts every format given, as a program that copies several at once.
void PutFormats(const std::vector<TFormat>& formats);

// The formats by which a program marks a copy as not to be recorded by clipboard monitors.
constexpr const wchar_t* KExclude = L"ExcludeClipboardContentFromMonitorProcessing";
constexpr const wchar_t* KIgnore = L"Clipboard Viewer Ignore";
constexpr const wchar_t* KHistory = L"CanIncludeInClipboardHistory";

// What the capture learns from one notification, asking in the order it asks.
struct TAnswer
{
    bool HasText = false;
    bool DoNotRecord = false;
    std::string Text;
    bool operator==(const TAnswer&) const = default;
};

// Lets GoogleTest show an answer that differs from the one expected.
std::ostream& operator<<(std::ostream& out, const TAnswer& answer);

TAnswer Notify(TWin32Clipboard& clipboard);

inline const TAnswer KNoClip{};
inline const TAnswer KMarked{true, true, {}};
TAnswer Clip(std::string text);

} // namespace quillbox::win32::test
