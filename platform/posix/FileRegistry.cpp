/*
 * Implements the registry interface on one text file: key handles map to full key paths, reads
 * work on a cached parsed snapshot, and writes go through Modify. Every call except CurrentUser
 * ends by dropping the snapshot when no handle is open, so the calls made between opening the
 * first key and closing the last share one read of the file. Load reads the file only when no
 * snapshot is held, Reload skips parsing when the bytes are unchanged, and Modify locks, rereads,
 * changes a copy of the tree and replaces the file. The root has a fixed handle and needs no file
 * access.
 */
#include "platform/posix/FileRegistry.h"

#include "platform/ScopeExit.h"
#include "platform/posix/AtomicFile.h"
#include "platform/posix/ErrnoMap.h"
#include "platform/posix/RegFile.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace quillbox::posix {

namespace {

namespace fs = std::filesystem;

// The value HKEY_CURRENT_USER has on Windows; the handle table never hands it out.
constexpr TRegKey RootHandle = 0x80000001;
constexpr std::string_view RootPath = "HKEY_CURRENT_USER";

// Parse errors are told once per file and problem: every access reads the file again, and repeating the
// same complaint each time would bury it. The record is dropped once the file parses again.
void ReportParseResult(const fs::path& file, const TRegParseError* error)
{
    // Shared by every registry object in the process, so two objects on the same file still report
    // a problem once; the mutex guards the map.
    static std::mutex lock;
    static std::map<std::string, std::string> reported;
    const std::lock_guard<std::mutex> guard(lock);
    if (error == nullptr) {
        reported.erase(file.string());
        return;
    }
    const std::string message = "quillbox: " + file.string() + ":" + std::to_string(error->Line) + ": " +
                                error->Message + "; using default settings and leaving the file unchanged\n";
    std::string& last = reported[file.string()];
    // The same line and message again is skipped; a different line number builds a different
    // message and is printed.
    if (last == message)
        return;
    last = message;
    std::fputs(message.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

TFileRegistry::TFileRegistry(std::filesystem::path file) : FFile(std::move(file)) {}

std::filesystem::path TFileRegistry::DefaultPath()
{
    fs::path config;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && fs::path(xdg).is_absolute()) {
        config = xdg;
    } else {
        const char* home = std::getenv("HOME");
        // An unset or empty HOME falls back to the home directory recorded for the real user id.
        if (home == nullptr || *home == '\0') {
            const passwd* user = ::getpwuid(::getuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        if (home == nullptr || *home == '\0')
            return {};
        config = fs::path(home) / ".config";
    }
    return config / "Quillbox" / "registry.reg";
}

TRegKey TFileRegistry::CurrentUser() const
{
    return RootHandle;
}

long TFileRegistry::ResolvePath(TRegKey parent, const std::string& subKey, std::string& path) const
{
    // The root handle is never stored in FHandles, so it resolves here without a lookup.
    if (parent == RootHandle) {
        path = RootPath;
    } else {
        const auto it = FHandles.find(parent);
        if (it == FHandles.end())
            return regstatus::InvalidHandle;
        path = it->second;
    }
    // An empty subKey gives the parent's own path with no further check, as QueryValue and
    // SetValue use it.
    if (subKey.empty())
        return regstatus::Success;
    path += '\\';
    path += subKey;
    // e.g. "HKEY_CURRENT_USER" with "Software\Quillbox" gives
    // "HKEY_CURRENT_USER\Software\Quillbox", which must still pass IsValidKeyPath.
    return TRegFileTree::IsValidKeyPath(path) ? regstatus::Success : regstatus::InvalidParameter;
}

TRegKey TFileRegistry::OpenHandle(std::string path)
{
    TRegKey handle = FNextHandle++;
    // The counter value equal to RootHandle is skipped, so no handle ever aliases the root.
    if (handle == RootHandle)
        handle = FNextHandle++;
    FHandles.emplace(handle, std::move(path));
    return handle;
}

long TFileRegistry::Load()
{
    // A stored failure status, a failed read or BadDatabase, is returned again without rereading
    // until the access ends.
    return FSnapshot ? FSnapshot->Status : Reload();
}

long TFileRegistry::Reload()
{
    TFileContents contents;
    if (const int err = ReadWholeFile(FFile, contents)) {
        // A failed read is kept as a snapshot with an empty tree, so later calls in the same
        // access give the same status.
        FSnapshot = TSnapshot{RegStatusFromErrno(err, TErrnoContext::Lookup), {}, 0, {}};
        return FSnapshot->Status;
    }
    // Bytes identical to the last good parse keep the tree; only the mode is refreshed, and no
    // parse result is reported again.
    if (FSnapshot && FSnapshot->Status == regstatus::Success && FSnapshot->Text == contents.Bytes) {
        FSnapshot->Mode = contents.Mode;
        return regstatus::Success;
    }
    TSnapshot loaded{regstatus::Success, std::move(contents.Bytes), contents.Mode, {}};
    TRegParseError error;
    const bool parsed = ParseRegFile(loaded.Text, loaded.Tree, error);
    ReportParseResult(FFile, parsed ? nullptr : &error);
    loaded.Status = parsed ? regstatus::Success : regstatus::BadDatabase;
    FSnapshot = std::move(loaded);
    return FSnapshot->Status;
}

long TFileRegistry::Modify(const std::function<long(TRegFileTree&)>& change)
{
    // The lock comes before the reread, so the change applies to the newest file and no other
    // writer can come in between.
    TFileWriteLock lock;
    if (const int err = lock.Acquire(FFile))
        return RegStatusFromErrno(err, TErrnoContext::Create);
    // What this access read before may be stale: another writer may have come in between.
    if (const long status = Reload(); status != regstatus::Success)
        return status;
    // The change works on a copy, so a change that fails, or a write that fails, leaves the
    // snapshot matching the file.
    TRegFileTree changed = FSnapshot->Tree;
    if (const long status = change(changed); status != regstatus::Success)
        return status;
    std::string text = SerializeRegFile(changed);
    if (const int err = ReplaceFile(FFile, text, FSnapshot->Mode)) {
        // The snapshot is dropped, so the next Load reads the file again instead of trusting the
        // old one.
        FSnapshot.reset();
        return RegStatusFromErrno(err, TErrnoContext::Create);
    }
    // The snapshot now holds exactly the written bytes, so a later Reload of an unchanged file
    // skips parsing; the lock is released on return.
    FSnapshot->Text = std::move(text);
    FSnapshot->Tree = std::move(changed);
    return regstatus::Success;
}

void TFileRegistry::EndAccessIfIdle()
{
    if (FHandles.empty())
        FSnapshot.reset();
}

long TFileRegistry::CreateKey(TRegKey parent, const std::string& subKey, TRegKey& result)
{
    // Runs on every return path, early error returns included.
    const TScopeExit endAccess([this] { EndAccessIfIdle(); });
    result = 0;
    std::string path;
    if (const long status = ResolvePath(parent, subKey, path); status != regstatus::Success)
        return status;
    // The root always exists, so opening it works even when the file is missing or does not parse.
    if (path != RootPath) {
        if (const long status = Load(); status != regstatus::Success)
            return status;
        if (!FSnapshot->Tree.KeyExists(path)) {
            const long status = Modify([&path](TRegFileTree& current) {
                // Checked again because another writer may have added the key between Load and
                // taking the lock.
                if (!current.KeyExists(path) && current.AddKey(path) == nullptr)
                    return regstatus::InvalidParameter;
                return regstatus::Success;
            });
            if (status != regstatus::Success)
                return status;
        }
    }
    result = OpenHandle(std::move(path));
    return regstatus::Success;
}

long TFileRegistry::OpenKey(TRegKey parent, const std::string& subKey, TRegKey& result)
{
    const TScopeExit endAccess([this] { EndAccessIfIdle(); });
    result = 0;
    std::string path;
    if (const long status = ResolvePath(parent, subKey, path); status != regstatus::Success)
        return status;
    if (path != RootPath) {
        if (const long status = Load(); status != regstatus::Success)
            return status;
        // A path absent from the snapshot is not opened; no handle is made.
        if (!FSnapshot->Tree.KeyExists(path))
            return regstatus::FileNotFound;
    }
    result = OpenHandle(std::move(path));
    return regstatus::Success;
}

long TFileRegistry::QueryValue(TRegKey key, const std::string& name, TRegType& type, std::string* data,
                               std::size_t& size)
{
    const TScopeExit endAccess([this] { EndAccessIfIdle(); });
    std::string path;
    if (const long status = ResolvePath(key, {}, path); status != regstatus::Success)
        return status;
    if (const long status = Load(); status != regstatus::Success)
        return status;
    // A handle whose key was removed from the file since it was opened reads as FileNotFound.
    const TRegFileKey* listed = FSnapshot->Tree.FindKey(path);
    const TRegFileValue* value = listed != nullptr ? listed->FindValue(name) : nullptr;
    if (value == nullptr)
        return regstatus::FileNotFound;
    type = value->Type;
    // e.g. size 3 and a 5-byte value leaves data untouched, sets size to 5 and returns MoreData;
    // null data only reports type and size.
    const bool fits = data == nullptr || value->Data.size() <= size;
    if (data != nullptr && fits)
        *data = value->Data;
    size = value->Data.size();
    return fits ? regstatus::Success : regstatus::MoreData;
}

long TFileRegistry::SetValue(TRegKey key, const std::string& name, TRegType type, const std::string& data)
{
    const TScopeExit endAccess([this] { EndAccessIfIdle(); });
    std::string path;
    if (const long status = ResolvePath(key, {}, path); status != regstatus::Success)
        return status;
    // The name is checked before Modify, so an invalid name takes no lock and reads no file.
    if (!TRegFileTree::IsValidValueName(name))
        return regstatus::InvalidParameter;
    // A key removed from the file by another program since it was opened is put back.
    return Modify([&](TRegFileTree& current) {
        TRegFileKey* listed = current.AddKey(path);
        if (listed == nullptr || !listed->SetValue(name, type, data))
            return regstatus::InvalidParameter;
        return regstatus::Success;
    });
}

long TFileRegistry::CloseKey(TRegKey key)
{
    const TScopeExit endAccess([this] { EndAccessIfIdle(); });
    if (key == RootHandle)
        return regstatus::Success;
    // An unknown or already closed handle gives InvalidHandle; closing the last one ends the
    // access through endAccess.
    return FHandles.erase(key) != 0 ? regstatus::Success : regstatus::InvalidHandle;
}

} // namespace quillbox::posix
