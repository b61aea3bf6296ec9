// From another X client taking CLIPBOARD to Quillbox closing the clip file, on a running Quillbox
// that saves numbered files under BASE_DIR:
//   bench_clip_latency [--paced MS] [--copy-only] [--log FILE] BASE_DIR COUNT SIZE
// Each copy is a new owner (a client of its own, as another program would be) serving a distinct text
// of SIZE bytes. Without --paced the next copy is made once the last one's file is closed (or after 5 s
// without it); with --paced MS a copy is made every MS milliseconds whether or not the last is saved.
// --copy-only makes the copies and watches nothing (for programs that write no files). --log FILE
// writes each copy's milliseconds, -1 for a copy not saved.
// Prints the counts and the latency percentiles; exits 1 when a clip was lost, saved twice or not
// byte for byte.
#include "LatencyReport.h"
#include "TestSelectionOwner.h"
#include "X11Bench.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace quillbox::bench;
using quillbox::qt::test::TOwnerScript;
using quillbox::qt::test::TTestSelectionOwner;

constexpr auto kPatience = std::chrono::seconds(5);

struct TOptions
{
    std::optional<int> PacedMs;
    bool CopyOnly = false;
    std::string Log;
    fs::path Base;
    int Count = 0;
    std::size_t Size = 0;
};

std::optional<TOptions> ParseOptions(int argc, char** argv)
{
    TOptions options;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--paced" && i + 1 < argc)
            options.PacedMs = std::atoi(argv[++i]);
        else if (arg == "--log" && i + 1 < argc)
            options.Log = argv[++i];
        else if (arg == "--copy-only")
            options.CopyOnly = true;
        else
            rest.push_back(arg);
    }
    if (rest.size() != 3)
        return std::nullopt;
    options.Base = rest[0];
    options.Count = std::atoi(rest[1].c_str());
    options.Size = static_cast<std::size_t>(std::atol(rest[2].c_str()));
    if (options.Count <= 0 || options.Size < 16)
        return std::nullopt;
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<TOptions> parsed = ParseOptions(argc, argv);
    if (!parsed) {
        std::fputs(
            "usage: bench_clip_latency [--paced MS] [--copy-only] [--log FILE] BASE_DIR COUNT SIZE (SIZE >= 16)\n",
            stderr);
        return 2;
    }
    const TOptions& options = *parsed;

    // Owners stay alive a little after losing the selection, as the programs copied from do.
    std::deque<std::unique_ptr<TTestSelectionOwner>> owners;
    auto copy = [&owners](std::string text) {
        TOwnerScript script;
        script.Text = std::move(text);
        owners.push_back(std::make_unique<TTestSelectionOwner>(std::move(script)));
        while (owners.size() > 4)
            owners.pop_front();
    };

    if (options.CopyOnly) {
        const auto period = std::chrono::milliseconds(options.PacedMs.value_or(20));
        for (int i = 0; i < options.Count; ++i) {
            copy(ClipText(i, options.Size));
            std::this_thread::sleep_for(period);
        }
        std::printf("%d copies of %zu bytes made, one every %lld ms\n", options.Count, options.Size,
                    static_cast<long long>(period.count()));
        return 0;
    }

    TClosedFiles closed(options.Base);
    TClock::time_point seen;
    // A first copy, not timed: the date directory exists (and is watched) before the first timed one.
    copy("clip -1 warm-up, not timed");
    const auto warmUpEnd = TClock::now() + kPatience * 2;
    bool warm = false;
    while (!warm && TClock::now() < warmUpEnd)
        for (const fs::path& path : closed.Wait(warmUpEnd - TClock::now(), seen))
            warm = warm || ClipIndex(ReadFile(path)) == -1;
    if (!warm) {
        std::fputs("bench_clip_latency: the warm-up copy was not saved: is Quillbox running here, with numbers?\n",
                   stderr);
        return 2;
    }

    std::vector<TClock::time_point> started(static_cast<std::size_t>(options.Count));
    std::vector<double> latencies(static_cast<std::size_t>(options.Count), -1);
    int copied = 0, saved = 0, duplicated = 0, wrong = 0, foreign = 0;
    auto next = TClock::now();
    auto lastSaved = TClock::now();
    while (true) {
        const auto now = TClock::now();
        const bool waitingForLast = copied > 0 && latencies[static_cast<std::size_t>(copied - 1)] < 0;
        if (copied == options.Count && (saved == copied || now - lastSaved > kPatience))
            break;
        if (copied < options.Count) {
            const bool due = options.PacedMs ? now >= next : (!waitingForLast || now - started[copied - 1] > kPatience);
            if (due) {
                copy(ClipText(copied, options.Size));
                started[static_cast<std::size_t>(copied)] = TClock::now();
                lastSaved = std::max(lastSaved, started[static_cast<std::size_t>(copied)]);
                next += std::chrono::milliseconds(options.PacedMs.value_or(0));
                ++copied;
                continue;
            }
        }
        const auto timeout = options.PacedMs && copied < options.Count ? next - now : std::chrono::milliseconds(50);
        for (const fs::path& path : closed.Wait(timeout, seen)) {
            const std::string text = ReadFile(path);
            const std::optional<int> index = ClipIndex(text);
            if (!index || *index < 0 || *index >= copied) {
                ++foreign;
                continue;
            }
            double& latency = latencies[static_cast<std::size_t>(*index)];
            if (latency >= 0) {
                ++duplicated;
            } else if (text != ClipText(*index, options.Size)) {
                ++wrong;
            } else {
                latency =
                    std::chrono::duration<double, std::milli>(seen - started[static_cast<std::size_t>(*index)]).count();
                ++saved;
                lastSaved = seen;
            }
        }
    }

    if (!options.Log.empty()) {
        std::ofstream log(options.Log);
        for (std::size_t i = 0; i < latencies.size(); ++i)
            log << i << ' ' << latencies[i] << '\n';
    }
    TLatencyRun run{options.Count, options.Size, options.PacedMs, saved, duplicated, wrong, foreign, {}};
    std::copy_if(latencies.begin(), latencies.end(), std::back_inserter(run.SavedMs),
                 [](double ms) { return ms >= 0; });
    return ReportLatency(run);
}
