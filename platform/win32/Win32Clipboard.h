#pragma once

#include "platform/Clipboard.h"

#include "platform/win32/Win32ClipboardSnapshot.h"
#include "platform/win32/Win32Handles.h"

#include <cstdint>
#include <optional>

namespace quillbox::win32 {

// The clipboard's CF_TEXT, byte for byte in the system's ANSI code page (the system converts Unicode
// text put there by other programs), taken once per change notification; a text that the code page
// cannot hold (CF_TEXT does not convert back to the CF_UNICODETEXT beside it) is given as UTF-8 behind
// a byte-order mark instead. HasText opens the clipboard
// once and takes a snapshot of the change it holds (its sequence number, the do-not-record markers,
// the text); DoNotRecord and GetText answer from that snapshot, so the three answers always describe
// one and the same change. The clipboard is opened only for that read, never across a dialog.
// Invariant: one sequence number gives at most one clip. A notification that arrives after the
// clipboard has moved on finds a change that an earlier notification already took, and gives no text.
// Invariant: a change that gives a clip gives a non-empty text.
class TWin32Clipboard final : public IClipboard
{
public:
    // How long an open is tried while another program holds the clipboard, and the pause between the
    // attempts: short, so that a read finds its way in between the copies of a program that copies back
    // to back. A time rather than a count, since Sleep(1) lasts up to a timer tick (15.6 ms by default)
    // on Windows and about 1 ms under Wine.
    static constexpr DWORD KOpenPatienceMs = 200;
    static constexpr DWORD KOpenPauseMs = 1;

    // A change that Wine's bridge places with the same text as the change just before, which the bridge
    // placed too, this soon after it, is taken for the same copy announced again.
    static constexpr ULONGLONG KSameCopyWithinMs = 1000;

    bool HasText() override;
    bool DoNotRecord() override;
    std::string GetText() override;

    // Notifications whose change had already been taken for an earlier one, or that announced the same
    // copy again.
    std::uint64_t RepeatedChanges() const noexcept { return FRepeated; }
    // Notifications for which the clipboard could not be opened within the patience.
    std::uint64_t UnopenedChanges() const noexcept { return FUnopened; }

private:
    bool AnnouncedAgain();
    // The change just read gives no clip: the next one cannot repeat the one before it.
    void ForgetLastClip();

    // The clipboard is opened for this window of the reading thread, made at the first read.
    TUniqueWindow FWindow;
    TClipboardSnapshot FSnapshot;
    // Whether FSnapshot is the change of the notification being answered, and gives a clip.
    bool FCurrent = false;
    std::optional<DWORD> FTaken;
    std::uint64_t FRepeated = 0;
    std::uint64_t FUnopened = 0;
    // The change just before, when the bridge placed it and it gave a clip: its owner, its text and
    // when it was first announced.
    HWND FLastOwner = nullptr;
    std::string FLastText;
    ULONGLONG FLastAt = 0;
};

} // namespace quillbox::win32
