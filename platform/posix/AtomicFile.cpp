#include "platform/posix/AtomicFile.h"

#include "platform/ScopeExit.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace quillbox::posix {

namespace {

namespace fs = std::filesystem;

// Temporary files are named <file>.tmp-XXXXXX, the X's filled in by mkostemp.
constexpr std::string_view TempInfix = ".tmp-";
constexpr std::size_t TempUniqueLength = 6;

fs::path DirectoryOf(const fs::path& file)
{
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno != EINTR)
            return errno;
        if (written > 0)
            bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int EnsureDirectory(const fs::path& dir)
{
    if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST)
        return 0;
    if (errno != ENOENT)
        return errno;
    const fs::path parent = dir.parent_path();
    if (parent.empty() || parent == dir)
        return ENOENT;
    if (const int err = EnsureDirectory(parent))
        return err;
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

// Removes temporary files that writers killed mid-write left behind. Only under the lock, when no live
// writer has a temporary file.
void RemoveStaleTempFiles(const fs::path& file, const fs::path& dir)
{
    const std::string prefix = file.filename().string() + std::string(TempInfix);
    std::error_code ignored;
    for (fs::directory_iterator it(dir, ignored), end; it != end; it.increment(ignored)) {
        const std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + TempUniqueLength && name.starts_with(prefix))
            ::unlink(it->path().c_str());
    }
}

} // namespace

int ReadWholeFile(const fs::path& file, TFileContents& contents)
{
    contents = TFileContents();
    // O_NONBLOCK keeps a FIFO planted at the path from blocking the open; regular files ignore it.
    const TUniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.Valid())
        return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    struct stat info = {};
    if (::fstat(fd.Get(), &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    contents.Mode = info.st_mode & 07777;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got == 0)
            return 0;
        if (got < 0 && errno != EINTR)
            return errno;
        if (got > 0)
            contents.Bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

int TFileWriteLock::Acquire(const fs::path& file)
{
    if (!file.has_filename())
        return EINVAL;
    if (const int err = EnsureDirectory(DirectoryOf(file)))
        return err;
    fs::path lockPath = file;
    lockPath += ".lock";
    FLock = TUniqueFd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600));
    if (!FLock.Valid())
        return errno;
    while (::flock(FLock.Get(), LOCK_EX) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

int ReplaceFile(const fs::path& file, std::string_view text, mode_t mode)
{
    const fs::path dir = DirectoryOf(file);
    RemoveStaleTempFiles(file, dir);

    // The temporary file beside it is made durable, then renamed over it.
    std::string tempName = file.string() + std::string(TempInfix) + std::string(TempUniqueLength, 'X');
    TUniqueFd out(::mkostemp(tempName.data(), O_CLOEXEC));
    if (!out.Valid())
        return errno;
    TScopeExit removeTemp([&tempName] { ::unlink(tempName.c_str()); });
    if (::fchmod(out.Get(), mode) != 0)
        return errno;
    if (const int err = WriteAll(out.Get(), text))
        return err;
    if (::fsync(out.Get()) != 0)
        return errno;
    // close() releases the descriptor even when it reports an error, so it is never retried.
    if (::close(out.Release()) != 0 && errno != EINTR)
        return errno;
    if (::rename(tempName.c_str(), file.c_str()) != 0)
        return errno;
    removeTemp.Dismiss();

    // The rename is durable only once the directory is synced. Some file systems cannot sync a
    // directory (EINVAL); there the rename is as durable as they make it.
    const TUniqueFd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd.Valid())
        return errno;
    return ::fsync(dirFd.Get()) != 0 && errno != EINVAL ? errno : 0;
}

} // namespace quillbox::posix
