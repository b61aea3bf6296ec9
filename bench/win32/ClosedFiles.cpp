/*
 * Watches a base directory for clip files that get closed one directory level down, and reports
 * each such file once with its bytes. The constructor opens the directory for overlapped change
 * reads and starts the first read with Listen. Wait blocks on FEvent, copies the change records
 * out of FBuffer, starts the next read, and then hands each relative name to Take. Take opens the
 * file exclusively until the writer's handle is gone, then reads it whole. Take and Unseen share
 * FHandled, so a file found both by a change record and by a full scan is reported only once.
 */
#include "ClosedFiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace quillbox::win32::bench {

// FBuffer holds 16 * 1024 DWORDs, so each read gets 64 KiB. FILE_FLAG_BACKUP_SEMANTICS is what
// lets CreateFileW open a directory, and FILE_FLAG_OVERLAPPED makes its reads signal FEvent. The
// event is manual-reset and starts unsignalled.
TClosedFiles::TClosedFiles(std::wstring base)
    : FBase(std::move(base)),
      FDirectory(::CreateFileW(FBase.c_str(), FILE_LIST_DIRECTORY,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr)),
      FEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), FBuffer(16 * 1024)
{
    // The || short-circuits, so Listen is only tried on valid handles. Exit code 2 ends the bench
    // before any copy is made.
    if (!FDirectory.Valid() || !FEvent.Valid() || !Listen()) {
        std::fprintf(stderr, "bench_clip_latency_win32: cannot watch %ls (error %lu)\n", FBase.c_str(),
                     ::GetLastError());
        std::exit(2);
    }
    // Files already there are no clips of this run.
    Unseen();
}

TClosedFiles::~TClosedFiles()
{
    // The pending read writes into FBuffer until it is cancelled.
    DWORD bytes = 0;
    // CancelIoEx fails when no read is pending. When it succeeds, the blocking GetOverlappedResult
    // waits until the kernel has stopped writing into FBuffer, which is still alive here because
    // members are destroyed after this body.
    if (::CancelIoEx(FDirectory.Get(), &FOverlapped))
        ::GetOverlappedResult(FDirectory.Get(), &FOverlapped, &bytes, TRUE);
}

std::vector<TClosedFile> TClosedFiles::Wait(TClock::duration timeout)
{
    // Rounding up turns 0.4 ms into 1 ms rather than 0. A negative timeout is clamped to 0 and
    // becomes a poll.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
    // On a timeout or a failed wait the pending read is left as it is, so its records are still
    // there for the next call.
    if (::WaitForSingleObject(FEvent.Get(), static_cast<DWORD>(std::max<long long>(ms, 0))) != WAIT_OBJECT_0)
        return {};
    DWORD bytes = 0;
    // FALSE means no waiting: the signalled event already says the read is done. A failed read is
    // handled below like an overflow.
    const bool read = ::GetOverlappedResult(FDirectory.Get(), &FOverlapped, &bytes, FALSE) != FALSE;
    std::vector<std::wstring> names;
    if (read && bytes > 0) {
        // Entries are copied out byte by byte: Wine does not always place them DWORD-aligned.
        const char* const data = reinterpret_cast<const char*>(FBuffer.data());
        constexpr std::size_t KHeader = offsetof(FILE_NOTIFY_INFORMATION, FileName);
        // KHeader covers NextEntryOffset, Action and FileNameLength, three DWORDs or 12 bytes. A
        // record is only parsed while that header fits inside `bytes`.
        for (std::size_t at = 0; at + KHeader <= bytes;) {
            FILE_NOTIFY_INFORMATION info{};
            std::memcpy(&info, data + at, KHeader);
            // Removals and old names of renames are dropped. A record whose name would run past
            // `bytes` is skipped, but the walk still follows its NextEntryOffset.
            if ((info.Action == FILE_ACTION_ADDED || info.Action == FILE_ACTION_MODIFIED ||
                 info.Action == FILE_ACTION_RENAMED_NEW_NAME) &&
                at + KHeader + info.FileNameLength <= bytes) {
                // FileNameLength is in bytes and the name has no terminator. For example, 24 bytes
                // give 12 wchar_t, as in "261211\3.txt", relative to FBase.
                std::wstring name(info.FileNameLength / sizeof(wchar_t), L'\0');
                std::memcpy(name.data(), data + at + KHeader, name.size() * sizeof(wchar_t));
                names.push_back(std::move(name));
            }
            // NextEntryOffset is relative to the current record, and 0 marks the last one.
            if (info.NextEntryOffset == 0)
                break;
            at += info.NextEntryOffset;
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
    // A name can occur more than once in one report (added, then modified); Take drops every
    // occurrence after the first.
    std::vector<TClosedFile> closed;
    for (const std::wstring& name : names)
        if (auto file = Take(name))
            closed.push_back(std::move(*file));
    return closed;
}

// The event is reset before the read is issued, so the completion of the previous read cannot wake
// the next Wait at once. FOverlapped is zeroed so that no field of the finished read carries over.
bool TClosedFiles::Listen()
{
    ::ResetEvent(FEvent.Get());
    FOverlapped = OVERLAPPED{};
    FOverlapped.hEvent = FEvent.Get();
    // The length is given in bytes: element count times sizeof(DWORD). TRUE watches the whole
    // subtree, so files inside date directories made after the start are still seen.
    return ::ReadDirectoryChangesW(FDirectory.Get(), FBuffer.data(), static_cast<DWORD>(FBuffer.size() * sizeof(DWORD)),
                                   TRUE,
                                   FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                       FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE,
                                   nullptr, &FOverlapped, nullptr) != FALSE;
}

std::optional<TClosedFile> TClosedFiles::Take(const std::wstring& name)
{
    const auto slash = name.find(L'\\');
    // Exactly one backslash is required: "261211\3.txt" passes, while "3.txt" directly under FBase
    // and "a\b\c" are rejected. Names already reported also return nullopt.
    if (slash == std::wstring::npos || name.find(L'\\', slash + 1) != std::wstring::npos || FHandled.count(name) != 0)
        return std::nullopt;
    // A clip's temporary: the clip is reported once it has its name, whole.
    if (std::wstring_view(name).substr(slash + 1).starts_with(L".quillbox-"))
        return std::nullopt;
    const std::wstring path = FBase + L"\\" + name;
    // A name that is gone or is a directory is not marked as handled, so a later report of the
    // same name can still be taken.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;
    // The name is marked before the open, so even a file that never opens is reported at most
    // once.
    FHandled.insert(name);

    TUniqueFile file;
    // Share mode 0 makes the open fail with ERROR_SHARING_VIOLATION while the writer still holds
    // its handle. The loop stops on success, on any other error, or once KPatience has passed.
    for (const auto end = TClock::now() + KPatience;;) {
        file.Reset(
            ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.Valid() || ::GetLastError() != ERROR_SHARING_VIOLATION || TClock::now() > end)
            break;
        ::SwitchToThread();
    }
    // Closed is stamped right after the loop, so it is the time of the first open that succeeded,
    // or the time of giving up.
    TClosedFile closed{name, {}, TClock::now()};
    // A file that never opened is still returned, with empty Text, so the caller counts it instead
    // of losing it.
    if (!file.Valid()) {
        std::fprintf(stderr, "bench_clip_latency_win32: %ls not closed within 5 s or gone (error %lu)\n", name.c_str(),
                     ::GetLastError());
        return closed;
    }
    char chunk[4096];
    DWORD got = 0;
    // Reading stops at end of file (got == 0) or on a failed ReadFile.
    while (::ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr) && got > 0)
        closed.Text.append(chunk, got);
    return closed;
}

std::vector<TClosedFile> TClosedFiles::Unseen()
{
    // First pass: the subdirectories of FBase, without "." and "..". Files lying directly under
    // FBase are ignored.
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
        // A directory removed between the two passes is skipped.
        if (!find.Valid())
            continue;
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                names.push_back(directory + L"\\" + found.cFileName);
        } while (::FindNextFileW(find.Get(), &found));
        // Names are gathered before calling Take, and Take filters out those already reported.
        for (const std::wstring& name : names)
            if (auto file = Take(name))
                closed.push_back(std::move(*file));
    }
    return closed;
}

} // namespace quillbox::win32::bench
