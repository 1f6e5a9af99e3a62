#pragma once

#include "wbx/String16.h"

#include <cstdint>
#include <exception>
#include <string>

/// The exception of the utility library. Code that catches one marks it handled, so that a diagnostic
/// hook that sees it later knows it was dealt with.
class WBxException : public std::exception {
public:
    explicit WBxException(std::uint32_t code = 0, WBxString16 message = {})
        : m_code(code), m_message(std::move(message)), m_what(m_message.ToUtf8()) {}

    std::uint32_t GetCode() const { return m_code; }
    void SetHandled(bool handled = true) const { m_handled = handled; }
    bool IsHandled() const { return m_handled; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::uint32_t m_code = 0;
    WBxString16 m_message;
    std::string m_what;
    mutable bool m_handled = false;
};
