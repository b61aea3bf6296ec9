#pragma once

#include "platform/posix/UniqueFd.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace quillbox::posix {

// A file that is read whole and replaced atomically, whose writers are serialized by an exclusive lock.
// Every step gives 0 or the errno of the call that failed.

// A file's bytes and permission bits. A missing file reads as empty, with the bits of a new file.
struct TFileContents
{
    std::string Bytes;
    mode_t Mode = 0600;
};

int ReadWholeFile(const std::filesystem::path& file, TFileContents& contents);

// An exclusive lock on "<file>.lock", held from Acquire() to destruction. The lock lives on a file of its
// own that is never replaced or removed, since the file itself changes its inode on every replacement.
class TFileWriteLock
{
public:
    // Creates the file's missing directories (0700) and the lock file (0600), and waits for the lock.
    int Acquire(const std::filesystem::path& file);

private:
    TUniqueFd FLock;
};

// Puts text in place of file, with permission bits mode, so that a reader, or a crash at any moment, sees
// either the old contents or the new ones in full. Only under the file's TFileWriteLock.
int ReplaceFile(const std::filesystem::path& file, std::string_view text, mode_t mode);

} // namespace quillbox::posix
