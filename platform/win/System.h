#pragma once

#include "win/Types.h"

/// A 64-bit count of the high-resolution counter.
struct LARGE_INTEGER {
    LONGLONG QuadPart = 0;
};

/// The monotonic counter; its frequency is fixed for the process (nanoseconds).
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
/// Milliseconds of the monotonic clock.
DWORD GetTickCount();
/// Yields the processor; TRUE when another thread may have run.
BOOL SwitchToThread();

inline constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
inline constexpr WORD PROCESSOR_ARCHITECTURE_IA64 = 6;
inline constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
inline constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;

struct SYSTEM_INFO {
    WORD wProcessorArchitecture = 0;
    DWORD dwPageSize = 0;
    DWORD dwNumberOfProcessors = 0;
};
/// Every 64-bit machine answers `PROCESSOR_ARCHITECTURE_AMD64`, the value callers test for "64-bit".
void GetSystemInfo(SYSTEM_INFO* info);

/// A language id in the low 16 bits (primary language in bits 0-9, sub-language above).
using LCID = DWORD;
using LANGID = WORD;
using LCTYPE = DWORD;
inline constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x59;
inline constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x5A;
inline constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x1001;
inline constexpr LANGID LANG_ENGLISH_US = 0x0409;

/// Language and country codes of a language id. Answers the characters written with the terminator, or
/// the size needed when `size` is 0; 0 for an unknown id, an unknown item or a buffer too small.
int GetLocaleInfoW(LCID locale, LCTYPE type, wchar_t* buffer, int size);
/// The language of the process's environment (LANG), English (US) when it is not one of the known ones.
LCID GetSystemDefaultLCID();
LCID GetUserDefaultLCID();
