// What the X11 benchmarks share: the texts they copy, and a watch for clip files being closed.
#pragma once

#include "ClipTexts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace quillbox::bench {

using TClock = std::chrono::steady_clock;
namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files closed after writing anywhere one level under a base directory (the date directories),
// including directories made after the watch began.
class TClosedFiles
{
public:
    explicit TClosedFiles(fs::path base) : FBase(std::move(base)), FFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (FFd < 0 || inotify_add_watch(FFd, FBase.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
            std::perror("inotify");
            std::exit(2);
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(FBase))
            if (entry.is_directory())
                Watch(entry.path());
    }
    TClosedFiles(const TClosedFiles&) = delete;
    TClosedFiles& operator=(const TClosedFiles&) = delete;
    ~TClosedFiles() { ::close(FFd); }

    // Waits up to `timeout` for files to be closed; the paths closed, and the moment they were seen.
    std::vector<fs::path> Wait(TClock::duration timeout, TClock::time_point& seen)
    {
        pollfd fd{FFd, POLLIN, 0};
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
        std::vector<fs::path> closed;
        if (::poll(&fd, 1, static_cast<int>(std::max<long long>(ms, 0))) <= 0)
            return closed;
        seen = TClock::now();
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t length = ::read(FFd, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const auto dir = FDirs.find(event->wd);
                const fs::path parent = dir == FDirs.end() ? FBase : dir->second;
                const fs::path path = parent / (event->len > 0 ? event->name : "");
                if ((event->mask & IN_ISDIR) != 0 && parent == FBase) {
                    // A file may have been written before the watch was set: take those too.
                    Watch(path);
                    for (const fs::directory_entry& entry : fs::directory_iterator(path))
                        closed.push_back(entry.path());
                } else if ((event->mask & IN_CLOSE_WRITE) != 0 && parent != FBase) {
                    closed.push_back(path);
                }
            }
        }
        return closed;
    }

private:
    void Watch(const fs::path& dir)
    {
        const int wd = inotify_add_watch(FFd, dir.c_str(), IN_CLOSE_WRITE);
        if (wd >= 0)
            FDirs[wd] = dir;
    }

    fs::path FBase;
    int FFd;
    std::map<int, fs::path> FDirs;
};

} // namespace quillbox::bench
