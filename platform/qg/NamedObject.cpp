#include "qg/NamedObject.h"

#include "wbx/Registry.h"

#include <vector>

namespace Corvane::Graphics::Utility {

namespace {

std::vector<NamedObject*>& Registered() {
    static auto* const objects = new std::vector<NamedObject*>();
    return *objects;
}

/// The key of the named settings, opened for reading or created for writing; null when it cannot be.
HKEY OpenSettingsKey(bool create) {
    HKEY preferences = nullptr;
    if (!WBxUtil::GetSystemPreferencesKey(HKEY_CURRENT_USER, &preferences).IsOk())
        return nullptr;
    HKEY key = nullptr;
    const WBxResult opened = create ? WBxPref_Reg::CreateKey(preferences, NamedObject::kKeyName, &key)
                                    : WBxPref_Reg::OpenKey(preferences, NamedObject::kKeyName, &key, KEY_READ);
    WBxPref_Reg::CloseKey(preferences);
    return opened.IsOk() ? key : nullptr;
}

} // namespace

NamedObject::NamedObject(const wchar_t*) {}

NamedObject::~NamedObject() { Destory(); }

void NamedObject::Serialize() {
    auto& objects = Registered();
    std::erase(objects, this);
    objects.push_back(this);
    if (HKEY key = OpenSettingsKey(false)) {
        Read(key);
        WBxPref_Reg::CloseKey(key);
    }
}

void NamedObject::Destory() { std::erase(Registered(), this); }

NamedObject* NamedObject::Find(const wchar_t* name) {
    const WBxString16 wanted(name ? name : L"");
    const auto& objects = Registered();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if ((*it)->GetName().EqualsNoCase(wanted))
            return *it;
    return nullptr;
}

bool NamedObject::Save(const wchar_t* name) {
    NamedObject* object = Find(name);
    if (!object)
        return false;
    HKEY key = OpenSettingsKey(true);
    if (!key)
        return false;
    const bool written = object->Write(key);
    WBxPref_Reg::CloseKey(key);
    return written;
}

} // namespace Corvane::Graphics::Utility
