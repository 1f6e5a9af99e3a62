#pragma once

#include "jp/MavrinAsset.h"

#include <initializer_list>
#include <vector>

/// A schema of material assets: its name, its definition name and its properties with their defaults, in
/// the order every instance lists them.
struct JPxMavrinSchema {
    struct Default {
        const wchar_t* name = L"";
        veltrin::platform::assets::PropertyType type = veltrin::platform::assets::PropertyType::eNone;
        std::vector<double> components;
        const wchar_t* text = L"";
        std::int32_t units = 0;
    };

    const wchar_t* name = L"";
    const wchar_t* definition = L"";
    std::vector<Default> properties;

    /// The schema of that name (case-sensitive); null when there is none.
    static const JPxMavrinSchema* Find(const WBxString16& name);
    /// Every schema, in a fixed order.
    static const std::vector<JPxMavrinSchema>& All();
};
