#include "app/ClipSaving.h"

#include "platform/Exceptions.h"
#include "settings/RegIniFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillbox {

namespace {

constexpr std::array<std::string_view, 4> KDatePatterns = {
    "yymmdd",
    "yymmdd(aaa)",
    R"(yy"年"mm"月"dd"日")",
    R"(yy"年"mm"月"dd"日"(aaa))",
};

// Refuses a path the platform's file open would not take whole, before anything is created, so that
// nothing is ever written under a name other than the one tested.
void CheckPathLength(const std::string& path, const IFileSystem& files)
{
    if (!files.PathFits(path))
        throw EInOutError(oscode::PathNotFound);
}

// Opens `path` as a new file; null when an entry of that name appeared since it was tested. A
// directory in the way is refused as the platform refuses writing to a directory.
std::unique_ptr<IClipFile> OpenNew(IFileSystem& files, const std::string& path)
{
    CheckPathLength(path, files);
    auto file = files.OpenForWriting(path, TCreateMode::CreateNew);
    if (!file && files.DirectoryExists(path))
        throw EInOutError(oscode::AccessDenied);
    return file;
}

// The number of a clip file name ("12.txt" gives 12), or 0 for any other name.
unsigned long long ClipNumber(std::string_view name)
{
    constexpr std::string_view extension = ".txt";
    if (name.size() <= extension.size() || !name.ends_with(extension))
        return 0;
    const std::string_view digits = name.substr(0, name.size() - extension.size());
    unsigned long long n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // Only the name that std::to_string gives: no sign, no leading zero.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.front() == '0')
        return 0;
    return n;
}

// The smallest number whose file does not exist. One listing of the directory names the numbers
// surely taken, so that a directory of thousands of clips costs one pass instead of an existence test
// per number; each number the listing leaves free is still tested before it is opened.
std::unique_ptr<IClipFile> OpenNumbered(IFileSystem& files, const std::string& directory)
{
    const std::string prefix = directory + files.PathDelimiter();
    std::vector<unsigned long long> taken;
    for (const std::string& name : files.FileNames(directory))
        if (const unsigned long long n = ClipNumber(name))
            taken.push_back(n);
    std::sort(taken.begin(), taken.end());
    auto next = taken.cbegin();
    for (unsigned long long n = 1;; ++n) {
        while (next != taken.cend() && *next < n)
            ++next;
        if (next != taken.cend() && *next == n)
            continue;
        const std::string path = prefix + std::to_string(n) + ".txt";
        if (files.FileExists(path))
            continue;
        if (auto file = OpenNew(files, path))
            return file;
    }
}

// The file of a typed name; null when the user is to be asked for another name (the name is taken and
// the overwrite was declined).
std::unique_ptr<IClipFile> OpenTypedName(const TCaptureServices& services, const std::string& path)
{
    CheckPathLength(path, services.Files);
    if (!services.Files.FileExists(path)) {
        if (auto file = OpenNew(services.Files, path))
            return file;
    }
    // Taken, whether it was there when tested or another process made it since.
    if (services.ConfirmOverwrite(KOverwriteQuestion))
        return services.Files.OpenForWriting(path, TCreateMode::CreateAlways);
    return nullptr;
}

std::unique_ptr<IClipFile> OpenTyped(const TCaptureServices& services, const std::string& directory)
{
    const std::string prefix = directory + services.Files.PathDelimiter();
    for (;;) {
        const std::string name = services.NameRequest();
        if (name.empty())
            return OpenNumbered(services.Files, directory);
        try {
            if (auto file = OpenTypedName(services, prefix + name + ".txt"))
                return file;
        } catch (const EInOutError& error) {
            // A name the file system will not take (too long, a missing directory, a read-only file)
            // must not cost the clip: the user hears why and gives another name, or none for a number.
            if (!services.ReportError)
                throw;
            services.ReportError(error);
        }
    }
}

} // namespace

std::string DateDirectoryName(std::int32_t dnumber, const TLocalDateTime& date)
{
    const auto style = dnumber >= 0 && dnumber < static_cast<std::int32_t>(KDatePatterns.size())
                           ? static_cast<std::size_t>(dnumber)
                           : 0;
    return FormatDateTime(KDatePatterns[style], date);
}

TClip TakeClip(const TCaptureServices& services, std::string text)
{
    TClip clip{std::move(text), {}, 0, 0};
    {
        TRegIniFile store(services.Registry, "\\Software\\Quillbox");
        clip.DNumber = store.ReadInteger("Directory", "DNumber", 0);
        clip.FNumber = store.ReadInteger("File", "FNumber", 0);
    }
    clip.Time = services.Clock.Now();
    return clip;
}

void SaveClip(const TCaptureServices& services, std::string text)
{
    SaveClip(services, TakeClip(services, std::move(text)));
}

void SaveClip(const TCaptureServices& services, const TClip& clip)
{
    const std::string& text = clip.Text;
    const std::string directory = DateDirectoryName(clip.DNumber, clip.Time);
    if (!services.Files.DirectoryExists(directory)) {
        try {
            services.Files.CreateDirectory(directory);
        } catch (const EInOutError&) {
            // Another running copy may have made it since it was tested: the clip goes in there too.
            if (!services.Files.DirectoryExists(directory))
                throw;
        }
    }

    const std::string path = services.Files.CurrentDirectory() + services.Files.PathDelimiter() + directory;
    // Any style but the typed names numbers the clip: nothing is ever written to a bare ".txt".
    auto file = clip.FNumber == 1 ? OpenTyped(services, path) : OpenNumbered(services.Files, path);

    try {
        const std::string_view bytes = text;
        for (std::size_t at = 0;;) {
            const std::string_view slice = bytes.substr(at, KWriteSlice);
            file->Write(slice);
            at += slice.size();
            if (at >= bytes.size())
                break;
            if (services.Yield)
                services.Yield();
        }
    } catch (...) {
        // The file is closed on the way out; a failing close reports instead of the write.
        file->Close();
        throw;
    }
    file->Close();
}

} // namespace quillbox
