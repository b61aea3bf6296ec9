/*
 * A fresh directory is made with mkdtemp under TMPDIR, or under /tmp when TMPDIR is unset or
 * empty, and can be made the current directory. On destruction the previous current directory is
 * restored and the tree is removed. The free functions read, write and list files in binary mode
 * so tests can check what was left on disk.
 */
#include "fake/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace quillbox::test {

TTempDir::TTempDir(bool enter)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quillbox-test-XXXXXX";
    // mkdtemp overwrites the XXXXXX in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    FPath = buffer.data();
    if (enter) {
        // FPrevious stays empty when the directory is not entered, and that tells the destructor
        // not to change back.
        FPrevious = std::filesystem::current_path().string();
        std::filesystem::current_path(FPath);
    }
}

TTempDir::~TTempDir()
{
    // Every error is collected and ignored here, so the destructor never throws; a failed removal
    // leaves the directory behind.
    std::error_code ignored;
    if (!FPrevious.empty())
        std::filesystem::current_path(FPrevious, ignored);
    // Tests may leave read-only directories behind; make everything writable before removing it.
    for (auto it = std::filesystem::recursive_directory_iterator(FPath, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
    // The iterator does not visit the root itself, so the root gets its own call.
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(FPath, ignored);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is checked after the write, so a failed open and a failed write both raise.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> ListDirectory(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace quillbox::test
