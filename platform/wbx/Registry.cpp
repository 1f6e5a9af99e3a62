/*
 * Offers registry-style keys and typed values over the tree of the shared settings store. An open
 * key is a heap record with a node and its access rights; a set of live records decides whether a
 * handle is followed, and HKEY_CURRENT_USER stands for the tree's root with full rights. A value
 * access takes the store's lock, resolves the handle, checks the right it needs and then uses the
 * node. Handles must be given back through `CloseKey`, which frees the record. The key iterator
 * copies the sub-key names when it is built and does not need the handle afterwards.
 */
#include "wbx/Registry.h"

#include "wbx/SettingsStore.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

/// What an `HKEY` of this registry points at: an open key of the settings tree.
struct WinKeyRecord {
    // Refers to a node of the tree without owning it; closing the handle leaves the node in place.
    WBxSettingsNode* node = nullptr;
    // Fixed when the handle is made, and checked each time it is used to read, write, create or
    // enumerate.
    REGSAM access = 0;
};

namespace {

using Errors = WBxSettingsErrors;
using Kind = WBxSettingsValue::Kind;

constexpr const wchar_t* kSystemKeyPath = L"Software\\TNData";
constexpr const wchar_t* kSystemPreferencesKeyName = L"SystemPreferences";

/// The handles given out and not yet closed, so that a closed or foreign handle is refused rather than
/// followed. Guarded by the store's lock.
std::unordered_set<const WinKeyRecord*>& OpenHandles() {
    // Never destroyed, so keys can still be closed by destructors that run at exit.
    static auto* const handles = new std::unordered_set<const WinKeyRecord*>;
    return *handles;
}

/// The node and rights behind `key`; null for a closed or unknown handle.
const WinKeyRecord* Resolve(HKEY key, WinKeyRecord& root) {
    // The predefined key has no heap record, so the caller lends `root` to hold one. The result
    // may point at it and is valid only as long as that variable.
    if (key == HKEY_CURRENT_USER) {
        root = {&WBxSettingsStore::Get().RegistryRoot(), KEY_ALL_ACCESS};
        return &root;
    }
    // Only the pointer's value is looked up; the handle is not dereferenced unless it is in the
    // set. Other predefined roots are never added, so they come out as null.
    return OpenHandles().contains(key) ? key : nullptr;
}

WBxResult InvalidHandle() { return WBxErrorN(Errors::kInvalidHandle, L"not an open registry key"); }

WBxResult AccessDenied(const wchar_t* what) {
    return WBxResult::Error(Errors::kAccessDenied, WBxString16(L"the key was not opened to ") + what, __FILE__,
                            __LINE__);
}

/// Splits a key path at its backslashes; false when a level is empty or too long.
bool SplitPath(const wchar_t* path, std::vector<WBxString16>& levels) {
    if (!path || !*path)
        return false;
    std::wstring_view rest(path);
    for (;;) {
        const auto slash = rest.find(L'\\');
        // At the last level `slash` is npos and substr takes the whole rest. "Software\TNData"
        // gives two levels, while "\a", "a\" and "a\\b" each contain an empty level and are
        // refused.
        const auto level = rest.substr(0, slash);
        if (level.empty() || level.size() > WBxPref_Reg::kMaxKeyNameLength)
            return false;
        levels.emplace_back(level);
        if (slash == std::wstring_view::npos)
            return true;
        rest.remove_prefix(slash + 1);
    }
}

// Needs the store's lock. The set and the store's handle count go up together here and down
// together in `CloseKey`.
HKEY NewHandle(WBxSettingsNode* node, REGSAM access) {
    auto* record = new WinKeyRecord{node, access};
    OpenHandles().insert(record);
    WBxSettingsStore::Get().AddOpenHandle();
    return record;
}

WBxResult NotFound(const wchar_t* name) {
    return WBxResult::Error(Errors::kNotFound, WBxString16(L"no registry entry \"") + (name ? name : L"") + L"\"",
                            __FILE__, __LINE__);
}

/// Finds the stored value `name` of `key` that a reader needs the query right for.
WBxResult Find(HKEY key, const wchar_t* name, const WBxSettingsValue*& value) {
    // The caller must hold the store's lock until it has copied the value out. The handle is
    // checked first, then the right, then the name, so a missing right is reported even for a
    // value that does not exist.
    WinKeyRecord root;
    const WinKeyRecord* record = Resolve(key, root);
    if (!record)
        return InvalidHandle();
    if (!(record->access & KEY_QUERY_VALUE))
        return AccessDenied(L"read values");
    value = record->node->FindValue(name ? name : L"");
    return value ? WBxResult() : NotFound(name);
}

WBxResult Mismatch(const wchar_t* name) {
    return WBxResult::Error(Errors::kTypeMismatch,
                            WBxString16(L"the registry value \"") + (name ? name : L"") +
                                L"\" is stored as another kind",
                            __FILE__, __LINE__);
}

/// Reads an integer kind: the stored 32-bit pattern.
WBxResult ReadInteger(HKEY key, const wchar_t* name, std::uint32_t& bits) {
    const auto lock = WBxSettingsStore::Get().Lock();
    const WBxSettingsValue* value = nullptr;
    if (WBxResult found = Find(key, name, value); !found.IsOk())
        return found;
    // Tests the family of kinds, not the exact one, so the typed `Read` overloads handle width and
    // sign themselves.
    if (!value->IsInteger())
        return Mismatch(name);
    bits = value->integer;
    return {};
}

WBxResult ReadReal(HKEY key, const wchar_t* name, double& real) {
    const auto lock = WBxSettingsStore::Get().Lock();
    const WBxSettingsValue* value = nullptr;
    if (WBxResult found = Find(key, name, value); !found.IsOk())
        return found;
    if (!value->IsReal())
        return Mismatch(name);
    real = value->real;
    return {};
}

WBxResult Store(HKEY key, const wchar_t* name, const WBxSettingsValue& value) {
    WBxSettingsStore& store = WBxSettingsStore::Get();
    const auto lock = store.Lock();
    WinKeyRecord root;
    const WinKeyRecord* record = Resolve(key, root);
    if (!record)
        return InvalidHandle();
    // A handle opened with KEY_READ fails here; one from `CreateKey` has all rights.
    if (!(record->access & KEY_SET_VALUE))
        return AccessDenied(L"set values");
    return store.SetValue(*record->node, name ? name : L"", value);
}

WBxSettingsValue Integer(Kind kind, std::uint32_t bits) {
    WBxSettingsValue v;
    v.kind = kind;
    v.integer = bits;
    return v;
}

WBxSettingsValue Real(Kind kind, double real) {
    WBxSettingsValue v;
    v.kind = kind;
    v.real = real;
    return v;
}

} // namespace

// --- Keys ---

WBxResult WBxPref_Reg::OpenKey(HKEY parent, const wchar_t* name, HKEY* key, REGSAM access) {
    // The handle is cleared right after this check, so later failures leave the caller with null
    // rather than an old value.
    if (!key)
        return WBxErrorN(Errors::kInvalidParameter, L"no place for the key handle");
    *key = nullptr;
    const auto lock = WBxSettingsStore::Get().Lock();
    WinKeyRecord root;
    const WinKeyRecord* record = Resolve(parent, root);
    if (!record)
        return InvalidHandle();
    std::vector<WBxString16> levels;
    if (!SplitPath(name, levels))
        return WBxErrorN(Errors::kInvalidParameter, L"not a key name");
    WBxSettingsNode* node = record->node;
    // Stops at the first level that is missing, before any handle is made; opening never adds to
    // the tree.
    for (const auto& level : levels)
        if (!(node = node->FindKey(level)))
            return NotFound(name);
    *key = NewHandle(node, access);
    return {};
}

WBxResult WBxPref_Reg::CreateKey(HKEY parent, const wchar_t* name, HKEY* key, DWORD* disposition) {
    if (!key)
        return WBxErrorN(Errors::kInvalidParameter, L"no place for the key handle");
    *key = nullptr;
    WBxSettingsStore& store = WBxSettingsStore::Get();
    const auto lock = store.Lock();
    WinKeyRecord root;
    const WinKeyRecord* record = Resolve(parent, root);
    if (!record)
        return InvalidHandle();
    // Required even when the whole path already exists, because the check comes before the walk.
    if (!(record->access & KEY_CREATE_SUB_KEY))
        return AccessDenied(L"create sub-keys");
    std::vector<WBxString16> levels;
    if (!SplitPath(name, levels))
        return WBxErrorN(Errors::kInvalidParameter, L"not a key name, or a level longer than 255 characters");
    WBxSettingsNode* node = record->node;
    bool createdAny = false;
    // Steps through the levels that exist and makes the rest one by one. If one fails, those made
    // before it are not removed again.
    for (const auto& level : levels) {
        if (WBxSettingsNode* found = node->FindKey(level)) {
            node = found;
            continue;
        }
        bool created = false;
        // `created` is not needed afterwards: the failed FindKey above has already shown that this
        // level is new.
        if (WBxResult made = store.CreateKey(*node, level, node, created); !made.IsOk())
            return made;
        createdAny = true;
    }
    // One new level is enough: for "A\B" with A present and B missing, the answer is
    // kCreatedNewKey.
    if (disposition)
        *disposition = createdAny ? kCreatedNewKey : kOpenedExistingKey;
    *key = NewHandle(node, KEY_ALL_ACCESS);
    return {};
}

WBxResult WBxPref_Reg::CloseKey(HKEY key) {
    // Predefined keys are constants without a record, so closing them succeeds and does nothing.
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT)
        return {};
    WBxSettingsStore& store = WBxSettingsStore::Get();
    const auto lock = store.Lock();
    // The record leaves the set before it is deleted, so no lookup can reach freed memory. Closing
    // a handle a second time finds nothing to erase and is refused without touching the count.
    if (OpenHandles().erase(key) == 0)
        return InvalidHandle();
    store.RemoveOpenHandle();
    delete key;
    return {};
}

// `CloseKey` fails only for a handle that is not open, so a single error code covers it.
LONG RegCloseKey(HKEY key) { return WBxPref_Reg::CloseKey(key).IsOk() ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

WBxResult WBxUtil::GetSystemKey(HKEY root, HKEY* key) {
    if (root != HKEY_CURRENT_USER) {
        if (key)
            *key = nullptr;
        return WBxErrorN(Errors::kNotFound, L"only the current user's settings are kept");
    }
    // Makes the key when it is missing. The handle has full rights and the caller must close it.
    return WBxPref_Reg::CreateKey(root, kSystemKeyPath, key);
}

WBxString16 WBxUtil::GetSystemPreferencesKeyString() { return kSystemPreferencesKeyName; }

WBxResult WBxUtil::OpenSystemPreferencesKey(HKEY root, HKEY* key) {
    const WBxString16 path = WBxString16(kSystemKeyPath) + L"\\" + kSystemPreferencesKeyName;
    // Opens for reading and creates nothing, so it fails until the key has been made, for instance
    // by `GetSystemPreferencesKey`.
    return WBxPref_Reg::OpenKey(root, path.c_str(), key, KEY_READ);
}

WBxResult WBxUtil::GetSystemPreferencesKey(HKEY root, HKEY* key) {
    HKEY system = nullptr;
    if (WBxResult opened = GetSystemKey(root, &system); !opened.IsOk())
        return opened;
    WBxResult made = WBxPref_Reg::CreateKey(system, kSystemPreferencesKeyName, key);
    // Closed whether or not the second step worked. The new handle has its own record and does not
    // depend on this one.
    WBxPref_Reg::CloseKey(system);
    return made;
}

// --- Values ---

WBxResult WBxPref_Reg::Read(HKEY key, const wchar_t* name, DWORD& value) {
    std::uint32_t bits = 0;
    WBxResult r = ReadInteger(key, name, bits);
    // Written only on success, as in the other overloads, so a caller can preset its default.
    if (r.IsOk())
        value = bits;
    return r;
}

WBxResult WBxPref_Reg::Read(HKEY key, const wchar_t* name, LONG& value) {
    std::uint32_t bits = 0;
    WBxResult r = ReadInteger(key, name, bits);
    if (r.IsOk())
        value = static_cast<LONG>(bits);
    return r;
}

WBxResult WBxPref_Reg::Read(HKEY key, const wchar_t* name, WORD& value) {
    std::uint32_t bits = 0;
    WBxResult r = ReadInteger(key, name, bits);
    // Refuses what a WORD cannot hold instead of cutting it: 0x10000 would become 0. A stored -1
    // has the bits 0xFFFFFFFF and is refused as well.
    if (r.IsOk() && bits > 0xFFFF)
        return Mismatch(name);
    if (r.IsOk())
        value = static_cast<WORD>(bits);
    return r;
}

WBxResult WBxPref_Reg::Read(HKEY key, const wchar_t* name, bool& value) {
    std::uint32_t bits = 0;
    WBxResult r = ReadInteger(key, name, bits);
    if (r.IsOk())
        value = bits != 0;
    return r;
}

WBxResult WBxPref_Reg::Read(HKEY key, const wchar_t* name, float& value) {
    double real = 0;
    WBxResult r = ReadReal(key, name, real);
    // A finite value beyond the float range, such as 1e39, is reported as a mismatch; infinity and
    // NaN convert and are let through.
    if (r.IsOk() && std::isfinite(real) && std::fabs(real) > FLT_MAX)
        return Mismatch(name);
    if (r.IsOk())
        value = static_cast<float>(real);
    return r;
}

WBxResult WBxPref_Reg::Read(HKEY key, const wchar_t* name, double& value) {
    double real = 0;
    WBxResult r = ReadReal(key, name, real);
    if (r.IsOk())
        value = real;
    return r;
}

WBxResult WBxPref_Reg::Read(HKEY key, const wchar_t* name, WBxString16& value, std::size_t maxChars) {
    const auto lock = WBxSettingsStore::Get().Lock();
    const WBxSettingsValue* stored = nullptr;
    if (WBxResult found = Find(key, name, stored); !found.IsOk())
        return found;
    if (stored->kind != Kind::kString)
        return Mismatch(name);
    // `maxChars` counts the terminator, hence >=: a text of 255 characters needs 256. On failure
    // `value` keeps its content.
    if (stored->text.GetLength() >= maxChars)
        return WBxResult::Error(Errors::kMoreData,
                                WBxString16(L"the registry value \"") + (name ? name : L"") +
                                    L"\" is longer than its buffer",
                                __FILE__, __LINE__);
    value = stored->text;
    return {};
}

WBxResult WBxPref_Reg::Read(HKEY key, const wchar_t* name, wchar_t* buffer, std::size_t bufferChars) {
    if (!buffer || bufferChars == 0)
        return WBxErrorN(Errors::kInvalidParameter, L"no buffer for the string");
    WBxString16 text;
    // Passing the buffer size as the limit ensures that length + 1 characters fit, so the copy
    // below can include the terminator. The buffer is untouched when the read fails.
    WBxResult r = Read(key, name, text, bufferChars);
    if (r.IsOk())
        std::memcpy(buffer, text.c_str(), (text.GetLength() + 1) * sizeof(wchar_t));
    return r;
}

WBxResult WBxPref_Reg::Write(HKEY key, const wchar_t* name, DWORD value) {
    // Each writer records its own kind with the value, which the readers check later.
    return Store(key, name, Integer(Kind::kDword, value));
}

WBxResult WBxPref_Reg::Write(HKEY key, const wchar_t* name, LONG value) {
    // Kept as a bit pattern, so -1 is stored as 0xFFFFFFFF.
    return Store(key, name, Integer(Kind::kLong, static_cast<std::uint32_t>(value)));
}

WBxResult WBxPref_Reg::Write(HKEY key, const wchar_t* name, WORD value) {
    return Store(key, name, Integer(Kind::kWord, value));
}

WBxResult WBxPref_Reg::Write(HKEY key, const wchar_t* name, bool value) {
    return Store(key, name, Integer(Kind::kBool, value ? 1 : 0));
}

WBxResult WBxPref_Reg::Write(HKEY key, const wchar_t* name, float value) {
    return Store(key, name, Real(Kind::kFloat, value));
}

WBxResult WBxPref_Reg::Write(HKEY key, const wchar_t* name, double value) {
    return Store(key, name, Real(Kind::kDouble, value));
}

WBxResult WBxPref_Reg::Write(HKEY key, const wchar_t* name, const wchar_t* value) {
    WBxSettingsValue v;
    v.kind = Kind::kString;
    // A null pointer is replaced before the assignment, so it is stored as a string and not
    // refused.
    v.text = value ? value : L"";
    return Store(key, name, v);
}

// --- Enumeration ---

struct WBxPrefKeyIterator_Reg::Names {
    std::vector<WBxString16> names;
};

// Takes a snapshot under the lock, so keys added or removed during the iteration neither show up
// nor disturb it. A handle that is not open, or lacks the enumerate right, gives an iteration
// without names and no error.
WBxPrefKeyIterator_Reg::WBxPrefKeyIterator_Reg(HKEY key) : m_names(std::make_unique<Names>()) {
    const auto lock = WBxSettingsStore::Get().Lock();
    WinKeyRecord root;
    const WinKeyRecord* record = Resolve(key, root);
    if (!record || !(record->access & KEY_ENUMERATE_SUB_KEYS))
        return;
    for (const auto& sub : record->node->keys)
        m_names->names.push_back(sub->name);
}

// Defined here, where Names is a complete type and can be destroyed.
WBxPrefKeyIterator_Reg::~WBxPrefKeyIterator_Reg() = default;

bool WBxPrefKeyIterator_Reg::NextKey(WBxString16& name) {
    if (m_next >= m_names->names.size())
        return false;
    // Both overloads advance the same position, so mixing them still gives each name at most once.
    name = m_names->names[m_next++];
    return true;
}

bool WBxPrefKeyIterator_Reg::NextKey(wchar_t* buffer, std::size_t bufferChars) {
    // Names are at most kMaxKeyNameLength long; a smaller buffer skips the names it cannot hold.
    while (m_next < m_names->names.size()) {
        // The position moves on before the size is tested, so a name that does not fit is not
        // tried again.
        const WBxString16& name = m_names->names[m_next++];
        // Strictly less leaves room for the terminator: a buffer of 4 holds names of up to 3
        // characters. With a null buffer the rest is skipped and the answer is false.
        if (buffer && name.GetLength() < bufferChars) {
            std::memcpy(buffer, name.c_str(), (name.GetLength() + 1) * sizeof(wchar_t));
            return true;
        }
    }
    return false;
}
