#pragma once

#include "platform/qt/x11/XcbConnection.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillbox::qt {

// The atoms a selection's text is asked for and answered in (ICCCM §2.6.2,
// https://x.org/releases/X11R7.7/doc/xorg-docs/icccm/icccm.html#Target_Atoms), interned once per
// connection.
struct TXcbSelectionAtoms
{
    static TXcbSelectionAtoms Intern(const TXcbConnection& connection);

    xcb_atom_t Targets, Incr, Utf8String, TextPlainUtf8, Text, CompoundText, PasswordHint;

    // The text targets we ask for, best first.
    std::vector<xcb_atom_t> TextTargets() const;
};

// Selection data of `type` as UTF-8 text up to its first zero byte; nullopt when the type is no text
// we can decode (compound text only while it stays ASCII).
std::optional<std::string> DecodeSelectionText(const TXcbSelectionAtoms& atoms, xcb_atom_t type, std::string data);

// The text of `data` in ISO 8859-1, the encoding of the STRING target, as UTF-8.
std::string Latin1ToUtf8(std::string_view data);

} // namespace quillbox::qt
