#pragma once

#include "platform/FileSystem.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillbox::test {

// Thrown at the step at which the machine loses its power. No std::exception, so that nothing the
// program catches can stop it.
struct TCrash
{
};

// A file system in memory that models what a power loss keeps, as SQLite's crash-test VFS does. Every
// change is a step, and at the armed step the machine crashes (TCrash) before making it. A file's bytes
// reach the disk only when flushed; a name given, replaced or removed reaches it only when the directory
// is synced (SyncDirectory), which saving does right after naming. Restart brings the machine
// back in either of two worst cases: every unsynced name change lost, or every one kept while every
// unflushed byte is lost. Directories are made durably at once. Paths are "/base/…"; relative ones are
// taken against "/base".
class TCrashFileSystem final : public IFileSystem
{
public:
    TCrashFileSystem();
    TCrashFileSystem(const TCrashFileSystem&) = delete;
    TCrashFileSystem& operator=(const TCrashFileSystem&) = delete;
    ~TCrashFileSystem() override;

    enum class TSurvivors { SyncedNames, EveryName };

    // Crashes before the step'th change from now on (1 is the next); 0 never.
    void CrashAt(int step) { FCrashAt = step == 0 ? 0 : FSteps + step; }
    // Changes made so far.
    int Steps() const { return FSteps; }
    void Restart(TSurvivors survivors);
    // Bytes the disk holds in all; a write past them fails as a full disk does, after the bytes that fit.
    void SetCapacity(std::size_t bytes) { FCapacity = bytes; }
    // A file already on the disk, synced.
    void Put(const std::string& path, const std::string& bytes);
    // The files of a directory and what they hold now, by name.
    std::map<std::string, std::string> Files(const std::string& directory) const;
    // Removes a file, as another program would.
    void Remove(const std::string& path);
    // Directory stamps stop changing, as on a file system whose timestamps are coarser than the changes.
    bool FrozenStamps = false;
    int Listings() const { return FListings; }
    // Runs once, just before a clip takes its name (to play another running copy).
    std::function<void(const std::string& path)> BeforeName;

    char PathDelimiter() const override { return '/'; }
    bool PathFits(const std::string&) const override { return true; }
    bool DirectoryExists(const std::string& path) override;
    void CreateDirectory(const std::string& path) override;
    std::string CurrentDirectory() override { return "/base"; }
    bool FileExists(const std::string& path) override;
    std::vector<std::string> FileNames(const std::string& directory) override;
    // Counts every change of a name, in any directory.
    std::uint64_t DirectoryStamp(const std::string&) override { return FrozenStamps ? 1 : FNameChanges; }
    std::unique_ptr<IClipFile> CreateClipFile(const std::string& directory) override;
    void SyncDirectory(const std::string&) override
    {
        Step();
        Sync();
    }
    void RemoveStaleTemporary(const std::string& path) override;

private:
    friend class TCrashClipFile;

    struct TInode
    {
        std::string Bytes;
        std::string Flushed;
    };
    using TNames = std::map<std::string, std::shared_ptr<TInode>>;

    void Step();
    std::size_t Used() const;
    void Sync() { FSynced = FNames; }

    TNames FNames;
    TNames FSynced;
    std::set<std::string> FDirectories{"/base"};
    // The temporaries of live writers.
    std::set<const TInode*> FHeld;
    int FSteps = 0;
    int FCrashAt = 0;
    bool FCrashed = false;
    int FTemporaries = 0;
    std::size_t FCapacity = 0;
    std::uint64_t FNameChanges = 1;
    int FListings = 0;
};

} // namespace quillbox::test
