#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace quillbox::posix {

// Reads an environment variable, null when it is unset: std::getenv in the program, a table in tests.
using TGetEnv = std::function<const char*(const char*)>;

// Where XDG_<name>_DIR points in the text of a user-dirs.dirs file, read the way the shell reads the lines
// that xdg-user-dirs-update writes when xdg-user-dir sources the file: `XDG_<name>_DIR="$HOME/…"` or
// `XDG_<name>_DIR="/…"` after optional blanks, a backslash taking the next character as it is, the last
// assignment winning. Other lines (comments, a relative path, an unterminated quote) set nothing, as in
// GLib and Qt. Nullopt when no line sets the directory.
std::optional<std::filesystem::path> UserDirInConfig(std::string_view text, std::string_view name,
                                                     const std::filesystem::path& home);

// The user directory NAME (DESKTOP, DOCUMENTS, DOWNLOAD, MUSIC, PICTURES, PUBLICSHARE, TEMPLATES, VIDEOS) as
// `xdg-user-dir NAME` finds it: ${XDG_CONFIG_HOME:-~/.config}/user-dirs.dirs, else an absolute
// $XDG_<NAME>_DIR. When neither sets it, xdg-user-dir answers the home directory itself; this answers the
// folder that xdg-user-dirs-update creates in an English session (~/Documents), as Qt's QStandardPaths does.
// The home is $HOME, else the account's. Throws std::invalid_argument for another name or when no home is known.
std::filesystem::path UserDir(std::string_view name, const TGetEnv& getEnv);

} // namespace quillbox::posix
