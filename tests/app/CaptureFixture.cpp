/*
 * Looks up paths under the test's directory; Exists uses symlink_status, so a dangling link still
 * counts as present.
 */
#include "CaptureFixture.h"

#include <filesystem>

namespace quillbox::test {

bool CaptureTest::Exists(const std::string& relative) const
{
    return std::filesystem::exists(std::filesystem::symlink_status(FDir.Path() + "/" + relative));
}

std::vector<std::string> CaptureTest::List(const std::string& relative) const
{
    return ListDirectory(FDir.Path() + "/" + relative);
}

} // namespace quillbox::test
