// A clipboard owner for the end-to-end tests, run as a program of its own:
//   quillbox_test_owner --hang        owns CLIPBOARD and never answers
//   quillbox_test_owner --text TEXT   owns CLIPBOARD and serves TEXT
//   quillbox_test_owner --secret TEXT serves TEXT marked as a password manager marks it
//   quillbox_test_owner --die-mid-incr TEXT
//                                     serves TEXT by INCR, but closes its connection after the first
//                                     half; prints "died" then and exits
//   quillbox_test_owner --sequence COUNT GAP_MS PREFIX [--log FILE]
//                                     makes COUNT copies, each by a new owner (a new X client, as a new
//                                     program would); copy i (from 1) serves "PREFIX i" followed by i % 50
//                                     dots. Copy i+1 takes the selection no sooner than GAP_MS after copy i
//                                     took it: a stall makes a gap longer, never shorter. GAP_MS 0 makes
//                                     them back to back. Prints "done ELAPSED_MS CLOSEST_MS" after the last
//                                     one, which it goes on serving; CLOSEST_MS is the shortest gap in
//                                     server time.
//   quillbox_test_owner --file PATH [--log FILE]
//                                     serves PATH's bytes by INCR, in pieces of 256 KiB
// It prints "owner" once it owns the selection (the first copy's, for --sequence) and runs until SIGTERM
// or SIGINT. With --log, FILE gets a line per copy, written once its owner is gone (see TCopyLog).

#include "TestSelectionOwner.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using quillbox::qt::test::TOwnerScript;
using quillbox::qt::test::TServedClients;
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

// One line per copy, tab-separated, for tests/e2e/linux/clip_losses.py: the copy's index, the server time
// (ms) at which it took the selection, the server time at which a newer owner replaced it ("-" while none
// did), the requests it served cleanly, those it served late, those that asked it only for something else
// (each CLIENT@TIME, the client in hex and the request's time, 0 for CurrentTime; "-" when none; see
// TServedClients), and what it served: "text:" and the text (which holds no tab or line end), or "file:"
// and the path whose bytes it served.
class TCopyLog
{
public:
    explicit TCopyLog(const std::string& path)
    {
        if (!path.empty()) {
            FOut.open(path, std::ios::trunc);
            FOut << "# index\towned\treplaced\tclean\tlate\tother\tcopied\n";
            FOut.flush();
        }
    }

    // Written once the owner is done with: `replaced` is the next copy's time, which stands in for its
    // SelectionClear when that has not been read yet.
    void Write(long index, const TTestSelectionOwner& owner, std::optional<xcb_timestamp_t> replaced,
               const std::string& copied)
    {
        if (!FOut.is_open())
            return;
        const xcb_timestamp_t cleared = owner.ClearedAt();
        if (cleared != XCB_CURRENT_TIME)
            replaced = cleared;
        const TServedClients served = owner.Served();
        FOut << index << '\t' << owner.OwnedSince() << '\t' << (replaced ? std::to_string(*replaced) : "-") << '\t'
             << Clients(served.Clean) << '\t' << Clients(served.Late) << '\t' << Clients(served.Other) << '\t' << copied
             << '\n';
        FOut.flush();
    }

private:
    static std::string Clients(const std::vector<TServedClients::TRequest>& requests)
    {
        std::string text;
        for (const TServedClients::TRequest& request : requests) {
            char entry[32];
            std::snprintf(entry, sizeof entry, "%s%x@%u", text.empty() ? "" : ",", request.Client, request.Time);
            text += entry;
        }
        return text.empty() ? "-" : text;
    }

    std::ofstream FOut;
};

int ServeUntilEnd(const TOwnerScript& script)
{
    const TTestSelectionOwner owner(script);
    Say("owner");
    WaitForEnd();
    return 0;
}

int ServeFile(const std::string& path, const std::string& logPath)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    TOwnerScript script;
    script.Text.resize(in ? static_cast<std::size_t>(in.tellg()) : 0);
    if (!in || !in.seekg(0) || !in.read(script.Text.data(), static_cast<std::streamsize>(script.Text.size()))) {
        std::fprintf(stderr, "quillbox_test_owner: cannot read %s\n", path.c_str());
        return 2;
    }
    script.IncrPiece = 256 * 1024;
    TCopyLog log(logPath);
    const TTestSelectionOwner owner(std::move(script));
    Say("owner");
    WaitForEnd();
    log.Write(1, owner, std::nullopt, "file:" + path);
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

int Sequence(long count, long gapMs, const std::string& prefix, const std::string& logPath)
{
    TCopyLog log(logPath);
    std::deque<std::pair<long, std::unique_ptr<TTestSelectionOwner>>> owners;
    const auto text = [&prefix](long i) {
        return prefix + " " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 50), '.');
    };
    // Each owner is logged as it goes, with the next one's time as the moment it was replaced at the latest.
    const auto retire = [&]() {
        const xcb_timestamp_t next = owners[1].second->OwnedSince();
        log.Write(owners.front().first, *owners.front().second, next, "text:" + text(owners.front().first));
        owners.pop_front();
    };
    // Each owner connects while the one before owns the selection, and takes it when due: the gap is all
    // that lies between two copies, not the time a client takes to connect.
    const auto connect = [&text](long i) {
        TOwnerScript script;
        script.Text = text(i);
        script.TakeLater = true;
        return std::make_unique<TTestSelectionOwner>(std::move(script));
    };
    const auto start = TClock::now();
    std::optional<long long> closest;
    std::unique_ptr<TTestSelectionOwner> ready = connect(1);
    for (long i = 1; i <= count; ++i) {
        ready->Take();
        owners.emplace_back(i, std::move(ready));
        // The gap runs from the moment the server named this owner, however late that was.
        const auto owned = TClock::now();
        if (owners.size() > 1) {
            const long long gap = static_cast<long long>(owners.back().second->OwnedSince()) -
                                  static_cast<long long>(owners[owners.size() - 2].second->OwnedSince());
            closest = std::min(closest.value_or(gap), gap);
        }
        while (owners.size() > KOwnersKept)
            retire();
        if (i == 1)
            Say("owner");
        if (i == count)
            break;
        ready = connect(i + 1);
        const auto next = owned + std::chrono::milliseconds(gapMs);
        const auto now = TClock::now();
        if (next > now ? EndSignalWithin(next - now) : EndSignalWithin(TClock::duration::zero()))
            break;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
    if (static_cast<long>(owners.back().first) == count) {
        Say("done " + std::to_string(elapsed) + " " + std::to_string(closest.value_or(0)));
        WaitForEnd();
    }
    while (owners.size() > 1)
        retire();
    log.Write(owners.front().first, *owners.front().second, std::nullopt, "text:" + text(owners.front().first));
    return 0;
}

// A whole decimal number of 0 or more, or -1.
long Number(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= 0 ? value : -1;
}

} // namespace

int main(int argc, char** argv)
{
    // Blocked before any serving thread starts, so that only this thread receives them.
    const sigset_t signals = EndSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string logPath;
    if (args.size() >= 2 && args[args.size() - 2] == "--log") {
        logPath = args.back();
        args.resize(args.size() - 2);
    }
    const std::string mode = args.empty() ? "" : args[0];
    TOwnerScript script;
    if (args.size() == 1 && mode == "--hang") {
        script.Fault = TOwnerScript::TFault::Hang;
        return ServeUntilEnd(script);
    }
    if (args.size() == 2 && mode == "--text") {
        script.Text = args[1];
        return ServeUntilEnd(script);
    }
    if (args.size() == 2 && mode == "--secret") {
        script.Text = args[1];
        script.Extra = {{"x-kde-passwordManagerHint", "secret"}};
        return ServeUntilEnd(script);
    }
    if (args.size() == 2 && mode == "--die-mid-incr")
        return DieMidIncr(args[1]);
    if (args.size() == 2 && mode == "--file")
        return ServeFile(args[1], logPath);
    if (args.size() == 4 && mode == "--sequence" && Number(args[1].c_str()) > 0 && Number(args[2].c_str()) >= 0)
        return Sequence(Number(args[1].c_str()), Number(args[2].c_str()), args[3], logPath);
    std::fputs("usage: quillbox_test_owner --hang | --text TEXT | --secret TEXT | --die-mid-incr TEXT\n"
               "       quillbox_test_owner --sequence COUNT GAP_MS PREFIX [--log FILE] | --file PATH [--log FILE]\n",
               stderr);
    return 2;
}
