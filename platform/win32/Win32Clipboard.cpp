#include "platform/win32/Win32Clipboard.h"

#include "platform/ClipText.h"
#include "platform/win32/WideText.h"

#include <string>
#include <utility>

namespace quillbox::win32 {

bool TWin32Clipboard::HasText()
{
    FCurrent = false;
    // Sequence numbers only grow while the system runs, so the last one taken is the only one a
    // later notification can find again. Unchanged since it was taken, it needs no opening: a program
    // that fell behind catches up on its notifications without holding the clipboard up for each.
    if (FTaken == ::GetClipboardSequenceNumber()) {
        ++FRepeated;
        return false;
    }
    if (!FWindow.Valid())
        FWindow.Reset(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        ::GetModuleHandleW(nullptr), nullptr));
    FSnapshot = TakeClipboardSnapshot(FWindow.Get(), KOpenPatienceMs, KOpenPauseMs);
    if (!FSnapshot.Opened) {
        ++FUnopened;
        ForgetLastClip();
        return false;
    }
    FTaken = FSnapshot.Sequence;
    if (FSnapshot.Unicode) {
        // Only a text the code page could not hold is written otherwise than byte for byte.
        const std::u16string ansiAsUnicode = AnsiToUtf16(FSnapshot.Text);
        FSnapshot.Text = ChooseClipBytes(std::move(FSnapshot.Text), FSnapshot.Unicode, ansiAsUnicode);
        FSnapshot.Unicode.reset();
    }
    // A marked change answers here as text, so that DoNotRecord is asked and refuses it.
    FCurrent = FSnapshot.DoNotRecord || !FSnapshot.Text.empty();
    if (!FCurrent || FSnapshot.DoNotRecord) {
        ForgetLastClip();
        return FCurrent;
    }
    if (AnnouncedAgain()) {
        ++FRepeated;
        FCurrent = false;
    }
    return FCurrent;
}

bool TWin32Clipboard::AnnouncedAgain()
{
    // Wine's bridge to the X11 clipboard (Wine 8.0) at times announces one copy of an X program as two
    // changes, each with a sequence number of its own: the same owner window, the same text, moments
    // apart. Such a second announcement is no new copy; it would save the text twice. Only the bridge
    // is suspected: on Windows every program using the OLE clipboard owns it through one hidden window
    // per thread, so the same owner and text twice is a user copying the same text twice.
    if (!FSnapshot.OwnerIsWineBridge) {
        ForgetLastClip();
        return false;
    }
    const ULONGLONG now = ::GetTickCount64();
    // Measured from the first announcement: repeats do not stretch the window, so a text copied again
    // and again in an X program is still saved each time the window has passed.
    if (FSnapshot.Owner == FLastOwner && now - FLastAt < KSameCopyWithinMs && FSnapshot.Text == FLastText) {
        ForgetLastClip();
        return true;
    }
    FLastOwner = FSnapshot.Owner;
    FLastText = FSnapshot.Text;
    FLastAt = now;
    return false;
}

void TWin32Clipboard::ForgetLastClip()
{
    FLastOwner = nullptr;
    FLastText.clear();
    FLastText.shrink_to_fit();
}

bool TWin32Clipboard::DoNotRecord()
{
    return FCurrent && FSnapshot.DoNotRecord;
}

std::string TWin32Clipboard::GetText()
{
    if (!FCurrent || FSnapshot.DoNotRecord)
        return {};
    // The text goes with its one clip.
    FCurrent = false;
    return std::exchange(FSnapshot.Text, {});
}

} // namespace quillbox::win32
