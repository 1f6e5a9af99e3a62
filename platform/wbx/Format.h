#pragma once

#include "wbx/String16.h"
#include "win/Format.h"

#include <cstdint>
#include <typeinfo>

namespace WBx {

/// printf-style text with typed arguments, never by the process locale (see `WinFormat`).
template <class... A> WBxString16 Format(const WBxString16& format, const A&... args) {
    return WBxString16(WinFormat(format.view(), args...));
}

/// The decimal integer at the start of the text, as the runtime's `_wtoi` reads it; locale independent.
inline std::int32_t ToInt(const WBxString16& text) { return WinTextToInt(text.view()); }

/// A narrow (UTF-8) text as a wide string: run-time type names, source file names.
WBxString16 MakeQuorelString(const char* text);
/// The name of the dynamic type as it reads in dumps and exports: "class TNxGroupNode" (namespaces kept,
/// template arguments as the compiler writes them).
WBxString16 GetRuntimeTypeName(const std::type_info& type);

} // namespace WBx
