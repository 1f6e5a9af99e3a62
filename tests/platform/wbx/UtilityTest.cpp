/*
 * Tests a set of small, independent helpers: formatting and type names, number locales, script
 * detection, interaction records, delayed library loading, exceptions and the string allocator.
 * Some of them work on state that the whole process or thread shares, namely the locale, the
 * manager's monitor and the message box handler. Those tests set it, check its effect and put it
 * back at their end, so a new check belongs before that last step.
 */
#include "platform/win/CommaLocale.h"
#include "wbx/DelayLoader.h"
#include "wbx/Exception.h"
#include "wbx/Format.h"
#include "wbx/GUID.h"
#include "wbx/InteractionMonitor.h"
#include "wbx/Locale.h"
#include "wbx/StringAllocator.h"
#include "win/MessageBox.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <sstream>

namespace WBxTest {
// The virtual destructor makes the class polymorphic. Without it typeid(s) below would name the
// static type Sample and not Derived.
class Sample {
public:
    virtual ~Sample() = default;
};
class Derived : public Sample {};
} // namespace WBxTest

TEST(WBxFormat, TextsAndNamesReadTheSameEverywhere) {
    EXPECT_EQ(WBx::Format(L"%s=%d (%g)", WBxString16(L"count"), 3, 0.5), L"count=3 (0.5)");
    const WBxString16 stored = L"[R=%0.2f, G=%0.2f]"; // a format that is itself a string
    EXPECT_EQ(WBx::Format(stored, 0.5f, 1.0), L"[R=0.50, G=1.00]");
    CString line;
    // 0x2A is 42. The argument is a 32-bit unsigned value, while the long of %ld is 32 bits wide
    // on Windows and 64 on Linux.
    line.Format(CString(L"%s: %ld"), L"m_itemID", 0x2Au);
    EXPECT_EQ(line, L"m_itemID: 42");
    EXPECT_EQ(WBx::ToInt(L"12abc"), 12);
    WBxTest::Derived d;
    const WBxTest::Sample& s = d;
    EXPECT_EQ(WBx::GetRuntimeTypeName(typeid(s)), L"class WBxTest::Derived");
    // The bytes C3 A9 are UTF-8 for one letter, so five bytes become four characters.
    EXPECT_EQ(WBx::MakeQuorelString("caf\xC3\xA9"), L"café");
    const WBxGUID id = WBxGUID::Create();
    EXPECT_EQ(id.GetName(), id.ToString());
    EXPECT_NE(WBxGUID::Create().GetName(), id.GetName());
}

TEST(WBxLocaleEnglishSwitch, RuntimeNumbersReadEnglishInsideTheScope) {
    const CommaLocale comma;
    if (!comma.RuntimeHasComma())
        GTEST_SKIP() << "no comma-decimal locale could be made";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1,5");
    {
        const WBxLocaleEnglishSwitch english;
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        EXPECT_STREQ(text, "1.5");
        // Reading is covered as well: under a comma locale strtod would stop at the point and
        // return 2.
        EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
    }
    // The end of the scope has destroyed the switch, which brings the comma back.
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1,5");
}

TEST(WBxLocale, LanguageOfACharacterByItsScript) {
    using namespace WBxLocale;
    // A letter or digit such as A or 7 does not settle the language and yields the second
    // argument, here 0x0407. Han characters are shared by several languages, so for them the third
    // argument decides.
    const std::tuple<wchar_t, std::uint16_t> cases[] = {
        {L'A', 0x0407},    {L'7', 0x0407},      {0x0627, kArabic},  {0x05D0, kHebrew},
        {0x0E01, kThai},   {0x03A9, kGreek},    {0x0416, kRussian}, {0x3042, kJapanese},
        {0xAC00, kKorean}, {0x4E2D, kJapanese}, // Han with a Japanese preference
    };
    for (auto [c, language] : cases)
        EXPECT_EQ(LanguageFromUnicode(c, 0x0407, kJapanese), language) << static_cast<int>(c);
    // 0x0407 as the Han preference is no language written in Han, so the answer is simplified
    // Chinese.
    EXPECT_EQ(LanguageFromUnicode(0x4E2D, 0x0407, 0x0407), kChineseSimplified);
}

TEST(WBxInteractionMonitor, RecordsAnswerOnlyWhatTheHostSet) {
    auto* manager = WBxThreading::WBxWorkerManager::GetInstance();
    EXPECT_EQ(manager, WBxThreading::WBxWorkerManager::GetInstance());
    EXPECT_EQ(manager->CachedIMM(), nullptr);

    WBxThreading::WBxInteractionModeMonitor monitor;
    monitor.SetTimeInterval(41);
    manager->SetIMM(&monitor);
    // The handle serves only as a key for the record; no window is created for it.
    HWND view = reinterpret_cast<HWND>(std::uintptr_t{0x1000});
    EXPECT_EQ(manager->CachedIMM()->GetCurrentVIR(view), nullptr);
    auto& record = monitor.AddRecord(view);
    EXPECT_EQ(monitor.GetCurrentVIR(view, &monitor), &record);
    EXPECT_EQ(monitor.GetTimeInterval() / 2, 20);

    using State = WBxThreading::WBxViewInteractionRecord::EState;
    // Starts as true so that the check below notices QueryState writing false for a state nobody
    // has set.
    bool value = true;
    EXPECT_FALSE(record.QueryState(State::kInterrupt, value));
    EXPECT_FALSE(value);
    record.SetState(State::kInterrupt, false);
    EXPECT_TRUE(record.QueryState(State::kInterrupt, value));
    EXPECT_FALSE(record.IsStateSet(State::kInterrupt)); // present but false
    record.SetState(State::kInterrupt, true);
    EXPECT_TRUE(record.IsStateSet(State::kInterrupt));

    EXPECT_EQ(record.RenderingStates().CurrentState(), 0);
    record.RenderingStates().Push(2);
    EXPECT_EQ(record.RenderingStates().CurrentState(), 2);
    record.RenderingStates().Pop();
    record.RenderingStates().Pop(); // popping an empty set is harmless
    EXPECT_EQ(record.RenderingStates().CurrentState(), 0);

    record.ModifyFlags(0x18, 0);
    // The first argument adds bits and the second removes them: 0x18 without 0x08 leaves 0x10.
    record.ModifyFlags(0, 0x08);
    EXPECT_EQ(record.GetFlags(), 0x10u);

    int ran = 0;
    EXPECT_TRUE(record.ThreadQueue().IsEmpty());
    record.ThreadQueue().Push([&] { ++ran; });
    EXPECT_FALSE(record.ThreadQueue().IsEmpty());
    EXPECT_TRUE(record.ThreadQueue().RunOne());
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(record.ThreadQueue().IsEmpty());

    UINT handled = 0;
    record.SetMessageHandler([&](const MSG& m) { handled = m.message; });
    MSG m;
    m.message = WM_LBUTTONDOWN;
    record.HandleMessage(m);
    EXPECT_EQ(handled, WM_LBUTTONDOWN);

    monitor.RemoveRecord(view);
    EXPECT_EQ(monitor.GetCurrentVIR(view), nullptr);
    // The monitor is a local object and the manager holds its address, so it must be taken out
    // before the test returns.
    manager->SetIMM(nullptr);
}

TEST(WBxDelayLoader, LoadsDelayedLibrariesByNameAndReportsWhatIsMissing) {
    int alerts = 0;
    // Counts the boxes and answers at once; the handler returned here is put back at the end.
    auto previous = WinSetMessageBoxHandler([&](const WinMessageBoxRequest&) {
        ++alerts;
        return IDOK;
    });
    {
        WBxDelayLoader loader(L"TestDelayLoader", true);
        FARPROC attaches = WBxDelayLoader::Resolve("WinTestModule.dll", "WinTestModuleAttaches", L"TestDelayLoader");
        ASSERT_NE(attaches, nullptr);
        // FARPROC carries no usable signature, so the pointer is cast to the function's real type
        // before the call.
        EXPECT_EQ(reinterpret_cast<int (*)()>(attaches)(), 1);
        EXPECT_EQ(loader.LoadedLibraries().size(), 1u);
        EXPECT_EQ(alerts, 0);
        EXPECT_EQ(WBxDelayLoader::Resolve("WinTestModule.dll", "Missing", L"TestDelayLoader"), nullptr);
        EXPECT_EQ(WBxDelayLoader::Resolve("kpl_core-6_1.dll", "Anything", L"TestDelayLoader"), nullptr);
        // One alert came from the missing function in a library that loads, the other from the
        // library that is missing itself.
        EXPECT_EQ(alerts, 2);
        EXPECT_EQ(WBxDelayLoader::Resolve("WinTestModule.dll", "WinTestModuleAttaches", L"OtherLoader"), nullptr);
    }
    // The loader went with the scope above, so its name no longer resolves even a function that
    // was found before.
    EXPECT_EQ(WBxDelayLoader::Resolve("WinTestModule.dll", "WinTestModuleAttaches", L"TestDelayLoader"), nullptr);
    WinSetMessageBoxHandler(previous);
}

TEST(WBxException, CarriesItsHandledMark) {
    try {
        throw WBxException(7, L"reserve failed");
    } catch (const WBxException& e) {
        EXPECT_EQ(e.GetCode(), 7u);
        EXPECT_STREQ(e.what(), "reserve failed");
        EXPECT_FALSE(e.IsHandled());
        // The mark can be set through a const reference, so a handler that catches by const
        // reference can still leave it.
        e.SetHandled();
        EXPECT_TRUE(e.IsHandled());
    }
    std::basic_ostringstream<wchar_t, std::char_traits<wchar_t>, WBxStringAllocator<wchar_t>> out;
    out << 42 << L' ' << 1.5;
    // str() returns a string with the custom allocator, a different type from std::wstring, so the
    // text is carried over through c_str().
    EXPECT_EQ(std::wstring(out.str().c_str()), L"42 1.5");
}
