/*
 * Builds results and turns them into readable text. The other factories all go through the `Error`
 * overload that takes a finished message, then lower the severity or add the arguments. `Describe`
 * calls `Text`, which looks up the text of the code and falls back to the stored message when
 * there is none.
 */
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

WBxResult WBxResult::Error(std::uint32_t code, Arguments arguments, const char* file, int line) {
    // The joined message must be complete before the arguments are moved into the result; {"a",
    // "b"} gives "a, b".
    WBxString16 message;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            message += L", ";
        message += arguments[i];
    }
    WBxResult r = Error(code, std::move(message), file, line);
    r.m_arguments = std::move(arguments);
    return r;
}

WBxResult WBxResult::Warning(std::uint32_t code, Arguments arguments, const char* file, int line) {
    WBxResult r = Error(code, std::move(arguments), file, line);
    r.m_severity = Severity::kWarning;
    return r;
}

WBxString16 WBxResult::Text() const {
    const WBxString16 text = WBx::LoadWBxMessage(m_code);
    if (m_severity == Severity::kSuccess || text.IsEmpty())
        return m_message;
    if (text.Find(L"%s") == WBxString16::npos)
        return m_message.IsEmpty() ? text : text + L": " + m_message;
    // With at most one argument `m_message` holds all there is to insert, also for a result made
    // from a plain message, whose argument list is empty.
    if (m_arguments.size() <= 1)
        return WBx::Format(text, m_message);
    // Each "%s" takes the next argument; one past the last is empty. The text is the library's own.
    WBxString16 out;
    std::size_t next = 0;
    const std::wstring_view t = text.view();
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == L'%' && i + 1 < t.size() && (t[i + 1] == L's' || t[i + 1] == L'%')) {
            // `++i` steps over the second character, so "%%" yields one percent sign, while "%d"
            // takes the branch below and is copied unchanged.
            if (t[++i] == L'%')
                out += L'%';
            else if (next < m_arguments.size())
                out += m_arguments[next++];
        } else {
            out += t[i];
        }
    }
    return out;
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
