#pragma once

#include "platform/FileSystem.h"

#include <string_view>

namespace quillbox::win32 {

// Whether a full path (UTF-8) fits the MAX_PATH rules of the ANSI-compatible file API: at most 259
// UTF-16 units in all and at most 255 in any one name.
// https://learn.microsoft.com/en-us/windows/win32/fileio/maximum-file-path-limitation
bool FitsMaxPath(std::string_view fullPath);

// Files and directories through the wide file API; paths are converted from UTF-8 and failures
// raise EInOutError with GetLastError's code. A clip's temporary is hidden, and held open without
// FILE_SHARE_WRITE until it has its name, by which RemoveStaleTemporary, whose opening asks for no
// sharing at all, tells it from one whose writer is gone.
class TWin32FileSystem final : public IFileSystem
{
public:
    char PathDelimiter() const override { return '\\'; }
    bool PathFits(const std::string& path) const override;
    bool DirectoryExists(const std::string& path) override;
    void CreateDirectory(const std::string& path) override;
    std::string CurrentDirectory() override;
    bool FileExists(const std::string& path) override;
    std::vector<std::string> FileNames(const std::string& directory) override;
    std::uint64_t DirectoryStamp(const std::string& directory) override;
    // Naming writes through (MOVEFILE_WRITE_THROUGH, ReplaceFileW), so there is nothing left to sync.
    void SyncDirectory(const std::string&) override {}
    std::unique_ptr<IClipFile> CreateClipFile(const std::string& directory) override;
    void RemoveStaleTemporary(const std::string& path) override;
};

} // namespace quillbox::win32
