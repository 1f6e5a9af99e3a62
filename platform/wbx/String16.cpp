/*
 * Converts wide strings to and from UTF-8 and UTF-16, and compares, cuts and edits them. One wide
 * character stands for one whole code point, so surrogate pairs exist only in the UTF-16 form and
 * are joined or split at that border. Comparing without case and lowering share one folding table,
 * so they agree on which letters match. The editing methods change the string in place and return
 * it for chaining, except the replacing one, which returns a count.
 */
#include "wbx/String16.h"

#include "win/Utf.h"

#include <algorithm>

namespace {

// Letters outside ASCII and Latin-1 come back unchanged, so they match only themselves when case
// is ignored.
wchar_t FoldCase(wchar_t c) {
    if (c >= L'A' && c <= L'Z')
        return static_cast<wchar_t>(c - L'A' + L'a');
    // In this block a small letter lies 0x20 above its capital: 0xC4 becomes 0xE4. 0xD7 is the
    // multiplication sign, which has no case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<wchar_t>(c + 0x20);
    return c;
}

wchar_t UpperCase(wchar_t c) {
    if (c >= L'a' && c <= L'z')
        return static_cast<wchar_t>(c - L'a' + L'A');
    // Mirrors the range in FoldCase; 0xF7 is the division sign. 0xDF and 0xFF stay as they are,
    // because their capitals are not 0x20 below them.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<wchar_t>(c - 0x20);
    return c;
}

constexpr char32_t kReplacement = 0xFFFD;

} // namespace

WBxString16 WBxString16::FromUtf8(std::string_view utf8) { return WBxString16(WinWidenUtf8(utf8)); }

std::string WBxString16::ToUtf8() const { return WinNarrowUtf8(m_text); }

WBxString16 WBxString16::FromUtf16(std::u16string_view utf16) {
    std::wstring out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        // The bounds test comes before the read of the next unit, so a high surrogate at the very
        // end falls through to the replacement branch.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out += static_cast<wchar_t>(kReplacement);
        } else {
            out += static_cast<wchar_t>(u);
        }
    }
    return WBxString16(std::move(out));
}

std::u16string WBxString16::ToUtf16() const {
    std::u16string out;
    out.reserve(m_text.size());
    for (const wchar_t c : m_text) {
        auto cp = static_cast<char32_t>(c);
        // Values that UTF-16 cannot express, lone surrogates included, are replaced before the
        // split, so the output is always well formed.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = kReplacement;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

int WBxString16::Compare(const WBxString16& other) const {
    const int c = m_text.compare(other.m_text);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The first differing folded character decides; if there is none, the shorter string comes first.
// "AB" against "abc" agrees for two characters and gives -1.
int WBxString16::CompareNoCase(const WBxString16& other) const {
    const std::size_t n = std::min(m_text.size(), other.m_text.size());
    for (std::size_t i = 0; i < n; ++i) {
        const wchar_t a = FoldCase(m_text[i]), b = FoldCase(other.m_text[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return m_text.size() < other.m_text.size() ? -1 : m_text.size() > other.m_text.size() ? 1 : 0;
}

WBxString16 WBxString16::Left(std::size_t count) const { return WBxString16(m_text.substr(0, count)); }

WBxString16 WBxString16::Right(std::size_t count) const {
    // The test also keeps the unsigned subtraction from wrapping when more characters are asked
    // for than exist.
    return count >= m_text.size() ? *this : WBxString16(m_text.substr(m_text.size() - count));
}

WBxString16 WBxString16::Mid(std::size_t first, std::size_t count) const {
    // substr throws when the start lies beyond the end, so that case is answered with an empty
    // string first.
    return first >= m_text.size() ? WBxString16() : WBxString16(m_text.substr(first, count));
}

WBxString16& WBxString16::MakeUpper() {
    std::transform(m_text.begin(), m_text.end(), m_text.begin(), UpperCase);
    return *this;
}

WBxString16& WBxString16::MakeLower() {
    std::transform(m_text.begin(), m_text.end(), m_text.begin(), FoldCase);
    return *this;
}

WBxString16& WBxString16::Trim() {
    const auto space = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    std::size_t b = 0, e = m_text.size();
    while (b < e && space(m_text[b]))
        ++b;
    // Stopping at b keeps an all-blank string from being scanned past its start; it ends as an
    // empty one.
    while (e > b && space(m_text[e - 1]))
        --e;
    m_text = m_text.substr(b, e - b);
    return *this;
}

std::size_t WBxString16::Replace(const WBxString16& from, const WBxString16& to) {
    // An empty pattern is found at every position, so the loop below would not end.
    if (from.IsEmpty())
        return 0;
    std::size_t count = 0;
    // The search resumes behind the inserted text, so replacing "a" by "aa" in "aba" gives "aabaa"
    // with a count of 2 and does not match its own output.
    for (std::size_t pos = m_text.find(from.m_text); pos != npos; pos = m_text.find(from.m_text, pos + to.length())) {
        m_text.replace(pos, from.length(), to.m_text);
        ++count;
    }
    return count;
}
