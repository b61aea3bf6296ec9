/*
 * Finds a user directory the way xdg-user-dir does. UserDir checks the name against KUserDirs,
 * resolves the home directory and reads user-dirs.dirs from the configuration directory. It then
 * falls back to the XDG_<NAME>_DIR environment variable and finally to the English default folder.
 * UserDirInConfig splits the text into lines and keeps the last line FromLine accepts. FromLine
 * matches the assignment prefix, lets Unquoted collect the quoted text, and replaces a leading
 * $HOME with the home passed in.
 */
#include "platform/posix/UserDirs.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace quillbox::posix {

namespace {

// The names xdg-user-dirs knows, with the folders it makes for them in an English session
// (/etc/xdg/user-dirs.defaults).
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> KUserDirs{{
    {"DESKTOP", "Desktop"},
    {"DOCUMENTS", "Documents"},
    {"DOWNLOAD", "Downloads"},
    {"MUSIC", "Music"},
    {"PICTURES", "Pictures"},
    {"PUBLICSHARE", "Public"},
    {"TEMPLATES", "Templates"},
    {"VIDEOS", "Videos"},
}};

bool Absolute(const char* path)
{
    // Null counts as unset, and so does an empty string, whose first byte is the terminator; a
    // relative path is refused too.
    return path != nullptr && path[0] == '/';
}

fs::path Home(const TGetEnv& getEnv)
{
    const char* home = getEnv("HOME");
    // An empty HOME counts as unset, and the password entry of the real user ID is asked instead.
    if (home == nullptr || *home == '\0') {
        const passwd* user = ::getpwuid(::getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || *home == '\0')
        throw std::invalid_argument("no home directory is known (HOME is not set)");
    return home;
}

// The quoted value of one assignment line, from just after its opening quote; nullopt without a closing one.
std::optional<std::string> Unquoted(std::string_view value)
{
    std::string result;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '"')
            return result;
        // A backslash takes the next character literally: `\"` adds a quote and `\\` one
        // backslash. A backslash that ends the text is added as is, and the missing closing quote
        // then gives nullopt.
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        result += value[i];
    }
    return std::nullopt;
}

std::optional<fs::path> FromLine(std::string_view line, std::string_view prefix, const fs::path& home)
{
    const std::size_t start = line.find_first_not_of(" \t");
    // The prefix includes the opening quote, so an unquoted `XDG_DOCUMENTS_DIR=$HOME/x` does not
    // match.
    if (start == std::string_view::npos || line.substr(start, prefix.size()) != prefix)
        return std::nullopt;
    const std::optional<std::string> value = Unquoted(line.substr(start + prefix.size()));
    if (!value)
        return std::nullopt;
    constexpr std::string_view KHome = "$HOME";
    // Only "$HOME" alone or followed by "/" expands: "$HOME/Docs" gives home/"Docs", and "$HOMEX"
    // is rejected.
    if (value->starts_with(KHome)) {
        const std::string_view rest = std::string_view(*value).substr(KHome.size());
        if (rest.empty())
            return home;
        if (rest.front() != '/')
            return std::nullopt;
        // The slash is dropped because appending an absolute path with / would replace home
        // altogether.
        return home / rest.substr(1);
    }
    if (value->starts_with('/'))
        return fs::path(*value);
    return std::nullopt;
}

} // namespace

std::optional<fs::path> UserDirInConfig(std::string_view text, std::string_view name, const fs::path& home)
{
    const std::string prefix = "XDG_" + std::string(name) + "_DIR=\"";
    std::optional<fs::path> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Each match overwrites found, so the last assignment wins, as when the shell sources the
        // file.
        if (std::optional<fs::path> dir = FromLine(text.substr(0, end), prefix, home))
            found = std::move(dir);
        // A last line without a newline is still read: find gives npos, substr(0, npos) takes the
        // rest, and text is then emptied.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return found;
}

fs::path UserDir(std::string_view name, const TGetEnv& getEnv)
{
    const auto* known =
        std::find_if(KUserDirs.begin(), KUserDirs.end(), [&](const auto& d) { return d.first == name; });
    if (known == KUserDirs.end())
        throw std::invalid_argument("'" + std::string(name) +
                                    "' is not a user directory (DESKTOP, DOCUMENTS, DOWNLOAD, MUSIC, PICTURES, "
                                    "PUBLICSHARE, TEMPLATES or VIDEOS)");
    const fs::path home = Home(getEnv);
    const char* configHome = getEnv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as an unset one is.
    const fs::path config = (Absolute(configHome) ? fs::path(configHome) : home / ".config") / "user-dirs.dirs";
    std::ifstream file(config, std::ios::binary);
    // A missing or unreadable file leaves text empty, which sets nothing and falls through to the
    // fallbacks.
    const std::string text(std::istreambuf_iterator<char>(file), {});
    if (std::optional<fs::path> dir = UserDirInConfig(text, name, home))
        return *dir;
    const std::string variable = "XDG_" + std::string(name) + "_DIR";
    if (const char* value = getEnv(variable.c_str()); Absolute(value))
        return value;
    // For example, DOWNLOAD gives home/"Downloads".
    return home / known->second;
}

} // namespace quillbox::posix
