/*
 * Parses the bench's command line. Options taking a value may appear anywhere, and exactly three
 * positional arguments must remain: base directory, count and size.
 */
#include "LatencyOptions.h"

#include <cwchar>
#include <vector>

namespace quillbox::win32::bench {

std::optional<TOptions> ParseOptions(int argc, wchar_t** argv)
{
    TOptions options;
    std::vector<std::wstring> rest;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        // A flag given last, with no value after it, falls into `rest` and so makes the positional
        // count wrong.
        if (arg == L"--log" && i + 1 < argc)
            options.Log = argv[++i];
        else if (arg == L"--viewer-log" && i + 1 < argc)
            options.ViewerLog = argv[++i];
        else if (arg == L"--gap" && i + 1 < argc)
            options.GapMs = static_cast<int>(std::wcstol(argv[++i], nullptr, 10));
        else if (arg == L"--large" && i + 1 < argc)
            options.Large = std::wcstoul(argv[++i], nullptr, 10);
        else
            rest.push_back(arg);
    }
    if (rest.size() != 3)
        return std::nullopt;
    options.Base = rest[0];
    options.Count = std::wcstol(rest[1].c_str(), nullptr, 10);
    options.Size = std::wcstoul(rest[2].c_str(), nullptr, 10);
    // --gap and --viewer-log must come together or not at all. A size under 16 or a count of 0 or
    // less is rejected.
    if (options.Count <= 0 || options.Size < 16 || (options.GapMs >= 0) == options.ViewerLog.empty())
        return std::nullopt;
    return options;
}

} // namespace quillbox::win32::bench
