/*
 * Runs the gapped benchmark. It builds the clip texts, copies them one at a time with at least
 * GapMs between the end of one copy and the start of the next, and gathers the files TClosedFiles
 * reports. It then classifies each copy as saved, replaced or lost. Whether a copy was seen at all
 * comes from the viewer's log, read only from the size it had at the start so that earlier lines
 * are ignored. The `take` lambda matches each file to its copy through ClipIndex.
 */
#include "GappedRun.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace quillbox::win32::bench {

namespace {

// The sequence numbers a quiet viewer logged ("change - SEQ US") from byte `from` of its log on.
std::vector<DWORD> ViewerSequences(const std::wstring& path, std::streamoff from)
{
    // A missing log makes seekg and the reads fail, which yields an empty list. Each entry must
    // parse as four whitespace-separated fields, the third being the sequence; the first entry
    // that does not parse ends the list.
    std::ifstream log(path.c_str());
    log.seekg(from);
    std::vector<DWORD> sequences;
    std::string change, text;
    unsigned long sequence = 0;
    long long at = 0;
    while (log >> change >> text >> sequence >> at)
        sequences.push_back(static_cast<DWORD>(sequence));
    return sequences;
}

std::streamoff FileSize(const std::wstring& path)
{
    std::ifstream file(path.c_str(), std::ios::binary | std::ios::ate);
    // A missing file counts as size 0, so its whole log is read later.
    return file ? static_cast<std::streamoff>(file.tellg()) : 0;
}

} // namespace

int RunGapped(const TOptions& options, TClosedFiles& closed)
{
    // Saved counts the files that matched this copy byte for byte. Closed is when Copy returned.
    struct TCopy
    {
        std::string Text;
        DWORD Sequence = 0;
        TClock::time_point Closed;
        int Saved = 0;
    };
    std::vector<TCopy> copies;
    // The large copy takes index 0, and copies.size() at each push is the index given to ClipText.
    // For example, Large > 0 and Count 3 give indexes 0 (large), 1, 2 and 3.
    if (options.Large > 0)
        copies.push_back({ClipText(0, options.Large), 0, {}, 0});
    for (int i = 0; i < options.Count; ++i)
        copies.push_back({ClipText(static_cast<int>(copies.size()), options.Size), 0, {}, 0});
    const std::streamoff viewerStart = FileSize(options.ViewerLog);
    int foreign = 0, wrong = 0, duplicated = 0;
    double longestCopyMs = 0;
    auto take = [&](const std::vector<TClosedFile>& files) {
        for (const TClosedFile& file : files) {
            const std::optional<int> index = ClipIndex(file.Text);
            // An unparsable or out-of-range index counts as foreign, the right index with other
            // bytes as wrong. The post-increment makes the first match count as saved and every
            // later match as duplicated.
            if (!index || *index < 0 || static_cast<std::size_t>(*index) >= copies.size())
                ++foreign;
            else if (file.Text != copies[static_cast<std::size_t>(*index)].Text)
                ++wrong;
            else if (copies[static_cast<std::size_t>(*index)].Saved++ > 0)
                ++duplicated;
        }
    };
    for (std::size_t i = 0; i < copies.size(); ++i) {
        // However late this program runs, no copy comes sooner than the gap after the last one.
        while (i > 0 && TClock::now() - copies[i - 1].Closed < std::chrono::milliseconds(options.GapMs))
            ::Sleep(1);
        const auto asked = TClock::now();
        if (!Copy(copies[i].Text))
            std::fprintf(stderr, "bench_clip_latency_win32: copy %zu: cannot set the clipboard\n", i);
        copies[i].Closed = TClock::now();
        longestCopyMs =
            std::max(longestCopyMs, std::chrono::duration<double, std::milli>(copies[i].Closed - asked).count());
        // The sequence number is read right after the copy, to be looked for later among the
        // numbers the viewer logged.
        copies[i].Sequence = ::GetClipboardSequenceNumber();
    }
    // The viewer hears of the last copy once Quillbox has read it; the files follow.
    const auto heardBy = TClock::now() + std::chrono::seconds(60);
    std::vector<DWORD> heard;
    // A logged sequence at or above the last copy's means the viewer has heard the final copy.
    // Until then, files are gathered in 50 ms waits, for up to 60 s.
    const DWORD last = copies.back().Sequence;
    while (TClock::now() < heardBy) {
        heard = ViewerSequences(options.ViewerLog, viewerStart);
        if (std::find_if(heard.begin(), heard.end(), [last](DWORD s) { return s >= last; }) != heard.end())
            break;
        take(closed.Wait(std::chrono::milliseconds(50)));
    }
    auto lastFile = TClock::now();
    // The draining stops once 2 s pass without any new file.
    while (TClock::now() - lastFile < std::chrono::seconds(2)) {
        const auto files = closed.Wait(std::chrono::milliseconds(100));
        if (!files.empty())
            lastFile = TClock::now();
        take(files);
    }

    int saved = 0, replaced = 0, lostByQuillbox = 0;
    double replacedWithinMs = 0;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        // A copy with no file but whose sequence the viewer logged, searched from position i on,
        // was lost by the program under test. Any other copy with no file counts as replaced, and
        // replacedWithinMs keeps the largest time from its end to the end of the next copy.
        if (copies[i].Saved > 0) {
            ++saved;
        } else if (i < heard.size() && std::find(heard.begin() + static_cast<std::ptrdiff_t>(i), heard.end(),
                                                 copies[i].Sequence) != heard.end()) {
            ++lostByQuillbox;
        } else {
            ++replaced;
            if (i + 1 < copies.size())
                replacedWithinMs = std::max(
                    replacedWithinMs,
                    std::chrono::duration<double, std::milli>(copies[i + 1].Closed - copies[i].Closed).count());
        }
    }
    std::printf("%zu copies of %zu bytes%s, %d ms apart: %d saved, %d replaced before Quillbox read them (by a copy "
                "within %.1f ms), %d lost by Quillbox, %d saved twice, %d not byte for byte, %d other files; the "
                "viewer after Quillbox heard %zu; the longest copy took %.1f ms (OpenClipboard waiting for Quillbox)\n",
                copies.size(), options.Size, options.Large > 0 ? " after a large one" : "", options.GapMs, saved,
                replaced, replacedWithinMs, lostByQuillbox, duplicated, wrong, foreign, heard.size(), longestCopyMs);
    // Replaced copies do not fail the run; lost, duplicated, wrong and foreign files do.
    return lostByQuillbox == 0 && duplicated == 0 && wrong == 0 && foreign == 0 ? 0 : 1;
}

} // namespace quillbox::win32::bench
