#pragma once

#include <clocale>
#include <cstdlib>
#include <locale>
#include <string>

// For the scope of a test: the process reads and writes numbers with a decimal comma. The C++ global
// locale always gets a comma numpunct; the C runtime gets a German locale when one can be found (the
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
            if (std::setlocale(LC_NUMERIC, name)) {
                m_runtime = true;
                break;
            }
    }
    ~CommaLocale() {
        std::locale::global(m_cxx);
        std::setlocale(LC_NUMERIC, "C");
        if (m_savedPath.empty())
            ::unsetenv("LOCPATH");
        else
            ::setenv("LOCPATH", m_savedPath.c_str(), 1);
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    /// Whether the C runtime writes a comma too.
    bool RuntimeHasComma() const { return m_runtime; }

private:
    std::locale m_cxx;
    std::string m_savedPath;
    bool m_runtime = false;
};
