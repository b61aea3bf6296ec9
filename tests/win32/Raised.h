#pragma once

#include <optional>
#include <utility>

namespace quillbox::win32::test {

// The exception of type E that `step` raises, so that a test can look at its code and message;
// nullopt when it raises none. Any other exception goes on, and GoogleTest reports it.
template <class E, class F>
std::optional<E> Raised(F&& step)
{
    try {
        std::forward<F>(step)();
    } catch (const E& e) {
        return e;
    }
    return std::nullopt;
}

} // namespace quillbox::win32::test
