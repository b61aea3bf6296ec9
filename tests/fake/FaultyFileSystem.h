#pragma once

#include "platform/FileSystem.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillbox::test {

// The real file system with faults the test arms: a write that fails after a number of bytes, a
// flush that fails, a directory creation that fails, a hook that runs just before a clip takes its name
// (to play another process that creates that name in between), and directories that cannot be listed.
// Each armed fault fires once.
class TFaultyFileSystem final : public IFileSystem
{
public:
    explicit TFaultyFileSystem(IFileSystem& real) : FReal(real) {}

    void FailWriteAfter(std::size_t bytes, int code)
    {
        FWriteLimit = bytes;
        FWriteCode = code;
    }
    void FailFlush(int code) { FFlushCode = code; }
    void FailCreateDirectory(int code) { FCreateDirectoryCode = code; }
    // Paths longer than this do not fit, whatever the real file system takes.
    void SetMaxPath(std::size_t bytes) { FMaxPath = bytes; }
    std::function<void(const std::string& path)> BeforeName;
    // Runs just before a directory is created (to play another process that creates it in between).
    std::function<void(const std::string& path)> BeforeCreateDirectory;
    // Directories list as empty, as one that may be written but not read does.
    bool Unlisted = false;

    // Names given to clips, by NameAs or Replace.
    int Named() const { return FNamed; }

    char PathDelimiter() const override { return FReal.PathDelimiter(); }
    bool PathFits(const std::string& path) const override
    {
        return (!FMaxPath || path.size() <= *FMaxPath) && FReal.PathFits(path);
    }
    bool DirectoryExists(const std::string& path) override { return FReal.DirectoryExists(path); }
    void CreateDirectory(const std::string& path) override;
    std::string CurrentDirectory() override { return FReal.CurrentDirectory(); }
    bool FileExists(const std::string& path) override { return FReal.FileExists(path); }
    std::vector<std::string> FileNames(const std::string& directory) override
    {
        return Unlisted ? std::vector<std::string>() : FReal.FileNames(directory);
    }
    std::uint64_t DirectoryStamp(const std::string& directory) override { return FReal.DirectoryStamp(directory); }
    std::unique_ptr<IClipFile> CreateClipFile(const std::string& directory) override;
    void SyncDirectory(const std::string& directory) override { FReal.SyncDirectory(directory); }
    void RemoveStaleTemporary(const std::string& path) override { FReal.RemoveStaleTemporary(path); }

private:
    friend class TFaultyClipFile;

    IFileSystem& FReal;
    std::optional<std::size_t> FMaxPath;
    std::optional<std::size_t> FWriteLimit;
    int FWriteCode = 0;
    int FFlushCode = 0;
    int FCreateDirectoryCode = 0;
    int FNamed = 0;
};

} // namespace quillbox::test
