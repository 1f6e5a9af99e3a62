#include "win/System.h"

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count)
        return FALSE;
    count->QuadPart =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency)
        return FALSE;
    frequency->QuadPart = 1'000'000'000;
    return TRUE;
}

DWORD GetTickCount() {
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

BOOL SwitchToThread() { return ::sched_yield() == 0 ? TRUE : FALSE; }

void GetSystemInfo(SYSTEM_INFO* info) {
    if (!info)
        return;
    info->wProcessorArchitecture = sizeof(void*) == 8 ? PROCESSOR_ARCHITECTURE_AMD64 : PROCESSOR_ARCHITECTURE_INTEL;
    const long page = ::sysconf(_SC_PAGESIZE);
    info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    const unsigned n = std::thread::hardware_concurrency();
    info->dwNumberOfProcessors = n ? n : 1;
}

namespace {

struct Locale {
    LANGID id;
    const wchar_t* language = nullptr;
    const wchar_t* country = nullptr;
    const wchar_t* english = nullptr;
};

constexpr Locale kLocales[] = {
    {0x0409, L"en", L"US", L"English"}, {0x0809, L"en", L"GB", L"English"},    {0x0407, L"de", L"DE", L"German"},
    {0x040C, L"fr", L"FR", L"French"},  {0x0410, L"it", L"IT", L"Italian"},    {0x0C0A, L"es", L"ES", L"Spanish"},
    {0x040A, L"es", L"ES", L"Spanish"}, {0x0416, L"pt", L"BR", L"Portuguese"}, {0x0405, L"cs", L"CZ", L"Czech"},
    {0x0415, L"pl", L"PL", L"Polish"},  {0x040E, L"hu", L"HU", L"Hungarian"},  {0x0419, L"ru", L"RU", L"Russian"},
    {0x041F, L"tr", L"TR", L"Turkish"}, {0x0411, L"ja", L"JP", L"Japanese"},   {0x0412, L"ko", L"KR", L"Korean"},
    {0x0804, L"zh", L"CN", L"Chinese"}, {0x0404, L"zh", L"TW", L"Chinese"},    {0x0413, L"nl", L"NL", L"Dutch"},
    {0x041D, L"sv", L"SE", L"Swedish"}, {0x0401, L"ar", L"SA", L"Arabic"},     {0x040D, L"he", L"IL", L"Hebrew"},
    {0x041E, L"th", L"TH", L"Thai"},
};

const Locale* Find(LCID id) {
    for (const auto& l : kLocales)
        if (l.id == (id & 0xFFFF))
            return &l;
    return nullptr;
}

LCID FromEnvironment() {
    const char* lang = std::getenv("LC_ALL");
    if (!lang || !*lang)
        lang = std::getenv("LC_MESSAGES");
    if (!lang || !*lang)
        lang = std::getenv("LANG");
    if (!lang || std::strlen(lang) < 2)
        return LANG_ENGLISH_US;
    const std::string text(lang);
    const std::wstring language(text.begin(), text.begin() + 2);
    const std::wstring country =
        text.size() >= 5 && text[2] == '_' ? std::wstring(text.begin() + 3, text.begin() + 5) : L"";
    const Locale* first = nullptr;
    for (const auto& l : kLocales)
        if (language == l.language) {
            if (country == l.country)
                return l.id;
            if (!first)
                first = &l;
        }
    return first ? first->id : LANG_ENGLISH_US;
}

} // namespace

int GetLocaleInfoW(LCID locale, LCTYPE type, wchar_t* buffer, int size) {
    const Locale* l = Find(locale);
    if (!l)
        return 0;
    const wchar_t* text = type == LOCALE_SISO639LANGNAME    ? l->language
                          : type == LOCALE_SISO3166CTRYNAME ? l->country
                          : type == LOCALE_SENGLANGUAGE     ? l->english
                                                            : nullptr;
    if (!text)
        return 0;
    const int needed = static_cast<int>(std::wcslen(text)) + 1;
    if (size == 0)
        return needed;
    if (!buffer || size < needed)
        return 0;
    std::wmemcpy(buffer, text, static_cast<std::size_t>(needed));
    return needed;
}

LCID GetSystemDefaultLCID() {
    static const LCID id = FromEnvironment();
    return id;
}

LCID GetUserDefaultLCID() { return GetSystemDefaultLCID(); }
