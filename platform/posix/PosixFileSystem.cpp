#include "platform/posix/PosixFileSystem.h"

#include "platform/posix/ErrnoMap.h"
#include "platform/posix/UniqueFd.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quillbox::posix {

namespace {

int SystemRenameNoReplace(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int Flock(int fd, int operation)
{
    int result = 0;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// A temporary name no other writer picks: 64 random bits.
std::string TemporaryName()
{
    thread_local std::mt19937_64 random{std::random_device{}()};
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
    return std::string(KClipTemporaryPrefix) + digits + std::string(KClipTemporarySuffix);
}

// A clip's temporary on a descriptor that holds its flock. Writes go straight to the descriptor, so a full
// disk is reported by the Write that meets it.
class TPosixClipFile final : public IClipFile
{
public:
    TPosixClipFile(const TPosixFileCalls& calls, std::string path, TUniqueFd fd)
        : FCalls(calls), FPath(std::move(path)), FFd(std::move(fd))
    {
    }
    TPosixClipFile(const TPosixClipFile&) = delete;
    TPosixClipFile& operator=(const TPosixClipFile&) = delete;
    TPosixClipFile(TPosixClipFile&&) = delete;
    TPosixClipFile& operator=(TPosixClipFile&&) = delete;
    ~TPosixClipFile() override
    {
        if (!FNamed)
            ::unlink(FPath.c_str());
    }

    void Write(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const ssize_t written = FCalls.Write(FFd.Get(), bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                RaiseInOutError(errno, TErrnoContext::Lookup);
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    void Flush() override
    {
        if (::fdatasync(FFd.Get()) != 0)
            RaiseInOutError(errno, TErrnoContext::Lookup);
    }

    bool NameAs(const std::string& path) override
    {
        if (FCalls.RenameNoReplace(FPath.c_str(), path.c_str()) != 0) {
            if (errno == EEXIST)
                return false;
            // A file system without RENAME_NOREPLACE (EINVAL) or an old kernel (ENOSYS): a hard link
            // refuses an existing name as well. A crash between the link and the unlink leaves the
            // temporary as a second name of the clip, which the next save removes.
            if (errno != EINVAL && errno != ENOSYS)
                RaiseInOutError(errno, TErrnoContext::Create);
            if (::link(FPath.c_str(), path.c_str()) != 0) {
                if (errno == EEXIST)
                    return false;
                RaiseInOutError(errno, TErrnoContext::Create);
            }
            ::unlink(FPath.c_str());
        }
        FNamed = true;
        return true;
    }

    void Replace(const std::string& path) override
    {
        struct stat old
        {
        };
        if (::stat(path.c_str(), &old) == 0) {
            if (S_ISDIR(old.st_mode))
                RaiseInOutError(EISDIR, TErrnoContext::Create);
            // rename() asks only for the directory's permission; the old file's own is kept, as it was
            // when the file was opened for writing.
            if (::access(path.c_str(), W_OK) != 0)
                RaiseInOutError(errno, TErrnoContext::Create);
            if (::fchmod(FFd.Get(), old.st_mode & 07777) != 0)
                RaiseInOutError(errno, TErrnoContext::Lookup);
        }
        if (::rename(FPath.c_str(), path.c_str()) != 0)
            RaiseInOutError(errno, TErrnoContext::Create);
        FNamed = true;
    }

private:
    TPosixFileCalls FCalls;
    std::string FPath;
    TUniqueFd FFd;
    bool FNamed = false;
};

} // namespace

TPosixFileCalls TPosixFileCalls::System()
{
    return {&::write, &SystemRenameNoReplace};
}

bool TPosixFileSystem::PathFits(const std::string& path) const
{
    // PATH_MAX counts the terminating zero.
    if (path.size() > PATH_MAX - 1)
        return false;
    std::size_t start = 0;
    for (;;) {
        const auto end = path.find('/', start);
        if ((end == std::string::npos ? path.size() : end) - start > NAME_MAX)
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

bool TPosixFileSystem::DirectoryExists(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Clips often hold private text (passwords, messages): date directories and clip files are the user's
// alone, whatever the umask allows. A file that is overwritten keeps the mode it has (Replace).
void TPosixFileSystem::CreateDirectory(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0)
        RaiseInOutError(errno, TErrnoContext::Create);
}

std::string TPosixFileSystem::CurrentDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr)
            return buffer.data();
        if (errno != ERANGE)
            RaiseInOutError(errno, TErrnoContext::Lookup);
        buffer.resize(buffer.size() * 2);
    }
}

bool TPosixFileSystem::FileExists(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::vector<std::string> TPosixFileSystem::FileNames(const std::string& directory)
{
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), &::closedir);
    if (!dir)
        return names;
    // readdir's type spares a stat per entry; a link or an unknown type (some file systems give
    // DT_UNKNOWN for every entry) is left to FileExists.
    while (const dirent* entry = ::readdir(dir.get()))
        if (entry->d_type == DT_REG)
            names.emplace_back(entry->d_name);
    return names;
}

std::uint64_t TPosixFileSystem::DirectoryStamp(const std::string& directory)
{
    struct stat st
    {
    };
    if (::stat(directory.c_str(), &st) != 0)
        return 0;
    // The inode too: a directory removed and made again under the same name is another directory.
    return (static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
            static_cast<std::uint64_t>(st.st_mtim.tv_nsec)) ^
           (static_cast<std::uint64_t>(st.st_ino) << 1);
}

std::unique_ptr<IClipFile> TPosixFileSystem::CreateClipFile(const std::string& directory)
{
    for (;;) {
        std::string path = directory + '/' + TemporaryName();
        TUniqueFd fd;
        do {
            fd = TUniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
        } while (fd.Get() < 0 && errno == EINTR);
        if (fd.Get() < 0) {
            if (errno == EEXIST)
                continue;
            RaiseInOutError(errno, TErrnoContext::Create);
        }
        if (Flock(fd.Get(), LOCK_EX) != 0)
            RaiseInOutError(errno, TErrnoContext::Lookup);
        // Another process's RemoveStaleTemporary may have locked and removed it between the open and the
        // lock: then it has no name left, and another is made.
        struct stat st
        {
        };
        if (::fstat(fd.Get(), &st) != 0)
            RaiseInOutError(errno, TErrnoContext::Lookup);
        if (st.st_nlink == 0)
            continue;
        return std::make_unique<TPosixClipFile>(FCalls, std::move(path), std::move(fd));
    }
}

// The clip is whole under its name whatever this gives, so a failure is not reported: the name may only
// be lost with the crash it would have survived.
void TPosixFileSystem::SyncDirectory(const std::string& directory)
{
    const TUniqueFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        ::fsync(dir.Get());
}

void TPosixFileSystem::RemoveStaleTemporary(const std::string& path)
{
    const TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0 || Flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return;
    // Removed only while its lock is held here, and only if the name still leads to the file locked: its
    // writer may have given it a clip's name meanwhile, and the temporary's name may be another's now.
    struct stat locked
    {
    };
    struct stat named
    {
    };
    if (::fstat(fd.Get(), &locked) == 0 && ::lstat(path.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
        locked.st_ino == named.st_ino)
        ::unlink(path.c_str());
}

} // namespace quillbox::posix
