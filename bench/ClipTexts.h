// The texts the benchmarks copy, on every platform, and how a saved file names its copy.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace quillbox::bench {

// The text of copy `index`: "clip INDEX " and filler up to `size` bytes, different for every index.
inline std::string ClipText(int index, std::size_t size)
{
    std::string text = "clip " + std::to_string(index) + " ";
    for (std::size_t i = 0; text.size() < size; ++i)
        text += static_cast<char>('a' + (static_cast<std::size_t>(index) * 7 + i) % 26);
    return text;
}

// The index a clip file's text names, or nullopt for a file that is not one of ours.
inline std::optional<int> ClipIndex(const std::string& text)
{
    if (text.rfind("clip ", 0) != 0)
        return std::nullopt;
    char* end = nullptr;
    const long index = std::strtol(text.c_str() + 5, &end, 10);
    if (end == text.c_str() + 5 || *end != ' ')
        return std::nullopt;
    return static_cast<int>(index);
}

} // namespace quillbox::bench
