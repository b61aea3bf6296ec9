/*
 * Shared helpers for the file-registry tests. The fixture builds its paths under a temporary
 * directory and opens the registry before that directory exists. WriteByHand puts text there
 * directly. Set and Get wrap the create-set-close and open-query-close sequences that the tests
 * repeat.
 */
#include "FileRegistryFixture.h"

#include <filesystem>
#include <sys/stat.h>

namespace quillbox::posix::test {

namespace fs = std::filesystem;

unsigned PermissionBits(const std::string& path)
{
    struct stat info = {};
    // A failed stat marks the test as failed but still returns, so the result is 0 from the zeroed
    // struct.
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits.
    return info.st_mode & 07777;
}

std::set<std::string> DirectoryEntries(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// Members are built in declaration order, so FTemp exists before the paths are derived from it,
// and FRegistry opens on FFile before FConfigDir is created.
TFileRegistryTest::TFileRegistryTest()
    : FConfigDir(FTemp.Path() + "/Quillbox"), FFile(FConfigDir + "/registry.reg"), FRegistry(FFile)
{
}

void TFileRegistryTest::WriteByHand(const std::string& text)
{
    // The directory is created first because WriteFile writes only the file.
    fs::create_directories(FConfigDir);
    quillbox::test::WriteFile(FFile, text);
}

long TFileRegistryTest::Set(IRegistry& registry, const std::string& subKey, const std::string& name, TRegType type,
                            const std::string& data)
{
    TRegKey key = 0;
    // A failed CreateKey returns its status at once; otherwise the key is closed whatever SetValue
    // returned.
    if (const long status = registry.CreateKey(registry.CurrentUser(), subKey, key); status != regstatus::Success)
        return status;
    const long status = registry.SetValue(key, name, type, data);
    registry.CloseKey(key);
    return status;
}

std::optional<std::string> TFileRegistryTest::Get(IRegistry& registry, const std::string& subKey,
                                                  const std::string& name, long& status, TRegType* type)
{
    TRegKey key = 0;
    status = registry.OpenKey(registry.CurrentUser(), subKey, key);
    if (status != regstatus::Success)
        return std::nullopt;
    TRegType valueType = TRegType::None;
    std::string data;
    // The capacity is 1 << 20 = 1048576 bytes; a longer value gives a status other than Success,
    // and Get returns nullopt.
    std::size_t size = 1 << 20;
    status = registry.QueryValue(key, name, valueType, &data, size);
    registry.CloseKey(key);
    if (status != regstatus::Success)
        return std::nullopt;
    // The type is filled in only when the query succeeded.
    if (type != nullptr)
        *type = valueType;
    return data;
}

} // namespace quillbox::posix::test
