#pragma once

#include "qg/Color.h"
#include "wbx/Host.h"
#include "wbx/Message.h"
#include "wbx/Options.h"
#include "wbx/Registry.h"
#include "wbx/Result.h"
#include "wbx/String16.h"
#include "win/Format.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

// The rows that a preference object's reader and writer share. A row names one stored value once: where
// it lives (a registry value of the open key, or an item of an option group), how it is read into its
// field and how the field is written back. Readers leave a field as it is when its value is absent.

/// Where the rows of one `Read` or `Write` call find their stores.
struct TNxPrefPlace {
    HKEY key = nullptr;
    /// The option groups of the object, by the index each option row names; null when not taken.
    WBxOptionGroup* groups[3] = {nullptr, nullptr, nullptr};
};

/// The access with which preference objects open their keys: reading plus query, set, create-sub-key,
/// enumerate and notify rights.
inline constexpr REGSAM kTNxPrefKeyAccess = 0x2001F;

/// An open registry key, closed when the guard ends.
class TNxRegKey {
public:
    TNxRegKey() = default;
    TNxRegKey(const TNxRegKey&) = delete;
    TNxRegKey& operator=(const TNxRegKey&) = delete;
    ~TNxRegKey() { Close(); }

    WBxResult Open(HKEY parent, const wchar_t* name) {
        Close();
        HKEY key = nullptr;
        WBxResult result = WBxPref_Reg::OpenKey(parent, name, &key, kTNxPrefKeyAccess);
        if (result.IsOk())
            m_key = key;
        return result;
    }
    /// Opens the key, or creates it when it does not open.
    WBxResult OpenOrCreate(HKEY parent, const wchar_t* name) {
        if (WBxResult opened = Open(parent, name); opened.IsOk())
            return opened;
        HKEY key = nullptr;
        WBxResult result = WBxPref_Reg::CreateKey(parent, name, &key, nullptr);
        if (result.IsOk())
            m_key = key;
        return result;
    }
    void Close() {
        if (m_key)
            WBxPref_Reg::CloseKey(m_key);
        m_key = nullptr;
    }
    HKEY Get() const { return m_key; }
    explicit operator bool() const { return m_key != nullptr; }

private:
    HKEY m_key = nullptr;
};

/// The kinds in which the registry keeps a value.
namespace TNxRegKind {
using Dword = DWORD;
using Long = LONG;
using Word = WORD;
using Bool = bool;
using Float = float;
using Double = double;
} // namespace TNxRegKind

template <class Owner> struct TNxPrefRow {
    const wchar_t* name = nullptr;
    /// The option group of an option row; -1 for a registry value.
    int group = -1;
    /// Null when the value is never read here.
    void (*read)(Owner&, const wchar_t* name, const TNxPrefPlace&) = nullptr;
    /// Null when the value is never written here.
    WBxResult (*write)(const Owner&, const wchar_t* name, const TNxPrefPlace&) = nullptr;
};

namespace TNxPref {

/// "r,g,b,a" with the English number format. Components the text does not give keep their value.
inline void ParseColor(const wchar_t* text, QGxColor& color) {
    float c[4] = {color.r, color.g, color.b, color.a};
    WinScan(text, L"%f,%f,%f,%f", &c[0], &c[1], &c[2], &c[3]);
    color = QGxColor(c[0], c[1], c[2], c[3]);
}
inline WBxString16 FormatColor(const QGxColor& color) {
    return WBxString16(WinFormat(L"%g,%g,%g,%g", color.r, color.g, color.b, color.a));
}
/// The colour of a packed 0x00BBGGRR value (red in the low byte).
inline QGxColor ColorFromPacked(std::uint32_t packed, float alpha) {
    return QGxColor(static_cast<float>(packed & 0xFFu) / 255.0f, static_cast<float>((packed >> 8) & 0xFFu) / 255.0f,
                    static_cast<float>((packed >> 16) & 0xFFu) / 255.0f, alpha);
}

template <class Stored, class Field> Field FromStored(Stored value) {
    if constexpr (std::is_same_v<Field, bool>)
        return value != Stored{};
    else
        return static_cast<Field>(value);
}

/// A registry value: read as `ReadKind`, written as `WriteKind` (both the field's own kind by default).
template <auto Member, class ReadKind = void, class WriteKind = ReadKind> struct Reg {
    template <class> struct Parts;
    template <class O, class F> struct Parts<F O::*> {
        using Owner = O;
        using Field = F;
    };
    using Owner = typename Parts<decltype(Member)>::Owner;
    using Field = typename Parts<decltype(Member)>::Field;
    using RK = std::conditional_t<std::is_void_v<ReadKind>, Field, ReadKind>;
    using WK = std::conditional_t<std::is_void_v<WriteKind>, RK, WriteKind>;

    static void Read(Owner& owner, const wchar_t* name, const TNxPrefPlace& place) {
        RK stored{};
        if (WBxPref_Reg::Read(place.key, name, stored).IsOk())
            owner.*Member = FromStored<RK, Field>(stored);
    }
    static WBxResult Write(const Owner& owner, const wchar_t* name, const TNxPrefPlace& place) {
        return WBxPref_Reg::Write(place.key, name, static_cast<WK>(owner.*Member));
    }
    static TNxPrefRow<Owner> Row(const wchar_t* name) { return {name, -1, &Read, &Write}; }
    static TNxPrefRow<Owner> ReadOnly(const wchar_t* name) { return {name, -1, &Read, nullptr}; }
};

/// A string value read into a buffer of `Chars` characters.
template <auto Member, std::size_t Chars = 260> struct RegText {
    template <class> struct Parts;
    template <class O, class F> struct Parts<F O::*> { using Owner = O; };
    using Owner = typename Parts<decltype(Member)>::Owner;

    static void Read(Owner& owner, const wchar_t* name, const TNxPrefPlace& place) {
        WBxString16 text;
        if (WBxPref_Reg::Read(place.key, name, text, Chars).IsOk())
            owner.*Member = text;
    }
    static WBxResult Write(const Owner& owner, const wchar_t* name, const TNxPrefPlace& place) {
        return WBxPref_Reg::Write(place.key, name, WBxString16(owner.*Member));
    }
    static TNxPrefRow<Owner> Row(const wchar_t* name) { return {name, -1, &Read, &Write}; }
    static TNxPrefRow<Owner> ReadOnly(const wchar_t* name) { return {name, -1, &Read, nullptr}; }
};

/// A colour kept as the text "r,g,b,a".
template <auto Member> struct RegColor {
    template <class> struct Parts;
    template <class O, class F> struct Parts<F O::*> { using Owner = O; };
    using Owner = typename Parts<decltype(Member)>::Owner;

    static void Read(Owner& owner, const wchar_t* name, const TNxPrefPlace& place) {
        WBxString16 text;
        if (WBxPref_Reg::Read(place.key, name, text, 260).IsOk())
            ParseColor(text.c_str(), owner.*Member);
    }
    static WBxResult Write(const Owner& owner, const wchar_t* name, const TNxPrefPlace& place) {
        return WBxPref_Reg::Write(place.key, name, FormatColor(owner.*Member));
    }
    static TNxPrefRow<Owner> Row(const wchar_t* name) { return {name, -1, &Read, &Write}; }
};

/// An option item of group `Group` read with the field's current value as its default.
template <auto Member, int Group, class Kind = void> struct Opt {
    template <class> struct Parts;
    template <class O, class F> struct Parts<F O::*> {
        using Owner = O;
        using Field = F;
    };
    using Owner = typename Parts<decltype(Member)>::Owner;
    using Field = typename Parts<decltype(Member)>::Field;
    using K = std::conditional_t<std::is_void_v<Kind>, Field, Kind>;

    static void Read(Owner& owner, const wchar_t* name, const TNxPrefPlace& place) {
        if (WBxOptionGroup* group = place.groups[Group])
            owner.*Member = static_cast<Field>(group->Get(name, static_cast<K>(owner.*Member)));
    }
    static WBxResult Write(const Owner& owner, const wchar_t* name, const TNxPrefPlace& place) {
        WBxOptionGroup* group = place.groups[Group];
        return group ? group->Set(name, static_cast<K>(owner.*Member)) : WBxResult();
    }
    static TNxPrefRow<Owner> Row(const wchar_t* name) { return {name, Group, &Read, &Write}; }
};

/// A reader that cannot open its own key stays quiet while the application registers or unregisters.
inline bool IsRegistering() { return WBxRegister::Reregistered() || WBxRegister::Unregistered(); }

/// Shows the alert of a reader that could not open its key: `format` takes the source line and file.
inline void AlertUnreadable(const wchar_t* format, int line, const char* file) {
    std::wstring text = WinFormat(format, line, file);
    if (text.size() > 259)
        text.resize(259);
    WBx::BugAlertBox(WBxString16(text), true, nullptr);
}

/// Reads every row that has a reader, in order.
template <class Owner> void ReadRows(Owner& owner, std::span<const TNxPrefRow<Owner>> rows, const TNxPrefPlace& place) {
    for (const TNxPrefRow<Owner>& row : rows)
        if (row.read)
            row.read(owner, row.name, place);
}

/// Writes every row that has a writer, in order, and stops at the first that fails with its result.
template <class Owner>
WBxResult WriteRows(const Owner& owner, std::span<const TNxPrefRow<Owner>> rows, const TNxPrefPlace& place) {
    for (const TNxPrefRow<Owner>& row : rows)
        if (row.write)
            if (WBxResult result = row.write(owner, row.name, place); !result.IsOk())
                return result;
    return {};
}

} // namespace TNxPref
