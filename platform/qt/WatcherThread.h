#pragma once

#include "platform/posix/UniqueFd.h"

#include <functional>
#include <thread>

namespace quillbox::qt {

// A clipboard watcher's thread and the eventfd that tells its loop to stop. The loop polls WakeFd()
// beside its connection and returns once it is readable. What the loop raises ends the watching and is
// said on stderr; the program goes on without it.
class TWatcherThread
{
public:
    // Throws std::system_error when there can be no eventfd: the thread could not be stopped.
    TWatcherThread();
    TWatcherThread(const TWatcherThread&) = delete;
    TWatcherThread& operator=(const TWatcherThread&) = delete;
    ~TWatcherThread() { Stop(); }

    void Start(std::function<void()> loop);
    // Wakes the loop and joins the thread; nothing when none runs.
    void Stop() noexcept;
    int WakeFd() const { return FWake.Get(); }

private:
    posix::TUniqueFd FWake;
    std::thread FThread;
};

} // namespace quillbox::qt
