#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

/// One argument of a printf-style text, captured with its type so that the formatter never reads a
/// value through the wrong width.
class WinFormatArg {
public:
    enum class Kind : std::uint8_t { kSigned, kUnsigned, kFloat, kChar, kWide, kNarrow, kPointer };

    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, wchar_t> &&
             !std::is_same_v<T, char>) WinFormatArg(T v) {
        if constexpr (std::is_signed_v<T>) {
            m_kind = Kind::kSigned;
            m_int = static_cast<std::int64_t>(v);
        } else {
            m_kind = Kind::kUnsigned;
            m_uint = static_cast<std::uint64_t>(v);
        }
    }
    WinFormatArg(bool v) : m_kind(Kind::kSigned), m_int(v ? 1 : 0) {}
    WinFormatArg(char v) : m_kind(Kind::kChar), m_uint(static_cast<unsigned char>(v)) {}
    WinFormatArg(wchar_t v) : m_kind(Kind::kChar), m_uint(static_cast<std::uint64_t>(v)) {}
    template <class T>
    requires std::is_enum_v<T> WinFormatArg(T v) : WinFormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
    WinFormatArg(double v) : m_kind(Kind::kFloat), m_float(v) {}
    WinFormatArg(float v) : m_kind(Kind::kFloat), m_float(v) {}
    WinFormatArg(long double v) : m_kind(Kind::kFloat), m_float(static_cast<double>(v)) {}
    WinFormatArg(const wchar_t* v) : m_kind(Kind::kWide), m_wide(v ? std::wstring_view(v) : std::wstring_view()) {
        m_null = v == nullptr;
    }
    WinFormatArg(wchar_t* v) : WinFormatArg(static_cast<const wchar_t*>(v)) {}
    WinFormatArg(const std::wstring& v) : m_kind(Kind::kWide), m_wide(v) {}
    WinFormatArg(std::wstring_view v) : m_kind(Kind::kWide), m_wide(v) {}
    /// Narrow text is UTF-8.
    WinFormatArg(const char* v) : m_kind(Kind::kNarrow), m_narrow(v ? std::string_view(v) : std::string_view()) {
        m_null = v == nullptr;
    }
    WinFormatArg(char* v) : WinFormatArg(static_cast<const char*>(v)) {}
    WinFormatArg(const std::string& v) : m_kind(Kind::kNarrow), m_narrow(v) {}
    WinFormatArg(std::string_view v) : m_kind(Kind::kNarrow), m_narrow(v) {}
    template <class T>
    requires(!std::is_same_v<std::remove_cv_t<T>, char> && !std::is_same_v<std::remove_cv_t<T>, wchar_t>)
        WinFormatArg(T* v)
        : m_kind(Kind::kPointer), m_uint(reinterpret_cast<std::uintptr_t>(v)) {}
    WinFormatArg(std::nullptr_t) : m_kind(Kind::kPointer), m_uint(0) {}

    Kind kind() const { return m_kind; }
    std::int64_t AsSigned() const;
    std::uint64_t AsUnsigned() const;
    double AsFloat() const;
    /// The text of a string argument; a number or pointer gives its plain decimal or hex form.
    std::wstring AsText() const;
    bool IsNull() const { return m_null; }

private:
    Kind m_kind = Kind::kSigned;
    bool m_null = false;
    std::int64_t m_int = 0;
    std::uint64_t m_uint = 0;
    double m_float = 0.0;
    std::wstring_view m_wide;
    std::string_view m_narrow;
};

/// printf-style formatting that never consults the process locale. `%s` and `%S` take any string (wide
/// or UTF-8), `%d` and `%ld` are 32 bits, `%lld` and `%I64d` 64 bits, `%p` is 16 upper-case hex digits
/// without a prefix. Flags, width, precision and `*` work as in C. A missing argument formats as nothing;
/// `%n` is ignored.
std::wstring WinFormatV(std::wstring_view format, std::span<const WinFormatArg> args);

template <class... A> std::wstring WinFormat(std::wstring_view format, const A&... args) {
    const std::array<WinFormatArg, sizeof...(A)> packed{WinFormatArg(args)...};
    return WinFormatV(format, packed);
}

/// One output of a scanf-style read.
class WinScanArg {
public:
    enum class Kind : std::uint8_t { kInt16, kUInt16, kInt32, kUInt32, kInt64, kUInt64, kFloat, kDouble, kWide, kChar };
    WinScanArg(std::int16_t* p) : m_kind(Kind::kInt16), m_ptr(p) {}
    WinScanArg(std::uint16_t* p) : m_kind(Kind::kUInt16), m_ptr(p) {}
    WinScanArg(std::int32_t* p) : m_kind(Kind::kInt32), m_ptr(p) {}
    WinScanArg(std::uint32_t* p) : m_kind(Kind::kUInt32), m_ptr(p) {}
    WinScanArg(long* p) : m_kind(Kind::kInt64), m_ptr(p) {}
    WinScanArg(unsigned long* p) : m_kind(Kind::kUInt64), m_ptr(p) {}
    WinScanArg(long long* p) : m_kind(Kind::kInt64), m_ptr(p) {}
    WinScanArg(unsigned long long* p) : m_kind(Kind::kUInt64), m_ptr(p) {}
    WinScanArg(float* p) : m_kind(Kind::kFloat), m_ptr(p) {}
    WinScanArg(double* p) : m_kind(Kind::kDouble), m_ptr(p) {}
    WinScanArg(std::wstring* p) : m_kind(Kind::kWide), m_ptr(p) {}
    WinScanArg(wchar_t* p) : m_kind(Kind::kChar), m_ptr(p) {}

    Kind kind() const { return m_kind; }
    void* ptr() const { return m_ptr; }

private:
    Kind m_kind = Kind::kInt32;
    void* m_ptr = nullptr;
};

/// scanf-style reading that never consults the process locale: numbers are read in the C form whatever
/// the language. Each conversion stores into the matching argument by its own type (the length modifiers
/// of the text are accepted and ignored). `%s` reads one word into a `std::wstring`. Answers how many
/// arguments were stored, or -1 when the text ended before the first conversion.
int WinScanV(std::wstring_view text, std::wstring_view format, std::span<const WinScanArg> args);

template <class... A> int WinScan(std::wstring_view text, std::wstring_view format, A*... args) {
    const std::array<WinScanArg, sizeof...(A)> packed{WinScanArg(args)...};
    return WinScanV(text, format, packed);
}

/// The leading decimal integer of a text, as the C runtime's wide `atoi` reads it (blanks, a sign, digits;
/// 0 when there are none), clamped to the 32-bit range. Locale independent.
std::int32_t WinTextToInt(std::wstring_view text);
/// The leading floating-point number of a text in the C form (0.0 when there is none). Locale independent.
double WinTextToDouble(std::wstring_view text);
