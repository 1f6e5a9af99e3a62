#pragma once

#include <string>
#include <string_view>

/// UTF-8 to wide text; an invalid sequence becomes U+FFFD.
std::wstring WinWidenUtf8(std::string_view utf8);
/// Wide text to UTF-8; a lone surrogate becomes U+FFFD.
std::string WinNarrowUtf8(std::wstring_view wide);
