// Large clips through a real X server, for the large-clip benchmark:
//   bench_large_clip serve FILE          owns CLIPBOARD and serves FILE's bytes; prints "owner" once it owns
//                                        the selection and runs until SIGTERM or SIGINT
//   bench_large_clip save FILE BASE_DIR  copies FILE's bytes and waits (up to 5 minutes) for the Quillbox
//                                        running in BASE_DIR to close a clip file that holds exactly them;
//                                        prints the milliseconds from the copy to the closed file
// The bytes go by INCR in pieces of 256 KiB, as toolkits send selections larger than a request.
#include "TestSelectionOwner.h"
#include "X11Bench.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <pthread.h>
#include <string>
#include <sys/stat.h>

namespace {

using namespace quillbox::bench;
using quillbox::qt::test::TOwnerScript;
using quillbox::qt::test::TTestSelectionOwner;

constexpr std::size_t kPiece = 256 * 1024;

TOwnerScript Script(const char* file)
{
    TOwnerScript script;
    script.Text = ReadFile(file);
    script.IncrPiece = kPiece;
    return script;
}

int Serve(const char* file)
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Blocked before the serving thread starts, so that only sigwait below receives them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const TTestSelectionOwner owner(Script(file));
    std::puts("owner");
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    return 0;
}

int Save(const char* file, const char* base)
{
    TOwnerScript script = Script(file);
    const std::string expected = script.Text;
    TClosedFiles closed(base);
    const auto started = TClock::now();
    const TTestSelectionOwner owner(std::move(script));
    const auto end = started + std::chrono::minutes(5);
    TClock::time_point seen;
    while (TClock::now() < end) {
        for (const fs::path& path : closed.Wait(end - TClock::now(), seen)) {
            struct stat info
            {
            };
            if (::stat(path.c_str(), &info) != 0 || static_cast<std::size_t>(info.st_size) != expected.size())
                continue;
            if (ReadFile(path) != expected) {
                std::fprintf(stderr, "bench_large_clip: %s does not hold the copied bytes\n", path.c_str());
                return 1;
            }
            std::printf("%.1f\n", std::chrono::duration<double, std::milli>(seen - started).count());
            return 0;
        }
    }
    std::fputs("bench_large_clip: no clip file with the copied bytes was closed\n", stderr);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "serve") == 0)
        return Serve(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "save") == 0)
        return Save(argv[2], argv[3]);
    std::fputs("usage: bench_large_clip serve FILE | save FILE BASE_DIR\n", stderr);
    return 2;
}
