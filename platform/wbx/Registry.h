#pragma once

#include "wbx/Result.h"
#include "wbx/String16.h"
#include "win/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>

/// The registry of the current user's preferences: keys that hold named values and sub-keys, kept in
/// the settings file (`WBxSettingsStore`) so that they survive a restart.
///
/// Names of keys and values ignore case. A key path may name several levels at once, separated by
/// backslashes. Sub-keys enumerate in a stable sorted order. Every change is saved at once; a change
/// whose save fails is undone and answered as a failure (`WBxSettingsErrors::kWriteFault`).
///
/// The integer kinds (DWORD, long, WORD, bool) interchange on reading, as do float and double: a
/// switch written as a bool reads as the DWORD 0 or 1, any non-zero DWORD reads as true. A WORD read
/// fails when the stored number does not fit, a float read when the double is beyond float range.
/// A read that fails leaves the caller's variable as it was.
class WBxPref_Reg {
public:
    /// Opens `name` below `parent` (a predefined root or an open key) with the given rights.
    static WBxResult OpenKey(HKEY parent, const wchar_t* name, HKEY* key, REGSAM access = KEY_READ);
    /// Opens `name` below `parent`, creating the missing levels; `parent` needs the create-sub-key right.
    /// `disposition`, when given, receives `kCreatedNewKey` or `kOpenedExistingKey`. The key is opened
    /// with all rights.
    static WBxResult CreateKey(HKEY parent, const wchar_t* name, HKEY* key, DWORD* disposition = nullptr);
    /// Ends a handle. The predefined roots are never closed.
    static WBxResult CloseKey(HKEY key);

    static constexpr DWORD kCreatedNewKey = 1;
    static constexpr DWORD kOpenedExistingKey = 2;
    /// The longest key name (one level), in characters.
    static constexpr std::size_t kMaxKeyNameLength = 255;

    static WBxResult Read(HKEY key, const wchar_t* name, DWORD& value);
    static WBxResult Read(HKEY key, const wchar_t* name, LONG& value);
    static WBxResult Read(HKEY key, const wchar_t* name, WORD& value);
    static WBxResult Read(HKEY key, const wchar_t* name, bool& value);
    static WBxResult Read(HKEY key, const wchar_t* name, float& value);
    static WBxResult Read(HKEY key, const wchar_t* name, double& value);
    /// Copies the string with its terminating zero into `buffer` of `bufferChars` characters. A string
    /// that does not fit fails with `kMoreData` and leaves the buffer untouched.
    static WBxResult Read(HKEY key, const wchar_t* name, wchar_t* buffer, std::size_t bufferChars);
    /// The same limit for a string variable: at most `maxChars - 1` characters are accepted.
    static WBxResult Read(HKEY key, const wchar_t* name, WBxString16& value, std::size_t maxChars = 260);

    static WBxResult Write(HKEY key, const wchar_t* name, DWORD value);
    static WBxResult Write(HKEY key, const wchar_t* name, LONG value);
    static WBxResult Write(HKEY key, const wchar_t* name, WORD value);
    static WBxResult Write(HKEY key, const wchar_t* name, bool value);
    static WBxResult Write(HKEY key, const wchar_t* name, float value);
    static WBxResult Write(HKEY key, const wchar_t* name, double value);
    static WBxResult Write(HKEY key, const wchar_t* name, const wchar_t* value);
    static WBxResult Write(HKEY key, const wchar_t* name, const WBxString16& value) {
        return Write(key, name, value.c_str());
    }
};

namespace WBxUtil {

/// The per-user key of this system, "Software\TNData" below `root` (only HKEY_CURRENT_USER is kept),
/// opened with all rights and created when missing. The caller closes it.
WBxResult GetSystemKey(HKEY root, HKEY* key);
/// The name of the system-preferences key below the system key.
WBxString16 GetSystemPreferencesKeyString();
/// The system-preferences key below the system key of `root`, opened with all rights and created when
/// missing. The caller closes it.
WBxResult GetSystemPreferencesKey(HKEY root, HKEY* key);
/// The same key opened for reading only, never created: not found while nothing has been stored there.
WBxResult OpenSystemPreferencesKey(HKEY root, HKEY* key);

} // namespace WBxUtil

/// Lists the sub-keys of an open key, in the registry's stable order. The names are taken when the
/// iterator is made, so keys created meanwhile do not disturb the walk.
class WBxPrefKeyIterator_Reg {
public:
    /// Needs the enumerate right on `key`; without it, or for a bad handle, the walk is empty.
    explicit WBxPrefKeyIterator_Reg(HKEY key);
    ~WBxPrefKeyIterator_Reg();
    WBxPrefKeyIterator_Reg(const WBxPrefKeyIterator_Reg&) = delete;
    WBxPrefKeyIterator_Reg& operator=(const WBxPrefKeyIterator_Reg&) = delete;

    /// The next name with its terminating zero, into `buffer` of `bufferChars` characters; false at the
    /// end. A name can always be given in 256 characters (`kMaxKeyNameLength`).
    bool NextKey(wchar_t* buffer, std::size_t bufferChars);
    bool NextKey(WBxString16& name);

private:
    struct Names;
    std::unique_ptr<Names> m_names;
    std::size_t m_next = 0;
};

/// The base of a preference object that reads and writes itself below the system-preferences key.
class WBxRegPersist {
public:
    virtual WBxResult Read(HKEY key) = 0;
    virtual WBxResult Write(HKEY key) = 0;
    virtual ~WBxRegPersist() = default;
};

/// Closes a key handle of `WBxPref_Reg`; ERROR_SUCCESS or ERROR_INVALID_HANDLE.
LONG RegCloseKey(HKEY key);
