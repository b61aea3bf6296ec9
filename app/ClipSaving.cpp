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
// the numbers surely taken (from a listing; sorted, each once), so that a directory of thousands of
// clips costs no existence test per number; each number it leaves free is still tested, and the naming
// itself refuses a name another process took meanwhile, which sends the clip on to the next number.
unsigned long long NameNumbered(IFileSystem& files, IClipFile& file, const std::string& directory,
                                const std::vector<unsigned long long>& taken)
{
    const std::string prefix = directory + files.PathDelimiter();
    // While every number up to k is taken, the first k entries are 1 to k: the first gap is found by
    // halving, so that a day of 100,000 clips costs no pass over their numbers.
    std::size_t low = 0;
    for (std::size_t high = taken.size(); low < high;) {
        const std::size_t middle = low + (high - low) / 2;
        if (taken[middle] == middle + 1)
            low = middle + 1;
        else
            high = middle;
    }
    auto next = taken.cbegin() + static_cast<std::ptrdiff_t>(low);
    for (unsigned long long n = low + 1;; ++n) {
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

// Asks the name until one can be used: a typed one (confirmed when taken), or none for a number. A name
// the file system will not take (too long, a missing directory, a read-only file) must not cost the
// clip: the user hears why and gives another name, or none for a number.
void AskName(const TCaptureServices& services, TClipTarget& target)
{
    const std::string prefix = target.Directory + services.Files.PathDelimiter();
    for (;;) {
        const std::string name = services.NameRequest();
        if (name.empty()) {
            target.Typed.clear();
            target.Overwrite = false;
            return;
        }
        const std::string path = prefix + name + ".txt";
        TTypedName choice = TTypedName::AskAgain;
        try {
            choice = ChooseTyped(services, path);
        } catch (const EInOutError& error) {
            if (!services.ReportError)
                throw;
            services.ReportError(error);
        }
        if (choice != TTypedName::AskAgain) {
            target.Typed = path;
            target.Overwrite = choice == TTypedName::Overwrite;
            return;
        }
    }
}

// Temporaries that a crash left in `directory`: each listing clears those of the directory it lists.
void RemoveStaleTemporaries(IFileSystem& files, const std::string& directory, const std::vector<std::string>& listed)
{
    for (const std::string& name : listed)
        if (IsClipTemporaryName(name))
            files.RemoveStaleTemporary((directory + files.PathDelimiter()).append(name));
}

// Names `file` with the smallest free number of `directory`. The numbers known from the clip before are
// used while nothing but this clip's own temporary changed the directory since: its stamp before the
// temporary was made is the one left by the last naming, and after it is still the one now. Otherwise the
// directory is listed, which also clears temporaries a crash left there.
void NameNumberedClip(const TCaptureServices& services, const std::string& directory, TWrittenClip& written)
{
    IFileSystem& files = services.Files;
    TKnownNumbers* const known = services.KnownNumbers;
    std::vector<unsigned long long> taken;
    if (known != nullptr && known->Directory == directory && known->Stamp != 0 && known->Stamp == written.StampBefore &&
        written.StampAfter != 0 && files.DirectoryStamp(directory) == written.StampAfter) {
        taken = std::move(known->Taken);
    } else {
        const std::vector<std::string> listed = files.FileNames(directory);
        RemoveStaleTemporaries(files, directory, listed);
        taken = TakenNumbers(listed);
    }
    if (known != nullptr)
        *known = {};
    const unsigned long long n = NameNumbered(files, *written.File, directory, taken);
    if (known != nullptr) {
        taken.insert(std::upper_bound(taken.begin(), taken.end(), n), n);
        *known = {directory, files.DirectoryStamp(directory), std::move(taken)};
    }
}

// Names the file with the target's typed name; false when the user, asked again, chose to give another
// name (the target then holds it) or none.
bool NameTypedClip(const TCaptureServices& services, TClipTarget& target, IClipFile& file)
{
    try {
        // Taken by another process since it was tested: the user decides, as for a name taken when typed.
        if (!target.Overwrite && !NameNew(services.Files, file, target.Typed)) {
            if (!services.ConfirmOverwrite(KOverwriteQuestion))
                return false;
            target.Overwrite = true;
        }
        if (target.Overwrite)
            file.Replace(target.Typed);
        return true;
    } catch (const EInOutError& error) {
        if (!services.ReportError)
            throw;
        services.ReportError(error);
        return false;
    }
}

void RaiseIfFailed(const TWrittenClip& written)
{
    if (written.Error)
        std::rethrow_exception(written.Error);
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

TClipTarget PrepareClip(const TCaptureServices& services, const TClip& clip)
{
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
    TClipTarget target{services.Files.CurrentDirectory() + services.Files.PathDelimiter() + directory, {}, false};
    // Any style but the typed names numbers the clip: nothing is ever written to a bare ".txt". The name
    // is asked for before the text is written, so that no temporary is held while the prompt waits.
    if (clip.FNumber == 1) {
        // Numbered clips clear what a crash left when they list the directory; typed ones here.
        RemoveStaleTemporaries(services.Files, target.Directory, services.Files.FileNames(target.Directory));
        AskName(services, target);
    }
    return target;
}

void NameClip(const TCaptureServices& services, TClipTarget& target, TWrittenClip& written)
{
    RaiseIfFailed(written);
    while (!target.Typed.empty()) {
        if (NameTypedClip(services, target, *written.File))
            return;
        AskName(services, target);
    }
    NameNumberedClip(services, target.Directory, written);
}

void NameClipNow(const TCaptureServices& services, const TClipTarget& target, TWrittenClip& written)
{
    RaiseIfFailed(written);
    if (!target.Typed.empty()) {
        try {
            if (target.Overwrite) {
                written.File->Replace(target.Typed);
                return;
            }
            if (NameNew(services.Files, *written.File, target.Typed))
                return;
        } catch (const EInOutError&) {
            // No one can be asked for another name now: the clip takes a number rather than being lost.
        }
    }
    NameNumberedClip(services, target.Directory, written);
}

void SaveClip(const TCaptureServices& services, const TClip& clip)
{
    TClipTarget target = PrepareClip(services, clip);
    TWrittenClip written = WriteClip(services.Files, target.Directory, clip.Text);
    NameClip(services, target, written);
    services.Files.SyncDirectory(target.Directory);
}

} // namespace quillbox
