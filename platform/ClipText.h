#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillbox {

// The bytes a clip file gets on a platform whose clipboard offers both an 8-bit text in the system's
// code page and the Unicode text it came from (Windows: CF_TEXT and CF_UNICODETEXT). The 8-bit text is
// written byte for byte whenever it holds the whole text; only a text the code page cannot hold (an
// emoji, Hebrew on a Japanese system) is written as UTF-8 behind a byte-order mark, so that editors read
// it right and no character is replaced by "?".
// `ansi`: the 8-bit text up to its first zero byte. `unicode`: the Unicode text up to its first zero,
// none when the clipboard does not offer it. `ansiAsUnicode`: `ansi` converted back to Unicode with the
// same code page.
std::string ChooseClipBytes(std::string ansi, const std::optional<std::u16string>& unicode,
                            std::u16string_view ansiAsUnicode);

// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// The UTF-8 byte-order mark.
inline constexpr std::string_view KUtf8Bom = "\xEF\xBB\xBF";

} // namespace quillbox
