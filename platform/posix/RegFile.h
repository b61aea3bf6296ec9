#pragma once

#include "platform/posix/RegFileTree.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quillbox::posix {

// The text of a registry file is that of a regedit export ("Windows Registry Editor Version 5.00"): read in
// the forms people and other tools write, and written in one canonical form.

// Where and why a registry file does not parse. Line is 1-based.
struct TRegParseError
{
    std::size_t Line = 0;
    std::string Message;
};

// Parses the text of a registry file. On failure returns false with error set and tree left empty.
bool ParseRegFile(std::string_view text, TRegFileTree& tree, TRegParseError& error);

// The text of a registry file holding tree, with "\n" line ends.
std::string SerializeRegFile(const TRegFileTree& tree);

} // namespace quillbox::posix
