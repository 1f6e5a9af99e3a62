#pragma once

#include <cstdint>

/// Unit codes of asset lengths.
struct JPxMavrinUnits {
    static constexpr std::int32_t kNone = 0;
    static constexpr std::int32_t kMillimetres = 0x200c;
    static constexpr std::int32_t kCentimetres = 0x200d;
    static constexpr std::int32_t kMetres = 0x200e;
    static constexpr std::int32_t kInches = 0x2016;
    static constexpr std::int32_t kFeet = 0x2017;

    /// Centimetres in one unit of the code; 0 for a code that is no length.
    static double CentimetresPer(std::int32_t units);
};
