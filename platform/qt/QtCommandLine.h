#pragma once

#include <optional>
#include <string>

namespace quillbox::qt {

// What the command line asks for, decided before any display is opened so that --help, --version and a
// mistake are answered anywhere, with nothing touched.
struct TCommandLine
{
    // Set when the program ends at once: 0 with Output for stdout (help, version), 2 with it for stderr.
    std::optional<int> ExitStatus;
    std::string Output;
    // The clips directory as given (-C/--directory); unset: the current directory.
    std::optional<std::string> Directory;
};

// Parses the arguments in Qt's convention (QCommandLineParser): -C DIR/--directory DIR/--directory=DIR, -h/--help,
// -v/--version, short options bundled (-hv). The texts are English and ASCII whatever the locale, like the manual
// page; a directory, and an argument quoted in an error, keep their bytes.
TCommandLine ParseCommandLine(int argc, char** argv);

} // namespace quillbox::qt
