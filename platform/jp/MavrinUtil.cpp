/*
 * Reads, writes, connects and compares material assets through their named, typed properties. The
 * typed getters and setters go through one lookup that demands the right type, and report failure
 * by returning false instead of converting. Callers that know only a meaning, such as the texture
 * scale, first ask for the property name the asset's schema uses; when that names a colour or slot
 * holding an image, they follow the connection and ask again on the connected asset. The rest
 * converts lengths, resolves texture paths, copies assets before a rename and decides whether a
 * collection already holds a style. The one piece of state kept here is the process-wide migration
 * switch.
 */
#include "jp/MavrinUtil.h"

#include "jp/MavrinLib.h"
#include "jp/MavrinLibPathUtil.h"
#include "jp/MavrinUnits.h"
#include "jp/Style.h"
#include "jp/StylesManager.h"
#include "wbx/Path.h"

#include <array>

using veltrin::platform::assets::AssetProperty;
using veltrin::platform::assets::PropertyType;

// These strings name meanings, not properties: FindMavrinPropertyName translates them, and passing
// one straight to GetPropertyValue would look for a property of that literal name.
const wchar_t* const JPxMavrinDefs::s_textureFileName = L"TextureFileName";
const wchar_t* const JPxMavrinDefs::s_bumpMapImageFile = L"BumpMapImageFile";
const wchar_t* const JPxMavrinDefs::s_bumpMapAmount = L"BumpMapAmount";
const wchar_t* const JPxMavrinDefs::s_bumpMapScaleU = L"BumpMapScaleU";
const wchar_t* const JPxMavrinDefs::s_bumpMapScaleV = L"BumpMapScaleV";
const wchar_t* const JPxMavrinDefs::s_bumpMapRotation = L"BumpMapRotation";
const wchar_t* const JPxMavrinDefs::s_textureOpacity = L"TextureOpacity";
const wchar_t* const JPxMavrinDefs::s_textureScaleU = L"TextureScaleU";
const wchar_t* const JPxMavrinDefs::s_textureScaleV = L"TextureScaleV";
const wchar_t* const JPxMavrinDefs::s_textureRotation = L"TextureRotation";
const wchar_t* const JPxMavrinDefs::s_ambientColor = L"AmbientColor";
const wchar_t* const JPxMavrinDefs::s_diffuseColor = L"DiffuseColor";
const wchar_t* const JPxMavrinDefs::s_specularColor = L"SpecularColor";
const wchar_t* const JPxMavrinDefs::s_emissiveColor = L"EmissiveColor";
const wchar_t* const JPxMavrinDefs::s_shininess = L"Shininess";
const wchar_t* const JPxMavrinDefs::s_transparency = L"Transparency";
const wchar_t* const JPxMavrinDefs::s_refraction = L"Refraction";
const wchar_t* const JPxMavrinDefs::s_category = L"Category";

namespace {

/// Which property each schema uses for a meaning. A Generic asset's image meanings name the colour or slot
/// that holds the image, so that writes and reads that follow connections reach the image asset.
struct DefinitionRow {
    // The key of the row. The search stops at the first match, so a meaning should have a single
    // row.
    const wchar_t* definition = nullptr;
    // Property used by a GenericSchema asset; an empty string says that the schema has nothing for
    // this meaning.
    const wchar_t* generic = nullptr;
    // Property used by a UnifiedBitmapSchema asset, empty in the same way.
    const wchar_t* bitmap = nullptr;
};
// Image meanings take two lookups. For the texture's U scale a Generic asset answers
// "generic_diffuse"; the bitmap connected there then answers "unifiedbitmap_UScale", which holds
// the number.
const std::array kDefinitionRows{
    DefinitionRow{JPxMavrinDefs::s_textureFileName, L"generic_diffuse", L"unifiedbitmap_Bitmap"},
    DefinitionRow{JPxMavrinDefs::s_bumpMapImageFile, L"generic_bump_map", L"unifiedbitmap_Bitmap"},
    DefinitionRow{JPxMavrinDefs::s_bumpMapAmount, L"generic_bump_amount", L""},
    DefinitionRow{JPxMavrinDefs::s_bumpMapScaleU, L"generic_bump_map", L"unifiedbitmap_UScale"},
    DefinitionRow{JPxMavrinDefs::s_bumpMapScaleV, L"generic_bump_map", L"unifiedbitmap_VScale"},
    DefinitionRow{JPxMavrinDefs::s_bumpMapRotation, L"generic_bump_map", L"unifiedbitmap_WAngle"},
    // The texture's own blend; the Generic fade is another value with another scale.
    DefinitionRow{JPxMavrinDefs::s_textureOpacity, L"generic_diffuse", L"unifiedbitmap_Blend"},
    DefinitionRow{JPxMavrinDefs::s_textureScaleU, L"generic_diffuse", L"unifiedbitmap_UScale"},
    DefinitionRow{JPxMavrinDefs::s_textureScaleV, L"generic_diffuse", L"unifiedbitmap_VScale"},
    DefinitionRow{JPxMavrinDefs::s_textureRotation, L"generic_diffuse", L"unifiedbitmap_WAngle"},
    DefinitionRow{JPxMavrinDefs::s_ambientColor, L"", L""},
    DefinitionRow{JPxMavrinDefs::s_diffuseColor, L"generic_diffuse", L""},
    DefinitionRow{JPxMavrinDefs::s_specularColor, L"", L""},
    DefinitionRow{JPxMavrinDefs::s_emissiveColor, L"generic_self_illum_filter_map", L""},
    DefinitionRow{JPxMavrinDefs::s_shininess, L"generic_glossiness", L""},
    DefinitionRow{JPxMavrinDefs::s_transparency, L"generic_transparency", L""},
    DefinitionRow{JPxMavrinDefs::s_refraction, L"generic_refraction_index", L""},
    DefinitionRow{JPxMavrinDefs::s_category, L"category", L""},
};

// Null covers three cases alike: no asset, no such property, or a property of another type. The
// callers below therefore need only one test.
AssetProperty* Property(const JPxMavrinAssetPtr& asset, const WBxString16& name, PropertyType type) {
    AssetProperty* p = asset ? asset->FindProperty(name) : nullptr;
    return p && p->type == type ? p : nullptr;
}

// Returned by reference so that the getter and the setter below share the same flag, which starts
// off.
bool& MigrateToGeneric() {
    static bool on = false;
    return on;
}

// A leading slash or backslash counts as absolute, which also covers network paths. "C:\a.png" is
// absolute, but "C:a.png" is not, because its third character is no separator.
bool IsAbsolute(const WBxString16& path) {
    const std::wstring_view p(path.c_str(), static_cast<std::size_t>(path.GetLength()));
    if (!p.empty() && (p[0] == L'\\' || p[0] == L'/'))
        return true;
    // The length test must come first, as it keeps the reads of the second and third characters
    // within the string.
    return p.size() >= 3 && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/');
}

} // namespace

// SetPropertyValues reads the components by index without checking the count, so a real must be
// entered with one component and a colour with four.
void JPxAssetPropDataSet::AddDouble(const WBxString16& name, double value) {
    m_entries.push_back({name, PropertyType::eDoubles, {value}, {}});
}
void JPxAssetPropDataSet::AddColor(const WBxString16& name, const QGxColor& c) {
    m_entries.push_back({name, PropertyType::eColor, {c.r, c.g, c.b, c.a}, {}});
}
void JPxAssetPropDataSet::AddText(const WBxString16& name, const WBxString16& value) {
    m_entries.push_back({name, PropertyType::eText, {}, value});
}

// On false the output is left as it was, here and in the overloads below, so a caller can preset a
// default and ignore the result.
bool JPxMavrinUtil::GetPropertyValue(const JPxMavrinAssetPtr& asset, const WBxString16& name, double& value) {
    const AssetProperty* p = Property(asset, name, PropertyType::eDoubles);
    if (!p || p->components.empty())
        return false;
    value = p->components[0];
    return true;
}
bool JPxMavrinUtil::GetPropertyValue(const JPxMavrinAssetPtr& asset, const WBxString16& name, bool& value) {
    const AssetProperty* p = Property(asset, name, PropertyType::eBool);
    if (!p || p->components.empty())
        return false;
    value = p->components[0] != 0.0;
    return true;
}
// Integers are kept as doubles, which hold every 32-bit value exactly, so a value written by the
// matching setter comes back unchanged.
bool JPxMavrinUtil::GetPropertyValue(const JPxMavrinAssetPtr& asset, const WBxString16& name, std::int32_t& value) {
    const AssetProperty* p = Property(asset, name, PropertyType::eInteger);
    if (!p || p->components.empty())
        return false;
    value = static_cast<std::int32_t>(p->components[0]);
    return true;
}
bool JPxMavrinUtil::GetPropertyValue(const JPxMavrinAssetPtr& asset, const WBxString16& name, QGxColor& value) {
    const AssetProperty* p = Property(asset, name, PropertyType::eColor);
    // Exactly four components are required, because all four are read by index below.
    if (!p || p->components.size() != 4)
        return false;
    value = QGxColor(static_cast<float>(p->components[0]), static_cast<float>(p->components[1]),
                     static_cast<float>(p->components[2]), static_cast<float>(p->components[3]));
    return true;
}
// Text and file path properties both keep their value in the text member, so either type is
// accepted. An empty string is still a successful read.
bool JPxMavrinUtil::GetPropertyValue(const JPxMavrinAssetPtr& asset, const WBxString16& name, WBxString16& value) {
    const AssetProperty* p = Property(asset, name, PropertyType::eText);
    if (!p)
        p = Property(asset, name, PropertyType::eFilePath);
    if (!p)
        return false;
    value = p->text;
    return true;
}

// Only the first component changes and the others are kept: a tiling of (1, 1, 1) set to 2 becomes
// (2, 1, 1). The flag, integer and colour setters replace the whole list instead.
bool JPxMavrinUtil::SetPropertyValue(const JPxMavrinAssetPtr& asset, const WBxString16& name, double value) {
    AssetProperty* p = Property(asset, name, PropertyType::eDoubles);
    if (!p)
        return false;
    if (p->components.empty())
        p->components.push_back(value);
    else
        p->components[0] = value;
    return true;
}
bool JPxMavrinUtil::SetPropertyValue(const JPxMavrinAssetPtr& asset, const WBxString16& name, bool value) {
    AssetProperty* p = Property(asset, name, PropertyType::eBool);
    if (!p)
        return false;
    p->components.assign(1, value ? 1.0 : 0.0);
    return true;
}
bool JPxMavrinUtil::SetPropertyValue(const JPxMavrinAssetPtr& asset, const WBxString16& name, std::int32_t value) {
    AssetProperty* p = Property(asset, name, PropertyType::eInteger);
    if (!p)
        return false;
    p->components.assign(1, static_cast<double>(value));
    return true;
}
bool JPxMavrinUtil::SetPropertyValue(const JPxMavrinAssetPtr& asset, const WBxString16& name, const QGxColor& c) {
    AssetProperty* p = Property(asset, name, PropertyType::eColor);
    if (!p)
        return false;
    p->components = {c.r, c.g, c.b, c.a};
    return true;
}
// Tries the types in the same order as the getter, so a read after a write reaches the same
// property.
bool JPxMavrinUtil::SetPropertyValue(const JPxMavrinAssetPtr& asset, const WBxString16& name,
                                     const WBxString16& value) {
    AssetProperty* p = Property(asset, name, PropertyType::eText);
    if (!p)
        p = Property(asset, name, PropertyType::eFilePath);
    if (!p)
        return false;
    p->text = value;
    return true;
}

// Entries are applied in order and the first failure ends the loop without undoing earlier writes:
// if the second of three fails, the first stays written and the third is not tried. An empty set
// succeeds.
bool JPxMavrinUtil::SetPropertyValues(const JPxMavrinAssetPtr& asset, const JPxAssetPropDataSet& values) {
    for (const JPxAssetPropDataSet::Entry& e : values.Entries()) {
        bool set = false;
        switch (e.type) {
        case PropertyType::eDoubles: set = SetPropertyValue(asset, e.name, e.components[0]); break;
        case PropertyType::eColor:
            set = SetPropertyValue(asset, e.name,
                                   QGxColor(static_cast<float>(e.components[0]), static_cast<float>(e.components[1]),
                                            static_cast<float>(e.components[2]), static_cast<float>(e.components[3])));
            break;
        case PropertyType::eText: set = SetPropertyValue(asset, e.name, e.text); break;
        // An entry of another type leaves the flag false and so counts as a failure.
        default: break;
        }
        if (!set)
            return false;
    }
    return true;
}

// An empty answer means that the asset is null, its schema is neither of the two in the table, the
// meaning is unknown, or the asset lacks the property.
WBxString16 JPxMavrinUtil::FindMavrinPropertyName(const JPxMavrinAssetPtr& asset, const WBxString16& definition) {
    if (!asset)
        return {};
    const WBxString16& schema = asset->GetSchemaName();
    const bool generic = schema == L"GenericSchema";
    const bool bitmap = schema == L"UnifiedBitmapSchema";
    for (const DefinitionRow& row : kDefinitionRows)
        if (definition == row.definition) {
            const wchar_t* name = generic ? row.generic : bitmap ? row.bitmap : L"";
            // The table gives only a candidate; asking the asset ensures that a name returned here
            // can be found on it.
            return asset->FindProperty(name) ? WBxString16(name) : WBxString16();
        }
    return {};
}

// Answers only the earliest connection when a property has several, and ignores the property's
// type, so colours and slots work alike.
JPxMavrinAssetPtr JPxMavrinUtil::GetConnectedAsset(const JPxMavrinAssetPtr& asset, const WBxString16& name) {
    const AssetProperty* p = asset ? asset->FindProperty(name) : nullptr;
    return p && !p->connected.empty() ? p->connected.front() : JPxMavrinAssetPtr();
}

bool JPxMavrinUtil::SetConnectedAsset(const JPxMavrinAssetPtr& asset, const WBxString16& name,
                                      const JPxMavrinAssetPtr& connected) {
    AssetProperty* p = asset ? asset->FindProperty(name) : nullptr;
    // A target that already reaches this asset is refused, because connecting it would close a
    // loop. If A leads to B, B cannot be connected back to A.
    if (!p || !connected || connected->Reaches(asset.get()))
        return false;
    // The new connection is added behind existing ones, so GetConnectedAsset goes on answering the
    // earlier one.
    p->connected.push_back(connected);
    return true;
}

// Works on the bitmap asset itself; from a Generic asset the caller must first follow the
// connection. The text comes back as stored and may be relative, which ResolveMavrinFilePath deals
// with.
bool JPxMavrinUtil::GetTextureUrlPropertyValue(const JPxMavrinAssetPtr& asset, WBxString16& url) {
    return GetPropertyValue(asset, L"unifiedbitmap_Bitmap", url);
}

// A missing asset or property gives 0, the same as kNone, so the result cannot tell "not found"
// from "no unit".
std::int32_t JPxMavrinUtil::GetPropertyUnits(const JPxMavrinAssetPtr& asset, const WBxString16& name) {
    const AssetProperty* p = asset ? asset->FindProperty(name) : nullptr;
    return p ? p->units : 0;
}

double JPxMavrinUnits::CentimetresPer(std::int32_t units) {
    switch (units) {
    case kMillimetres: return 0.1;
    case kCentimetres: return 1.0;
    case kMetres: return 100.0;
    case kInches: return 2.54;
    case kFeet: return 30.48;
    // Zero marks a code that is no length, kNone included; ConvertToUnits tests for it before
    // dividing.
    default: return 0.0;
    }
}

// Converts by way of centimetres: 12 inches to feet is 12 * 2.54 / 30.48, which is 1.
double JPxMavrinUtil::ConvertToUnits(double value, std::int32_t from, std::int32_t to) {
    const double a = JPxMavrinUnits::CentimetresPer(from);
    const double b = JPxMavrinUnits::CentimetresPer(to);
    // With an unknown code on either side the value passes through unchanged, which also keeps the
    // divisor from being zero. Equal units return early, so no rounding creeps in.
    if (a == 0.0 || b == 0.0 || from == to)
        return value;
    return value * a / b;
}

// Only builds the path and does not check that the file exists. The output is untouched on false.
bool JPxMavrinUtil::ResolveMavrinFilePath(const WBxString16& url, WBxString16& path) {
    if (url.IsEmpty())
        return false;
    if (IsAbsolute(url)) {
        path = url;
        return true;
    }
    const WBxString16 folder = JPxMavrinLibPathUtil::GetSystemTextureLibraryPath();
    // A relative path cannot be resolved until the host has set the texture folder.
    if (folder.IsEmpty())
        return false;
    path = WBxUtil::AddPaths(folder, url);
    return true;
}

// Gives the asset that carries the look: the asset itself when it is Generic, else the one
// connected to its appearance slot. Just one step is followed. The result is not a copy, so
// changing it changes the asset passed in or its connected look.
JPxMavrinAssetPtr JPxMavrinUtil::GetGenericInstance(const JPxMavrinAssetPtr& asset) {
    if (!asset)
        return {};
    if (asset->GetSchemaName() == L"GenericSchema")
        return asset;
    JPxMavrinAssetPtr look = GetConnectedAsset(asset, L"common_appearance");
    return look && look->GetSchemaName() == L"GenericSchema" ? look : JPxMavrinAssetPtr();
}

// This accessor and the five after it accept a null asset and answer an empty string for it.
WBxString16 JPxMavrinUtil::GetInternalName(const JPxMavrinAssetPtr& a) { return a ? a->GetInternalName() : L""; }
WBxString16 JPxMavrinUtil::GetAssetInstanceUIName(const JPxMavrinAssetPtr& a) { return a ? a->GetName() : L""; }
WBxString16 JPxMavrinUtil::GetAssetInstanceId(const JPxMavrinAssetPtr& a) { return a ? a->GetId() : L""; }
WBxString16 JPxMavrinUtil::GetAssetInstanceLibId(const JPxMavrinAssetPtr& a) { return a ? a->GetLibraryId() : L""; }
WBxString16 JPxMavrinUtil::GetAssetInstanceDescrip(const JPxMavrinAssetPtr& a) { return a ? a->GetDescription() : L""; }
WBxString16 JPxMavrinUtil::GetAssetInstanceCategories(const JPxMavrinAssetPtr& a) {
    return a ? a->GetCategories() : L"";
}

JPxMavrinAssetPtr JPxMavrinUtil::CloneGlobalAssetInstance(const JPxMavrinAssetPtr& asset) {
    return asset ? asset->Clone() : JPxMavrinAssetPtr();
}

// The name is set on a copy and the asset passed in keeps its own, so the caller must go on with
// the returned one. Null in gives null out.
JPxMavrinAssetPtr JPxMavrinUtil::RenameAssetInstance(const JPxMavrinAssetPtr& asset, const WBxString16& name) {
    JPxMavrinAssetPtr copy = CloneGlobalAssetInstance(asset);
    if (copy)
        copy->SetName(name);
    return copy;
}

bool JPxMavrinUtil::IsSystemAppearanceLibraryExist() {
    // The argument 1 creates the manager if need be, so this query can be the call that first
    // loads the installed material file.
    const JPxMavrinLibManager* manager = JPxMavrinLibManager::GetMavrinLibManager(1);
    return manager && manager->GetSystemAppearanceLib() != nullptr;
}

bool JPxMavrinUtil::MigrateColorStylesToGeneric() { return MigrateToGeneric(); }
void JPxMavrinUtil::SetMigrateColorStylesToGeneric(bool on) { MigrateToGeneric() = on; }

// Tests run from cheap to costly: the same object, then the style of the same name, then its
// internal name, material id and library id, and last the material's values. A style listed under
// another name does not count, even if all else agrees.
bool JPxMavrinUtil::ContainMavrinStyle(const FWxStylesCollection& collection, const FWxMavrinStyleBase& style) {
    if (collection.Contains(&style))
        return true;
    // The cast gives null both when no style has that name and when the one found is of another
    // class; either way the answer is no.
    const auto* named = dynamic_cast<const FWxMavrinStyleBase*>(collection.FindStyle(style.GetStyleName()));
    if (!named || named->GetInternalName() != style.GetInternalName() ||
        named->GetMavrinMaterialId() != style.GetMavrinMaterialId() ||
        named->GetMavrinLibraryId() != style.GetMavrinLibraryId())
        return false;
    // A customised style carries a material of its own, based on the library's: it is the same style only
    // when that material's values are the same.
    const JPxMavrinAssetPtr listed = named->GetMavrinAssetInstance(true);
    const JPxMavrinAssetPtr asset = style.GetMavrinAssetInstance(true);
    // Two styles that both lack a material still match, while a material on one side only makes
    // them different. Past this point both pointers can be dereferenced.
    if (!listed || !asset)
        return !listed && !asset;
    // Sharing one instance settles it without comparing values.
    return listed == asset || listed->IsEqual(*asset, false, false);
}
