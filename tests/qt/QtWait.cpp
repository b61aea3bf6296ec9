#include "QtWait.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <thread>

namespace quillbox::qt::test {

namespace {

using TClock = std::chrono::steady_clock;

// One pass of the loop: the events waiting now and the objects whose deletion they scheduled. Events
// posted meanwhile wait for the next pass, so that the caller sees every change in between.
void ProcessWaitingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Sleeps a little, never past `end`, so that other threads and processes get on meanwhile.
void Pause(TClock::time_point end)
{
    std::this_thread::sleep_for(std::min<TClock::duration>(std::chrono::milliseconds(10), end - TClock::now()));
}

} // namespace

bool ProcessEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    if (done())
        return true;
    const TClock::time_point end = TClock::now() + timeout;
    do {
        ProcessWaitingEvents();
        if (done())
            return true;
        Pause(end);
    } while (TClock::now() < end);
    return done();
}

void ProcessEventsFor(std::chrono::milliseconds duration)
{
    const TClock::time_point end = TClock::now() + duration;
    do {
        ProcessWaitingEvents();
        Pause(end);
    } while (TClock::now() < end);
}

} // namespace quillbox::qt::test
