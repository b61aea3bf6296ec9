#include "platform/posix/RegFile.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

namespace quillbox::posix {

namespace {

constexpr std::string_view VersionLine = "Windows Registry Editor Version 5.00";
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view HexDigits = "0123456789abcdef";

// Continued hex lines are wrapped so that no line, with its trailing "\", is wider than this.
constexpr std::size_t WrapColumn = 80;

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool ConsumeNoCase(std::string_view& s, std::string_view prefix)
{
    if (!EqualNoCase(s.substr(0, prefix.size()), prefix))
        return false;
    s.remove_prefix(prefix.size());
    return true;
}

// Reads the two hex digits at the start of s as one byte.
bool ReadHexByte(std::string_view s, char& byte)
{
    unsigned char value = 0;
    if (s.size() < 2 || std::from_chars(s.data(), s.data() + 2, value, 16).ptr != s.data() + 2)
        return false;
    byte = static_cast<char>(value);
    return true;
}

// Reads 1 to 8 hex digits making up all of s.
bool ParseHex32(std::string_view s, std::uint32_t& result)
{
    const char* end = s.data() + s.size();
    const auto [stop, error] = std::from_chars(s.data(), end, result, 16);
    return error == std::errc() && stop == end && s.size() <= 8;
}

// Whether text can be written between quotes and read back unchanged: well-formed UTF-8 (no overlong
// forms, surrogates or code points past U+10FFFF) without the control characters a name may not hold
// either, which a text editor would show ambiguously or a line split would break.
bool IsPlainText(std::string_view text)
{
    if (!TRegFileTree::IsValidValueName(text))
        return false;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The length of the sequence c starts, and the bounds of its second byte (RFC 3629, section 4).
        std::size_t length = 4;
        unsigned char low = 0x80, high = 0xbf;
        if (c < 0xc2 || c > 0xf4)
            return false;
        if (c <= 0xdf) {
            length = 2;
        } else if (c <= 0xef) {
            length = 3;
            low = c == 0xe0 ? 0xa0 : low;
            high = c == 0xed ? 0x9f : high;
        } else {
            low = c == 0xf0 ? 0x90 : low;
            high = c == 0xf4 ? 0x8f : high;
        }
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xbf))
                return false;
        }
        i += length;
    }
    return true;
}

void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

void AppendHexByte(std::string& out, char byte)
{
    out += HexDigits[static_cast<unsigned char>(byte) >> 4];
    out += HexDigits[static_cast<unsigned char>(byte) & 0xf];
}

void AppendValue(std::string& out, const TRegFileValue& value)
{
    std::string line;
    if (value.Name.empty())
        line = "@";
    else
        AppendQuoted(line, value.Name);
    line += '=';

    if (value.Type == TRegType::Sz && IsPlainText(value.Data)) {
        AppendQuoted(line, value.Data);
    } else if (value.Type == TRegType::Dword && value.Data.size() == 4) {
        line += "dword:";
        for (std::size_t i = 4; i-- > 0;)
            AppendHexByte(line, value.Data[i]);
    } else {
        line += "hex";
        if (value.Type != TRegType::Binary) {
            char digits[8];
            const auto end = std::to_chars(digits, digits + 8, static_cast<std::uint32_t>(value.Type), 16).ptr;
            line += '(' + std::string(digits, end) + ')';
        }
        line += ':';
        for (std::size_t i = 0; i < value.Data.size(); ++i) {
            const bool last = i + 1 == value.Data.size();
            if (line.size() + (last ? 2 : 3) + 1 > WrapColumn && line != "  ") {
                out += line + "\\\n";
                line = "  ";
            }
            AppendHexByte(line, value.Data[i]);
            if (!last)
                line += ',';
        }
    }
    out += line + '\n';
}

// The lines of a file, without their line end ("\n" or "\r\n") and with blanks trimmed at both ends. A final
// line end ends the last line; it does not start an empty one.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    do {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(Trim(line));
        text.remove_prefix(std::min(end + 1, text.size()));
    } while (!text.empty());
    return lines;
}

// The lines of a file and the one being read: Lines[At] is line At + 1.
struct TLines
{
    std::vector<std::string_view> Lines;
    std::size_t At = 0;
};

// Reads a quoted string at the start of s, leaving s after its closing quote; an error message on failure.
const char* ReadQuoted(std::string_view& s, std::string& result)
{
    result.clear();
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] == '"') {
            s.remove_prefix(i + 1);
            return nullptr;
        }
        if (s[i] == '\\' && i + 1 < s.size()) {
            if (s[i + 1] != '\\' && s[i + 1] != '"')
                return "invalid escape in quoted string";
            ++i;
        } else if (s[i] == '\\') {
            break;
        }
        result += s[i];
    }
    return "unterminated quoted string";
}

// Reads comma-separated bytes that go on over following lines while a line ends with "\". On failure,
// gives the message and sets line to where the data go wrong.
const char* ReadHexData(std::string_view segment, TLines& lines, std::string& data, std::size_t& line)
{
    std::string joined;
    std::vector<std::pair<std::size_t, std::size_t>> lineStarts; // offset in joined -> line number
    for (;;) {
        lineStarts.emplace_back(joined.size(), lines.At + 1);
        if (!segment.ends_with('\\')) {
            joined += segment;
            break;
        }
        joined += Trim(segment.substr(0, segment.size() - 1));
        if (lines.At + 1 == lines.Lines.size()) {
            line = lines.At + 1;
            return "value continues past the end of the file";
        }
        segment = lines.Lines[++lines.At];
    }

    std::size_t pos = 0;
    for (char byte = 0; ReadHexByte(std::string_view(joined).substr(pos), byte);) {
        data += byte;
        pos += 2;
        if (pos == joined.size() || joined[pos] != ',')
            break;
        ++pos;
    }
    if (pos == joined.size() && !joined.ends_with(','))
        return nullptr;
    for (const auto& [offset, number] : lineStarts)
        if (offset <= pos)
            line = number;
    return "invalid hex data";
}

// Reads the data of a value, the text after its "="; an error message on failure, with line set.
const char* ReadData(std::string_view s, TLines& lines, TRegType& type, std::string& data, std::size_t& line)
{
    type = TRegType::Sz;
    if (s.starts_with('"')) {
        if (const char* error = ReadQuoted(s, data))
            return error;
        return s.empty() ? nullptr : "unexpected text after value";
    }
    std::uint32_t number = 0;
    if (ConsumeNoCase(s, "dword:")) {
        if (!ParseHex32(s, number))
            return "invalid dword value";
        type = TRegType::Dword;
        for (int i = 0; i < 4; ++i)
            data += static_cast<char>((number >> (8 * i)) & 0xff);
        return nullptr;
    }
    if (ConsumeNoCase(s, "hex")) {
        number = static_cast<std::uint32_t>(TRegType::Binary);
        if (s.starts_with('(')) {
            const std::size_t close = s.find(')');
            if (close == std::string_view::npos || !ParseHex32(s.substr(1, close - 1), number))
                return "invalid hex value type";
            s.remove_prefix(close + 1);
        }
        if (!s.starts_with(':'))
            return "invalid hex value type";
        type = static_cast<TRegType>(number);
        return ReadHexData(s.substr(1), lines, data, line);
    }
    return s == "-" ? "value deletion is not supported" : "unknown value type";
}

// Reads the value line s into key; an error message on failure, with line set.
const char* ReadValue(std::string_view s, TLines& lines, TRegFileKey* key, std::size_t& line)
{
    if (key == nullptr)
        return "value before any key header";
    std::string name;
    if (s.starts_with('@'))
        s.remove_prefix(1);
    else if (const char* error = ReadQuoted(s, name))
        return error;
    s = Trim(s);
    if (!s.starts_with('='))
        return "expected '=' after value name";
    TRegType type = TRegType::None;
    std::string data;
    if (const char* error = ReadData(Trim(s.substr(1)), lines, type, data, line))
        return error;
    return key->SetValue(name, type, std::move(data)) ? nullptr : "control character in value name";
}

} // namespace

bool ParseRegFile(std::string_view text, TRegFileTree& tree, TRegParseError& error)
{
    tree = TRegFileTree();
    if (text.starts_with(Utf8Bom))
        text.remove_prefix(Utf8Bom.size());
    TLines lines{SplitLines(text)};
    TRegFileTree parsed;
    TRegFileKey* key = nullptr; // the key of the last header; stays valid until the next AddKey
    for (; lines.At < lines.Lines.size(); ++lines.At) {
        const std::string_view line = lines.Lines[lines.At];
        if ((lines.At == 0 && line == VersionLine) || line.empty() || line.starts_with(';'))
            continue;
        std::size_t errorLine = lines.At + 1;
        const char* message = nullptr;
        if (line.starts_with('[')) {
            const std::string_view path = line.substr(1, line.size() - 2);
            const bool closed = line.size() >= 2 && line.ends_with(']');
            if (closed && path.starts_with('-'))
                message = "key deletion is not supported";
            else if (!closed || (key = parsed.AddKey(path)) == nullptr)
                message = "malformed key header";
        } else if (line.starts_with('"') || line.starts_with('@')) {
            message = ReadValue(line, lines, key, errorLine);
        } else {
            message = "unrecognized line";
        }
        if (message != nullptr) {
            error = {errorLine, message};
            return false;
        }
    }
    tree = std::move(parsed);
    return true;
}

std::string SerializeRegFile(const TRegFileTree& tree)
{
    std::string out(VersionLine);
    out += "\n\n";
    for (const TRegFileKey& key : tree.Keys()) {
        out += '[' + key.Path() + "]\n";
        for (const TRegFileValue& value : key.Values())
            AppendValue(out, value);
        out += '\n';
    }
    return out;
}

} // namespace quillbox::posix
