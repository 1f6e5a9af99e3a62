/*
 * Swaps the calling thread's locale for a copy whose numeric category is "C", and picks a language
 * id for a character from fixed code-point ranges. The switch must be destroyed on the thread that
 * made it, because uselocale acts on the calling thread, and nested switches have to end in
 * reverse order.
 */
#include "wbx/Locale.h"

#include <locale.h>

#include <clocale>
#include <type_traits>

WBxLocaleEnglishSwitch::WBxLocaleEnglishSwitch() {
    locale_t current = ::uselocale(static_cast<locale_t>(nullptr));
    locale_t base = current == LC_GLOBAL_LOCALE ? ::duplocale(LC_GLOBAL_LOCALE) : ::duplocale(current);
    if (!base)
        return;
    // On success newlocale takes over `base`, so only the failing branch frees it; m_english then
    // stays null and the destructor does nothing.
    locale_t english = ::newlocale(LC_NUMERIC_MASK, "C", base);
    if (!english) {
        ::freelocale(base);
        return;
    }
    m_english = english;
    m_previous = ::uselocale(english);
}

// The previous locale goes back first, because a locale must not be freed while the thread still
// uses it.
WBxLocaleEnglishSwitch::~WBxLocaleEnglishSwitch() {
    if (!m_english)
        return;
    ::uselocale(static_cast<locale_t>(m_previous));
    ::freelocale(static_cast<locale_t>(m_english));
}

namespace WBxLocale {

std::uint16_t LanguageFromUnicode(wchar_t ch, std::uint16_t defaultLanguage, std::uint16_t hanLanguage) {
    const auto c = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<wchar_t>>(ch));
    auto in = [c](std::uint32_t first, std::uint32_t last) { return c >= first && c <= last; };
    if (in(0x0600, 0x06FF) || in(0x0750, 0x077F) || in(0x08A0, 0x08FF) || in(0xFB50, 0xFDFF) || in(0xFE70, 0xFEFF))
        return kArabic;
    if (in(0x0590, 0x05FF) || in(0xFB1D, 0xFB4F))
        return kHebrew;
    if (in(0x0E00, 0x0E7F))
        return kThai;
    if (in(0x0370, 0x03FF) || in(0x1F00, 0x1FFF))
        return kGreek;
    if (in(0x0400, 0x052F))
        return kRussian;
    if (in(0x3040, 0x30FF) || in(0x31F0, 0x31FF) || in(0xFF66, 0xFF9F))
        return kJapanese;
    if (in(0x1100, 0x11FF) || in(0x3130, 0x318F) || in(0xAC00, 0xD7AF))
        return kKorean;
    if (in(0x4E00, 0x9FFF) || in(0x3400, 0x4DBF) || in(0xF900, 0xFAFF)) {
        // The low ten bits of a language id are its primary language: 0x0404 and 0x0804 both give
        // 0x04 and are kept, while 0x0409 gives 0x09 and falls back to Simplified Chinese.
        const std::uint16_t primary = hanLanguage & 0x3FF;
        return (primary == 0x04 || primary == 0x11 || primary == 0x12) ? hanLanguage : kChineseSimplified;
    }
    return defaultLanguage;
}

} // namespace WBxLocale
