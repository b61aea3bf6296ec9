#include "platform/posix/ClipsDirectory.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quillbox::posix {

TClipsDirectory ResolveClipsDirectory(std::string_view argument, const TGetEnv& getEnv)
{
    constexpr std::string_view KUserDirPrefix = "xdg:";
    if (!argument.starts_with(KUserDirPrefix))
        return {fs::path(argument), false};
    const std::string_view rest = argument.substr(KUserDirPrefix.size());
    const std::size_t slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    try {
        fs::path dir = UserDir(name, getEnv);
        if (slash != std::string_view::npos)
            dir /= rest.substr(slash + 1);
        return {std::move(dir), true};
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument("cannot resolve the directory '" + std::string(argument) + "': " + e.what());
    }
}

void EnterClipsDirectory(const TClipsDirectory& directory)
{
    const auto fail = [&](int error) {
        throw std::system_error(error, std::generic_category(),
                                "cannot use the directory '" + directory.Path.string() + "'");
    };
    if (directory.CreateMissing) {
        // mkdir -p, with each new level private; EEXIST covers a level that exists, and a second copy of the
        // program creating the same level at the same moment. What is in the way shows when entering it.
        fs::path level;
        for (const fs::path& part : directory.Path) {
            level /= part;
            if (part.empty() || part == "/")
                continue;
            if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
                fail(errno);
        }
    }
    if (::chdir(directory.Path.c_str()) != 0)
        fail(errno);
}

} // namespace quillbox::posix
