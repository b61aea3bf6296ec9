#pragma once

#include <chrono>
#include <functional>

namespace quillbox::qt::test {

// Runs this thread's event loop until `done` holds or `timeout` has passed; whether `done` holds.
// `done` is asked before any event is handled, so that a condition already met is not undone.
[[nodiscard]] bool ProcessEventsUntil(const std::function<bool()>& done,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Runs this thread's event loop for `duration`.
void ProcessEventsFor(std::chrono::milliseconds duration);

} // namespace quillbox::qt::test
