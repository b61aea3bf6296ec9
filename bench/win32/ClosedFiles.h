#pragma once

#include "ClipCopies.h"

#include "platform/win32/Win32Handles.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillbox::win32::bench {

struct TEventTraits
{
    using Type = HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::CloseHandle(h); }
};
using TUniqueEvent = TUniqueHandle<TEventTraits>;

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
// appears (a clip takes its name by a rename, once whole); from then on the file is opened with no sharing in a tight
// loop. Quillbox keeps its handle (GENERIC_WRITE) from creating the file until after its last byte, and wineserver
// checks the share modes of every Wine process, so that open fails with ERROR_SHARING_VIOLATION until Quillbox has
// closed the file. The time taken is that of the first open that succeeds: at most one open (about
// 60 us under Wine 8.0) late, or, when the file is closed before the change is reported, as it mostly
// is, late by the report's own delay (about 0.2 ms under Wine 8.0). The loop yields between tries so
// that Quillbox and wineserver keep the CPU they need; it runs only once the file exists, so it never
// competes with Quillbox's reading of the clipboard.
class TClosedFiles
{
public:
    explicit TClosedFiles(std::wstring base);
    TClosedFiles(const TClosedFiles&) = delete;
    TClosedFiles& operator=(const TClosedFiles&) = delete;
    ~TClosedFiles();

    // Waits up to `timeout` for a change, and returns the files that appeared and have been closed.
    std::vector<TClosedFile> Wait(TClock::duration timeout);

private:
    bool Listen();
    // A file one level down not reported yet, once it is closed; nullopt for anything else.
    std::optional<TClosedFile> Take(const std::wstring& name);
    // Every file one level down not reported yet.
    std::vector<TClosedFile> Unseen();

    std::wstring FBase;
    TUniqueFile FDirectory;
    TUniqueEvent FEvent;
    std::vector<DWORD> FBuffer; // DWORD-aligned, as ReadDirectoryChangesW requires
    OVERLAPPED FOverlapped{};
    std::set<std::wstring> FHandled;
};

} // namespace quillbox::win32::bench
