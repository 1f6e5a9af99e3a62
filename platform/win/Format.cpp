/*
 * Formats and scans wide text in the manner of printf and scanf, without using the locale.
 * Arguments arrive as tagged values, so a conversion asks for the form it needs and the argument
 * converts itself, whatever type it was made from. WinFormatV parses a specification into a Spec,
 * one of the Format functions builds the sign and digits, and Pad applies the width. WinScanV
 * walks format and text side by side, reads numbers with ParseInteger or ParseDouble and stores
 * them by the target's own kind. WinTextToInt and WinTextToDouble use the same readers, and the
 * formatting side calls them for text arguments.
 */
#include "win/Format.h"

#include "win/Utf.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// Widens char by char, which is right for the plain ASCII digits and signs made here, not for
// UTF-8.
std::wstring Widen(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

enum class Length : std::uint8_t { kDefault, kChar, kShort, kLong, kLongLong };

// One parsed % specification. A precision of -1 means that none was given, which differs from 0:
// "%d" of 0 prints "0", "%.0d" of 0 prints nothing.
struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    Length length = Length::kDefault;
    wchar_t conversion = 0;
};

// Cuts the value to the size named by the length modifier. No modifier and a single l both mean 32
// bits, so -1 under "%u" prints 4294967295; "%hhu" of 300 prints 44.
std::uint64_t Truncate(std::uint64_t v, Length length) {
    switch (length) {
    case Length::kChar: return static_cast<std::uint8_t>(v);
    case Length::kShort: return static_cast<std::uint16_t>(v);
    case Length::kLongLong: return v;
    default: return static_cast<std::uint32_t>(v);
    }
}

// The signed counterpart reads the kept bits as two's complement: "%hd" of 40000 prints 40000 -
// 65536 = -25536.
std::int64_t Truncate(std::int64_t v, Length length) {
    switch (length) {
    case Length::kChar: return static_cast<std::int8_t>(v);
    case Length::kShort: return static_cast<std::int16_t>(v);
    case Length::kLongLong: return v;
    default: return static_cast<std::int32_t>(v);
    }
}

// Fills to the width, never cuts. Prefix and body come separately so that zeros can go between
// them: "%+06d" of 42 has the prefix "+", the body "42" and a fill of 3, giving "+00042".
void Pad(std::wstring& out, const Spec& spec, std::wstring_view prefix, std::wstring_view body, bool zeroAllowed) {
    const std::size_t len = prefix.size() + body.size();
    const std::size_t width = spec.width > 0 ? static_cast<std::size_t>(spec.width) : 0;
    const std::size_t fill = width > len ? width - len : 0;
    // Tested first, so '-' wins when both '-' and '0' are given.
    if (spec.left) {
        out.append(prefix).append(body).append(fill, L' ');
    } else if (spec.zero && zeroAllowed) {
        out.append(prefix).append(fill, L'0').append(body);
    } else {
        out.append(fill, L' ').append(prefix).append(body);
    }
}

void FormatInteger(std::wstring& out, const Spec& spec, const WinFormatArg& arg) {
    const wchar_t c = spec.conversion;
    const bool isSigned = c == L'd' || c == L'i';
    bool negative = false;
    std::uint64_t magnitude = 0;
    if (isSigned) {
        const std::int64_t v = Truncate(arg.AsSigned(), spec.length);
        negative = v < 0;
        // Negates in unsigned arithmetic, where the smallest 64-bit value gives 2^63; negating it
        // as a signed number would overflow.
        magnitude = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    } else {
        magnitude = Truncate(arg.AsUnsigned(), spec.length);
    }
    const int base = (c == L'x' || c == L'X') ? 16 : c == L'o' ? 8 : 10;
    // Ample room: the longest case, 64 bits in octal, takes 22 digits. That is why the error code
    // is not looked at.
    char buf[72];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, base);
    std::string digits(buf, end);
    if (c == L'X')
        for (auto& ch : digits)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (spec.precision >= 0) {
        if (spec.precision == 0 && magnitude == 0)
            digits.clear();
        // The precision is a minimum number of digits: "%.5d" of 42 gives "00042".
        if (digits.size() < static_cast<std::size_t>(spec.precision))
            digits.insert(0, static_cast<std::size_t>(spec.precision) - digits.size(), '0');
    }
    std::wstring prefix;
    if (isSigned)
        prefix = negative ? L"-" : spec.plus ? L"+" : spec.space ? L" " : L"";
    // Zero gets no "0x", as in C.
    if (spec.alternate && magnitude != 0 && base == 16)
        prefix += c == L'X' ? L"0X" : L"0x";
    // Runs after the precision has added its zeros, since one of those already serves: "%#o" of 8
    // gives "010", and "%#.4o" of 8 gives "0010" with no further zero.
    if (spec.alternate && base == 8 && (digits.empty() || digits[0] != '0'))
        digits.insert(0, 1, '0');
    // A given precision switches zero filling off: "%06.3d" of 5 gives three spaces and "005".
    Pad(out, spec, prefix, Widen(digits), spec.precision < 0);
}

void FormatFloat(std::wstring& out, const Spec& spec, double v) {
    const wchar_t c = spec.conversion;
    const bool upper = c == L'F' || c == L'E' || c == L'G' || c == L'A';
    // signbit also sees the sign of negative zero, which a comparison with 0 would miss: "%f" of
    // -0.0 gives "-0.000000".
    std::wstring prefix = std::signbit(v) ? L"-" : spec.plus ? L"+" : spec.space ? L" " : L"";
    std::string body;
    if (std::isnan(v) || std::isinf(v)) {
        body = std::isnan(v) ? "nan" : "inf";
    } else {
        // The sign is already in the prefix, so the digits are made from the absolute value.
        const double a = std::fabs(v);
        const int precision = spec.precision;
        std::chars_format format = std::chars_format::fixed;
        switch (c) {
        case L'e':
        case L'E': format = std::chars_format::scientific; break;
        case L'g':
        case L'G': format = std::chars_format::general; break;
        case L'a':
        case L'A': format = std::chars_format::hex; break;
        default: break;
        }
        // The largest double has 309 digits before the point, so the default of 6 decimals fits. A
        // precision that needs more room makes to_chars fail, and the body becomes "?".
        char buf[400];
        std::to_chars_result r{};
        // Hexadecimal without a precision gives the shortest exact form; the other formats default
        // to 6. For %g a precision of 0 counts as 1, because it needs at least one significant
        // digit.
        if (format == std::chars_format::hex && precision < 0)
            r = std::to_chars(buf, buf + sizeof buf, a, format);
        else
            r = std::to_chars(buf, buf + sizeof buf, a, format,
                              precision < 0 ? 6
                                            : (format == std::chars_format::general && precision == 0 ? 1 : precision));
        if (r.ec != std::errc())
            body = "?";
        else
            body.assign(buf, r.ptr);
        // to_chars writes hexadecimal digits without this mark.
        if (format == std::chars_format::hex)
            body.insert(0, "0x");
        // The '#' flag forces a point even when no decimals follow: "%#.0f" of 3 gives "3.", and
        // "%#.0e" of 3 gives "3.e+00", with the point before the exponent.
        if (spec.alternate && body.find('.') == std::string::npos && format != std::chars_format::hex) {
            const auto e = body.find('e');
            body.insert(e == std::string::npos ? body.size() : e, ".");
        }
    }
    // Comes last, because the search for the exponent above looks for a lower-case e.
    if (upper)
        for (auto& ch : body)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Infinity and NaN are never filled with zeros: "%05f" of infinity gives two spaces and "inf".
    Pad(out, spec, prefix, Widen(body), std::isfinite(v));
}

void FormatText(std::wstring& out, const Spec& spec, const WinFormatArg& arg) {
    std::wstring text = arg.IsNull() ? std::wstring(L"(null)") : arg.AsText();
    if (spec.precision >= 0 && text.size() > static_cast<std::size_t>(spec.precision))
        text.resize(static_cast<std::size_t>(spec.precision));
    Pad(out, spec, L"", text, false);
}

} // namespace

// Lets an integer conversion take any argument: 3.7 gives 3, and the text "42" gives 42. Text goes
// through WinTextToInt and is therefore limited to 32 bits.
std::int64_t WinFormatArg::AsSigned() const {
    switch (m_kind) {
    case Kind::kSigned: return m_int;
    case Kind::kFloat:
        // Casting NaN or a value beyond the target's range is undefined in C++, so these cases are
        // settled first. The bound of 9.2e18 lies a little below 2^63, about 9.223e18.
        if (std::isnan(m_float))
            return 0;
        if (m_float >= 9.2e18)
            return std::numeric_limits<std::int64_t>::max();
        if (m_float <= -9.2e18)
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(m_float);
    case Kind::kWide: return WinTextToInt(m_wide);
    case Kind::kNarrow: return WinTextToInt(WinWidenUtf8(m_narrow));
    default: return static_cast<std::int64_t>(m_uint);
    }
}

std::uint64_t WinFormatArg::AsUnsigned() const {
    switch (m_kind) {
    case Kind::kSigned: return static_cast<std::uint64_t>(m_int);
    // Goes through the signed form, so -1.0 becomes 2^64 - 1, which "%u" then cuts to 4294967295.
    case Kind::kFloat:
    case Kind::kWide:
    case Kind::kNarrow: return static_cast<std::uint64_t>(AsSigned());
    default: return m_uint;
    }
}

double WinFormatArg::AsFloat() const {
    switch (m_kind) {
    case Kind::kFloat: return m_float;
    case Kind::kSigned: return static_cast<double>(m_int);
    case Kind::kWide: return WinTextToDouble(m_wide);
    case Kind::kNarrow: return WinTextToDouble(WinWidenUtf8(m_narrow));
    default: return static_cast<double>(m_uint);
    }
}

std::wstring WinFormatArg::AsText() const {
    switch (m_kind) {
    case Kind::kWide: return std::wstring(m_wide);
    case Kind::kNarrow: return WinWidenUtf8(m_narrow);
    case Kind::kChar: return std::wstring(1, static_cast<wchar_t>(m_uint));
    case Kind::kSigned: return std::to_wstring(m_int);
    case Kind::kUnsigned: return std::to_wstring(m_uint);
    // No endless recursion here or for pointers: %g asks the argument for AsFloat and %p for
    // AsUnsigned, and neither calls AsText.
    case Kind::kFloat: return WinFormat(L"%g", m_float);
    case Kind::kPointer: return WinFormat(L"%p", *this);
    }
    return {};
}

std::wstring WinFormatV(std::wstring_view format, std::span<const WinFormatArg> args) {
    std::wstring out;
    out.reserve(format.size() + 16 * args.size());
    std::size_t next = 0;
    // Hands out the arguments in order and answers null once they run out; the conversion
    // concerned then writes nothing, and the rest of the format is still processed.
    auto take = [&]() -> const WinFormatArg* { return next < args.size() ? &args[next++] : nullptr; };
    std::size_t i = 0;
    while (i < format.size()) {
        const wchar_t ch = format[i++];
        if (ch != L'%') {
            out += ch;
            continue;
        }
        // A lone % at the very end is kept as text.
        if (i >= format.size()) {
            out += L'%';
            break;
        }
        Spec spec;
        // Flags may come in any order and may repeat. A 0 is taken as a flag here, so the width
        // starts at the first other digit.
        for (; i < format.size(); ++i) {
            const wchar_t f = format[i];
            if (f == L'-')
                spec.left = true;
            else if (f == L'+')
                spec.plus = true;
            else if (f == L' ')
                spec.space = true;
            else if (f == L'#')
                spec.alternate = true;
            else if (f == L'0')
                spec.zero = true;
            else
                break;
        }
        // The width comes from an argument, and a negative one means left alignment: "%*d" with -5
        // and 7 gives "7" and four spaces.
        if (i < format.size() && format[i] == L'*') {
            ++i;
            if (const auto* a = take()) {
                const auto w = static_cast<std::int32_t>(a->AsSigned());
                spec.left = spec.left || w < 0;
                spec.width = w < 0 ? -w : w;
            }
        } else {
            // Capping after every digit keeps the sum far from overflow however many digits
            // follow, and they are all still consumed.
            while (i < format.size() && format[i] >= L'0' && format[i] <= L'9')
                spec.width = std::min(spec.width * 10 + (format[i++] - L'0'), 100000);
        }
        if (i < format.size() && format[i] == L'.') {
            ++i;
            // A point with no digits after it means a precision of 0.
            spec.precision = 0;
            if (i < format.size() && format[i] == L'*') {
                ++i;
                const auto* a = take();
                const auto p = a ? static_cast<std::int32_t>(a->AsSigned()) : 0;
                // A negative precision from an argument counts as none given; a missing argument
                // counts as 0.
                spec.precision = p < 0 ? -1 : p;
            } else {
                while (i < format.size() && format[i] >= L'0' && format[i] <= L'9')
                    spec.precision = std::min(spec.precision * 10 + (format[i++] - L'0'), 100000);
            }
        }
        // Length modifiers: h, hh, l, ll, L, I64, I32, j, z, t, w.
        while (i < format.size()) {
            const wchar_t m = format[i];
            if (m == L'h') {
                // The first h selects short and a second one char; the branch for l moves from
                // long to long long in the same way.
                spec.length = spec.length == Length::kShort ? Length::kChar : Length::kShort;
                ++i;
            } else if (m == L'l') {
                spec.length = spec.length == Length::kLong ? Length::kLongLong : Length::kLong;
                ++i;
            } else if (m == L'j' || m == L'z' || m == L't') {
                spec.length = Length::kLongLong;
                ++i;
            } else if (m == L'L' || m == L'w') {
                // Consumed without effect: the argument already knows its own type and character
                // width.
                ++i;
            } else if (m == L'I' && format.substr(i, 3) == L"I64") {
                spec.length = Length::kLongLong;
                i += 3;
            } else if (m == L'I' && format.substr(i, 3) == L"I32") {
                spec.length = Length::kLong;
                i += 3;
            } else {
                break;
            }
        }
        // A format that ends within a specification drops it: "abc%5" gives "abc".
        if (i >= format.size())
            break;
        spec.conversion = format[i++];
        switch (spec.conversion) {
        // Takes no argument, so the ones that follow keep their places.
        case L'%': out += L'%'; break;
        case L'd':
        case L'i':
        case L'u':
        case L'x':
        case L'X':
        case L'o':
            if (const auto* a = take())
                FormatInteger(out, spec, *a);
            break;
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
            if (const auto* a = take())
                FormatFloat(out, spec, a->AsFloat());
            break;
        case L'c':
        case L'C':
            if (const auto* a = take()) {
                // The view has a fixed length of 1, so a character with the code 0 is written as
                // well and does not end the text.
                const wchar_t text[2] = {static_cast<wchar_t>(a->AsUnsigned()), 0};
                Pad(out, spec, L"", std::wstring_view(text, 1), false);
            }
            break;
        case L's':
        case L'S':
            if (const auto* a = take())
                FormatText(out, spec, *a);
            break;
        case L'p':
            if (const auto* a = take()) {
                char buf[17];
                // Sixteen hexadecimal digits hold any 64-bit value. The result is padded to that
                // length in upper case with no "0x": 0x1A2B gives twelve zeros and "1A2B".
                auto [end, ec] = std::to_chars(buf, buf + 16, a->AsUnsigned(), 16);
                std::string digits(buf, end);
                for (auto& d : digits)
                    d = static_cast<char>(std::toupper(static_cast<unsigned char>(d)));
                digits.insert(0, 16 - digits.size(), '0');
                Pad(out, spec, L"", Widen(digits), false);
            }
            break;
        // Writes nothing, neither text nor a count through the argument, but takes the argument so
        // that later conversions stay aligned.
        case L'n': take(); break;
        default:
            // Not a conversion: keep the text as written.
            out += L'%';
            // An unknown letter takes no argument: "%y %d" with 7 gives "%y 7".
            out += spec.conversion;
            break;
        }
    }
    return out;
}

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f'; }

// The longest prefix of text that reads as a C floating-point number (no locale).
std::size_t ParseDouble(std::wstring_view text, double& value) {
    std::string ascii;
    for (wchar_t c : text) {
        // Copies the ASCII start into a narrow string, since from_chars reads char only. One wide
        // character becomes one byte, so a position in the copy is also one in `text`.
        if (c > 127)
            break;
        ascii += static_cast<char>(c);
        if (ascii.size() > 400)
            break;
    }
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    bool negative = false;
    // Handled here because from_chars refuses a leading plus sign.
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    double v = 0;
    auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument)
        return 0;
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on range errors: give what strtod would.
        v = 0;
        for (const char* p = first; p < r.ptr; ++p)
            if (*p >= '1' && *p <= '9') {
                v = std::numeric_limits<double>::infinity();
                break;
            }
        // A negative exponent means that the number was too small, not too large: "1e999" gives
        // infinity, "1e-999" gives 0.
        const auto e = std::string_view(first, static_cast<std::size_t>(r.ptr - first)).find_first_of("eE");
        if (e != std::string_view::npos && first[e + 1] == '-')
            v = 0;
    }
    value = negative ? -v : v;
    return static_cast<std::size_t>(r.ptr - ascii.data());
}

// Returns the count of characters read, or 0 when no digit was found even if a sign was. A base of
// 0 picks the base from the text: "0x1F" is 31, "017" is 15 and "17" is 17.
std::size_t ParseInteger(std::wstring_view text, int base, bool& negative, std::uint64_t& magnitude) {
    std::size_t i = 0;
    negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    if (base == 0) {
        base = 10;
        if (i + 1 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X'))
            base = 16;
        else if (i < text.size() && text[i] == L'0')
            base = 8;
    }
    // The mark is skipped only if something follows it; "0x" alone reads as 0 and stops before the
    // x.
    if (base == 16 && i + 2 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X'))
        i += 2;
    const std::size_t start = i;
    magnitude = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        int d = -1;
        if (c >= L'0' && c <= L'9')
            d = c - L'0';
        else if (c >= L'a' && c <= L'f')
            d = c - L'a' + 10;
        else if (c >= L'A' && c <= L'F')
            d = c - L'A' + 10;
        if (d < 0 || d >= base)
            break;
        // Tests before multiplying, because unsigned arithmetic would wrap silently. After an
        // overflow the loop goes on, so the returned length still covers the whole number.
        if (magnitude >
            (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(d)) / static_cast<unsigned>(base))
            overflow = true;
        else
            magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    if (overflow)
        magnitude = std::numeric_limits<std::uint64_t>::max();
    return i == start ? 0 : i;
}

// `p` must point to a T. Signed targets clamp: 40000 stored in 16 bits gives 32767, and -40000
// gives -32768. Unsigned targets keep the low bits: 70000 in 16 bits gives 4464, and -1 gives
// 65535.
template <class T> void StoreInteger(void* p, bool negative, std::uint64_t magnitude) {
    if constexpr (std::is_signed_v<T>) {
        const auto limit = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
        // The magnitude 32768 also takes the minimum branch for 16 bits, which is exactly -32768.
        if (negative)
            *static_cast<T*>(p) = magnitude > limit ? std::numeric_limits<T>::min()
                                                    : static_cast<T>(-static_cast<std::int64_t>(magnitude));
        else
            *static_cast<T*>(p) = magnitude > limit ? std::numeric_limits<T>::max() : static_cast<T>(magnitude);
    } else {
        const T v = static_cast<T>(magnitude);
        *static_cast<T*>(p) = negative ? static_cast<T>(0 - v) : v;
    }
}

// Stores by the target's kind, not by the conversion letter, so %f may fill an integer and %d a
// double. False means that the target is not numeric; the caller then does not count it.
bool StoreNumber(const WinScanArg& arg, bool isFloat, double d, bool negative, std::uint64_t magnitude) {
    using K = WinScanArg::Kind;
    if (isFloat && arg.kind() != K::kFloat && arg.kind() != K::kDouble) {
        negative = d < 0;
        const double a = std::fabs(d);
        // The fraction is cut off, so "-2.9" stores -2. The bound of 1.8e19 lies below 2^64, which
        // keeps the cast within range.
        magnitude = std::isnan(a) ? 0
                    : a >= 1.8e19 ? std::numeric_limits<std::uint64_t>::max()
                                  : static_cast<std::uint64_t>(a);
    }
    if (!isFloat)
        d = negative ? -static_cast<double>(magnitude) : static_cast<double>(magnitude);
    switch (arg.kind()) {
    case K::kInt16: StoreInteger<std::int16_t>(arg.ptr(), negative, magnitude); return true;
    case K::kUInt16: StoreInteger<std::uint16_t>(arg.ptr(), negative, magnitude); return true;
    case K::kInt32: StoreInteger<std::int32_t>(arg.ptr(), negative, magnitude); return true;
    case K::kUInt32: StoreInteger<std::uint32_t>(arg.ptr(), negative, magnitude); return true;
    case K::kInt64: StoreInteger<std::int64_t>(arg.ptr(), negative, magnitude); return true;
    case K::kUInt64: StoreInteger<std::uint64_t>(arg.ptr(), negative, magnitude); return true;
    case K::kFloat: *static_cast<float*>(arg.ptr()) = static_cast<float>(d); return true;
    case K::kDouble: *static_cast<double*>(arg.ptr()) = d; return true;
    default: return false;
    }
}

} // namespace

// Returns the number of values stored, or -1 when the text ends before the first conversion
// begins. For "%d,%d" the text "3,4" gives 2, "x" gives 0 and an empty text gives -1.
int WinScanV(std::wstring_view text, std::wstring_view format, std::span<const WinScanArg> args) {
    std::size_t t = 0;
    std::size_t next = 0;
    int stored = 0;
    bool converted = false;
    for (std::size_t f = 0; f < format.size();) {
        const wchar_t ch = format[f];
        if (IsBlank(ch)) {
            // A blank in the format matches any run of blanks in the text, including none.
            while (t < text.size() && IsBlank(text[t]))
                ++t;
            ++f;
            continue;
        }
        if (ch != L'%' || (f + 1 < format.size() && format[f + 1] == L'%')) {
            // For "%%" this steps onto the second %, which is then compared like an ordinary
            // character.
            if (ch == L'%')
                ++f;
            if (t >= text.size())
                return converted ? stored : -1;
            if (text[t] != ch)
                return stored;
            ++t;
            ++f;
            continue;
        }
        ++f;
        bool suppress = false;
        if (f < format.size() && format[f] == L'*') {
            // With '*' the field is read and dropped: it takes no argument and is not counted.
            suppress = true;
            ++f;
        }
        std::size_t width = 0;
        while (f < format.size() && format[f] >= L'0' && format[f] <= L'9')
            width = std::min<std::size_t>(width * 10 + static_cast<std::size_t>(format[f++] - L'0'), 1u << 20);
        // Skipped without effect, because the size comes from the target's kind.
        while (f < format.size() && (format[f] == L'h' || format[f] == L'l' || format[f] == L'L' || format[f] == L'w'))
            ++f;
        if (f >= format.size())
            break;
        const wchar_t conv = format[f++];
        // %c is the one conversion that does not skip blanks first, so that it can read a blank.
        if (conv != L'c')
            while (t < text.size() && IsBlank(text[t]))
                ++t;
        if (t >= text.size())
            return converted ? stored : -1;
        // A width of 0 means no limit. Otherwise the readers see only this slice: "%2d%2d" on
        // "1234" reads 12 and then 34.
        std::wstring_view field = text.substr(t, width ? width : std::wstring_view::npos);
        // Set once text is available for a conversion, even a suppressed or failing one; from here
        // on, running out of text returns the count instead of -1.
        converted = true;
        // When the arguments run out, fields are still read and matched but no longer stored or
        // counted.
        const WinScanArg* arg = suppress ? nullptr : (next < args.size() ? &args[next++] : nullptr);
        switch (conv) {
        case L'd':
        case L'i':
        case L'u':
        case L'x':
        case L'X':
        case L'o': {
            bool negative = false;
            std::uint64_t magnitude = 0;
            const int base = conv == L'i' ? 0 : (conv == L'x' || conv == L'X') ? 16 : conv == L'o' ? 8 : 10;
            const std::size_t n = ParseInteger(field, base, negative, magnitude);
            if (n == 0)
                return stored;
            t += n;
            if (arg && StoreNumber(*arg, false, 0, negative, magnitude))
                ++stored;
            break;
        }
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
        case L'a': {
            double d = 0;
            const std::size_t n = ParseDouble(field, d);
            if (n == 0)
                return stored;
            t += n;
            if (arg && StoreNumber(*arg, true, d, false, 0))
                ++stored;
            break;
        }
        case L's': {
            std::size_t n = 0;
            while (n < field.size() && !IsBlank(field[n]))
                ++n;
            // A target of another kind is left alone and not counted, but the word is consumed all
            // the same.
            if (arg && arg->kind() == WinScanArg::Kind::kWide) {
                static_cast<std::wstring*>(arg->ptr())->assign(field.substr(0, n));
                ++stored;
            }
            t += n;
            break;
        }
        case L'c':
            if (arg && arg->kind() == WinScanArg::Kind::kChar) {
                *static_cast<wchar_t*>(arg->ptr()) = text[t];
                ++stored;
            }
            ++t;
            break;
        default: return stored;
        }
    }
    return stored;
}

// Reads the leading integer and ignores what follows: "12abc" gives 12 and "abc" gives 0.
std::int32_t WinTextToInt(std::wstring_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    std::uint64_t magnitude = 0;
    if (ParseInteger(text.substr(i), 10, negative, magnitude) == 0)
        return 0;
    std::int32_t v = 0;
    // Clamps to 32 bits: "99999999999" gives 2147483647.
    StoreInteger<std::int32_t>(&v, negative, magnitude);
    return v;
}

// Reads the leading number in the same way: "2.5 mm" gives 2.5, and a text without a number gives
// 0.
double WinTextToDouble(std::wstring_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    double d = 0;
    return ParseDouble(text.substr(i), d) ? d : 0.0;
}
