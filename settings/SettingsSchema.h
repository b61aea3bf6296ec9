#pragma once

#include "settings/RegIniFile.h"

#include <cstdint>

// The two settings, stated once: the key that holds them, and each one's section, value name and default.
// The settings dialog writes them and every clip reads them as they are at the moment it is copied.
namespace quillbox::settings {

inline constexpr const char* KRoot = "\\Software\\Quillbox";

struct TSetting
{
    const char* Section;
    const char* Name;
    std::int32_t Default;
};

// The date directory's pattern (0-3).
inline constexpr TSetting KDirectoryStyle{"Directory", "DNumber", 0};
// Numbered files (0) or a name typed for every clip (1).
inline constexpr TSetting KFileStyle{"File", "FNumber", 0};

inline std::int32_t Read(TRegIniFile& store, const TSetting& setting)
{
    return store.ReadInteger(setting.Section, setting.Name, setting.Default);
}

inline void Write(TRegIniFile& store, const TSetting& setting, std::int32_t value)
{
    store.WriteInteger(setting.Section, setting.Name, value);
}

} // namespace quillbox::settings
