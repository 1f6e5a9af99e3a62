#pragma once

#include "wbx/String16.h"

#include <cstdint>
#include <vector>

/// The outcome of a registry, persistence, clone or migration operation. A default result is success.
/// A failure carries a code, a readable message and where it was raised; a warning is still `IsOk`.
class WBxResult {
public:
    enum class Severity : std::uint8_t { kSuccess, kWarning, kError };

    WBxResult() = default;

    static WBxResult Success() { return {}; }
    static WBxResult Error(std::uint32_t code, WBxString16 message, const char* file = nullptr, int line = 0);
    static WBxResult Warning(std::uint32_t code, WBxString16 message, const char* file = nullptr, int line = 0);
    /// The arguments of a code's message text, which fill its "%s" in order.
    using Arguments = std::vector<WBxString16>;
    static WBxResult Error(std::uint32_t code, Arguments arguments, const char* file = nullptr, int line = 0);
    static WBxResult Warning(std::uint32_t code, Arguments arguments, const char* file = nullptr, int line = 0);

    bool IsOk() const { return m_severity != Severity::kError; }
    bool IsError() const { return m_severity == Severity::kError; }
    bool IsWarning() const { return m_severity == Severity::kWarning; }
    std::uint32_t Code() const { return m_code; }
    /// The result's own message; with several arguments, they joined by ", ".
    const WBxString16& Message() const { return m_message; }
    /// The message arguments: the own message alone when the result was made with one.
    const Arguments& GetArguments() const { return m_arguments; }
    const char* File() const { return m_file; }
    int Line() const { return m_line; }

    /// The readable message: the text of the code (message table) with the arguments put in its "%s" in
    /// order, or followed by them; only the own message when the code has no text.
    WBxString16 Text() const;
    /// "error 0x…: readable message (file:line)", for logs and test failures.
    WBxString16 Describe() const;

    /// Keeps the first failure: `r.Merge(step())` leaves an earlier error in place.
    WBxResult& Merge(const WBxResult& next) {
        if (!IsError() && (next.IsError() || (next.IsWarning() && !IsWarning())))
            *this = next;
        return *this;
    }

    friend bool operator==(const WBxResult& a, const WBxResult& b) {
        return a.m_severity == b.m_severity && a.m_code == b.m_code;
    }

private:
    Severity m_severity = Severity::kSuccess;
    std::uint32_t m_code = 0;
    WBxString16 m_message;
    Arguments m_arguments;
    const char* m_file = nullptr;
    int m_line = 0;
};

/// A failure or warning that records the source line that raised it and its message arguments (wide
/// strings, one or more).
#define WBxErrorN(code, ...) WBxResult::Error((code), WBxResult::Arguments{__VA_ARGS__}, __FILE__, __LINE__)
#define WBxWarningN(code, ...) WBxResult::Warning((code), WBxResult::Arguments{__VA_ARGS__}, __FILE__, __LINE__)
