#include "wbx/Result.h"

#include <cstdio>

WBxResult WBxResult::Error(std::uint32_t code, WBxString16 message, const char* file, int line) {
    WBxResult r;
    r.m_severity = Severity::kError;
    r.m_code = code;
    r.m_message = std::move(message);
    r.m_file = file;
    r.m_line = line;
    return r;
}

WBxResult WBxResult::Warning(std::uint32_t code, WBxString16 message, const char* file, int line) {
    WBxResult r = Error(code, std::move(message), file, line);
    r.m_severity = Severity::kWarning;
    return r;
}

WBxString16 WBxResult::Describe() const {
    if (m_severity == Severity::kSuccess)
        return L"success";
    wchar_t head[48];
    std::swprintf(head, 48, L"%ls 0x%08X: ", m_severity == Severity::kError ? L"error" : L"warning",
                  static_cast<unsigned>(m_code));
    WBxString16 out = WBxString16(head) + m_message;
    if (m_file) {
        wchar_t where[32];
        std::swprintf(where, 32, L":%d)", m_line);
        out += L" (";
        out += WBxString16::FromUtf8(m_file);
        out += where;
    }
    return out;
}
