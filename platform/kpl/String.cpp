/*
 * Converts between UTF-8, UTF-16 and wide strings, with wide text as the middle form: UTF-8 to
 * UTF-16 and back both pass through it. Surrogates without a partner and values beyond the last
 * code point become the replacement character instead of failing the conversion.
 */
#include "kpl/String.h"

#include "win/Utf.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;

constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

/// A wide value as a code point: surrogates and values past the last code point are not characters.
constexpr char32_t CodePoint(wchar_t w) {
    // Going through the unsigned type turns a negative 32-bit wchar_t into a huge value, which the
    // range test then replaces.
    const auto c = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(w));
    return c > kLastCodePoint || IsHighSurrogate(c) || IsLowSurrogate(c) ? kReplacement : c;
}

std::wstring Widen(std::u16string_view s) {
    std::wstring out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char32_t c = s[i];
        if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            out += static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00));
            // The low half is already used; without this step it would come round again as a lone
            // surrogate.
            ++i;
        } else {
            out += static_cast<wchar_t>(IsHighSurrogate(c) || IsLowSurrogate(c) ? kReplacement : c);
        }
    }
    return out;
}

std::u16string Narrow16(std::wstring_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (const wchar_t w : s) {
        const char32_t c = CodePoint(w);
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // The reverse split: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give D83D
            // and lower ten bits 0x200 give DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

/// Wide text with every value a code point, for the UTF-8 encoder.
std::wstring Checked(std::wstring_view s) {
    std::wstring out(s);
    for (wchar_t& w : out)
        w = static_cast<wchar_t>(CodePoint(w));
    return out;
}

} // namespace

kplString8::kplString8(const kplString16& text) : m_text(WinNarrowUtf8(Widen(text.view()))) {}
kplString8::kplString8(const kplStringW& text) : m_text(WinNarrowUtf8(Checked(text.view()))) {}

kplString16::kplString16(const kplString8& text) : m_text(Narrow16(WinWidenUtf8(text.view()))) {}
kplString16::kplString16(const kplStringW& text) : m_text(Narrow16(text.view())) {}

kplStringW::kplStringW(const kplString8& text) : m_text(Checked(WinWidenUtf8(text.view()))) {}
kplStringW::kplStringW(const kplString16& text) : m_text(Widen(text.view())) {}
