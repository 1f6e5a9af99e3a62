#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The platform core's text in its three encodings: UTF-8, UTF-16 and wide (UTF-32 here). Material assets
// name their properties in these. Each class holds its code units as given; converting to another class
// replaces what cannot be decoded (a broken UTF-8 sequence, a lone surrogate, a wide value that is not a
// code point) by U+FFFD, so a conversion never fails and valid text round-trips unchanged.

class kplString16;
class kplStringW;

/// UTF-8 text.
class kplString8 {
public:
    kplString8() = default;
    kplString8(const char* utf8) : m_text(utf8 ? utf8 : "") {}
    explicit kplString8(std::string_view utf8) : m_text(utf8) {}
    explicit kplString8(const kplString16& text);
    explicit kplString8(const kplStringW& text);

    const char* c_str() const { return m_text.c_str(); }
    std::string_view view() const { return m_text; }
    const std::string& str() const { return m_text; }
    /// In code units (bytes).
    std::size_t length() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }

    friend bool operator==(const kplString8&, const kplString8&) = default;
    friend std::strong_ordering operator<=>(const kplString8&, const kplString8&) = default;

private:
    std::string m_text;
};

/// UTF-16 text.
class kplString16 {
public:
    kplString16() = default;
    kplString16(const char16_t* utf16) : m_text(utf16 ? utf16 : u"") {}
    explicit kplString16(std::u16string_view utf16) : m_text(utf16) {}
    explicit kplString16(const kplString8& text);
    explicit kplString16(const kplStringW& text);

    const char16_t* c_str() const { return m_text.c_str(); }
    std::u16string_view view() const { return m_text; }
    const std::u16string& str() const { return m_text; }
    /// In code units: a character beyond the basic plane counts two.
    std::size_t length() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }

    friend bool operator==(const kplString16&, const kplString16&) = default;
    friend std::strong_ordering operator<=>(const kplString16&, const kplString16&) = default;

private:
    std::u16string m_text;
};

/// Wide text, one `wchar_t` per code point.
class kplStringW {
public:
    kplStringW() = default;
    kplStringW(const wchar_t* text) : m_text(text ? text : L"") {}
    explicit kplStringW(std::wstring_view text) : m_text(text) {}
    explicit kplStringW(const kplString8& text);
    explicit kplStringW(const kplString16& text);

    const wchar_t* c_str() const { return m_text.c_str(); }
    std::wstring_view view() const { return m_text; }
    const std::wstring& str() const { return m_text; }
    std::size_t length() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }

    friend bool operator==(const kplStringW&, const kplStringW&) = default;
    friend std::strong_ordering operator<=>(const kplStringW&, const kplStringW&) = default;

private:
    std::wstring m_text;
};

template <> struct std::hash<kplString8> {
    std::size_t operator()(const kplString8& s) const noexcept { return std::hash<std::string_view>()(s.view()); }
};
template <> struct std::hash<kplString16> {
    std::size_t operator()(const kplString16& s) const noexcept { return std::hash<std::u16string_view>()(s.view()); }
};
template <> struct std::hash<kplStringW> {
    std::size_t operator()(const kplStringW& s) const noexcept { return std::hash<std::wstring_view>()(s.view()); }
};
