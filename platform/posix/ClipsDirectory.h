#pragma once

#include "platform/posix/UserDirs.h"

#include <filesystem>
#include <string_view>

namespace quillbox::posix {

// The directory that receives the date directories, as the command line names it.
struct TClipsDirectory
{
    std::filesystem::path Path;
    // Only a user directory's folder is made when missing. A directory typed by hand must exist, as for
    // `make -C` or `git -C`, so that a typo is an error and not a new folder that quietly fills with clips.
    bool CreateMissing = false;
};

// "xdg:NAME" names the user directory NAME (see UserDir) and "xdg:NAME/PATH" the folder PATH under it, so that
// a desktop entry, which runs no shell, can name a folder in every user's Documents; anything else is a path
// as given, relative to the current directory (./xdg:… for a folder whose name starts that way). Throws
// std::invalid_argument, with a message for the user, when the user directory cannot be named.
TClipsDirectory ResolveClipsDirectory(std::string_view argument, const TGetEnv& getEnv);

// Makes the directory the current one, the base of the date directories, first creating it and each missing
// parent with mode 0700 (clips are private) when it may be created. An existing directory keeps its mode.
// Throws std::system_error naming the directory.
void EnterClipsDirectory(const TClipsDirectory& directory);

} // namespace quillbox::posix
