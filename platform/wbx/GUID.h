#pragma once

#include "wbx/String16.h"

#include <array>
#include <compare>
#include <cstdint>
#include <optional>

/// A 128-bit class or interface identity, in the usual 32-16-16-8×8 layout.
struct WBxGUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};

    constexpr bool IsNull() const {
        if (Data1 || Data2 || Data3)
            return false;
        for (auto b : Data4)
            if (b)
                return false;
        return true;
    }
    constexpr auto operator<=>(const WBxGUID&) const = default;

    /// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
    WBxString16 ToString() const;
    /// The same text: the name by which a GUID names things (window classes, keys).
    WBxString16 GetName() const { return ToString(); }
    /// Takes the braced or bare form, either case; anything else is no GUID.
    static std::optional<WBxGUID> Parse(const WBxString16& text);
    /// A fresh random (version 4) GUID.
    static WBxGUID Create();
};
