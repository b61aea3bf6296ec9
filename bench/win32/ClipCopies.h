#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace quillbox::win32::bench {

// The copies the latency bench makes, as another Windows program makes them.

using TClock = std::chrono::steady_clock;

// How long the bench waits for the clipboard, a file or a save before it gives up on it.
constexpr auto KPatience = std::chrono::seconds(5);

// The text of copy `index`: "clip INDEX " and filler up to `size` bytes, different for every index.
std::string ClipText(int index, std::size_t size);

// The index a clip file's text names, or nullopt for a file that is not one of ours.
std::optional<int> ClipIndex(const std::string& text);

// Puts `text` on the clipboard as CF_TEXT, as a Windows program copies. Quillbox may still hold the
// clipboard after a copy it did not save, so the open is retried for a while.
bool Copy(const std::string& text);

} // namespace quillbox::win32::bench
