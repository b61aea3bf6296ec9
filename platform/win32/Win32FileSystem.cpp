#include "platform/win32/Win32FileSystem.h"

#include "classlib/Exceptions.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32Handles.h"

#include "platform/win32/Win32Api.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace quillbox::win32 {

namespace {

constexpr std::size_t KMaxPath = MAX_PATH - 1; // MAX_PATH counts the terminating zero
constexpr std::size_t KMaxName = 255;

[[noreturn]] void RaiseLastError()
{
    throw EInOutError(static_cast<int>(::GetLastError()));
}

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// "C:\...", "\\server\share\..." and "\..." (the current drive's root) are taken as they are;
// anything else is relative to the current directory.
bool IsRooted(std::wstring_view path)
{
    return (path.size() >= 1 && IsSeparator(path[0])) || (path.size() >= 2 && path[1] == L':');
}

std::wstring CurrentDirectoryWide()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0)
            RaiseLastError();
        if (length < buffer.size())
            return {buffer.data(), length};
        buffer.resize(length);
    }
}

DWORD Attributes(const std::string& path)
{
    return ::GetFileAttributesW(Utf8ToWide(path).c_str());
}

// A temporary name no other writer picks: this process's id and a count. A name left by an earlier
// process of the same id is skipped by CREATE_NEW.
std::wstring TemporaryName()
{
    static unsigned long count = 0;
    wchar_t digits[20];
    std::swprintf(digits, std::size(digits), L"%08lx%08lx", static_cast<unsigned long>(::GetCurrentProcessId()),
                  ++count);
    return Utf8ToWide(KClipTemporaryPrefix) + digits + Utf8ToWide(KClipTemporarySuffix);
}

// A clip's temporary on a handle from CreateFileW. Writes go straight to the file, so a full disk is
// reported by the Write that meets it.
class TWin32ClipFile final : public IClipFile
{
public:
    TWin32ClipFile(std::wstring path, HANDLE file) : FPath(std::move(path)), FFile(file) {}
    TWin32ClipFile(const TWin32ClipFile&) = delete;
    TWin32ClipFile& operator=(const TWin32ClipFile&) = delete;
    TWin32ClipFile(TWin32ClipFile&&) = delete;
    TWin32ClipFile& operator=(TWin32ClipFile&&) = delete;
    ~TWin32ClipFile() override
    {
        FFile.Reset();
        if (!FNamed)
            ::DeleteFileW(FPath.c_str());
    }

    void Write(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(FFile.Get(), bytes.data(), chunk, &written, nullptr))
                RaiseLastError();
            bytes.remove_prefix(written);
        }
    }

    void Flush() override
    {
        if (!::FlushFileBuffers(FFile.Get()))
            RaiseLastError();
    }

    bool NameAs(const std::string& path) override
    {
        Unhide();
        const std::wstring target = Utf8ToWide(path);
        // Renamed while still held open, so that no other copy's RemoveStaleTemporary can take it first.
        if (!::MoveFileExW(FPath.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
            const DWORD error = ::GetLastError();
            // A directory in the way gives ERROR_ACCESS_DENIED rather than ERROR_ALREADY_EXISTS.
            if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ||
                (error == ERROR_ACCESS_DENIED && ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES))
                return false;
            throw EInOutError(static_cast<int>(error));
        }
        FNamed = true;
        FFile.Reset();
        return true;
    }

    void Replace(const std::string& path) override
    {
        const std::wstring target = Utf8ToWide(path);
        const DWORD old = ::GetFileAttributesW(target.c_str());
        // Refused as opening it for writing refuses it.
        if (old != INVALID_FILE_ATTRIBUTES && (old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
            throw EInOutError(ERROR_ACCESS_DENIED);
        Unhide();
        // ReplaceFileW opens the temporary itself, and keeps the old file's attributes and security on the
        // name. A target gone meanwhile leaves only a rename to make.
        FFile.Reset();
        if (old != INVALID_FILE_ATTRIBUTES &&
            ::ReplaceFileW(target.c_str(), FPath.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            FNamed = true;
            return;
        }
        if (old != INVALID_FILE_ATTRIBUTES && ::GetLastError() != ERROR_FILE_NOT_FOUND)
            RaiseLastError();
        if (!::MoveFileExW(FPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            RaiseLastError();
        FNamed = true;
    }

private:
    // The temporary is hidden, its clip must not be.
    void Unhide()
    {
        FILE_BASIC_INFO info{};
        info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        if (!::SetFileInformationByHandle(FFile.Get(), FileBasicInfo, &info, sizeof info))
            RaiseLastError();
    }

    std::wstring FPath;
    TUniqueFile FFile;
    bool FNamed = false;
};

} // namespace

bool FitsMaxPath(std::string_view fullPath)
{
    const std::wstring wide = Utf8ToWide(fullPath);
    if (wide.size() > KMaxPath)
        return false;
    std::size_t start = 0;
    for (;;) {
        const auto end = std::find_if(wide.begin() + static_cast<std::ptrdiff_t>(start), wide.end(), IsSeparator);
        const auto endIndex = static_cast<std::size_t>(end - wide.begin());
        if (endIndex - start > KMaxName)
            return false;
        if (end == wide.end())
            return true;
        start = endIndex + 1;
    }
}

bool TWin32FileSystem::PathFits(const std::string& path) const
{
    if (IsRooted(Utf8ToWide(path)))
        return FitsMaxPath(path);
    return FitsMaxPath(WideToUtf8(CurrentDirectoryWide()) + "\\" + path);
}

bool TWin32FileSystem::DirectoryExists(const std::string& path)
{
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void TWin32FileSystem::CreateDirectory(const std::string& path)
{
    if (!::CreateDirectoryW(Utf8ToWide(path).c_str(), nullptr))
        RaiseLastError();
}

std::string TWin32FileSystem::CurrentDirectory()
{
    return WideToUtf8(CurrentDirectoryWide());
}

bool TWin32FileSystem::FileExists(const std::string& path)
{
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::vector<std::string> TWin32FileSystem::FileNames(const std::string& directory)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    // FindExInfoBasic skips the 8.3 names we never look at.
    const TUniqueFind find(::FindFirstFileExW(Utf8ToWide(directory + "\\*").c_str(), FindExInfoBasic, &found,
                                              FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find.Valid())
        return names;
    do {
        // A reparse point (a link) is left to FileExists.
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0)
            names.push_back(WideToUtf8(found.cFileName));
    } while (::FindNextFileW(find.Get(), &found));
    return names;
}

std::uint64_t TWin32FileSystem::DirectoryStamp(const std::string& directory)
{
    // NTFS sets a directory's last write time when an entry is made, removed or renamed in it.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(Utf8ToWide(directory).c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

std::unique_ptr<IClipFile> TWin32FileSystem::CreateClipFile(const std::string& directory)
{
    const std::wstring prefix = Utf8ToWide(directory) + L"\\";
    for (;;) {
        std::wstring path = prefix + TemporaryName();
        // FILE_SHARE_DELETE lets the temporary be renamed while it is held; no one else may write it.
        const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return std::make_unique<TWin32ClipFile>(std::move(path), file);
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            throw EInOutError(static_cast<int>(error));
    }
}

void TWin32FileSystem::RemoveStaleTemporary(const std::string& path)
{
    // Opened with no sharing, which fails while its writer holds it; closing it then deletes it.
    const TUniqueFile file(
        ::CreateFileW(Utf8ToWide(path).c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

} // namespace quillbox::win32
