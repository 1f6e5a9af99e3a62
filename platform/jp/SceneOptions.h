#pragma once

#include <cstdint>

/// The scene options of documents. Process-wide here: how meshes of migrated documents are made.
class JPxSceneOptions {
public:
    /// The bit of the faceting options that asks for enhanced meshes.
    static constexpr std::uint32_t kEnhancedMeshesOptionMask = 0x100;

    /// Whether documents migrated from older versions get enhanced meshes. Default false.
    static bool GetUseEnhancedMeshesOnMigrate();
    static void SetUseEnhancedMeshesOnMigrate(bool on);
};
