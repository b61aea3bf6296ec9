#pragma once

#include "platform/FileSystem.h"

#include <cstddef>
#include <sys/types.h>

namespace quillbox::posix {

// The calls by which a clip's bytes and name reach the disk; a test puts its own in their place to play
// a full disk or a file system without RENAME_NOREPLACE. Each behaves as the system call, errno included.
struct TPosixFileCalls
{
    ssize_t (*Write)(int fd, const void* data, std::size_t size);
    // renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE).
    int (*RenameNoReplace)(const char* from, const char* to);

    static TPosixFileCalls System();
};

// Files and directories through the POSIX calls, with errno reported in the Windows numbering. A clip's
// temporary is created 0600 beside its name and holds an flock from its creation to its end, by which
// RemoveStaleTemporary tells it from one whose writer is gone.
class TPosixFileSystem final : public IFileSystem
{
public:
    explicit TPosixFileSystem(TPosixFileCalls calls = TPosixFileCalls::System()) : FCalls(calls) {}

    char PathDelimiter() const override { return '/'; }
    bool PathFits(const std::string& path) const override;
    bool DirectoryExists(const std::string& path) override;
    void CreateDirectory(const std::string& path) override;
    std::string CurrentDirectory() override;
    bool FileExists(const std::string& path) override;
    std::vector<std::string> FileNames(const std::string& directory) override;
    std::uint64_t DirectoryStamp(const std::string& directory) override;
    void SyncDirectory(const std::string& directory) override;
    std::unique_ptr<IClipFile> CreateClipFile(const std::string& directory) override;
    void RemoveStaleTemporary(const std::string& path) override;

private:
    TPosixFileCalls FCalls;
};

} // namespace quillbox::posix
