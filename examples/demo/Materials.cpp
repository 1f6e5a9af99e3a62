/*
 * Moves the demo's parts from plain materials to rendering styles that live in the document.
 * Assign first makes what can fail, the streaked image and the lacquer migrated from XML, and
 * returns false before it has touched a part. It then walks the parts once, picks a style by part
 * number and swaps the attribute on the faces item. This relies on the item id and the colour
 * attribute that DemoParts::Make gives the faces, so the two have to change together.
 */
#include "examples/demo/Materials.h"

#include "appearance/rendering/RenderingStyle.h"
#include "displaylist/core/DisplayList.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "examples/HostNodes.h"
#include "examples/demo/Assembly.h"
#include "examples/demo/Parts.h"
#include "jp/MavrinLib.h"
#include "pke/Clone.h"
#include "pke/Database.h"
#include "primattr/ColorStyleAttrs.h"
#include "primattr/PrimAttrStack.h"
#include "qg/DrawTarget.h"
#include "qg/gl/Png.h"
#include "wbx/XmlElement.h"

#include <memory>
#include <vector>

namespace {

// Has to equal kFaces in Parts.cpp, the id under which Make adds the mesh. With another value the
// loop in Assign would skip the part or restyle the wrong item.
constexpr int kFaces = 1; // the faces' item id in a part's list

/// A brushed look: light and dark streaks across the plate.
bool WriteStreaks(const std::filesystem::path& file) {
    QGxPixels pixels;
    pixels.m_width = 64;
    pixels.m_height = 64;
    pixels.m_rgba.resize(std::size_t(64) * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The level runs from 150 to 246: up to 22 * 3 = 66 from the modulus, and 30 more on
            // the first two rows of every eight. Pixel (13, 0) reaches the top, as 91 % 23 is 22.
            const auto level = static_cast<std::uint8_t>(150 + ((x * 7 + y * 13) % 23) * 3 + (y % 8 < 2 ? 30 : 0));
            std::uint8_t* p = &pixels.m_rgba[(std::size_t(y) * 64 + x) * 4];
            p[0] = level;
            p[1] = level;
            // Blue sits 10 above the other channels. The clamp matters at level 246, where the sum
            // of 256 would wrap to 0 in a byte.
            p[2] = static_cast<std::uint8_t>(level > 245 ? 255 : level + 10);
            p[3] = 255;
        }
    return QGxWritePng(pixels, WBxString16::FromUtf8(file.string())).IsOk();
}

/// An orange lacquer as an older release wrote its styles: colours and opacity of its own, so it becomes a
/// generic material of the new kind.
JPxXmlElement LegacyLacquer() {
    JPxXmlElement e(L"Style");
    const std::pair<const wchar_t*, const wchar_t*> values[] = {{L"InternalName", L"1:Orange lacquer\n"},
                                                                {L"EditFlag", L"1"},
                                                                {L"Ambient", L"0.42 0.23 0.06 1"},
                                                                {L"Diffuse", L"0.93 0.52 0.13 1"},
                                                                {L"Specular", L"0.3 0.3 0.3 1"},
                                                                {L"Emissive", L"0 0 0 1"},
                                                                {L"Shininess", L"32"},
                                                                {L"IsMasked", L"0"},
                                                                {L"Mask", L"0 0 0 0"},
                                                                {L"Opacity", L"100"},
                                                                {L"Scale", L"1"},
                                                                {L"Rotation", L"0"},
                                                                {L"TextureFile", L""},
                                                                {L"ShowBackFaces", L"0"},
                                                                {L"Category", L"Paint"},
                                                                {L"Refraction", L"1"},
                                                                {L"BumpMapAmount", L"1"},
                                                                {L"BumpMapScale", L"1"},
                                                                {L"BumpMapRotation", L"0"},
                                                                {L"MavrinMaterialScale", L"1"},
                                                                {L"MavrinMaterialRotation", L"0"}};
    for (const auto& [key, value] : values)
        e[WBxString16(key)] = WBxString16(value);
    JPxXmlElement name(L"Name");
    name[L"Language"] = 1033;
    name.text(L"Orange lacquer");
    e.push_back(name);
    return e;
}

/// The legacy style migrated, then copied into the document.
FWxRenderingStyle* Migrated(PKeDatabase& document) {
    const JPxMavrinLib* library = JPxMavrinLibManager::GetMavrinLibManager(1)->GetSystemPhysicalLib();
    if (!library)
        return nullptr;
    constexpr std::int32_t kLegacyVersion = 16;
    FWxRenderingStyle* migrated = nullptr;
    bool renamed = false;
    bool listed = false;
    const WBxResult result = FWxRenderingStyle::MigrateStyleFromXML(LegacyLacquer(), kLegacyVersion,
                                                                    library->GetLibraryId(), migrated, renamed, listed);
    // Takes ownership before the result is checked, so a style handed back along with an error is
    // deleted too.
    std::unique_ptr<FWxRenderingStyle> transient(migrated);
    if (!transient || result.IsError())
        return nullptr;
    // The migrated style dies when this function returns, so the caller gets the clone made in the
    // document's segment. The cast yields null if the copier returns none or an object of another
    // type, and Assign treats that as failure.
    PKeCloneCommander copier(document.GetSegment());
    return dynamic_cast<FWxRenderingStyle*>(copier.Run(static_cast<const PKeVMeta*>(transient.get())));
}

QGxMaterial MetalOf(std::int32_t part) {
    // Assign handles the plate and the bracket before it asks here, so the default serves the
    // remaining parts and any number outside the enum.
    switch (static_cast<DemoPart>(part)) {
    case DemoPart::kShaft: return DemoParts::Metal({0.78f, 0.79f, 0.82f}, 0.80f, 80.0f);
    case DemoPart::kPulley: return DemoParts::Metal({0.12f, 0.55f, 0.58f}, 0.40f, 40.0f);
    default: return DemoParts::Metal({0.34f, 0.34f, 0.37f}, 0.55f, 48.0f);
    }
}

FWxRenderingStyle* Plain(PKeSegment* segment, const WBxString16& name, const QGxMaterial& material) {
    FWxRenderingStyle* style = FWxRenderingStyle::CreateStyle(segment, name, FWxStyle::eEditable);
    style->SetRenderAttributes(material);
    return style;
}

} // namespace

bool DemoMaterials::Assign(PKeDatabase& document, ExRootNode* root, const std::filesystem::path& folder) {
    PKeSegment* segment = document.GetSegment();
    const std::filesystem::path streaks = folder / "brushed-steel.png";
    if (!WriteStreaks(streaks))
        return false;
    FWxRenderingStyle* lacquer = Migrated(document);
    if (!lacquer)
        return false;
    FWxRenderingStyle* brushed =
        Plain(segment, L"Brushed steel", DemoParts::Metal({0.80f, 0.82f, 0.86f}, 0.35f, 24.0f));
    // The name is the path of the image written above, built from `folder` as given: a relative
    // folder gives a relative path.
    brushed->SetTextureFileName(WBxString16::FromUtf8(streaks.string()), true);

    for (TNxDisplayListNode* node : DemoAssembly::Parts(root)) {
        const std::int32_t part = DemoAssembly::PartOf(node);
        TNxDisplayList* list = node->GetDisplayList().GetTarget();
        TNxDisplayListItem* faces = list ? list->FindItem(kFaces).GetTarget() : nullptr;
        // A node without a list, or whose list has no faces item, keeps what it has, and Assign
        // still returns true.
        if (!faces)
            continue;
        // The plate and the bracket take the two styles made before the loop; for any other part
        // Plain makes one named after it, in its own metal.
        FWxRenderingStyle* style = nullptr;
        if (part == static_cast<std::int32_t>(DemoPart::kPlate))
            style = brushed;
        else if (part == static_cast<std::int32_t>(DemoPart::kBracket))
            style = lacquer;
        else
            style = Plain(segment, DemoAssembly::PartName(part), MetalOf(part));
        SmartPtr<TNxPrimAttrStack> stack = faces->GetAttributes(true);
        // Make put a colour material on the faces. It comes off before the colour style goes on,
        // so that the style alone supplies the material.
        stack->Remove(TNxPrimitiveAttrType::eColorMaterial);
        auto* attr = TNxNewIn<PMxColorStylePrimAttr>(segment, PKeRef<FWxRenderingStyle>(style), 1);
        // The stored colour part carries the style's material from the start, as every save leaves it.
        attr->SetMaterial(attr->GetMaterial());
        stack->Push(attr);
    }
    return true;
}
