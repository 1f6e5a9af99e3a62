/*
 * Tests the registry emulation, which keeps keys and values in an XML settings file, through the
 * same calls a Windows program would make. Most tests write through a key handle, close it, reload
 * the store to imitate a restart and read the values back. Others block the folder, cap the file
 * size or plant a broken file to see that a failed save or load loses nothing. Handles must be
 * closed before a reload, which is why many writes sit in a scope of their own.
 */
#include "wbx/Registry.h"

#include "platform/wbx/SettingsFixture.h"
#include "platform/win/CommaLocale.h"
#include "win/MessageBox.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

namespace {

using Errors = WBxSettingsErrors;

/// An open key that closes itself.
struct Key {
    HKEY h = nullptr;
    Key() = default;
    // A copy would close the same handle a second time.
    Key(const Key&) = delete;
    ~Key() {
        if (h)
            WBxPref_Reg::CloseKey(h);
    }
    // Lets a Key stand where a call expects an HKEY to fill in. The call overwrites h without
    // closing it, so the Key has to be empty at that point.
    HKEY* operator&() { return &h; }
    operator HKEY() const { return h; }
};

class Registry : public SettingsFixture {};

TEST_F(Registry, EveryKindSurvivesARestart) {
    {
        // This key must be closed before Reload, which answers kBusy while handles are open. The
        // scope sees to that.
        Key key;
        ASSERT_TRUE(WBxPref_Reg::CreateKey(HKEY_CURRENT_USER, L"Software\\Test\\Display", &key).IsOk());
        // The integers sit at the edges of their kinds: all 32 bits set, a negative number and the
        // largest 16-bit value. A lost sign or a narrower type on the way through the file would
        // change them.
        EXPECT_TRUE(WBxPref_Reg::Write(key, L"dword", DWORD{0xFFFFFFFF}).IsOk());
        EXPECT_TRUE(WBxPref_Reg::Write(key, L"long", LONG{-123456}).IsOk());
        EXPECT_TRUE(WBxPref_Reg::Write(key, L"word", WORD{65535}).IsOk());
        EXPECT_TRUE(WBxPref_Reg::Write(key, L"bool", true).IsOk());
        EXPECT_TRUE(WBxPref_Reg::Write(key, L"float", 0.1f).IsOk());
        EXPECT_TRUE(WBxPref_Reg::Write(key, L"double", 0.1).IsOk());
        // Holds what XML treats specially. Markup characters need escaping, and a parser turns
        // bare tabs and line ends in an attribute into spaces, so they come back intact only when
        // written as character references. The space at the end shows that nothing trims the text.
        EXPECT_TRUE(WBxPref_Reg::Write(key, L"string", L"<a & \"b\">\t\r\n \u00e9\u20ac ").IsOk());
        EXPECT_TRUE(WBxPref_Reg::Write(key, L"empty", L"").IsOk());
    }
    ASSERT_TRUE(WBxSettingsStore::Get().Reload().IsOk());

    Key key;
    ASSERT_TRUE(WBxPref_Reg::OpenKey(HKEY_CURRENT_USER, L"Software\\Test\\Display", &key, 0x2001F).IsOk());
    DWORD d = 0;
    LONG l = 0;
    WORD w = 0;
    bool b = false;
    float f = 0;
    double x = 0;
    // The second string starts as x, so reading the stored empty string has to overwrite it.
    WBxString16 s, e = L"x";
    EXPECT_TRUE(WBxPref_Reg::Read(key, L"dword", d).IsOk());
    EXPECT_TRUE(WBxPref_Reg::Read(key, L"long", l).IsOk());
    EXPECT_TRUE(WBxPref_Reg::Read(key, L"word", w).IsOk());
    EXPECT_TRUE(WBxPref_Reg::Read(key, L"bool", b).IsOk());
    EXPECT_TRUE(WBxPref_Reg::Read(key, L"float", f).IsOk());
    EXPECT_TRUE(WBxPref_Reg::Read(key, L"double", x).IsOk());
    EXPECT_TRUE(WBxPref_Reg::Read(key, L"string", s).IsOk());
    EXPECT_TRUE(WBxPref_Reg::Read(key, L"empty", e).IsOk());
    EXPECT_EQ(d, 0xFFFFFFFFu);
    EXPECT_EQ(l, -123456);
    EXPECT_EQ(w, 65535);
    EXPECT_TRUE(b);
    EXPECT_EQ(f, 0.1f);
    EXPECT_EQ(x, 0.1);
    EXPECT_EQ(s, WBxString16(L"<a & \"b\">\t\r\n \u00e9\u20ac "));
    EXPECT_EQ(e, WBxString16());
}

TEST_F(Registry, NumbersIgnoreACommaLocale) {
    CommaLocale comma;
    // Without a locale that prints a decimal comma the test would prove nothing, so it is skipped.
    if (!comma.RuntimeHasComma())
        GTEST_SKIP() << "no locale with a decimal comma could be made";
    {
        Key key;
        ASSERT_TRUE(WBxPref_Reg::CreateKey(HKEY_CURRENT_USER, L"Display", &key).IsOk());
        ASSERT_TRUE(WBxPref_Reg::Write(key, L"LOD Spacing Factor", 1.5).IsOk());
        ASSERT_TRUE(WBxPref_Reg::Write(key, L"Min Opacity", 0.25f).IsOk());
    }
    // Looks at the raw text, because a writer and a reader that both used the comma would agree
    // with each other and pass the checks further down. A file holding 1,5 would fail here.
    const std::string file = Contents(SettingsPath());
    EXPECT_NE(file.find("data=\"1.5\""), std::string::npos) << file;
    EXPECT_NE(file.find("data=\"0.25\""), std::string::npos) << file;

    ASSERT_TRUE(WBxSettingsStore::Get().Reload().IsOk());
    Key key;
    ASSERT_TRUE(WBxPref_Reg::OpenKey(HKEY_CURRENT_USER, L"Display", &key).IsOk());
    double spacing = 0;
    float opacity = 0;
    EXPECT_TRUE(WBxPref_Reg::Read(key, L"LOD Spacing Factor", spacing).IsOk());
    EXPECT_TRUE(WBxPref_Reg::Read(key, L"Min Opacity", opacity).IsOk());
    EXPECT_EQ(spacing, 1.5);
    EXPECT_EQ(opacity, 0.25f);
}

TEST_F(Registry, NamesIgnoreCaseAndKeepTheCaseFirstWritten) {
    {
        Key key;
        ASSERT_TRUE(WBxPref_Reg::CreateKey(HKEY_CURRENT_USER, L"ColorSchemes", &key).IsOk());
        ASSERT_TRUE(WBxPref_Reg::Write(key, L"UseMavrinStyle", true).IsOk());
        ASSERT_TRUE(WBxPref_Reg::Write(key, L"USEMAVRINSTYLE", false).IsOk()); // the same value
        Key same;
        // The disposition tells whether CreateKey made a key or found one; the upper-case spelling
        // has to find the first.
        DWORD disposition = 0;
        ASSERT_TRUE(WBxPref_Reg::CreateKey(HKEY_CURRENT_USER, L"COLORSCHEMES", &same, &disposition).IsOk());
        EXPECT_EQ(disposition, WBxPref_Reg::kOpenedExistingKey);
    }
    Key key;
    ASSERT_TRUE(WBxPref_Reg::OpenKey(HKEY_CURRENT_USER, L"colorschemes", &key).IsOk());
    // Starts as true, so the false below must come from the second write, made under the
    // upper-case name.
    bool value = true;
    EXPECT_TRUE(WBxPref_Reg::Read(key, L"usemavrinstyle", value).IsOk());
    EXPECT_FALSE(value);

    // Walks the keys directly below the root. One name in its first spelling and then the end
    // proves that the other spelling added no second key.
    WBxPrefKeyIterator_Reg keys(HKEY_CURRENT_USER);
    wchar_t name[512];
    ASSERT_TRUE(keys.NextKey(name, 512));
    EXPECT_STREQ(name, L"ColorSchemes");
    EXPECT_FALSE(keys.NextKey(name, 512));
}

TEST_F(Registry, SubKeysEnumerateInAStableSortedOrder) {
    // Created out of order and with mixed case, so the order of creation cannot pass for the
    // sorted one.
    const wchar_t* created[] = {L"10", L"b", L"2", L"Dark", L"1", L"a", L"02"};
    {
        Key schemes;
        ASSERT_TRUE(WBxPref_Reg::CreateKey(HKEY_CURRENT_USER, L"ColorSchemes\\Schemes", &schemes).IsOk());
        for (const wchar_t* name : created) {
            Key k;
            ASSERT_TRUE(WBxPref_Reg::CreateKey(schemes, name, &k).IsOk()) << name;
        }
    }
    // Walks the keys once and, for each name met, creates a sibling with "new " in front. The
    // check on the prefix keeps a second walk from producing "new new 1". The handles close when
    // the lambda returns, which lets the caller reload the store.
    const auto list = [] {
        Key schemes;
        EXPECT_TRUE(WBxPref_Reg::OpenKey(HKEY_CURRENT_USER, L"ColorSchemes\\Schemes", &schemes, 0x2001F).IsOk());
        WBxPrefKeyIterator_Reg keys(schemes);
        std::vector<WBxString16> listed;
        wchar_t name[512];
        while (keys.NextKey(name, 512)) {
            listed.emplace_back(name);
            Key added; // keys made during the walk do not disturb it
            if (!WBxString16(name).StartsWith(L"new "))
                WBxPref_Reg::CreateKey(schemes, (WBxString16(L"new ") + name).c_str(), &added);
        }
        return listed;
    };
    // Numbers sort by value, and letters follow without regard to case. Plain text order would put
    // 02 first and 10 before 2, and would place Dark ahead of a. Where two names have equal value,
    // as 2 and 02, the shorter comes first.
    const std::vector<WBxString16> first = {L"1", L"2", L"02", L"10", L"a", L"b", L"Dark"};
    EXPECT_EQ(list(), first);
    ASSERT_TRUE(WBxSettingsStore::Get().Reload().IsOk()); // a restart
    // The second walk also meets the seven keys added during the first one. They follow Dark, and
    // their numeric tails sort by value as well: new 2, new 02, new 10.
    std::vector<WBxString16> second = first;
    for (const auto& name : first)
        second.push_back(L"new " + name);
    EXPECT_EQ(list(), second);
}

TEST_F(Registry, IntegerKindsAndRealKindsInterchange) {
    Key key;
    ASSERT_TRUE(WBxPref_Reg::CreateKey(HKEY_CURRENT_USER, L"TirvanNavTools", &key).IsOk());
    ASSERT_TRUE(WBxPref_Reg::Write(key, L"HRWheelDocking", DWORD{5}).IsOk());
    ASSERT_TRUE(WBxPref_Reg::Write(key, L"QNT Disable", true).IsOk());
    ASSERT_TRUE(WBxPref_Reg::Write(key, L"Minus", LONG{-1}).IsOk());
    ASSERT_TRUE(WBxPref_Reg::Write(key, L"Big", DWORD{70000}).IsOk());
    ASSERT_TRUE(WBxPref_Reg::Write(key, L"HRTextScale", 1.25f).IsOk());
    ASSERT_TRUE(WBxPref_Reg::Write(key, L"Huge", 1e300).IsOk());
    ASSERT_TRUE(WBxPref_Reg::Write(key, L"Text", L"12").IsOk());

    bool docking = false;
    // Any number other than zero reads as true, so 5 does.
    EXPECT_TRUE(WBxPref_Reg::Read(key, L"HRWheelDocking", docking).IsOk());
    EXPECT_TRUE(docking);
    DWORD disable = 7;
    LONG asLong = 7;
    EXPECT_TRUE(WBxPref_Reg::Read(key, L"QNT Disable", disable).IsOk());
    EXPECT_TRUE(WBxPref_Reg::Read(key, L"QNT Disable", asLong).IsOk());
    EXPECT_EQ(disable, 1u);
    EXPECT_EQ(asLong, 1);
    DWORD minus = 0;
    // The 32 bits are taken over unchanged, so -1 becomes 0xFFFFFFFF.
    EXPECT_TRUE(WBxPref_Reg::Read(key, L"Minus", minus).IsOk());
    EXPECT_EQ(minus, 0xFFFFFFFFu);
    double scale = 0;
    EXPECT_TRUE(WBxPref_Reg::Read(key, L"HRTextScale", scale).IsOk());
    // 1.25 is exact in binary, so widening the stored float gives exactly this double; 0.1f would
    // not equal 0.1.
    EXPECT_EQ(scale, 1.25);

    // Conversions that cannot hold the value fail and leave the variable alone.
    WORD word = 9;
    // A WORD ends at 65535, so 70000 does not fit, and neither does -1. Both are refused rather
    // than cut down to their low 16 bits.
    EXPECT_EQ(WBxPref_Reg::Read(key, L"Big", word).Code(), Errors::kTypeMismatch);
    EXPECT_EQ(WBxPref_Reg::Read(key, L"Minus", word).Code(), Errors::kTypeMismatch);
    EXPECT_EQ(word, 9);
    float huge = 9;
    // The largest float is about 3.4e38, far below 1e300.
    EXPECT_EQ(WBxPref_Reg::Read(key, L"Huge", huge).Code(), Errors::kTypeMismatch);
    EXPECT_EQ(huge, 9);
    DWORD fromText = 9;
    // Text is not parsed, even when it spells a number.
    EXPECT_EQ(WBxPref_Reg::Read(key, L"Text", fromText).Code(), Errors::kTypeMismatch);
    double fromInteger = 9;
    // Integers and reals do not mix: a stored 5 is refused as a double although it could be held
    // exactly.
    EXPECT_EQ(WBxPref_Reg::Read(key, L"HRWheelDocking", fromInteger).Code(), Errors::kTypeMismatch);
    WBxString16 fromNumber = L"kept";
    EXPECT_EQ(WBxPref_Reg::Read(key, L"HRWheelDocking", fromNumber).Code(), Errors::kTypeMismatch);
    EXPECT_EQ(fromText, 9u);
    EXPECT_EQ(fromInteger, 9);
    EXPECT_EQ(fromNumber, WBxString16(L"kept"));
    DWORD absent = 9;
    // An absent value has its own code, so a caller can tell it from one of the wrong kind.
    EXPECT_EQ(WBxPref_Reg::Read(key, L"Absent", absent).Code(), Errors::kNotFound);
    EXPECT_EQ(absent, 9u);
}

TEST_F(Registry, AnOverLongStringFailsAndLeavesTheField) {
    Key key;
    ASSERT_TRUE(WBxPref_Reg::CreateKey(HKEY_CURRENT_USER, L"Display", &key).IsOk());
    // The size given to Read counts the closing null. With room for 260, a string of 259
    // characters just fits and one of 260 is one too long.
    ASSERT_TRUE(WBxPref_Reg::Write(key, L"Fits", WBxString16(259, L'f')).IsOk());
    ASSERT_TRUE(WBxPref_Reg::Write(key, L"TooLong", WBxString16(260, L'x')).IsOk());

    wchar_t buffer[260];
    // The marks show that a string that does not fit leaves the whole buffer alone, with no
    // shortened copy and no null at the front.
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    EXPECT_EQ(WBxPref_Reg::Read(key, L"TooLong", buffer, 260).Code(), Errors::kMoreData);
    EXPECT_TRUE(std::all_of(std::begin(buffer), std::end(buffer), [](wchar_t c) { return c == L'#'; }));
    WBxString16 field = L"kept";
    // The limit applies to a string object too, although it could grow.
    EXPECT_EQ(WBxPref_Reg::Read(key, L"TooLong", field, 260).Code(), Errors::kMoreData);
    EXPECT_EQ(field, WBxString16(L"kept"));

    EXPECT_TRUE(WBxPref_Reg::Read(key, L"Fits", buffer, 260).IsOk());
    EXPECT_EQ(WBxString16(buffer), WBxString16(259, L'f'));
    EXPECT_TRUE(WBxPref_Reg::Read(key, L"TooLong", field, 2048).IsOk());
    EXPECT_EQ(field.GetLength(), 260u);
}

TEST_F(Registry, HandlesAreCheckedForTheirRights) {
    {
        // Sub has to exist beforehand for the check further down that CreateKey is refused even
        // for an existing key.
        Key made;
        ASSERT_TRUE(WBxPref_Reg::CreateKey(HKEY_CURRENT_USER, L"Display\\Sub", &made).IsOk());
    }
    Key readOnly;
    ASSERT_TRUE(WBxPref_Reg::OpenKey(HKEY_CURRENT_USER, L"Display", &readOnly, KEY_QUERY_VALUE).IsOk());
    EXPECT_EQ(WBxPref_Reg::Write(readOnly, L"v", DWORD{1}).Code(), Errors::kAccessDenied);
    Key sub;
    EXPECT_EQ(WBxPref_Reg::CreateKey(readOnly, L"New", &sub).Code(), Errors::kAccessDenied);
    EXPECT_EQ(WBxPref_Reg::CreateKey(readOnly, L"Sub\\New", &sub).Code(), Errors::kAccessDenied);
    EXPECT_EQ(WBxPref_Reg::CreateKey(readOnly, L"Sub", &sub).Code(), Errors::kAccessDenied); // even when it exists
    // The handle may query values but not list sub keys, so the walk ends at once although Sub is
    // there.
    WBxPrefKeyIterator_Reg none(readOnly);
    WBxString16 name;
    EXPECT_FALSE(none.NextKey(name));

    Key writeOnly;
    ASSERT_TRUE(WBxPref_Reg::OpenKey(HKEY_CURRENT_USER, L"Display", &writeOnly, KEY_SET_VALUE).IsOk());
    // Writing v here also means that the refused read below is about rights and not about a
    // missing value.
    EXPECT_TRUE(WBxPref_Reg::Write(writeOnly, L"v", DWORD{1}).IsOk());
    DWORD v = 0;
    EXPECT_EQ(WBxPref_Reg::Read(writeOnly, L"v", v).Code(), Errors::kAccessDenied);

    // A closed handle is refused, not followed.
    HKEY closed = nullptr;
    ASSERT_TRUE(WBxPref_Reg::OpenKey(HKEY_CURRENT_USER, L"Display", &closed, 0x2001F).IsOk());
    EXPECT_TRUE(WBxPref_Reg::CloseKey(closed).IsOk());
    // Both the wrapper and the Win32-style call answer an invalid handle, and closing a second
    // time is an error rather than a silent success.
    EXPECT_EQ(WBxPref_Reg::Read(closed, L"v", v).Code(), Errors::kInvalidHandle);
    EXPECT_EQ(WBxPref_Reg::CloseKey(closed).Code(), Errors::kInvalidHandle);
    EXPECT_EQ(RegCloseKey(closed), ERROR_INVALID_HANDLE);

    // Starts as a value that is not null to show that a failed open clears it. Key relies on this
    // kind of result: its destructor closes whatever is not null.
    HKEY missing = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(WBxPref_Reg::OpenKey(HKEY_CURRENT_USER, L"Nowhere", &missing).Code(), Errors::kNotFound);
    EXPECT_EQ(missing, nullptr);
    // An empty path, a doubled separator, and one at the end or at the start would each leave a
    // key without a name.
    for (const wchar_t* bad : {L"", L"a\\\\b", L"a\\", L"\\a"})
        EXPECT_EQ(WBxPref_Reg::CreateKey(HKEY_CURRENT_USER, bad, &sub).Code(), Errors::kInvalidParameter) << bad;
    // Windows allows 255 characters in a key name, so 256 is the first length refused.
    EXPECT_EQ(WBxPref_Reg::CreateKey(HKEY_CURRENT_USER, WBxString16(256, L'k').c_str(), &sub).Code(),
              Errors::kInvalidParameter);

    // Reading the file again would leave these handles pointing nowhere.
    EXPECT_EQ(WBxSettingsStore::Get().Reload().Code(), Errors::kBusy);
}

TEST_F(Registry, TheSystemPreferencesKeyLiesBelowTheSystemKey) {
    {
        Key prefs;
        ASSERT_TRUE(WBxUtil::GetSystemPreferencesKey(HKEY_CURRENT_USER, &prefs).IsOk());
        Key display;
        ASSERT_TRUE(WBxPref_Reg::CreateKey(prefs, L"Display", &display).IsOk());
        ASSERT_TRUE(WBxPref_Reg::Write(display, L"Mainframe Background", true).IsOk());
    }
    ASSERT_TRUE(WBxSettingsStore::Get().Reload().IsOk());
    Key system, prefs, display;
    ASSERT_TRUE(WBxUtil::GetSystemKey(HKEY_CURRENT_USER, &system).IsOk());
    // Opens the preferences by their relative name below the system key, while the write above
    // went through GetSystemPreferencesKey. Finding the value proves that both routes reach the
    // same key.
    ASSERT_TRUE(WBxPref_Reg::OpenKey(system, WBxUtil::GetSystemPreferencesKeyString().c_str(), &prefs, 0x2001F).IsOk());
    ASSERT_TRUE(WBxPref_Reg::OpenKey(prefs, L"Display", &display, 0x2001F).IsOk());
    bool background = false;
    EXPECT_TRUE(WBxPref_Reg::Read(display, L"Mainframe Background", background).IsOk());
    EXPECT_TRUE(background);
    Key other;
    // The system key is available below the current user and not below the local machine.
    EXPECT_FALSE(WBxUtil::GetSystemKey(HKEY_LOCAL_MACHINE, &other).IsOk());
}

TEST_F(Registry, AFailedWriteIsReportedAndUndone) {
    Key key;
    ASSERT_TRUE(WBxPref_Reg::CreateKey(HKEY_CURRENT_USER, L"Display", &key).IsOk());
    ASSERT_TRUE(WBxPref_Reg::Write(key, L"Shadow Map Size", DWORD{1024}).IsOk());
    // Kept to compare byte for byte once the failed writes are over.
    const std::string before = Contents(SettingsPath());

    BlockTheFolder();
    // Three changes fail in turn: to an existing value, to a new value and to a new key. Each must
    // also be taken back in memory, or later reads would show data that the file never received.
    EXPECT_EQ(WBxPref_Reg::Write(key, L"Shadow Map Size", DWORD{2048}).Code(), Errors::kWriteFault);
    EXPECT_EQ(WBxPref_Reg::Write(key, L"New Value", DWORD{1}).Code(), Errors::kWriteFault);
    Key sub;
    EXPECT_EQ(WBxPref_Reg::CreateKey(key, L"New Key", &sub).Code(), Errors::kWriteFault);
    // Writing what is already stored needs no file.
    EXPECT_TRUE(WBxPref_Reg::Write(key, L"Shadow Map Size", DWORD{1024}).IsOk());
    // The real folder has to return before the file can be compared.
    UnblockTheFolder();

    DWORD size = 0, added = 0;
    EXPECT_TRUE(WBxPref_Reg::Read(key, L"Shadow Map Size", size).IsOk());
    EXPECT_EQ(size, 1024u);
    // The new value and the new key must be gone from memory too, not merely absent from the file.
    EXPECT_FALSE(WBxPref_Reg::Read(key, L"New Value", added).IsOk());
    EXPECT_FALSE(WBxPref_Reg::OpenKey(key, L"New Key", &sub).IsOk());
    EXPECT_EQ(Contents(SettingsPath()), before);
}

TEST_F(Registry, AWriteCutShortLeavesThePreviousFile) {
    Key key;
    ASSERT_TRUE(WBxPref_Reg::CreateKey(HKEY_CURRENT_USER, L"Display", &key).IsOk());
    ASSERT_TRUE(WBxPref_Reg::Write(key, L"Default Font", L"Tahoma").IsOk());
    const std::string before = Contents(SettingsPath());

    // Files may grow only a little past the current one: the next save stops half-way.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Leaves room for the current file and 100 bytes more, so the 4000 characters written next
    // cannot fit.
    small.rlim_cur = before.size() + 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const WBxResult cut = WBxPref_Reg::Write(key, L"Stroke Font List", WBxString16(4000, L's'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit and the handler hold for the whole process, so both are put back before the
    // checks.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(cut.Code(), Errors::kWriteFault) << cut.Describe().ToUtf8();
    EXPECT_EQ(Contents(SettingsPath()), before);
    // No temporary file may stay behind after the failed save.
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
        EXPECT_EQ(entry.path().filename(), "settings.xml") << "left behind: " << entry.path();
    WBxString16 list;
    EXPECT_FALSE(WBxPref_Reg::Read(key, L"Stroke Font List", list, 8192).IsOk());

    WBxPref_Reg::CloseKey(key);
    // The handle was closed by hand so that Reload is not busy. Clearing it keeps the destructor
    // from closing it again if the steps below fail, and makes the Key free to be filled once
    // more.
    key.h = nullptr;
    ASSERT_TRUE(WBxSettingsStore::Get().Reload().IsOk());
    ASSERT_TRUE(WBxPref_Reg::OpenKey(HKEY_CURRENT_USER, L"Display", &key).IsOk());
    WBxString16 font;
    EXPECT_TRUE(WBxPref_Reg::Read(key, L"Default Font", font).IsOk());
    EXPECT_EQ(font, WBxString16(L"Tahoma"));
}

TEST_F(Registry, ADamagedFileIsKeptAsideAndTheDefaultsApply) {
    const std::string good = "<?xml version=\"1.0\"?><settings version=\"1\"><registry><key name=\"Display\">"
                             "<value name=\"v\" type=\"dword\" data=\"1\"/></key></registry></settings>";
    // The cases run from text that is no XML at all to well-formed files with one bad detail. A
    // single unusable value or an unknown version condemns the whole file, so no part of it is
    // loaded.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"not XML", "\x01\x02 garbage"},
        {"cut short", good.substr(0, good.size() / 2)},
        {"another document", "<root/>"},
        {"a newer format", "<settings version=\"2\"/>"},
        {"a bad number", "<settings version=\"1\"><registry><key name=\"Display\">"
                         "<value name=\"v\" type=\"dword\" data=\"1,5\"/></key></registry></settings>"},
        {"an unknown kind", "<settings version=\"1\"><registry><key name=\"Display\">"
                            "<value name=\"v\" type=\"qword\" data=\"1\"/></key></registry></settings>"},
    };
    std::vector<std::wstring> alerts;
    // Collects the alerts instead of showing a dialog, which would wait for someone to press a
    // button.
    const auto previous = WinSetMessageBoxHandler([&](const WinMessageBoxRequest& box) {
        alerts.push_back(box.text);
        return IDOK;
    });
    int damaged = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(SettingsPath(), c.text);
        alerts.clear();
        const WBxResult loaded = WBxSettingsStore::Get().UseFile(SettingsPath());
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0], WBxSettingsStore::Get().LoadProblem().str());
        EXPECT_EQ(loaded.Code(), Errors::kInvalidData);
        // Files set aside by earlier turns stay in the folder, so each turn needs a new name:
        // settings.xml.damaged first, then settings.xml.damaged.1, up to .5 for the sixth case.
        const std::string aside = SettingsPath() + ".damaged" + (damaged ? "." + std::to_string(damaged) : "");
        ++damaged;
        const std::string message = WBxSettingsStore::Get().LoadProblem().ToUtf8();
        EXPECT_NE(message.find(SettingsPath() + " is damaged"), std::string::npos) << message;
        EXPECT_NE(message.find(aside), std::string::npos) << message;
        EXPECT_EQ(Contents(aside), c.text);
        // The file was moved and not copied, so a later save cannot overwrite the damaged text.
        EXPECT_FALSE(std::filesystem::exists(SettingsPath()));

        // The defaults: nothing stored. Saving starts a new file and leaves the damaged one alone.
        Key key;
        EXPECT_FALSE(WBxPref_Reg::OpenKey(HKEY_CURRENT_USER, L"Display", &key).IsOk());
        ASSERT_TRUE(WBxPref_Reg::CreateKey(HKEY_CURRENT_USER, L"Display", &key).IsOk());
        EXPECT_TRUE(WBxPref_Reg::Write(key, L"v", DWORD{2}).IsOk());
        EXPECT_EQ(Contents(aside), c.text);
    }
    // Replaces the file saved in the last turn. A good load must also clear the problem text left
    // by the earlier ones.
    Put(SettingsPath(), good);
    alerts.clear();
    EXPECT_TRUE(WBxSettingsStore::Get().UseFile(SettingsPath()).IsOk());
    EXPECT_TRUE(WBxSettingsStore::Get().LoadProblem().IsEmpty());
    EXPECT_TRUE(alerts.empty());
    // The handler refers to the local alerts, so it must not outlive that vector.
    WinSetMessageBoxHandler(previous);
}

TEST_F(Registry, AnUnreadableFileIsLeftAloneAndNothingIsSaved) {
    std::filesystem::create_directories(SettingsPath()); // a folder where the file should be
    const auto previous = WinSetMessageBoxHandler([](const WinMessageBoxRequest&) { return IDOK; });
    EXPECT_FALSE(WBxSettingsStore::Get().UseFile(SettingsPath()).IsOk());
    WinSetMessageBoxHandler(previous);
    // The message differs from the one for damage: content that could not be read was not judged,
    // and nothing is moved aside.
    EXPECT_NE(WBxSettingsStore::Get().LoadProblem().ToUtf8().find("cannot be read"), std::string::npos);
    Key key;
    // Creating a key would save, and saving would replace something whose content is unknown, so
    // the store refuses.
    EXPECT_EQ(WBxPref_Reg::CreateKey(HKEY_CURRENT_USER, L"Display", &key).Code(), Errors::kWriteFault);
    EXPECT_TRUE(std::filesystem::is_directory(SettingsPath()));
}

} // namespace
