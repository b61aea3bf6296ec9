/*
 * Interns the text-related atoms once per connection and turns selection reply bytes into UTF-8.
 * STRING is converted from Latin-1 and the two UTF-8 types pass through unchanged. Compound text
 * is accepted only while it stays plain ASCII, and any other type is refused. Accepted text is cut
 * at its first zero byte.
 */
#include "platform/qt/x11/XcbSelectionText.h"

namespace quillbox::qt {

TXcbSelectionAtoms TXcbSelectionAtoms::Intern(const TXcbConnection& connection)
{
    // Each Atom call is its own round trip; a failed one leaves XCB_ATOM_NONE in that field.
    TXcbSelectionAtoms atoms{};
    atoms.Targets = connection.Atom("TARGETS");
    atoms.Incr = connection.Atom("INCR");
    atoms.Utf8String = connection.Atom("UTF8_STRING");
    atoms.TextPlainUtf8 = connection.Atom("text/plain;charset=utf-8");
    atoms.Text = connection.Atom("TEXT");
    atoms.CompoundText = connection.Atom("COMPOUND_TEXT");
    atoms.PasswordHint = connection.Atom("x-kde-passwordManagerHint");
    return atoms;
}

std::vector<xcb_atom_t> TXcbSelectionAtoms::TextTargets() const
{
    return {Utf8String, TextPlainUtf8, XCB_ATOM_STRING, Text};
}

std::optional<std::string> DecodeSelectionText(const TXcbSelectionAtoms& atoms, xcb_atom_t type, std::string data)
{
    if (type == XCB_ATOM_STRING) {
        data = Latin1ToUtf8(data);
    } else if (type == atoms.CompoundText) {
        // Compound text is ASCII until its first escape sequence switches character sets; only that
        // part can be taken without a converter.
        for (const char ch : data)
            if (static_cast<unsigned char>(ch) >= 0x80 || ch == '\x1b')
                return std::nullopt;
    } else if (type != atoms.Utf8String && type != atoms.TextPlainUtf8) {
        return std::nullopt;
    }
    // For example, "ab\0cd" becomes "ab".
    if (const auto zero = data.find('\0'); zero != std::string::npos)
        data.resize(zero);
    return data;
}

std::string Latin1ToUtf8(std::string_view data)
{
    std::string text;
    // The output is at least as long as the input and at most twice as long, since each byte
    // yields one or two bytes.
    text.reserve(data.size());
    for (const char ch : data) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x80) {
            text.push_back(ch);
        } else {
            // A byte from 0x80 up becomes two bytes. For example, 0xE9 gives 0xC0|3 = 0xC3, then
            // 0x80|0x29 = 0xA9, so C3 A9.
            text.push_back(static_cast<char>(0xc0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3f)));
        }
    }
    return text;
}

} // namespace quillbox::qt
