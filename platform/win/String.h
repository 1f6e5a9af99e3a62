#pragma once

#include "win/Format.h"

#include <string>
#include <string_view>
#include <vector>

/// The wide string of the framework layer: debug-dump lines, folder names, event texts.
class CString {
public:
    CString() = default;
    CString(const wchar_t* text) : m_text(text ? text : L"") {}
    CString(const wchar_t* text, std::size_t length) : m_text(text, length) {}
    CString(std::wstring text) : m_text(std::move(text)) {}
    CString(std::wstring_view text) : m_text(text) {}
    CString(std::size_t count, wchar_t c) : m_text(count, c) {}

    operator const wchar_t*() const { return m_text.c_str(); }
    const wchar_t* GetString() const { return m_text.c_str(); }
    const std::wstring& str() const { return m_text; }
    std::wstring_view view() const { return m_text; }

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    /// Out of range gives L'\0'.
    wchar_t GetAt(int i) const {
        return i >= 0 && static_cast<std::size_t>(i) < m_text.size() ? m_text[static_cast<std::size_t>(i)] : L'\0';
    }
    void SetAt(int i, wchar_t c) {
        if (i >= 0 && static_cast<std::size_t>(i) < m_text.size())
            m_text[static_cast<std::size_t>(i)] = c;
    }

    /// Replaces the text with the formatted one (see `WinFormat`: locale independent, type safe).
    template <class... A> void Format(const CString& format, const A&... args) {
        m_text = WinFormat(format.view(), args...);
    }
    template <class... A> void AppendFormat(const CString& format, const A&... args) {
        m_text += WinFormat(format.view(), args...);
    }

    CString& operator+=(const CString& s) {
        m_text += s.m_text;
        return *this;
    }
    CString& operator+=(const wchar_t* s) {
        if (s)
            m_text += s;
        return *this;
    }
    CString& operator+=(wchar_t c) {
        m_text += c;
        return *this;
    }
    friend CString operator+(CString a, const CString& b) { return a += b; }
    friend CString operator+(CString a, const wchar_t* b) { return a += b; }
    friend CString operator+(const wchar_t* a, const CString& b) { return CString(a) += b; }
    friend CString operator+(CString a, wchar_t b) { return a += b; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, const wchar_t* b) { return a.m_text == (b ? b : L""); }
    friend auto operator<=>(const CString& a, const CString& b) { return a.m_text <=> b.m_text; }

    int Compare(const wchar_t* s) const;
    /// Folds ASCII and Latin-1 letters.
    int CompareNoCase(const wchar_t* s) const;
    int Find(wchar_t c, int start = 0) const;
    int Find(const wchar_t* s, int start = 0) const;
    int ReverseFind(wchar_t c) const;
    /// Substrings clamp to the string.
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first, int count = -1) const;
    CString& MakeUpper();
    CString& MakeLower();
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    int Replace(const wchar_t* from, const wchar_t* to);
    int Replace(wchar_t from, wchar_t to);

private:
    std::wstring m_text;
};

/// A growable array of strings: the lines of a debug dump.
class CStringArray {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    /// Index of the new element.
    int Add(const CString& s) {
        m_items.push_back(s);
        return GetSize() - 1;
    }
    int Append(const CStringArray& other) {
        const int first = GetSize();
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        return first;
    }
    /// Out of range gives an empty string.
    CString GetAt(int i) const { return InRange(i) ? m_items[static_cast<std::size_t>(i)] : CString(); }
    void SetAt(int i, const CString& s) {
        if (InRange(i))
            m_items[static_cast<std::size_t>(i)] = s;
    }
    /// The index must be in range.
    CString& operator[](int i) { return m_items.at(static_cast<std::size_t>(i)); }
    const CString& operator[](int i) const { return m_items.at(static_cast<std::size_t>(i)); }
    /// Grows with empty strings, or cuts.
    void SetSize(int n) { m_items.resize(n > 0 ? static_cast<std::size_t>(n) : 0); }
    void InsertAt(int i, const CString& s, int count = 1);
    void RemoveAt(int i, int count = 1);
    void RemoveAll() { m_items.clear(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    bool InRange(int i) const { return i >= 0 && static_cast<std::size_t>(i) < m_items.size(); }
    std::vector<CString> m_items;
};
