#pragma once

#include "classlib/DateTime.h"
#include "platform/ClipWriter.h"
#include "platform/Clipboard.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace quillbox {

// The message of the overwrite confirmation.
inline constexpr const char* KOverwriteQuestion = "既に同じﾌｧｲﾙ名があります！上書きしますか？";

// The numbers a date directory's listing showed taken, with the directory's stamp after the last clip
// saved there: while nothing but the next clip's own temporary changed the directory since, the next
// numbered clip needs no listing, which costs a pass over every clip of the day. A number taken without
// changing the stamp (within the file system's timestamp resolution) is still found by the existence
// test of each number the cache leaves free, and by the naming's refusal of a taken name; a clip removed
// so is only found free once the directory changes again.
struct TKnownNumbers
{
    std::string Directory;
    std::uint64_t Stamp = 0;
    std::vector<unsigned long long> Taken; // sorted, each once
};

// What a capture works with. NameRequest shows the file-name prompt modally and gives the text typed;
// ConfirmOverwrite asks the overwrite confirmation with the message given and tells whether the user
// chose OK. Only file naming style 1 calls them. ReportError, when set, shows the error of a typed name
// that cannot be used, after which the prompt asks again; without it that error ends the capture.
struct TCaptureServices
{
    IClipboard& Clipboard;
    IRegistry& Registry;
    IClock& Clock;
    IFileSystem& Files;
    std::function<std::string()> NameRequest;
    std::function<bool(const std::string& message)> ConfirmOverwrite;
    std::function<void(const std::exception& error)> ReportError = {};
    // Kept from one numbered clip to the next when set.
    TKnownNumbers* KnownNumbers = nullptr;
};

// One clip as it was copied: its text, and the date and settings of that moment, so that a clip
// saved later (after a prompt for an earlier one) still goes where it would have gone at its copy.
struct TClip
{
    std::string Text;
    TLocalDateTime Time;
    std::int32_t DNumber = 0;
    std::int32_t FNumber = 0;
};

// Where a clip's file goes, decided before its bytes are written: its date directory (absolute), and
// the typed name's path unless it is numbered. Overwrite: the user confirmed putting it in place of the
// file of that name.
struct TClipTarget
{
    std::string Directory;
    std::string Typed;
    bool Overwrite = false;
};

// The date directory name of directory naming style `dnumber` on `date`. A style outside 0 to 3
// is taken as style 0, so every clip still gets a directory.
std::string DateDirectoryName(std::int32_t dnumber, const TLocalDateTime& date);

// `text` as a clip copied now: reads both settings afresh and takes the date. Raises the store's
// ERegistryException when a setting cannot be read.
TClip TakeClip(const TCaptureServices& services, std::string text);

// The first half of saving `clip`, before its bytes are written: makes its date directory under the
// current directory when it is missing, and for file naming style 1 asks the name (the overwrite
// confirmation when it is taken). Temporaries a crash left in the directory go. Raises EInOutError when
// the directory cannot be made.
TClipTarget PrepareClip(const TCaptureServices& services, const TClip& clip);

// The second half: gives the written file its name, the smallest free number or the typed one, in one
// step; a typed name taken since it was asked is confirmed again, and a name that cannot be used asks
// for another (through ReportError), which `target` then holds. Raises the write's error, or EInOutError
// when naming fails.
void NameClip(const TCaptureServices& services, TClipTarget& target, TWrittenClip& written);

// For the session's end, when no one can be asked: the file takes the typed name when it is free or its
// overwrite was confirmed, else the next number. Raises the write's error, or EInOutError when even a
// number cannot be given.
void NameClipNow(const TCaptureServices& services, const TClipTarget& target, TWrittenClip& written);

// Saves `clip` as one new clip file, on the calling thread: makes its date directory under the current directory when
// it is missing, writes the bytes unchanged to a temporary there and brings them to the disk, then gives it its name
// (the smallest free number, or a typed name with the overwrite confirmation when it is taken) in one step. A name is
// never given over another file but an overwrite the user confirmed, so a file another process made meanwhile is kept,
// and a name only ever holds a whole clip: a failure, or a crash, leaves every name as it was. Raises the store's
// ERegistryException or EInOutError when a step fails.
void SaveClip(const TCaptureServices& services, const TClip& clip);
// TakeClip, then SaveClip.
void SaveClip(const TCaptureServices& services, std::string text);

} // namespace quillbox
