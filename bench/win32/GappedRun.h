#pragma once

#include "ClosedFiles.h"
#include "LatencyOptions.h"

namespace quillbox::win32::bench {

// The run with --gap: each copy MS after the last one's CloseClipboard, saved or not; the copies not
// saved are told apart by the log of a clipboard viewer that joined before Quillbox. Returns the
// program's exit code: 1 when a copy was lost by Quillbox or saved twice, or a file is not a copy.
int RunGapped(const TOptions& options, TClosedFiles& closed);

} // namespace quillbox::win32::bench
