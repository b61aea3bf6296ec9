#include "app/ClipSaving.h"

#include "classlib/Exceptions.h"
#include "settings/RegIniFile.h"
#include "settings/SettingsSchema.h"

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

// Gives `file` the name `path` unless an entry of that name exists; false when it appeared since it was
// tested. A directory in the way is refused as the platform refuses writing to a directory.
bool NameNew(IFileSystem& files, IClipFile& file, const std::string& path)
{
    CheckPathLength(path, files);
    if (file.NameAs(path))
        return true;
    if (files.DirectoryExists(path))
        throw EInOutError(oscode::AccessDenied);
    return false;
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

// The numbers of the clip files a listing names, sorted.
std::vector<unsigned long long> TakenNumbers(const std::vector<std::string>& listed)
{
    std::vector<unsigned long long> taken;
    for (const std::string& name : listed)
        if (const unsigned long long n = ClipNumber(name))
            taken.push_back(n);
    std::sort(taken.begin(), taken.end());
    return taken;
}

// Names `file` with the smallest number whose file does not exist, and gives that number. `taken` names
// the numbers surely taken (from a listing), so that a directory of thousands of clips costs one pass
// instead of an existence test per number; each number it leaves free is still tested, and the naming
// itself refuses a name another process took meanwhile, which sends the clip on to the next number.
unsigned long long NameNumbered(IFileSystem& files, IClipFile& file, const std::string& directory,
                                const std::vector<unsigned long long>& taken)
{
    const std::string prefix = directory + files.PathDelimiter();
    auto next = taken.cbegin();
    for (unsigned long long n = 1;; ++n) {
        while (next != taken.cend() && *next < n)
            ++next;
        if (next != taken.cend() && *next == n)
            continue;
        const std::string path = prefix + std::to_string(n) + ".txt";
        if (files.FileExists(path))
            continue;
        if (NameNew(files, file, path))
            return n;
    }
}

// `text` written to a temporary in `directory` and brought to the disk, ready to take a name.
std::unique_ptr<IClipFile> Written(const TCaptureServices& services, std::string_view text,
                                   const std::string& directory)
{
    auto file = services.Files.CreateClipFile(directory);
    for (std::size_t at = 0;;) {
        const std::string_view slice = text.substr(at, KWriteSlice);
        file->Write(slice);
        at += slice.size();
        if (at >= text.size())
            break;
        if (services.Yield)
            services.Yield();
    }
    file->Flush();
    return file;
}

enum class TTypedName { AskAgain, New, Overwrite };

// What a typed name's path asks for; the overwrite confirmation when it is taken.
TTypedName ChooseTyped(const TCaptureServices& services, const std::string& path)
{
    CheckPathLength(path, services.Files);
    if (services.Files.FileExists(path))
        return services.ConfirmOverwrite(KOverwriteQuestion) ? TTypedName::Overwrite : TTypedName::AskAgain;
    if (services.Files.DirectoryExists(path))
        throw EInOutError(oscode::AccessDenied);
    return TTypedName::New;
}

// The name is asked for before the text is written, so that no temporary is held while the prompt waits
// for the user (a session may end meanwhile, and the process with it).
void SaveTyped(const TCaptureServices& services, std::string_view text, const std::string& directory,
               const std::vector<std::string>& listed)
{
    const std::string prefix = directory + services.Files.PathDelimiter();
    for (;;) {
        const std::string name = services.NameRequest();
        if (name.empty()) {
            NameNumbered(services.Files, *Written(services, text, directory), directory, TakenNumbers(listed));
            return;
        }
        const std::string path = prefix + name + ".txt";
        // A name the file system will not take (too long, a missing directory, a read-only file) must not
        // cost the clip: the user hears why and gives another name, or none for a number. A failure to
        // write the text ends the capture.
        TTypedName choice = TTypedName::AskAgain;
        try {
            choice = ChooseTyped(services, path);
        } catch (const EInOutError& error) {
            if (!services.ReportError)
                throw;
            services.ReportError(error);
        }
        if (choice == TTypedName::AskAgain)
            continue;
        const auto file = Written(services, text, directory);
        try {
            // Taken by another process since it was tested: the user decides, as for a name taken when typed.
            if (choice == TTypedName::New && !NameNew(services.Files, *file, path))
                choice = services.ConfirmOverwrite(KOverwriteQuestion) ? TTypedName::Overwrite : TTypedName::AskAgain;
            if (choice == TTypedName::Overwrite)
                file->Replace(path);
            if (choice != TTypedName::AskAgain)
                return;
        } catch (const EInOutError& error) {
            if (!services.ReportError)
                throw;
            services.ReportError(error);
        }
    }
}

// Temporaries that a crash left in `directory`: each save clears those of the directory it saves in.
void RemoveStaleTemporaries(IFileSystem& files, const std::string& directory, const std::vector<std::string>& listed)
{
    for (const std::string& name : listed)
        if (IsClipTemporaryName(name))
            files.RemoveStaleTemporary((directory + files.PathDelimiter()).append(name));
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
        TRegIniFile store(services.Registry, settings::KRoot);
        clip.DNumber = settings::Read(store, settings::KDirectoryStyle);
        clip.FNumber = settings::Read(store, settings::KFileStyle);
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
    TKnownNumbers* const known = services.KnownNumbers;
    // The bytes are on the disk before a name is given, so that a name only ever shows a whole clip.
    // Any style but the typed names numbers the clip: nothing is ever written to a bare ".txt".
    if (clip.FNumber != 1 && known != nullptr && known->Directory == path && known->Stamp != 0 &&
        known->Stamp == services.Files.DirectoryStamp(path)) {
        const unsigned long long n = NameNumbered(services.Files, *Written(services, text, path), path, known->Taken);
        known->Taken.insert(std::upper_bound(known->Taken.begin(), known->Taken.end(), n), n);
        known->Stamp = services.Files.DirectoryStamp(path);
        return;
    }
    if (known != nullptr)
        known->Stamp = 0;
    const std::vector<std::string> listed = services.Files.FileNames(path);
    RemoveStaleTemporaries(services.Files, path, listed);
    if (clip.FNumber == 1)
        return SaveTyped(services, text, path, listed);
    std::vector<unsigned long long> taken = TakenNumbers(listed);
    const unsigned long long n = NameNumbered(services.Files, *Written(services, text, path), path, taken);
    if (known != nullptr) {
        taken.insert(std::upper_bound(taken.begin(), taken.end(), n), n);
        *known = {path, services.Files.DirectoryStamp(path), std::move(taken)};
    }
}

} // namespace quillbox
