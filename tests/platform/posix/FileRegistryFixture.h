#pragma once

#include "platform/posix/FileRegistry.h"

#include "fake/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace quillbox::posix::test {

// The text every registry file written by the program starts with.
inline const std::string VersionLine = "Windows Registry Editor Version 5.00\n\n";

unsigned PermissionBits(const std::string& path);
std::set<std::string> DirectoryEntries(const std::string& dir);

// A registry file at <temp>/Quillbox/registry.reg, whose directory does not exist yet.
class TFileRegistryTest : public testing::Test
{
protected:
    TFileRegistryTest();

    void WriteByHand(const std::string& text);

    // Sets one value, the way the settings store does: create the key, set, close.
    static long Set(IRegistry& registry, const std::string& subKey, const std::string& name, TRegType type,
                    const std::string& data);

    // The value's data, or nullopt with status set when the key cannot be opened or the value read.
    static std::optional<std::string> Get(IRegistry& registry, const std::string& subKey, const std::string& name,
                                          long& status, TRegType* type = nullptr);

    quillbox::test::TTempDir FTemp;
    std::string FConfigDir;
    std::string FFile;
    TFileRegistry FRegistry;
};

} // namespace quillbox::posix::test
