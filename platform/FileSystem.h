#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillbox {

// The shape of the temporaries that clips are written to before they take their names: hidden (a
// leading dot) and never "*.txt", so that neither a listing nor the numbering takes one for a clip.
inline constexpr std::string_view KClipTemporaryPrefix = ".quillbox-";
inline constexpr std::string_view KClipTemporarySuffix = ".tmp";

inline bool IsClipTemporaryName(std::string_view name)
{
    return name.size() > KClipTemporaryPrefix.size() + KClipTemporarySuffix.size() &&
           name.starts_with(KClipTemporaryPrefix) && name.ends_with(KClipTemporarySuffix);
}

// A clip's bytes on their way to a name: a temporary (hidden on Windows) in a directory, which no other
// process removes while this object holds it. It takes a name in one step, so that a name never shows a
// part of a clip, also after a crash. Destroying it removes the temporary unless it took a name. Every
// failure raises EInOutError with the operating system's code in the Windows numbering.
class IClipFile
{
public:
    IClipFile() = default;
    IClipFile(const IClipFile&) = delete;
    IClipFile& operator=(const IClipFile&) = delete;
    virtual ~IClipFile() = default;

    // Writes all of `bytes`.
    virtual void Write(std::string_view bytes) = 0;

    // Brings what was written to the disk (fdatasync, FlushFileBuffers): until then a crash may lose it.
    virtual void Flush() = 0;

    // Gives the file the name `path`, on the same volume, in one step, unless an entry of that name exists
    // (a directory included): then false, and the file is still unnamed. The name survives a crash once
    // IFileSystem::SyncDirectory has been called for its directory.
    virtual bool NameAs(const std::string& path) = 0;

    // Puts the file in place of the file `path` in one step: a reader, or a crash, finds the old file or
    // this one, whole. The old file's permissions stay with the name; a file that may not be written
    // (read-only) is refused as opening it for writing is.
    virtual void Replace(const std::string& path) = 0;
};

// Directories and files. Paths are UTF-8 byte strings, built by plain concatenation with
// PathDelimiter(); a relative path is taken against the current directory. Every failure raises
// EInOutError with the operating system's code in the Windows numbering.
class IFileSystem
{
public:
    IFileSystem() = default;
    IFileSystem(const IFileSystem&) = delete;
    IFileSystem& operator=(const IFileSystem&) = delete;
    virtual ~IFileSystem() = default;

    virtual char PathDelimiter() const = 0;

    // True when the platform's file open takes the whole path: neither the path nor any name in it is
    // longer than the platform accepts.
    virtual bool PathFits(const std::string& path) const = 0;

    // True only for an existing directory; a file of that name gives false.
    virtual bool DirectoryExists(const std::string& path) = 0;

    // Creates one directory level.
    virtual void CreateDirectory(const std::string& path) = 0;

    // The absolute current directory, without a trailing delimiter except at a root.
    virtual std::string CurrentDirectory() = 0;

    // True only when an entry of that path exists that is not a directory.
    virtual bool FileExists(const std::string& path) = 0;

    // Names of entries of `directory` that FileExists holds to exist, in no order: those known to be
    // plain files from the listing alone. Others may be left out (links, entries of an unknown kind),
    // and nothing is listed when the directory cannot be read; never raises. A hint that spares testing
    // names one by one: a name it leaves out must still be tested.
    virtual std::vector<std::string> FileNames(const std::string& directory) = 0;

    // A value that changes whenever an entry of `directory` is made, removed or renamed (its modification
    // time, to the file system's resolution); 0 when it cannot be had, which is taken to match nothing.
    virtual std::uint64_t DirectoryStamp(const std::string& directory) = 0;

    // Makes the names given in `directory` survive a crash (fsync of the directory; on Windows the naming
    // writes through by itself). A clip is whole under its name whatever this gives, so it never raises.
    virtual void SyncDirectory(const std::string& directory) = 0;

    // Makes a temporary for a clip's bytes in `directory`, where its name will be.
    virtual std::unique_ptr<IClipFile> CreateClipFile(const std::string& directory) = 0;

    // Removes the temporary `path` when its writer is gone (a crash left it); one that a live writer, of
    // this process or another, holds stays. Never raises.
    virtual void RemoveStaleTemporary(const std::string& path) = 0;
};

} // namespace quillbox
