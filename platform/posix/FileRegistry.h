#pragma once

#include "platform/Registry.h"
#include "platform/posix/RegFileTree.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>

namespace quillbox::posix {

// The current user's registry hive mirrored in one registry file (see RegFile.h), for systems without the
// Windows registry. An access, from the first key opened to the last key closed, reads and parses the file
// once and then works on that snapshot; the next access reads it afresh, so it sees what any object or
// process wrote before it. Every change is a locked read-modify-write that replaces the file atomically, so
// concurrent writers lose no update and a crash never leaves a partial file. A file that does not parse is
// never written; calls on it return BadDatabase.
class TFileRegistry final : public IRegistry
{
public:
    explicit TFileRegistry(std::filesystem::path file);

    // $XDG_CONFIG_HOME/Quillbox/registry.reg, or ~/.config/Quillbox/registry.reg when XDG_CONFIG_HOME is
    // unset, empty or relative (as the XDG base directory rules require); empty when no home is known.
    static std::filesystem::path DefaultPath();

    TRegKey CurrentUser() const override;
    long CreateKey(TRegKey parent, const std::string& subKey, TRegKey& result) override;
    long OpenKey(TRegKey parent, const std::string& subKey, TRegKey& result) override;
    long QueryValue(TRegKey key, const std::string& name, TRegType& type, std::string* data,
                    std::size_t& size) override;
    long SetValue(TRegKey key, const std::string& name, TRegType type, const std::string& data) override;
    long CloseKey(TRegKey key) override;

private:
    // The file as an access sees it: its bytes and permission bits, and the tree they parse to.
    struct TSnapshot
    {
        long Status = regstatus::Success;
        std::string Text;
        mode_t Mode = 0;
        TRegFileTree Tree;
    };

    // The full path in the file of subKey below parent, e.g. "HKEY_CURRENT_USER\Software"; a status on failure.
    long ResolvePath(TRegKey parent, const std::string& subKey, std::string& path) const;
    TRegKey OpenHandle(std::string path);
    // Makes sure the snapshot is there, reading the file when it is not; its status.
    long Load();
    // Reads the file into the snapshot, parsing it unless its bytes are those the snapshot holds.
    long Reload();
    // Applies change to the file's current contents and writes the result, under the write lock.
    long Modify(const std::function<long(TRegFileTree&)>& change);
    // Ends the access when a call leaves no key open: the next call reads the file afresh.
    void EndAccessIfIdle();

    std::filesystem::path FFile;
    std::map<TRegKey, std::string> FHandles; // open keys other than the root -> full path
    TRegKey FNextHandle = 1;
    std::optional<TSnapshot> FSnapshot;
};

} // namespace quillbox::posix
