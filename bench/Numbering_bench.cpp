// Captures per second with numbered names, by how many numbered files the date directory holds already,
// in process, each clip's bytes written as the program writes them:
//   - the whole save on one thread, the directory listed at every clip (numbers tested from the listing);
//   - the same with the numbers kept between clips (listed again only when the directory changed);
//   - the same without the flush, to show what bringing each clip to the disk costs;
//   - the GUI thread's share alone, numbers kept: asking where the clip goes and naming it once its bytes
//     are written, the writing and the flushes being the writer thread's.
// With the numbers kept, the first clip (which lists the directory once) is not counted.
#include "app/ClipSaving.h"
#include "bench/LatencyReport.h"
#include "platform/posix/PosixFileSystem.h"

#include "fake/FakeClipboard.h"
#include "fake/FakeClock.h"
#include "fake/FakeRegistry.h"
#include "fake/TempDir.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace quillbox;
using TClock = std::chrono::steady_clock;

using quillbox::bench::Percentile;

// The real file system, neither its clip files nor its directories ever flushed.
class TUnflushedFiles final : public IFileSystem
{
public:
    char PathDelimiter() const override { return FReal.PathDelimiter(); }
    bool PathFits(const std::string& path) const override { return FReal.PathFits(path); }
    bool DirectoryExists(const std::string& path) override { return FReal.DirectoryExists(path); }
    void CreateDirectory(const std::string& path) override { FReal.CreateDirectory(path); }
    std::string CurrentDirectory() override { return FReal.CurrentDirectory(); }
    bool FileExists(const std::string& path) override { return FReal.FileExists(path); }
    std::vector<std::string> FileNames(const std::string& directory) override { return FReal.FileNames(directory); }
    std::uint64_t DirectoryStamp(const std::string& directory) override { return FReal.DirectoryStamp(directory); }
    std::unique_ptr<IClipFile> CreateClipFile(const std::string& directory) override
    {
        return std::make_unique<TFile>(FReal.CreateClipFile(directory));
    }
    void SyncDirectory(const std::string&) override {}
    void RemoveStaleTemporary(const std::string& path) override { FReal.RemoveStaleTemporary(path); }

private:
    class TFile final : public IClipFile
    {
    public:
        explicit TFile(std::unique_ptr<IClipFile> real) : FFile(std::move(real)) {}
        void Write(std::string_view bytes) override { FFile->Write(bytes); }
        void Flush() override {}
        bool NameAs(const std::string& path) override { return FFile->NameAs(path); }
        void Replace(const std::string& path) override { FFile->Replace(path); }

    private:
        std::unique_ptr<IClipFile> FFile;
    };

    posix::TPosixFileSystem FReal;
};

enum class TMode { Listed, Kept, KeptUnflushed, GuiShare };

const char* Describe(TMode mode)
{
    switch (mode) {
    case TMode::Listed:
        return "listed at every clip";
    case TMode::Kept:
        return "numbers kept";
    case TMode::KeptUnflushed:
        return "kept, no flush";
    case TMode::GuiShare:
        return "GUI thread's share";
    }
    return "";
}

} // namespace

int main()
{
    std::printf("%10s %-22s %12s %10s %10s\n", "existing", "save", "captures/s", "p50 ms", "p99 ms");
    std::vector<double> shareRates;
    for (const int existing : {10, 1000, 10000, 100000}) {
        for (const TMode mode : {TMode::Listed, TMode::Kept, TMode::KeptUnflushed, TMode::GuiShare}) {
            test::TTempDir dir(true);
            ::mkdir("980304", 0777);
            for (int n = 1; n <= existing; ++n) {
                const std::string name = "980304/" + std::to_string(n) + ".txt";
                ::close(::open(name.c_str(), O_WRONLY | O_CREAT, 0666));
            }
            test::TFakeClipboard clipboard;
            test::TFakeRegistry registry;
            test::TFakeClock clock;
            posix::TPosixFileSystem flushed;
            TUnflushedFiles unflushed;
            IFileSystem& files = mode == TMode::KeptUnflushed ? static_cast<IFileSystem&>(unflushed) : flushed;
            TKnownNumbers known;
            TCaptureServices services{clipboard, registry, clock, files, nullptr, nullptr};
            if (mode != TMode::Listed)
                services.KnownNumbers = &known;
            const int captures = mode == TMode::Listed && existing >= 100000  ? 20
                                 : mode == TMode::Listed && existing >= 10000 ? 100
                                                                              : 500;
            // The first clip lists the directory, as the program's first clip of the day there does; the
            // figures are those of the clips after it.
            if (mode != TMode::Listed)
                SaveClip(services, TakeClip(services, std::string(1024, 'x')));
            std::vector<double> times;
            double total = 0;
            for (int i = 0; i < captures; ++i) {
                const TClip clip = TakeClip(services, std::string(1024, 'x'));
                if (mode == TMode::GuiShare) {
                    auto before = TClock::now();
                    TClipTarget target = PrepareClip(services, clip);
                    double ms = std::chrono::duration<double, std::milli>(TClock::now() - before).count();
                    TWrittenClip written = WriteClip(files, target.Directory, clip.Text);
                    before = TClock::now();
                    NameClip(services, target, written);
                    ms += std::chrono::duration<double, std::milli>(TClock::now() - before).count();
                    times.push_back(ms);
                } else {
                    const auto before = TClock::now();
                    SaveClip(services, clip);
                    times.push_back(std::chrono::duration<double, std::milli>(TClock::now() - before).count());
                }
                total += times.back();
            }
            const double rate = captures / (total / 1000);
            if (mode == TMode::GuiShare)
                shareRates.push_back(rate);
            std::printf("%10d %-22s %12.0f %10.3f %10.3f\n", existing, Describe(mode), rate, Percentile(times, 0.5),
                        Percentile(times, 0.99));
        }
    }
    std::printf("GUI thread's share at 100,000 files: %.2fx its rate at 10 (target: within 2x, i.e. >= 0.50x)\n",
                shareRates.back() / shareRates.front());
    return 0;
}
