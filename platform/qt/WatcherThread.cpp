/*
 * Runs a clipboard watcher's loop on a thread of its own and stops it by writing to a nonblocking
 * eventfd that the loop polls, then joining.
 */
#include "platform/qt/WatcherThread.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace quillbox::qt {

TWatcherThread::TWatcherThread() : FWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!FWake.Valid())
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

void TWatcherThread::Start(std::function<void()> loop)
{
    // Everything the loop raises is caught here, so a failure ends only the watching and never
    // terminates the program.
    FThread = std::thread([loop = std::move(loop)]() noexcept {
        try {
            loop();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quillbox: the clipboard watcher stopped: %s\n", e.what());
        } catch (...) {
            std::fputs("quillbox: the clipboard watcher stopped\n", stderr);
        }
    });
}

void TWatcherThread::Stop() noexcept
{
    if (!FThread.joinable())
        return;
    // An eventfd write adds an 8-byte counter; any nonzero count makes the descriptor readable to
    // the loop's poll.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(FWake.Get(), &one, sizeof one);
    FThread.join();
}

} // namespace quillbox::qt
