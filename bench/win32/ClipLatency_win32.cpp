// From another Windows program setting the clipboard to Quillbox closing the clip file, on a running
// quillbox.exe that saves numbered files under BASE_DIR (run inside Wine by bench/wine-latency.sh):
//   bench_clip_latency_win32 [--log FILE] BASE_DIR COUNT SIZE
//   bench_clip_latency_win32 --gap MS --viewer-log FILE [--large BYTES] BASE_DIR COUNT SIZE
// Each copy is OpenClipboard, EmptyClipboard, SetClipboardData(CF_TEXT) of a distinct text of SIZE
// bytes and CloseClipboard; the clock starts just before OpenClipboard. The next copy is made once the
// last one's file is closed, or after 5 s without it. --log FILE writes each copy's milliseconds, -1 for
// a copy not saved.
// Prints the counts and the latency percentiles; exits 1 when a clip was lost, saved twice or not byte
// for byte, or a file that is no clip of this run appeared.
// With --gap, each copy is made MS after the last one's CloseClipboard, whether it was saved or not
// (--large: a first copy of BYTES bytes), and the copies not saved are told apart with the log of a
// clipboard viewer that joined before Quillbox (e2e_helper viewer FILE, quiet), which hears of each
// change once Quillbox has read the clipboard for it, in the order of the copies (Wine 8.0 sends no
// notification for some copies made back to back, so its record i is of copy i or a later one): where
// record i or a later one still shows copy i's sequence number, Quillbox read the copy and lost it;
// otherwise the next copy had replaced it before Quillbox read it. Exits 1 when a copy was lost by Quillbox or saved
// twice, or a file is not a copy.
#include "ClipCopies.h"
#include "ClosedFiles.h"
#include "GappedRun.h"
#include "LatencyOptions.h"

#include "bench/LatencyReport.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace quillbox::win32::bench {

namespace {

// The run without --gap: each copy once the last one's file is closed, or after KPatience without it.
int RunEachAfterTheLast(const TOptions& options, TClosedFiles& closed)
{
    const auto count = static_cast<std::size_t>(options.Count);
    std::vector<TClock::time_point> started(count);
    std::vector<double> latencies(count, -1);
    std::size_t copied = 0;
    int saved = 0, duplicated = 0, wrong = 0, foreign = 0;
    auto lastSaved = TClock::now();
    while (true) {
        const auto now = TClock::now();
        const bool waitingForLast = copied > 0 && latencies[copied - 1] < 0;
        if (copied == count && (saved == options.Count || now - lastSaved > KPatience))
            break;
        if (copied < count && (!waitingForLast || now - started[copied - 1] > KPatience)) {
            started[copied] = TClock::now();
            if (!Copy(ClipText(static_cast<int>(copied), options.Size)))
                std::fprintf(stderr, "bench_clip_latency_win32: copy %zu: cannot set the clipboard\n", copied);
            lastSaved = std::max(lastSaved, started[copied]);
            ++copied;
            continue;
        }
        for (const TClosedFile& file : closed.Wait(std::chrono::milliseconds(50))) {
            const std::optional<int> index = ClipIndex(file.Text);
            if (!index || *index < 0 || static_cast<std::size_t>(*index) >= copied) {
                ++foreign;
                continue;
            }
            const auto at = static_cast<std::size_t>(*index);
            if (latencies[at] >= 0) {
                ++duplicated;
            } else if (file.Text != ClipText(*index, options.Size)) {
                ++wrong;
            } else {
                latencies[at] = std::chrono::duration<double, std::milli>(file.Closed - started[at]).count();
                ++saved;
                lastSaved = file.Closed;
            }
        }
    }

    if (!options.Log.empty()) {
        std::ofstream log(options.Log.c_str());
        for (std::size_t i = 0; i < latencies.size(); ++i)
            log << i << ' ' << latencies[i] << '\n';
    }
    quillbox::bench::TLatencyRun run{options.Count, options.Size, std::nullopt, saved, duplicated, wrong, foreign, {}};
    std::copy_if(latencies.begin(), latencies.end(), std::back_inserter(run.SavedMs),
                 [](double ms) { return ms >= 0; });
    return quillbox::bench::ReportLatency(run);
}

} // namespace

} // namespace quillbox::win32::bench

int wmain(int argc, wchar_t** argv)
{
    using namespace quillbox::win32::bench;
    // Lines end in LF alone, as the Linux bench prints them.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    const std::optional<TOptions> parsed = ParseOptions(argc, argv);
    if (!parsed) {
        std::fputs("usage: bench_clip_latency_win32 [--log FILE] BASE_DIR COUNT SIZE (SIZE >= 16)\n"
                   "       bench_clip_latency_win32 --gap MS --viewer-log FILE [--large BYTES] BASE_DIR COUNT SIZE\n",
                   stderr);
        return 2;
    }
    const TOptions& options = *parsed;

    TClosedFiles closed(options.Base);
    // A first copy, not timed: the date directory exists before the first timed one.
    if (!Copy("clip -1 warm-up, not timed")) {
        std::fputs("bench_clip_latency_win32: cannot set the clipboard\n", stderr);
        return 2;
    }
    const auto warmUpEnd = TClock::now() + KPatience * 2;
    bool warm = false;
    while (!warm && TClock::now() < warmUpEnd)
        for (const TClosedFile& file : closed.Wait(warmUpEnd - TClock::now()))
            warm = warm || ClipIndex(file.Text) == -1;
    if (!warm) {
        std::fputs("bench_clip_latency_win32: the warm-up copy was not saved: is Quillbox running here, with "
                   "numbers?\n",
                   stderr);
        return 2;
    }

    if (options.GapMs >= 0)
        return RunGapped(options, closed);
    return RunEachAfterTheLast(options, closed);
}
