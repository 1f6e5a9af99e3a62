#include "win/String.h"

#include <algorithm>

namespace {

wchar_t FoldCase(wchar_t c) {
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<wchar_t>(c + 32);
    return c;
}

wchar_t UpperCase(wchar_t c) {
    if ((c >= L'a' && c <= L'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<wchar_t>(c - 32);
    return c;
}

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f'; }

int Sign(long long d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

std::size_t Clamp(int v, std::size_t size) { return v <= 0 ? 0 : std::min(static_cast<std::size_t>(v), size); }

} // namespace

int CString::Compare(const wchar_t* s) const { return Sign(m_text.compare(s ? s : L"")); }

int CString::CompareNoCase(const wchar_t* s) const {
    const std::wstring_view other(s ? s : L"");
    const std::size_t n = std::min(m_text.size(), other.size());
    for (std::size_t i = 0; i < n; ++i) {
        const wchar_t a = FoldCase(m_text[i]);
        const wchar_t b = FoldCase(other[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return Sign(static_cast<long long>(m_text.size()) - static_cast<long long>(other.size()));
}

int CString::Find(wchar_t c, int start) const {
    const auto p = m_text.find(c, Clamp(start, m_text.size()));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const wchar_t* s, int start) const {
    if (start > GetLength())
        return -1;
    const auto p = m_text.find(s ? s : L"", Clamp(start, m_text.size()));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(wchar_t c) const {
    const auto p = m_text.rfind(c);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

CString CString::Left(int count) const { return CString(m_text.substr(0, Clamp(count, m_text.size()))); }

CString CString::Right(int count) const {
    const std::size_t n = Clamp(count, m_text.size());
    return CString(m_text.substr(m_text.size() - n));
}

CString CString::Mid(int first, int count) const {
    const std::size_t f = Clamp(first, m_text.size());
    const std::size_t n = count < 0 ? m_text.size() - f : Clamp(count, m_text.size() - f);
    return CString(m_text.substr(f, n));
}

CString& CString::MakeUpper() {
    std::transform(m_text.begin(), m_text.end(), m_text.begin(), UpperCase);
    return *this;
}

CString& CString::MakeLower() {
    std::transform(m_text.begin(), m_text.end(), m_text.begin(), FoldCase);
    return *this;
}

CString& CString::TrimLeft() {
    std::size_t i = 0;
    while (i < m_text.size() && IsSpace(m_text[i]))
        ++i;
    m_text.erase(0, i);
    return *this;
}

CString& CString::TrimRight() {
    while (!m_text.empty() && IsSpace(m_text.back()))
        m_text.pop_back();
    return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }

int CString::Replace(const wchar_t* from, const wchar_t* to) {
    const std::wstring_view f(from ? from : L"");
    const std::wstring_view t(to ? to : L"");
    if (f.empty())
        return 0;
    int count = 0;
    std::size_t pos = 0;
    while ((pos = m_text.find(f, pos)) != std::wstring::npos) {
        m_text.replace(pos, f.size(), t);
        pos += t.size();
        ++count;
    }
    return count;
}

int CString::Replace(wchar_t from, wchar_t to) {
    int count = 0;
    for (auto& c : m_text)
        if (c == from) {
            c = to;
            ++count;
        }
    return count;
}

void CStringArray::InsertAt(int i, const CString& s, int count) {
    if (count <= 0)
        return;
    const std::size_t at = i <= 0 ? 0 : static_cast<std::size_t>(i);
    if (at > m_items.size())
        m_items.resize(at);
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::size_t>(count), s);
}

void CStringArray::RemoveAt(int i, int count) {
    if (!InRange(i) || count <= 0)
        return;
    const std::size_t n = std::min(static_cast<std::size_t>(count), m_items.size() - static_cast<std::size_t>(i));
    const auto first = m_items.begin() + i;
    m_items.erase(first, first + static_cast<std::ptrdiff_t>(n));
}
