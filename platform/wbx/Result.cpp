#include "wbx/Result.h"

#include "wbx/Format.h"
#include "wbx/Message.h"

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

WBxString16 WBxResult::Text() const {
    const WBxString16 text = WBx::LoadWBxMessage(m_code);
    if (m_severity == Severity::kSuccess || text.IsEmpty())
        return m_message;
    if (text.Find(L"%s") != WBxString16::npos)
        return WBx::Format(text, m_message);
    return m_message.IsEmpty() ? text : text + L": " + m_message;
}

WBxString16 WBxResult::Describe() const {
    if (m_severity == Severity::kSuccess)
        return L"success";
    WBxString16 out =
        WBx::Format(L"%s 0x%08X: %s", m_severity == Severity::kError ? L"error" : L"warning", m_code, Text());
    if (m_file)
        out += WBx::Format(L" (%s:%d)", m_file, m_line);
    return out;
}
