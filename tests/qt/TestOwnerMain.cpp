// A clipboard owner for the end-to-end tests, run as a program of its own:
//   quillbox_test_owner --hang        owns CLIPBOARD and never answers
//   quillbox_test_owner --text TEXT   owns CLIPBOARD and serves TEXT
//   quillbox_test_owner --secret TEXT serves TEXT marked as a password manager marks it
//   quillbox_test_owner --die-mid-incr TEXT
//                                     serves TEXT by INCR, but closes its connection after the first
//                                     half; prints "died" then and exits
//   quillbox_test_owner --sequence COUNT PERIOD_MS PREFIX
//                                     makes COUNT copies, one every PERIOD_MS, each by a new owner (a
//                                     new X client, as a new program would); copy i (from 1) serves
//                                     "PREFIX i" followed by i % 50 dots. Prints "done ELAPSED_MS
//                                     CLOSEST_MS" after the last one, which it goes on serving; CLOSEST_MS
//                                     is the shortest time between two copies, as a loaded machine may
//                                     delay one towards the next.
// It prints "owner" once it owns the selection (the first copy's, for --sequence) and runs until SIGTERM
// or SIGINT.

#include "TestSelectionOwner.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <string>

namespace {

using quillbox::qt::test::TOwnerScript;
using quillbox::qt::test::TTestSelectionOwner;
using TClock = std::chrono::steady_clock;

// Earlier owners of a sequence stay connected a little while, as programs the user copied from do;
// only the newest one owns the selection.
constexpr std::size_t KOwnersKept = 4;

sigset_t EndSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

// Waits up to `timeout` for SIGTERM or SIGINT; true when one came.
bool EndSignalWithin(TClock::duration timeout)
{
    const sigset_t signals = EndSignals();
    const auto ns = std::max<long long>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count());
    const timespec wait{static_cast<std::time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    return sigtimedwait(&signals, nullptr, &wait) > 0;
}

// Waits for SIGTERM or SIGINT.
void WaitForEnd()
{
    const sigset_t signals = EndSignals();
    int received = 0;
    sigwait(&signals, &received);
}

void Say(const std::string& line)
{
    std::puts(line.c_str());
    std::fflush(stdout);
}

int ServeUntilEnd(const TOwnerScript& script)
{
    const TTestSelectionOwner owner(script);
    Say("owner");
    WaitForEnd();
    return 0;
}

int DieMidIncr(const std::string& text)
{
    TOwnerScript script;
    script.Text = text;
    script.IncrPiece = text.size() > 1 ? text.size() / 2 : 1;
    script.Fault = TOwnerScript::TFault::DieMidIncr;
    const TTestSelectionOwner owner(script);
    Say("owner");
    while (!owner.Died())
        if (EndSignalWithin(std::chrono::milliseconds(5)))
            return 0;
    Say("died");
    return 0;
}

int Sequence(long count, long periodMs, const std::string& prefix)
{
    std::deque<std::unique_ptr<TTestSelectionOwner>> owners;
    const auto start = TClock::now();
    auto previous = start;
    auto closest = std::chrono::milliseconds(periodMs * 2);
    for (long i = 1; i <= count; ++i) {
        TOwnerScript script;
        script.Text = prefix + " " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 50), '.');
        owners.push_back(std::make_unique<TTestSelectionOwner>(script));
        const auto owned = TClock::now();
        if (i > 1)
            closest = std::min(closest, std::chrono::duration_cast<std::chrono::milliseconds>(owned - previous));
        previous = owned;
        if (owners.size() > KOwnersKept)
            owners.pop_front();
        if (i == 1)
            Say("owner");
        if (i == count)
            break;
        // Kept to the schedule, not to the time each owner took to start.
        const auto next = start + std::chrono::milliseconds(periodMs * i);
        const auto now = TClock::now();
        if (next > now && EndSignalWithin(next - now))
            return 0;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
    Say("done " + std::to_string(elapsed) + " " + std::to_string(closest.count()));
    WaitForEnd();
    return 0;
}

// A whole positive decimal number, or 0.
long Count(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value > 0 ? value : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Blocked before any serving thread starts, so that only this thread receives them.
    const sigset_t signals = EndSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const std::string mode = argc > 1 ? argv[1] : "";
    TOwnerScript script;
    if (argc == 2 && mode == "--hang") {
        script.Fault = TOwnerScript::TFault::Hang;
        return ServeUntilEnd(script);
    }
    if (argc == 3 && mode == "--text") {
        script.Text = argv[2];
        return ServeUntilEnd(script);
    }
    if (argc == 3 && mode == "--secret") {
        script.Text = argv[2];
        script.Extra = {{"x-kde-passwordManagerHint", "secret"}};
        return ServeUntilEnd(script);
    }
    if (argc == 3 && mode == "--die-mid-incr")
        return DieMidIncr(argv[2]);
    if (argc == 5 && mode == "--sequence" && Count(argv[2]) > 0 && Count(argv[3]) > 0)
        return Sequence(Count(argv[2]), Count(argv[3]), argv[4]);
    std::fputs("usage: quillbox_test_owner --hang | --text TEXT | --secret TEXT | --die-mid-incr TEXT\n"
               "       quillbox_test_owner --sequence COUNT PERIOD_MS PREFIX\n",
               stderr);
    return 2;
}
