/*
 * Builds the clipboard content the tests place and reads back what the capture makes of it. The
 * byte helpers feed Block, and PutFormats places several blocks in one open-empty-close round, so
 * the capture sees a single change. Notify asks the three questions in order and stops early.
 * TAnswer, Clip and operator<< let a test compare that result as one value.
 */
#include "ClipboardContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <utility>

namespace quillbox::win32::test {

std::string Ansi(const std::wstring& text)
{
    // The first call, with no buffer, returns the byte count needed, and the second fills a string
    // of that size; as the input length is given explicitly, no terminating zero is written.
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

HGLOBAL Block(const std::string& bytes)
{
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::max<std::size_t>(bytes.size(), 1));
    std::memcpy(::GlobalLock(memory), bytes.data(), bytes.size());
    ::GlobalUnlock(memory);
    return memory;
}

void PutFormats(const std::vector<TFormat>& formats)
{
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    for (const TFormat& format : formats) {
        // Only CF_TEXT gets a zero appended; registered formats go exactly as given, so a Dword
        // marker stays four bytes.
        if (format.Registered == nullptr)
            ::SetClipboardData(CF_TEXT, Block(format.Bytes + '\0'));
        else
            ::SetClipboardData(::RegisterClipboardFormatW(format.Registered), Block(format.Bytes));
    }
    ::CloseClipboard();
}

std::ostream& operator<<(std::ostream& out, const TAnswer& answer)
{
    return out << "{HasText " << answer.HasText << ", DoNotRecord " << answer.DoNotRecord << ", \"" << answer.Text
               << "\"}";
}

TAnswer Notify(TWin32Clipboard& clipboard)
{
    TAnswer answer;
    answer.HasText = clipboard.HasText();
    // With no text, the later questions are never asked, so the answer equals KNoClip; a marked
    // copy leaves Text empty and equals KMarked.
    if (!answer.HasText)
        return answer;
    answer.DoNotRecord = clipboard.DoNotRecord();
    if (!answer.DoNotRecord)
        answer.Text = clipboard.GetText();
    return answer;
}

TAnswer Clip(std::string text)
{
    return {true, false, std::move(text)};
}

} // namespace quillbox::win32::test
