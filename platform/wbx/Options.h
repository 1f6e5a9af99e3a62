#pragma once

#include "wbx/Result.h"
#include "wbx/String16.h"

#include <cstdint>
#include <memory>

/// One named group of the application options, such as the colour-scheme options. Items are named
/// values that ignore case; an item that was never written is not there, so a reader gets the
/// default it offers. Integers and bools interchange, as do float and double; strings are strings.
///
/// The options are kept in the settings file with the registry (`WBxSettingsStore`): a `Set` that
/// changes the stored value saves at once and answers a failure when the file could not be written,
/// in which case the item keeps its previous value.
class WBxOptionGroup {
public:
    explicit WBxOptionGroup(WBxString16 name) : m_name(std::move(name)) {}
    const WBxString16& Name() const { return m_name; }

    /// True when the item is stored with a kind that converts; otherwise `value` is left as it was.
    bool Read(const WBxString16& item, std::int32_t& value) const;
    bool Read(const WBxString16& item, bool& value) const;
    bool Read(const WBxString16& item, float& value) const;
    bool Read(const WBxString16& item, double& value) const;
    bool Read(const WBxString16& item, WBxString16& value) const;

    /// The stored value, or `fallback` when the item was never written.
    std::int32_t Get(const WBxString16& item, std::int32_t fallback) const { return Got(item, fallback); }
    bool Get(const WBxString16& item, bool fallback) const { return Got(item, fallback); }
    float Get(const WBxString16& item, float fallback) const { return Got(item, fallback); }
    double Get(const WBxString16& item, double fallback) const { return Got(item, fallback); }
    WBxString16 Get(const WBxString16& item, const WBxString16& fallback) const { return Got(item, fallback); }
    WBxString16 Get(const WBxString16& item, const wchar_t* fallback) const { return Got(item, WBxString16(fallback)); }

    WBxResult Set(const WBxString16& item, std::int32_t value);
    WBxResult Set(const WBxString16& item, bool value);
    WBxResult Set(const WBxString16& item, float value);
    WBxResult Set(const WBxString16& item, double value);
    WBxResult Set(const WBxString16& item, const WBxString16& value);
    WBxResult Set(const WBxString16& item, const wchar_t* value) { return Set(item, WBxString16(value)); }

private:
    template <class T> T Got(const WBxString16& item, T value) const {
        Read(item, value);
        return value;
    }

    WBxString16 m_name;
};

/// The application options service: the option groups of the current user.
class WBxOptionSettings {
public:
    /// The group of that name; it need not exist yet (it is made by its first `Set`).
    WBxOptionGroup GetGroup(const WBxString16& name) const { return WBxOptionGroup(name); }
};

using WBxOptionSettingsPtr = std::shared_ptr<WBxOptionSettings>;

/// The process-wide options service. The handle may be kept or released at will; the service itself
/// lives until the process ends.
WBxOptionSettingsPtr WBxGetOptionSettings();
