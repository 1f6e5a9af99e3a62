#pragma once

#include "bqge/Matrix3d.h"
#include "jp/MavrinAsset.h"
#include "wbx/String16.h"

#include <array>
#include <cstdint>
#include <vector>

/// A render item as the host and the graphics-system module exchange it. What its fields mean is theirs;
/// the library copies, assigns and destroys it.
class TNxVXRRenderItemData {
public:
    /// Keeps the data: the fields belong to whoever filled them.
    void ClearAllData() {}

    std::vector<std::int32_t> m_values1;
    std::vector<std::int32_t> m_values2;
    std::vector<std::int32_t> m_values3;
    std::vector<std::int32_t> m_values4;
    std::int32_t m_count = 1;
    std::array<std::int32_t, 19> m_words{};
    std::vector<std::array<std::uint8_t, 16>> m_records;
    WBxString16 m_name;
    BqGeMatrix3d m_firstMatrix = BqGeMatrix3d::kIdentity;
    BqGeMatrix3d m_secondMatrix = BqGeMatrix3d::kIdentity;
    WBxString16 m_secondName;
    BqGeMatrix3d m_thirdMatrix = BqGeMatrix3d::kIdentity;
    std::int64_t m_key = 0;
    JPxMavrinAssetPtr m_asset;
};
