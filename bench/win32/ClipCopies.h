#pragma once

#include "bench/ClipTexts.h"

#include <chrono>
#include <string>

namespace quillbox::win32::bench {

// The copies the latency bench makes, as another Windows program makes them.

using TClock = std::chrono::steady_clock;

// How long the bench waits for the clipboard, a file or a save before it gives up on it.
constexpr auto KPatience = std::chrono::seconds(5);

using quillbox::bench::ClipIndex;
using quillbox::bench::ClipText;

// Puts `text` on the clipboard as CF_TEXT, as a Windows program copies. Quillbox may still hold the
// clipboard after a copy it did not save, so the open is retried for a while.
bool Copy(const std::string& text);

} // namespace quillbox::win32::bench
