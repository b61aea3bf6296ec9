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
#include "platform/win32/Win32Handles.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using quillbox::win32::TUniqueFile;
using quillbox::win32::TUniqueFind;
using TClock = std::chrono::steady_clock;

constexpr auto KPatience = std::chrono::seconds(5);

struct TEventTraits
{
    using Type = HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::CloseHandle(h); }
};
using TUniqueEvent = quillbox::TUniqueHandle<TEventTraits>;

// The text of copy `index`: "clip INDEX " and filler up to `size` bytes, different for every index.
std::string ClipText(int index, std::size_t size)
{
    std::string text = "clip " + std::to_string(index) + " ";
    for (std::size_t i = 0; text.size() < size; ++i)
        text += static_cast<char>('a' + (static_cast<std::size_t>(index) * 7 + i) % 26);
    text.resize(std::max(size, text.size()));
    return text;
}

// The index a clip file's text names, or nullopt for a file that is not one of ours.
std::optional<int> ClipIndex(const std::string& text)
{
    if (text.rfind("clip ", 0) != 0)
        return std::nullopt;
    char* end = nullptr;
    const long index = std::strtol(text.c_str() + 5, &end, 10);
    if (end == text.c_str() + 5 || *end != ' ')
        return std::nullopt;
    return static_cast<int>(index);
}

// Puts `text` on the clipboard as CF_TEXT, as a Windows program copies. Quillbox may still hold the
// clipboard after a copy it did not save, so the open is retried for a while.
bool Copy(const std::string& text)
{
    bool open = false;
    for (const auto end = TClock::now() + KPatience; !open && TClock::now() < end;) {
        open = ::OpenClipboard(nullptr) != FALSE;
        if (!open)
            ::Sleep(1);
    }
    if (!open)
        return false;
    ::EmptyClipboard();
    // The clipboard owns the block once SetClipboardData has taken it.
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    bool set = false;
    if (memory != nullptr) {
        std::memcpy(::GlobalLock(memory), text.c_str(), text.size() + 1);
        ::GlobalUnlock(memory);
        set = ::SetClipboardData(CF_TEXT, memory) != nullptr;
        if (!set)
            ::GlobalFree(memory);
    }
    ::CloseClipboard();
    return set;
}

struct TClosedFile
{
    std::wstring Name; // relative to the base directory: "261211\3.txt"
    std::string Text;
    TClock::time_point Closed;
};

// Clip files closed one level under a base directory (the date directories, including those made
// after the watch began), each reported once with its content.
//
// How "closed" is seen: ReadDirectoryChangesW on the base directory and its subtree says when a file
// appears; from then on the file is opened with no sharing in a tight loop. Quillbox keeps its handle
// (GENERIC_WRITE) from creating the file until after its last byte, and wineserver checks the share
// modes of every Wine process, so that open fails with ERROR_SHARING_VIOLATION until Quillbox has
// closed the file. The time taken is that of the first open that succeeds: at most one open (about
// 60 us under Wine 8.0) late, or, when the file is closed before the change is reported, as it mostly
// is, late by the report's own delay (about 0.2 ms under Wine 8.0). The loop yields between tries so
// that Quillbox and wineserver keep the CPU they need; it runs only once the file exists, so it never
// competes with Quillbox's reading of the clipboard.
class TClosedFiles
{
public:
    explicit TClosedFiles(std::wstring base)
        : FBase(std::move(base)),
          FDirectory(::CreateFileW(FBase.c_str(), FILE_LIST_DIRECTORY,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr)),
          FEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), FBuffer(16 * 1024)
    {
        if (!FDirectory.Valid() || !FEvent.Valid() || !Listen()) {
            std::fprintf(stderr, "bench_clip_latency_win32: cannot watch %ls (error %lu)\n", FBase.c_str(),
                         ::GetLastError());
            std::exit(2);
        }
        // Files already there are no clips of this run.
        Unseen();
    }
    TClosedFiles(const TClosedFiles&) = delete;
    TClosedFiles& operator=(const TClosedFiles&) = delete;
    ~TClosedFiles()
    {
        // The pending read writes into FBuffer until it is cancelled.
        DWORD bytes = 0;
        if (::CancelIoEx(FDirectory.Get(), &FOverlapped))
            ::GetOverlappedResult(FDirectory.Get(), &FOverlapped, &bytes, TRUE);
    }

    // Waits up to `timeout` for a change, and returns the files that appeared and have been closed.
    std::vector<TClosedFile> Wait(TClock::duration timeout)
    {
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
        if (::WaitForSingleObject(FEvent.Get(), static_cast<DWORD>(std::max<long long>(ms, 0))) != WAIT_OBJECT_0)
            return {};
        DWORD bytes = 0;
        const bool read = ::GetOverlappedResult(FDirectory.Get(), &FOverlapped, &bytes, FALSE) != FALSE;
        std::vector<std::wstring> names;
        if (read && bytes > 0) {
            for (std::size_t at = 0;;) {
                const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(
                    reinterpret_cast<const char*>(FBuffer.data()) + at);
                if (info->Action == FILE_ACTION_ADDED || info->Action == FILE_ACTION_MODIFIED ||
                    info->Action == FILE_ACTION_RENAMED_NEW_NAME)
                    names.emplace_back(info->FileName, info->FileNameLength / sizeof(wchar_t));
                if (info->NextEntryOffset == 0)
                    break;
                at += info->NextEntryOffset;
            }
        }
        // Listening again before the files are read: changes made meanwhile are kept for the next Wait.
        if (!Listen()) {
            std::fprintf(stderr, "bench_clip_latency_win32: the watch failed (error %lu)\n", ::GetLastError());
            std::exit(2);
        }
        // An empty report means that the changes overflowed the buffer: look at every file instead.
        if (!read || bytes == 0)
            return Unseen();
        std::vector<TClosedFile> closed;
        for (const std::wstring& name : names)
            if (auto file = Take(name))
                closed.push_back(std::move(*file));
        return closed;
    }

private:
    bool Listen()
    {
        ::ResetEvent(FEvent.Get());
        FOverlapped = OVERLAPPED{};
        FOverlapped.hEvent = FEvent.Get();
        return ::ReadDirectoryChangesW(FDirectory.Get(), FBuffer.data(),
                                       static_cast<DWORD>(FBuffer.size() * sizeof(DWORD)), TRUE,
                                       FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                           FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE,
                                       nullptr, &FOverlapped, nullptr) != FALSE;
    }

    // A file one level down not reported yet, once it is closed; nullopt for anything else.
    std::optional<TClosedFile> Take(const std::wstring& name)
    {
        const auto slash = name.find(L'\\');
        if (slash == std::wstring::npos || name.find(L'\\', slash + 1) != std::wstring::npos ||
            FHandled.count(name) != 0)
            return std::nullopt;
        const std::wstring path = FBase + L"\\" + name;
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return std::nullopt;
        FHandled.insert(name);

        TUniqueFile file;
        for (const auto end = TClock::now() + KPatience;;) {
            file.Reset(
                ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (file.Valid() || ::GetLastError() != ERROR_SHARING_VIOLATION || TClock::now() > end)
                break;
            ::SwitchToThread();
        }
        TClosedFile closed{name, {}, TClock::now()};
        if (!file.Valid()) {
            std::fprintf(stderr, "bench_clip_latency_win32: %ls not closed within 5 s or gone (error %lu)\n",
                         name.c_str(), ::GetLastError());
            return closed;
        }
        char chunk[4096];
        DWORD got = 0;
        while (::ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr) && got > 0)
            closed.Text.append(chunk, got);
        return closed;
    }

    // Every file one level down not reported yet.
    std::vector<TClosedFile> Unseen()
    {
        std::vector<std::wstring> directories;
        WIN32_FIND_DATAW found{};
        if (const TUniqueFind find(::FindFirstFileW((FBase + L"\\*").c_str(), &found)); find.Valid()) {
            do {
                const std::wstring name = found.cFileName;
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && name != L"." && name != L"..")
                    directories.push_back(name);
            } while (::FindNextFileW(find.Get(), &found));
        }
        std::vector<TClosedFile> closed;
        for (const std::wstring& directory : directories) {
            std::vector<std::wstring> names;
            const TUniqueFind find(::FindFirstFileW((FBase + L"\\" + directory + L"\\*").c_str(), &found));
            if (!find.Valid())
                continue;
            do {
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                    names.push_back(directory + L"\\" + found.cFileName);
            } while (::FindNextFileW(find.Get(), &found));
            for (const std::wstring& name : names)
                if (auto file = Take(name))
                    closed.push_back(std::move(*file));
        }
        return closed;
    }

    std::wstring FBase;
    TUniqueFile FDirectory;
    TUniqueEvent FEvent;
    std::vector<DWORD> FBuffer; // DWORD-aligned, as ReadDirectoryChangesW requires
    OVERLAPPED FOverlapped{};
    std::set<std::wstring> FHandled;
};

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

struct TOptions
{
    std::wstring Log;
    std::wstring ViewerLog;
    int GapMs = -1;
    std::size_t Large = 0;
    std::wstring Base;
    int Count = 0;
    std::size_t Size = 0;
};

std::optional<TOptions> ParseOptions(int argc, wchar_t** argv)
{
    TOptions options;
    std::vector<std::wstring> rest;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--log" && i + 1 < argc)
            options.Log = argv[++i];
        else if (arg == L"--viewer-log" && i + 1 < argc)
            options.ViewerLog = argv[++i];
        else if (arg == L"--gap" && i + 1 < argc)
            options.GapMs = static_cast<int>(std::wcstol(argv[++i], nullptr, 10));
        else if (arg == L"--large" && i + 1 < argc)
            options.Large = std::wcstoul(argv[++i], nullptr, 10);
        else
            rest.push_back(arg);
    }
    if (rest.size() != 3)
        return std::nullopt;
    options.Base = rest[0];
    options.Count = std::wcstol(rest[1].c_str(), nullptr, 10);
    options.Size = std::wcstoul(rest[2].c_str(), nullptr, 10);
    if (options.Count <= 0 || options.Size < 16 || (options.GapMs >= 0) == options.ViewerLog.empty())
        return std::nullopt;
    return options;
}

// The sequence numbers a quiet viewer logged ("change - SEQ US") from byte `from` of its log on.
std::vector<DWORD> ViewerSequences(const std::wstring& path, std::streamoff from)
{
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
    return file ? static_cast<std::streamoff>(file.tellg()) : 0;
}

int RunGapped(const TOptions& options, TClosedFiles& closed)
{
    struct TCopy
    {
        std::string Text;
        DWORD Sequence = 0;
        TClock::time_point Closed;
        int Saved = 0;
    };
    std::vector<TCopy> copies;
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
        copies[i].Sequence = ::GetClipboardSequenceNumber();
    }
    // The viewer hears of the last copy once Quillbox has read it; the files follow.
    const auto heardBy = TClock::now() + std::chrono::seconds(60);
    std::vector<DWORD> heard;
    const DWORD last = copies.back().Sequence;
    while (TClock::now() < heardBy) {
        heard = ViewerSequences(options.ViewerLog, viewerStart);
        if (std::find_if(heard.begin(), heard.end(), [last](DWORD s) { return s >= last; }) != heard.end())
            break;
        take(closed.Wait(std::chrono::milliseconds(50)));
    }
    auto lastFile = TClock::now();
    while (TClock::now() - lastFile < std::chrono::seconds(2)) {
        const auto files = closed.Wait(std::chrono::milliseconds(100));
        if (!files.empty())
            lastFile = TClock::now();
        take(files);
    }

    int saved = 0, replaced = 0, lostByQuillbox = 0;
    double replacedWithinMs = 0;
    for (std::size_t i = 0; i < copies.size(); ++i) {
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
    return lostByQuillbox == 0 && duplicated == 0 && wrong == 0 && foreign == 0 ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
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
    std::vector<double> measured;
    std::copy_if(latencies.begin(), latencies.end(), std::back_inserter(measured), [](double ms) { return ms >= 0; });
    const int lost = options.Count - saved;
    std::printf("%d copies of %zu bytes, each once the last is saved:", options.Count, options.Size);
    std::printf(" %d saved, %d lost, %d saved twice, %d not byte for byte, %d other files\n", saved, lost, duplicated,
                wrong, foreign);
    std::printf("copy to closed file, ms: p50 %.2f  p90 %.2f  p99 %.2f  max %.2f\n", Percentile(measured, 0.50),
                Percentile(measured, 0.90), Percentile(measured, 0.99),
                measured.empty() ? 0.0 : *std::max_element(measured.begin(), measured.end()));
    return lost == 0 && duplicated == 0 && wrong == 0 && foreign == 0 ? 0 : 1;
}
