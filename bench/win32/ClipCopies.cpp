#include "ClipCopies.h"

#include "platform/win32/Win32Api.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quillbox::win32::bench {

std::string ClipText(int index, std::size_t size)
{
    std::string text = "clip " + std::to_string(index) + " ";
    for (std::size_t i = 0; text.size() < size; ++i)
        text += static_cast<char>('a' + (static_cast<std::size_t>(index) * 7 + i) % 26);
    text.resize(std::max(size, text.size()));
    return text;
}

std::optional<int> ClipIndex(const std::string& text)
{
    if (text.rfind("clip ", 0) != 0)
        return std::nullopt;
    char* end = nullptr;
    const long index = std::strtol(text.c_str() + 5, &end, 10);
    if (end == text.c_str() + 5 || *end != ' ')
        return std::nullopt;
    return static_cast<int>(index);
}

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
