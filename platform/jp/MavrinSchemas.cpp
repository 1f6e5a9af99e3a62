/*
 * Builds the table of material schemas on first use and looks schemas up in it by name. The small
 * helpers each turn a property name and a default into one entry, fixing the value type and the
 * number of components that the typed reads and writes of JPxMavrinUtil rely on. MakeSchemas
 * assembles the entries, All keeps the single table, and Find hands out pointers into it.
 */
#include "jp/MavrinSchemas.h"

#include "jp/MavrinUnits.h"

using veltrin::platform::assets::PropertyType;

namespace {

using D = JPxMavrinSchema::Default;

// A flag is stored as a number, 1.0 or 0.0, because defaults of all types share one list of
// doubles; JPxMavrinUtil reads it back by comparing with 0.0.
D Bool(const wchar_t* name, bool value) { return {name, PropertyType::eBool, {value ? 1.0 : 0.0}}; }
D Int(const wchar_t* name, std::int32_t value) { return {name, PropertyType::eInteger, {double(value)}}; }
// The empty text only fills the member that stands before the units, as the initialiser goes by
// position.
D Real(const wchar_t* name, double value, std::int32_t units = 0) {
    return {name, PropertyType::eDoubles, {value}, L"", units};
}
// Three values under the same type as a single real, so a scalar read or write through
// JPxMavrinUtil touches only the first of them.
D Triple(const wchar_t* name, double a, double b, double c) { return {name, PropertyType::eDoubles, {a, b, c}}; }
// Alpha is always 1.0 here. The fourth component must be present, since the colour read in
// JPxMavrinUtil refuses a list that does not have exactly four.
D Color(const wchar_t* name, double r, double g, double b) { return {name, PropertyType::eColor, {r, g, b, 1.0}}; }
// A slot has no value of its own and matches none of the typed reads; it exists to hold a
// connected asset, which is looked up by name whatever the type.
D Slot(const wchar_t* name) { return {name, PropertyType::eNone, {}}; }
D Text(const wchar_t* name) { return {name, PropertyType::eText, {}}; }
D File(const wchar_t* name) { return {name, PropertyType::eFilePath, {}}; }

// Property names here must agree with the strings in the definition table and the literals of
// MavrinUtil.cpp; a renamed property is simply not found there.
std::vector<JPxMavrinSchema> MakeSchemas() {
    using Unit = JPxMavrinUnits;
    return {
        {L"GenericSchema",
         L"Generic",
         {Color(L"generic_diffuse", 0.8, 0.8, 0.8),
          Real(L"generic_diffuse_image_fade", 1.0),
          Bool(L"common_Tint_toggle", false),
          Color(L"common_Tint_color", 1.0, 1.0, 1.0),
          Bool(L"generic_is_metal", false),
          Real(L"generic_glossiness", 0.5),
          Real(L"generic_reflectivity_at_0deg", 0.0),
          Real(L"generic_reflectivity_at_90deg", 0.0),
          Real(L"generic_transparency", 0.0),
          Real(L"generic_transparency_image_fade", 1.0),
          Real(L"generic_refraction_translucency_weight", 0.0),
          Real(L"generic_refraction_index", 1.0),
          Real(L"generic_self_illum_luminance", 0.0),
          Color(L"generic_self_illum_filter_map", 1.0, 1.0, 1.0),
          Real(L"generic_self_illum_color_temperature", 0.0),
          Bool(L"generic_backface_cull", true),
          Real(L"generic_bump_amount", 1.0),
          Slot(L"generic_bump_map"),
          Slot(L"generic_cutout_opacity"),
          Text(L"category")}},
        {L"UnifiedBitmapSchema",
         L"UnifiedBitmap",
         {File(L"unifiedbitmap_Bitmap"), Real(L"unifiedbitmap_WAngle", 0.0),
          Real(L"unifiedbitmap_RealWorldScaleX", 1.0, Unit::kInches),
          Real(L"unifiedbitmap_RealWorldScaleY", 1.0, Unit::kInches), Real(L"unifiedbitmap_UScale", 1.0),
          Real(L"unifiedbitmap_VScale", 1.0), Bool(L"unifiedbitmap_Invert", false), Real(L"unifiedbitmap_Blend", 1.0)}},
        {L"CheckerSchema",
         L"Checker",
         {Color(L"checker_color1", 0, 0, 0), Color(L"checker_color2", 1, 1, 1), Real(L"checker_WAngle", 0.0),
          Real(L"checker_UVScale", 1.0)}},
        {L"GradientSchema",
         L"Gradient",
         {Color(L"gradient_Color1", 0, 0, 0), Real(L"gradient_WAngle", 0.0), Real(L"gradient_UVScale", 1.0)}},
        {L"TileSchema",
         L"Tile",
         {Color(L"tile_BrickColor", 0.6, 0.3, 0.2), Real(L"tile_WAngle", 0.0), Real(L"tile_UVScale", 1.0)}},
        {L"NoiseSchema",
         L"Noise",
         {Color(L"noise_Color1", 0, 0, 0), Triple(L"noise_Angle", 0, 0, 0), Triple(L"noise_Tiling", 1, 1, 1)}},
        {L"MarbleSchema",
         L"Marble",
         {Color(L"marble_Color1", 0.9, 0.9, 0.85), Triple(L"marble_Angle", 0, 0, 0),
          Triple(L"marble_Tiling", 1, 1, 1)}},
        {L"SpeckleSchema",
         L"Speckle",
         {Color(L"speckle_Color1", 0.5, 0.5, 0.5), Triple(L"speckle_Angle", 0, 0, 0),
          Triple(L"speckle_Tiling", 1, 1, 1)}},
        {L"WaveSchema",
         L"Wave",
         {Color(L"wave_Color1", 0.2, 0.3, 0.8), Triple(L"wave_Angle", 0, 0, 0), Triple(L"wave_Tiling", 1, 1, 1)}},
        {L"WoodSchema",
         L"Wood",
         {Color(L"wood_Color1", 0.55, 0.35, 0.2), Triple(L"wood_Angle", 0, 0, 0), Triple(L"wood_Tiling", 1, 1, 1)}},
        // Physical materials: their look is a Generic asset connected to "common_appearance".
        {L"HardwoodSchema",
         L"Hardwood",
         {Int(L"hardwood_tint_enabled", 0), Color(L"hardwood_tint_color", 0.6, 0.4, 0.25), Slot(L"common_appearance")}},
        {L"MetalSchema", L"Metal", {Real(L"metal_pattern_scale", 1.0), Slot(L"common_appearance")}},
    };
}

} // namespace

// The static is filled once, on the first call, and never changed afterwards, so pointers into it
// stay valid until static destruction.
const std::vector<JPxMavrinSchema>& JPxMavrinSchema::All() {
    static const std::vector<JPxMavrinSchema> schemas = MakeSchemas();
    return schemas;
}

// Compares the schema name, not the definition name: "GenericSchema" finds the first entry,
// "Generic" finds nothing. The table keeps ownership of the result.
const JPxMavrinSchema* JPxMavrinSchema::Find(const WBxString16& name) {
    for (const JPxMavrinSchema& s : All())
        if (name == s.name)
            return &s;
    return nullptr;
}
