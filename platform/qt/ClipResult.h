#pragma once

#include <string>

namespace quillbox::qt {

// What a watcher fetched for one clipboard change.
struct TClipResult
{
    enum class TKind { NoText, Text, DoNotRecord };
    TKind Kind = TKind::NoText;
    std::string Text; // the UTF-8 text up to its first zero byte, when Kind is Text
};

} // namespace quillbox::qt
