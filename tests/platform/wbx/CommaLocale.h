#pragma once

#include <clocale>
#include <cstdlib>
#include <locale>
#include <string>

/// Puts the process under a locale whose decimal separator is a comma, for the life of the guard.
/// The locale comes from the build folder when the machine has none installed.
class CommaLocale {
public:
    CommaLocale() : m_savedC(std::setlocale(LC_ALL, nullptr)), m_savedCpp(std::locale()) {
        if (!std::setlocale(LC_ALL, kName)) {
            ::setenv("LOCPATH", TND_TEST_LOCALE_DIR, 1);
            if (!std::setlocale(LC_ALL, kName))
                return;
        }
        std::locale::global(std::locale(kName));
        m_active = true;
    }
    ~CommaLocale() {
        std::setlocale(LC_ALL, m_savedC.c_str());
        std::locale::global(m_savedCpp);
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    /// False when no comma locale could be had; the caller skips.
    bool Active() const { return m_active && std::localeconv()->decimal_point[0] == ','; }

private:
    static constexpr const char* kName = "de_DE.UTF-8";
    std::string m_savedC;
    std::locale m_savedCpp;
    bool m_active = false;
};
