#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace quillbox::win32::bench {

// The latency bench's command line (its usage is in ClipLatency_win32.cpp).
struct TOptions
{
    std::wstring Log;
    std::wstring ViewerLog;
    int GapMs = -1;
    std::size_t Large = 0;
    std::wstring Base;
    int Count = 0;
    std::size_t Size = 0;
};

// The options, or nullopt for a command line that is not the usage.
std::optional<TOptions> ParseOptions(int argc, wchar_t** argv);

} // namespace quillbox::win32::bench
