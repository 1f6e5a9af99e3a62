#pragma once

#include <locale.h>

#include <clocale>
#include <cstdlib>
#include <locale>
#include <string>

// For the scope of a test: the process reads and writes numbers with a decimal comma. The C++ global
// locale always gets a comma numpunct; the calling thread's C runtime gets a German locale when one can be found (the
// build compiles one for the tests where it can).
class CommaLocale {
public:
    CommaLocale() {
        struct Comma : std::numpunct<wchar_t> {
            wchar_t do_decimal_point() const override { return L','; }
        };
        struct CommaNarrow : std::numpunct<char> {
            char do_decimal_point() const override { return ','; }
        };
        m_cxx = std::locale::global(std::locale(std::locale(std::locale::classic(), new Comma), new CommaNarrow));
        if (const char* saved = std::getenv("LOCPATH"))
            m_savedPath = saved;
#ifdef TND_TEST_LOCALES
        ::setenv("LOCPATH", TND_TEST_LOCALES, 1);
#endif
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"})
            if ((m_comma = ::newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr)))) {
                m_previous = ::uselocale(m_comma);
                break;
            }
    }
    ~CommaLocale() {
        std::locale::global(m_cxx);
        if (m_comma) {
            ::uselocale(m_previous);
            ::freelocale(m_comma);
        }
        if (m_savedPath.empty())
            ::unsetenv("LOCPATH");
        else
            ::setenv("LOCPATH", m_savedPath.c_str(), 1);
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    /// Whether the C runtime writes a comma too.
    bool RuntimeHasComma() const { return m_comma != nullptr; }

private:
    std::locale m_cxx;
    std::string m_savedPath;
    locale_t m_comma = nullptr; // the calling thread's numeric locale while in force
    locale_t m_previous = nullptr;
};
