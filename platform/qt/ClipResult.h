#pragma once

#include <chrono>
#include <string>

namespace quillbox::qt {

// What a watcher fetched for one clipboard change.
struct TClipResult
{
    enum class TKind { NoText, Text, DoNotRecord };
    TKind Kind = TKind::NoText;
    std::string Text; // the UTF-8 text up to its first zero byte, when Kind is Text
};

// How long a watcher waits for another program handing over one change's text: it gives up once the
// program has sent nothing for IdleTimeout, or after TotalLimit in all.
struct TTransferBounds
{
    std::chrono::milliseconds IdleTimeout{900};
    std::chrono::milliseconds TotalLimit{60000};
};

} // namespace quillbox::qt
