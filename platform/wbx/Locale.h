#pragma once

#include <cstdint>

/// For its lifetime, the calling thread reads and writes numbers in the English (C) form whatever the
/// process locale, also in runtime calls that do consult the locale. The library's own formatter never
/// does; this guards code that calls the runtime directly.
class WBxLocaleEnglishSwitch {
public:
    WBxLocaleEnglishSwitch();
    ~WBxLocaleEnglishSwitch();
    WBxLocaleEnglishSwitch(const WBxLocaleEnglishSwitch&) = delete;
    WBxLocaleEnglishSwitch& operator=(const WBxLocaleEnglishSwitch&) = delete;

private:
    void* m_previous = nullptr; // the thread's locale before
    void* m_english = nullptr;  // the one in force, freed at the end
};

namespace WBxLocale {

inline constexpr std::uint16_t kArabic = 0x0401;
inline constexpr std::uint16_t kChineseTraditional = 0x0404;
inline constexpr std::uint16_t kGreek = 0x0408;
inline constexpr std::uint16_t kHebrew = 0x040D;
inline constexpr std::uint16_t kJapanese = 0x0411;
inline constexpr std::uint16_t kKorean = 0x0412;
inline constexpr std::uint16_t kRussian = 0x0419;
inline constexpr std::uint16_t kThai = 0x041E;
inline constexpr std::uint16_t kChineseSimplified = 0x0804;

/// The language a character belongs to by its Unicode block: Arabic, Hebrew, Thai, Greek, Cyrillic
/// (Russian), kana (Japanese) and Hangul (Korean) have their own; Han ideographs take `hanLanguage` when
/// that is a Chinese, Japanese or Korean id, else Simplified Chinese; everything else (Latin, digits,
/// punctuation) is `defaultLanguage`.
std::uint16_t LanguageFromUnicode(wchar_t c, std::uint16_t defaultLanguage, std::uint16_t hanLanguage);

} // namespace WBxLocale
