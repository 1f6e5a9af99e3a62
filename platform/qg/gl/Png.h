#pragma once

#include "qg/DrawTarget.h"
#include "wbx/Result.h"
#include "wbx/String16.h"

/// Writes pixels read back from a target as a PNG file at `path` (either separator; created or replaced). An error when
/// the pixels do not fill their size or the file cannot be written.
WBxResult QGxWritePng(const QGxPixels& pixels, const WBxString16& path);
