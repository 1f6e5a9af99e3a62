#pragma once

#include "wbx/Result.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace WBx {

/// Replaces the file at `path` (a file-system path) with `bytes` in one step: they are written to
/// "<path>.tmp.<pid>" beside it, flushed to disk and renamed over it, so that a save killed at any moment,
/// or one that runs out of disk, leaves the earlier file whole. A failure answers an error of `code` that
/// names the step and the system's reason, and removes the temporary file; the folder must exist. A new
/// file gets `mode`; the temporary name is never followed when it is a link.
WBxResult ReplaceFile(const std::string& path, std::string_view bytes, mode_t mode, std::uint32_t code);

} // namespace WBx
