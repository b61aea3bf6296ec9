/*
 * Keeps a registry file's keys and values in flat vectors in first-seen order, found by linear
 * scans that compare names case-insensitively in ASCII. AddKey validates a path and returns a key
 * already listed under any spelling. Otherwise it appends one whose existing levels take the
 * spelling of keys already present, worked out by Spelled with the AtOrBelow prefix test.
 * KeyExists uses the same test, so any ancestor of a listed key counts as existing.
 */
#include "platform/posix/RegFileTree.h"

#include <utility>

namespace quillbox::posix {

namespace {

// Whether the key at `path` is `level` itself or lies below it.
bool AtOrBelow(std::string_view path, std::string_view level)
{
    // The byte after the matched prefix must be a separator: "HKCU\Software" is below "HKCU" but
    // not below "HKCU\Soft".
    return path.size() >= level.size() && EqualNoCase(path.substr(0, level.size()), level) &&
           (path.size() == level.size() || path[level.size()] == '\\');
}

// path as a new key spells it: the levels that exist already keep their spelling. All listed keys agree
// on the spelling of the levels they share, so the first key found at or below a level gives it.
std::string Spelled(const std::vector<TRegFileKey>& keys, std::string_view path)
{
    // Tries the whole path, then each shorter prefix ending before a backslash, longest first. For
    // "HKCU\A\B" the lengths are 8, 6 ("HKCU\A") and 4 ("HKCU"); rfind then gives npos and the
    // loop ends.
    for (std::size_t length = path.size(); length != std::string_view::npos; length = path.rfind('\\', length - 1))
        for (const TRegFileKey& key : keys)
            if (AtOrBelow(key.Path(), path.substr(0, length)))
                return key.Path().substr(0, length) + std::string(path.substr(length));
    return std::string(path);
}

} // namespace

bool EqualNoCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

const TRegFileValue* TRegFileKey::FindValue(std::string_view name) const
{
    for (const TRegFileValue& value : FValues)
        if (EqualNoCase(value.Name, name))
            return &value;
    return nullptr;
}

bool TRegFileKey::SetValue(std::string_view name, TRegType type, std::string data)
{
    if (!TRegFileTree::IsValidValueName(name))
        return false;
    for (TRegFileValue& value : FValues)
        if (EqualNoCase(value.Name, name)) {
            value.Type = type;
            value.Data = std::move(data);
            return true;
        }
    FValues.push_back({std::string(name), type, std::move(data)});
    return true;
}

const TRegFileKey* TRegFileTree::FindKey(std::string_view path) const
{
    for (const TRegFileKey& key : FKeys)
        if (EqualNoCase(key.Path(), path))
            return &key;
    return nullptr;
}

TRegFileKey* TRegFileTree::FindKey(std::string_view path)
{
    // The const scan is reused; casting const away from its result is allowed because this
    // overload is called on a non-const tree.
    return const_cast<TRegFileKey*>(std::as_const(*this).FindKey(path));
}

bool TRegFileTree::KeyExists(std::string_view path) const
{
    for (const TRegFileKey& key : FKeys)
        if (AtOrBelow(key.Path(), path))
            return true;
    return false;
}

TRegFileKey* TRegFileTree::AddKey(std::string_view path)
{
    if (!IsValidKeyPath(path))
        return nullptr;
    // Any spelling finds the listed key, so AddKey("hkcu\x") after "HKCU\X" appends nothing.
    if (TRegFileKey* listed = FindKey(path))
        return listed;
    // emplace_back may reallocate FKeys, so key pointers handed out earlier may no longer be valid
    // after this.
    FKeys.emplace_back(Spelled(FKeys, path));
    return &FKeys.back();
}

bool TRegFileTree::IsValidKeyPath(std::string_view path)
{
    // The double-backslash test rejects an empty middle level, and the start and end tests reject
    // an empty first or last level.
    return !path.empty() && !path.starts_with('-') && !path.starts_with('\\') && !path.ends_with('\\') &&
           path.find("\\\\") == std::string_view::npos && IsValidValueName(path);
}

bool TRegFileTree::IsValidValueName(std::string_view name)
{
    // The unsigned cast keeps bytes 0x80 and above, negative as a signed char, from counting as
    // control characters.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return true;
}

} // namespace quillbox::posix
