#include "platform/win32/Win32Clipboard.h"

#include <utility>

namespace quillbox::win32 {

bool TWin32Clipboard::HasText()
{
    FCurrent = false;
    FSnapshot = TakeClipboardSnapshot(KOpenAttempts, KOpenPauseMs);
    if (!FSnapshot.Opened) {
        ++FUnopened;
        return false;
    }
    // Sequence numbers only grow while the system runs, so the last one taken is the only one a
    // later notification can find again.
    if (FTaken == FSnapshot.Sequence) {
        ++FRepeated;
        return false;
    }
    FTaken = FSnapshot.Sequence;
    // A marked change answers here as text, so that DoNotRecord is asked and refuses it.
    FCurrent = FSnapshot.DoNotRecord || !FSnapshot.Text.empty();
    return FCurrent;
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
