/*
 * Maps typed reads and writes of named options onto the shared settings store. A group object
 * holds only its name, so an access looks the group up afresh under the store's lock and sees what
 * other objects of that name have written. A read that finds no fitting value leaves the caller's
 * variable alone, which is how `Got` can return the fallback it was given. Writes share one helper
 * that makes the group before it sets the value.
 */
#include "wbx/Options.h"

#include "wbx/SettingsStore.h"

#include <cfloat>
#include <cmath>

namespace {

using Kind = WBxSettingsValue::Kind;

/// The stored item, or null when the group or the item was never written. Needs the store's lock.
const WBxSettingsValue* Find(const WBxString16& group, const WBxString16& item) {
    const WBxSettingsNode* node = WBxSettingsStore::Get().OptionsRoot().FindKey(group);
    // The callers copy the value out while they still hold the lock; the pointer must not be kept
    // beyond it.
    return node ? node->FindValue(item) : nullptr;
}

WBxResult Store(const WBxString16& group, const WBxString16& item, const WBxSettingsValue& value) {
    // Checked before the store is touched, so a nameless item never causes a group to be made.
    if (group.IsEmpty() || item.IsEmpty())
        return WBxErrorN(WBxSettingsErrors::kInvalidParameter, L"an option needs a group and an item name");
    WBxSettingsStore& store = WBxSettingsStore::Get();
    // One lock spans both steps, so no other holder of it can change the tree between making the
    // group and setting the value.
    const auto lock = store.Lock();
    WBxSettingsNode* node = nullptr;
    bool created = false;
    if (WBxResult made = store.CreateKey(store.OptionsRoot(), group, node, created); !made.IsOk())
        return made;
    return store.SetValue(*node, item, value);
}

// `kind` tells which of the two numbers counts; the callers pass 0 for the other.
WBxSettingsValue Make(Kind kind, std::uint32_t integer, double real) {
    WBxSettingsValue v;
    v.kind = kind;
    v.integer = integer;
    v.real = real;
    return v;
}

} // namespace

bool WBxOptionGroup::Read(const WBxString16& item, std::int32_t& value) const {
    const auto lock = WBxSettingsStore::Get().Lock();
    const WBxSettingsValue* v = Find(m_name, item);
    if (!v || !v->IsInteger())
        return false;
    // The store keeps the 32-bit pattern: -1 is stored as 0xFFFFFFFF and this cast turns it back
    // into -1.
    value = static_cast<std::int32_t>(v->integer);
    return true;
}

bool WBxOptionGroup::Read(const WBxString16& item, bool& value) const {
    std::int32_t n = 0;
    if (!Read(item, n))
        return false;
    // A stored 2 reads as true, not just a stored 1.
    value = n != 0;
    return true;
}

bool WBxOptionGroup::Read(const WBxString16& item, double& value) const {
    const auto lock = WBxSettingsStore::Get().Lock();
    const WBxSettingsValue* v = Find(m_name, item);
    if (!v || !v->IsReal())
        return false;
    value = v->real;
    return true;
}

bool WBxOptionGroup::Read(const WBxString16& item, float& value) const {
    double real = 0;
    // Infinity and NaN pass because a float can hold them. A finite 1e39 exceeds FLT_MAX (about
    // 3.4e38) and is refused, so `Get` answers its fallback.
    if (!Read(item, real) || (std::isfinite(real) && std::fabs(real) > FLT_MAX))
        return false;
    value = static_cast<float>(real);
    return true;
}

bool WBxOptionGroup::Read(const WBxString16& item, WBxString16& value) const {
    const auto lock = WBxSettingsStore::Get().Lock();
    const WBxSettingsValue* v = Find(m_name, item);
    if (!v || v->kind != Kind::kString)
        return false;
    value = v->text;
    return true;
}

WBxResult WBxOptionGroup::Set(const WBxString16& item, std::int32_t value) {
    return Store(m_name, item, Make(Kind::kLong, static_cast<std::uint32_t>(value), 0));
}

WBxResult WBxOptionGroup::Set(const WBxString16& item, bool value) {
    return Store(m_name, item, Make(Kind::kBool, value ? 1 : 0, 0));
}

WBxResult WBxOptionGroup::Set(const WBxString16& item, float value) {
    // Widening a float to double is exact, so reading it back as a float gives the same number.
    return Store(m_name, item, Make(Kind::kFloat, 0, value));
}

WBxResult WBxOptionGroup::Set(const WBxString16& item, double value) {
    return Store(m_name, item, Make(Kind::kDouble, 0, value));
}

WBxResult WBxOptionGroup::Set(const WBxString16& item, const WBxString16& value) {
    WBxSettingsValue v;
    v.kind = Kind::kString;
    v.text = value;
    return Store(m_name, item, v);
}

WBxOptionSettingsPtr WBxGetOptionSettings() {
    // Never destroyed: preference objects release their handles from destructors at exit.
    static const auto* const service = new WBxOptionSettingsPtr(std::make_shared<WBxOptionSettings>());
    // Callers get a copy of the handle; the static one keeps the count above zero.
    return *service;
}
