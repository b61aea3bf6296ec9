/*
 * Keeps an in-memory disk as two name maps, the live one and the last synced one, over shared
 * inodes that each hold their current and flushed bytes. Each mutating call first goes through
 * Step, which throws TCrash at the armed count and on every call after it. A TCrashClipFile writes
 * to a temporary that CreateClipFile has registered, then names it through NameAs or Replace.
 * FHeld marks live temporaries so RemoveStaleTemporary skips them. Restart rebuilds the disk from
 * the flushed bytes and, if asked, from the synced names.
 */
#include "fake/CrashFileSystem.h"

#include "classlib/Exceptions.h"

#include <algorithm>
#include <utility>

namespace quillbox::test {

namespace {

std::string Absolute(const std::string& path)
{
    // Example: "clips" becomes "/base/clips", while "/x" stays as it is.
    return path.starts_with('/') ? path : "/base/" + path;
}

std::string ParentOf(const std::string& path)
{
    // Example: "/base/a" gives "/base", and "/base" gives the empty string, which is never a
    // directory.
    return path.substr(0, path.rfind('/'));
}

} // namespace

class TCrashClipFile final : public IClipFile
{
public:
    TCrashClipFile(TCrashFileSystem& owner, std::string path, std::shared_ptr<TCrashFileSystem::TInode> inode)
        : FOwner(owner), FPath(std::move(path)), FInode(std::move(inode))
    {
        FOwner.FHeld.insert(FInode.get());
    }
    TCrashClipFile(const TCrashClipFile&) = delete;
    TCrashClipFile& operator=(const TCrashClipFile&) = delete;
    ~TCrashClipFile() override
    {
        FOwner.FHeld.erase(FInode.get());
        // A crashed machine does nothing more; a removal reaches the disk with the next sync.
        if (!FNamed && !FOwner.FCrashed) {
            FOwner.FNames.erase(FPath);
            ++FOwner.FNameChanges;
        }
    }

    void Write(std::string_view bytes) override
    {
        FOwner.Step();
        if (FOwner.FCapacity != 0) {
            // Capacity 0 means no limit. Example: capacity 10, 8 bytes used, 5 bytes written gives
            // a room of 2, so those 2 bytes are appended and then DiskFull is thrown. The min
            // keeps room at 0 when usage already exceeds capacity.
            const std::size_t room = FOwner.FCapacity - std::min(FOwner.FCapacity, FOwner.Used());
            if (bytes.size() > room) {
                FInode->Bytes.append(bytes.substr(0, room));
                throw EInOutError(oscode::DiskFull);
            }
        }
        FInode->Bytes.append(bytes);
    }

    void Flush() override
    {
        FOwner.Step();
        // Only Flushed survives Restart; bytes appended after this are lost unless they are
        // flushed again.
        FInode->Flushed = FInode->Bytes;
    }

    bool NameAs(const std::string& path) override
    {
        const std::string target = Rename(path);
        if (FOwner.FNames.count(target) != 0 || FOwner.FDirectories.count(target) != 0)
            return false;
        Move(target);
        return true;
    }

    void Replace(const std::string& path) override
    {
        const std::string target = Rename(path);
        if (FOwner.FDirectories.count(target) != 0)
            throw EInOutError(oscode::AccessDenied);
        Move(target);
    }

private:
    std::string Rename(const std::string& path)
    {
        // The hook is cleared before it runs, so it fires only once. It runs before Step, so it
        // still fires when that step crashes.
        if (FOwner.BeforeName)
            std::exchange(FOwner.BeforeName, nullptr)(path);
        FOwner.Step();
        std::string target = Absolute(path);
        if (FOwner.FDirectories.count(ParentOf(target)) == 0)
            throw EInOutError(oscode::PathNotFound);
        return target;
    }

    void Move(const std::string& target)
    {
        // The new name shares the inode, so the bytes and flush state follow the file; the change
        // stays live-only until SyncDirectory copies it.
        FOwner.FNames[target] = FInode;
        FOwner.FNames.erase(FPath);
        ++FOwner.FNameChanges;
        // Keeps the destructor from removing the name just given.
        FNamed = true;
    }

    TCrashFileSystem& FOwner;
    std::string FPath;
    std::shared_ptr<TCrashFileSystem::TInode> FInode;
    bool FNamed = false;
};

TCrashFileSystem::TCrashFileSystem() = default;
TCrashFileSystem::~TCrashFileSystem() = default;

void TCrashFileSystem::Step()
{
    ++FSteps;
    // FSteps is at least 1 here, so an FCrashAt of 0 never matches.
    if (FCrashed || FSteps == FCrashAt) {
        FCrashed = true;
        throw TCrash{};
    }
}

std::size_t TCrashFileSystem::Used() const
{
    std::set<const TInode*> counted;
    std::size_t used = 0;
    // An inode under two names is counted once, and only live names count.
    for (const auto& [path, inode] : FNames)
        if (counted.insert(inode.get()).second)
            used += inode->Bytes.size();
    return used;
}

void TCrashFileSystem::Restart(TSurvivors survivors)
{
    if (survivors == TSurvivors::SyncedNames)
        FNames = FSynced;
    // Each inode under either map falls back to its flushed bytes, so unflushed writes are lost in
    // both cases.
    for (auto* names : {&FNames, &FSynced})
        for (auto& [path, inode] : *names)
            inode->Bytes = inode->Flushed;
    // The surviving names become the synced state.
    FSynced = FNames;
    // Bumps the stamp so that a reader sees the directory as changed.
    ++FNameChanges;
    // Writers from before the crash are gone, so their temporaries now count as stale.
    FHeld.clear();
    FCrashed = false;
    FCrashAt = 0;
}

void TCrashFileSystem::Put(const std::string& path, const std::string& bytes)
{
    // Equal Bytes and Flushed let the file survive any restart. Put takes no step, so test setup
    // never crashes or shifts the count.
    FNames[Absolute(path)] = std::make_shared<TInode>(TInode{bytes, bytes});
    ++FNameChanges;
    // Sync copies every live name, so pending name changes of other files become durable too.
    Sync();
}

void TCrashFileSystem::Remove(const std::string& path)
{
    FNames.erase(Absolute(path));
    ++FNameChanges;
    Sync();
}

std::map<std::string, std::string> TCrashFileSystem::Files(const std::string& directory) const
{
    std::map<std::string, std::string> files;
    const std::string prefix = Absolute(directory) + "/";
    for (const auto& [path, inode] : FNames)
        if (path.starts_with(prefix) && path.find('/', prefix.size()) == std::string::npos)
            files[path.substr(prefix.size())] = inode->Bytes;
    return files;
}

bool TCrashFileSystem::DirectoryExists(const std::string& path)
{
    return FDirectories.count(Absolute(path)) != 0;
}

void TCrashFileSystem::CreateDirectory(const std::string& path)
{
    Step();
    const std::string absolute = Absolute(path);
    if (FDirectories.count(absolute) != 0 || FNames.count(absolute) != 0)
        throw EInOutError(oscode::AlreadyExists);
    if (FDirectories.count(ParentOf(absolute)) == 0)
        throw EInOutError(oscode::PathNotFound);
    FDirectories.insert(absolute);
}

bool TCrashFileSystem::FileExists(const std::string& path)
{
    return FNames.count(Absolute(path)) != 0;
}

std::vector<std::string> TCrashFileSystem::FileNames(const std::string& directory)
{
    ++FListings;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : Files(directory))
        names.push_back(name);
    return names;
}

std::unique_ptr<IClipFile> TCrashFileSystem::CreateClipFile(const std::string& directory)
{
    Step();
    const std::string absolute = Absolute(directory);
    if (FDirectories.count(absolute) == 0)
        throw EInOutError(oscode::PathNotFound);
    // The counter is not reset by Restart, so a new temporary never reuses the name of one left
    // over from before.
    std::string path = absolute + "/" + std::string(KClipTemporaryPrefix) + std::to_string(++FTemporaries) +
                       std::string(KClipTemporarySuffix);
    auto inode = std::make_shared<TInode>();
    // The temporary is named at once but not synced, so a restart that keeps only synced names
    // drops it.
    FNames[path] = inode;
    ++FNameChanges;
    return std::make_unique<TCrashClipFile>(*this, std::move(path), std::move(inode));
}

void TCrashFileSystem::RemoveStaleTemporary(const std::string& path)
{
    const auto found = FNames.find(Absolute(path));
    // Missing or held paths return without a step, so they cannot trigger the crash.
    if (found == FNames.end() || FHeld.count(found->second.get()) != 0)
        return;
    Step();
    FNames.erase(found);
    ++FNameChanges;
}

} // namespace quillbox::test
