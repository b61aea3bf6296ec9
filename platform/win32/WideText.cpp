/*
 * Converts the core's UTF-8 to and from Windows wide text, and ANSI code-page text to UTF-16. Each
 * conversion calls the system twice: first with no buffer to learn the output length, then into a
 * string of exactly that size. Empty input returns empty without calling the API.
 */
#include "platform/win32/WideText.h"

#include "platform/win32/Win32Api.h"

namespace quillbox::win32 {

std::wstring Utf8ToWide(std::string_view text)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    // A null buffer with size 0 makes the call return only the needed count of UTF-16 units.
    const int wideLength = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), wideLength);
    return wide;
}

std::string WideToUtf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    const int utf8Length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(utf8Length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), utf8Length, nullptr, nullptr);
    return utf8;
}

std::u16string AnsiToUtf16(std::string_view text)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    const int wideLength = ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), wideLength);
    // wchar_t is 16 bits on Windows, so each unit copies unchanged into char16_t.
    return {wide.begin(), wide.end()};
}

} // namespace quillbox::win32
