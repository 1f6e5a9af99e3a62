/*
 * Keeps a process-wide table of named settings and carries their values to and from the registry.
 * An object enters the table before its stored value is read, and saving looks it up there by
 * name. The table holds plain pointers it does not own, so an object must leave it before it dies.
 * The lock covers the table only, not the objects' own reading and writing.
 */
#include "qg/NamedObject.h"

#include "wbx/Registry.h"

#include <map>
#include <mutex>

namespace Corvane::Graphics::Utility {
namespace {
const wchar_t* const kNamedValuesKey = L"NamedValues";

struct Table {
    std::mutex lock;
    std::map<std::wstring, NamedObject*> objects;
};

// Made on first use and never destroyed: settings are statics whose destructors run at exit.
Table& Objects() {
    static Table* table = new Table;
    return *table;
}

// Folding to upper case makes "Fade" and "FADE" the same entry.
std::wstring Key(const WBxString16& name) {
    WBxString16 upper = name;
    upper.MakeUpper();
    return upper.c_str();
}

/// Reading never creates a key: a setting made while a library loads must not write the settings file.
bool OpenStoredKey(HKEY* key) {
    HKEY prefs = nullptr;
    if (!WBxUtil::OpenSystemPreferencesKey(HKEY_CURRENT_USER, &prefs).IsOk())
        return false;
    const bool ok = WBxPref_Reg::OpenKey(prefs, kNamedValuesKey, key).IsOk();
    // An open registry subkey does not depend on its parent's handle. On success the caller must
    // close the subkey.
    WBxPref_Reg::CloseKey(prefs);
    return ok;
}

bool OpenKey(HKEY* key) {
    HKEY prefs = nullptr;
    if (!WBxUtil::GetSystemPreferencesKey(HKEY_CURRENT_USER, &prefs).IsOk())
        return false;
    const bool ok = WBxPref_Reg::CreateKey(prefs, kNamedValuesKey, key).IsOk();
    WBxPref_Reg::CloseKey(prefs);
    return ok;
}
} // namespace

NamedObject::NamedObject(const wchar_t* name) : m_baseName(name ? name : L"") {}

// A repeated removal does nothing. The lookup uses m_baseName because GetName is pure virtual and
// the subclass is already gone here.
NamedObject::~NamedObject() { Destory(); }

void NamedObject::Serialize() {
    {
        // The block releases the lock before Read runs, since the mutex is not recursive and a
        // Read that called Find would block on itself.
        Table& t = Objects();
        const std::lock_guard guard(t.lock);
        t.objects[Key(m_baseName)] = this;
    }
    HKEY key = nullptr;
    if (!OpenStoredKey(&key))
        return;
    Read(key);
    WBxPref_Reg::CloseKey(key);
}

void NamedObject::Destory() {
    Table& t = Objects();
    const std::lock_guard guard(t.lock);
    const auto it = t.objects.find(Key(m_baseName));
    // A later object of the same name replaces the earlier one's entry, so the earlier one must
    // not remove it.
    if (it != t.objects.end() && it->second == this)
        t.objects.erase(it);
}

NamedObject* NamedObject::Find(const wchar_t* name) {
    if (!name)
        return nullptr;
    Table& t = Objects();
    const std::lock_guard guard(t.lock);
    const auto it = t.objects.find(Key(name));
    return it == t.objects.end() ? nullptr : it->second;
}

bool NamedObject::Save(const wchar_t* name) {
    NamedObject* object = Find(name);
    if (!object)
        return false;
    HKEY key = nullptr;
    if (!OpenKey(&key))
        return false;
    const bool ok = object->Write(key);
    WBxPref_Reg::CloseKey(key);
    return ok;
}

} // namespace Corvane::Graphics::Utility
