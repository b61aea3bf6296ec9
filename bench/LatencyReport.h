// What the copy-to-file benchmarks print, on every platform, and the percentiles they print it with.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <vector>

namespace quillbox::bench {

// The value below which a share p (0 to 1) of the values lie, the nearest one; 0 for none.
inline double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

// One run of copies and what became of each.
struct TLatencyRun
{
    int Count = 0;
    std::size_t Size = 0;
    // Set for copies made at a steady pace; unset for each copy made once the last is saved.
    std::optional<int> PacedMs;
    int Saved = 0;
    int Duplicated = 0;
    int Wrong = 0;
    int Foreign = 0;
    // Milliseconds from copy to closed file for each saved copy.
    std::vector<double> SavedMs;
};

// Prints the run's two lines; the exit status: 0 when every copy was saved once, byte for byte, and
// nothing else appeared.
inline int ReportLatency(const TLatencyRun& run)
{
    const int lost = run.Count - run.Saved;
    if (run.PacedMs)
        std::printf("%d copies of %zu bytes, one every %d ms:", run.Count, run.Size, *run.PacedMs);
    else
        std::printf("%d copies of %zu bytes, each once the last is saved:", run.Count, run.Size);
    std::printf(" %d saved, %d lost, %d saved twice, %d not byte for byte, %d other files\n", run.Saved, lost,
                run.Duplicated, run.Wrong, run.Foreign);
    const std::vector<double>& ms = run.SavedMs;
    std::printf("copy to closed file, ms: p50 %.2f  p90 %.2f  p99 %.2f  max %.2f\n", Percentile(ms, 0.50),
                Percentile(ms, 0.90), Percentile(ms, 0.99), ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
    return lost == 0 && run.Duplicated == 0 && run.Wrong == 0 && run.Foreign == 0 ? 0 : 1;
}

} // namespace quillbox::bench
