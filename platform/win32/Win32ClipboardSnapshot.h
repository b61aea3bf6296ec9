#pragma once

#include "platform/win32/Win32Api.h"

#include <optional>
#include <string>

namespace quillbox::win32 {

// What one opening of the clipboard saw of one change: its sequence number and everything the capture
// asks about it, read while the clipboard was open, so that all of it belongs to that one change.
struct TClipboardSnapshot
{
    // False when the clipboard could not be opened within the patience: nothing below was read.
    bool Opened = false;
    // GetClipboardSequenceNumber while the clipboard was open; no other program can change it then.
    DWORD Sequence = 0;
    // GetClipboardOwner then: the window of the program that placed the change.
    HWND Owner = nullptr;
    // The owner is the window through which Wine's bridge places the copies of X11 programs.
    bool OwnerIsWineBridge = false;
    // The change offers 8-bit text (CF_TEXT, also when the system converts it from Unicode text).
    bool TextOffered = false;
    // The change carries a marker asking clipboard monitors not to record it; Text was then not read.
    bool DoNotRecord = false;
    // The text's bytes up to its first zero byte; empty when none could be had.
    std::string Text;
    // The Unicode text (CF_UNICODETEXT) up to its first zero, when the change offers it beside Text.
    std::optional<std::u16string> Unicode;
};

// Opens the clipboard for `window` (retried `pauseMs` apart for up to `patienceMs` while another
// program holds it) and reads the change it holds. The window makes the opening exclusive under Wine, which
// lets any number of threads open the clipboard for no window at once (wineserver's open_clipboard
// refuses only an opening for a different window, Wine 8.0): opened for none, the read could see a
// copy half made, between another program's EmptyClipboard and its CloseClipboard. An offered text that its owner has
// not rendered yet is asked again, with the clipboard closed between the attempts so that the owner can render it.
TClipboardSnapshot TakeClipboardSnapshot(HWND window, DWORD patienceMs, DWORD pauseMs);

} // namespace quillbox::win32
