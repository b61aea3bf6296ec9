#include "ClipCopies.h"

#include "platform/win32/Win32Api.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quillbox::win32::bench {

bool Copy(const std::string& text)
{
    bool open = false;
    for (const auto end = TClock::now() + KPatience; !open && TClock::now() < end;) {
        open = ::OpenClipboard(nullptr) != FALSE;
        if (!open)
            ::Sleep(1);
    }
    if (!open)
        return false;
    ::EmptyClipboard();
    // The clipboard owns the block once SetClipboardData has taken it.
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    bool set = false;
    if (memory != nullptr) {
        std::memcpy(::GlobalLock(memory), text.c_str(), text.size() + 1);
        ::GlobalUnlock(memory);
        set = ::SetClipboardData(CF_TEXT, memory) != nullptr;
        if (!set)
            ::GlobalFree(memory);
    }
    ::CloseClipboard();
    return set;
}

} // namespace quillbox::win32::bench
