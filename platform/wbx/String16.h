/*
 * Wraps a std::wstring in a value type that converts implicitly from literals, views and CString,
 * and back to a plain character pointer. Equality, ordering and hashing use the exact text, so
 * containers keyed by it distinguish case; ignoring case takes an explicit call. Positions and
 * lengths count wide characters, and a failed search answers npos. The string owns its text, while
 * the pointers and views it hands out refer to that storage.
 */
#pragma once

#include "win/String.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

/// The wide string of every interface: keys, names and texts. It holds `wchar_t`; streams carry it as
/// UTF-16 and text files as UTF-8.
class WBxString16 {
public:
    static constexpr std::size_t npos = std::wstring::npos;

    WBxString16() = default;
    // A null pointer becomes an empty string here, and in the appending and comparing overloads
    // that take a pointer.
    WBxString16(const wchar_t* text) : m_text(text ? text : L"") {}
    // Takes exactly `length` characters, embedded zeros included; the buffer must hold that many.
    WBxString16(const wchar_t* text, std::size_t length) : m_text(text, length) {}
    WBxString16(std::wstring_view text) : m_text(text) {}
    WBxString16(std::wstring text) : m_text(std::move(text)) {}
    WBxString16(std::size_t count, wchar_t c) : m_text(count, c) {}
    WBxString16(const CString& text) : m_text(text.str()) {}

    /// UTF-8 (invalid sequences become U+FFFD) to and from the wide form.
    static WBxString16 FromUtf8(std::string_view utf8);
    std::string ToUtf8() const;
    /// UTF-16 code units, for streams.
    static WBxString16 FromUtf16(std::u16string_view utf16);
    std::u16string ToUtf16() const;

    const wchar_t* c_str() const { return m_text.c_str(); }
    // The pointer stays valid only until the string is changed or destroyed. Code that reads it up
    // to the terminator stops at the first embedded zero, though the length counts beyond it.
    operator const wchar_t*() const { return m_text.c_str(); }
    const std::wstring& str() const { return m_text; }
    std::wstring_view view() const { return m_text; }

    std::size_t GetLength() const { return m_text.size(); }
    std::size_t length() const { return m_text.size(); }
    bool IsEmpty() const { return m_text.empty(); }
    bool empty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // Answers zero for a position past the end, so scanning code can look ahead without a bounds
    // test.
    wchar_t GetAt(std::size_t i) const { return i < m_text.size() ? m_text[i] : L'\0'; }
    // Unchecked, unlike GetAt: `i` may be at most the length, where the terminating zero is read.
    wchar_t operator[](std::size_t i) const { return m_text[i]; }

    WBxString16& operator+=(const WBxString16& other) {
        m_text += other.m_text;
        return *this;
    }
    WBxString16& operator+=(const wchar_t* other) {
        if (other)
            m_text += other;
        return *this;
    }
    WBxString16& operator+=(wchar_t c) {
        m_text += c;
        return *this;
    }
    // The left operand is taken by value, so appending to it leaves the caller's string unchanged.
    friend WBxString16 operator+(WBxString16 a, const WBxString16& b) { return a += b; }
    friend WBxString16 operator+(WBxString16 a, const wchar_t* b) { return a += b; }
    friend WBxString16 operator+(const wchar_t* a, const WBxString16& b) { return WBxString16(a) += b; }

    friend bool operator==(const WBxString16& a, const WBxString16& b) { return a.m_text == b.m_text; }
    friend bool operator==(const WBxString16& a, const wchar_t* b) { return a.m_text == (b ? b : L""); }
    // Orders by character value, so "B" sorts before "a". std::map and std::less rely on this
    // order, not on CompareNoCase.
    friend auto operator<=>(const WBxString16& a, const WBxString16& b) { return a.m_text <=> b.m_text; }

    /// Ordinal comparisons; the NoCase form folds ASCII and Latin-1 letters.
    int Compare(const WBxString16& other) const;
    int CompareNoCase(const WBxString16& other) const;
    // Strings that are equal only in this sense can have different hashes, so a hashed lookup does
    // not find a name written in another case.
    bool EqualsNoCase(const WBxString16& other) const { return CompareNoCase(other) == 0; }

    std::size_t Find(wchar_t c, std::size_t from = 0) const { return m_text.find(c, from); }
    // An empty `s` is found at `from` itself as long as that is not past the end.
    std::size_t Find(const WBxString16& s, std::size_t from = 0) const { return m_text.find(s.m_text, from); }
    std::size_t ReverseFind(wchar_t c) const { return m_text.rfind(c); }
    bool StartsWith(const WBxString16& prefix) const { return m_text.starts_with(prefix.m_text); }

    /// Substrings clamp to the string; they never fail.
    WBxString16 Left(std::size_t count) const;
    WBxString16 Right(std::size_t count) const;
    // With the default count the result runs to the end of the string.
    WBxString16 Mid(std::size_t first, std::size_t count = npos) const;

    WBxString16& MakeUpper();
    WBxString16& MakeLower();
    WBxString16& Trim();
    // Replaces each match from left to right, without overlaps, and returns how many there were.
    std::size_t Replace(const WBxString16& from, const WBxString16& to);

private:
    std::wstring m_text;
};

template <> struct std::hash<WBxString16> {
    // Hashes the exact text, as operator== compares it, so equal keys hash alike.
    std::size_t operator()(const WBxString16& s) const noexcept { return std::hash<std::wstring>()(s.str()); }
};
