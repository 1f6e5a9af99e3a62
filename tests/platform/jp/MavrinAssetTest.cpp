#include "jp/MavrinAsset.h"

#include "jp/MavrinLib.h"
#include "jp/MavrinLibPathUtil.h"
#include "jp/MavrinUnits.h"
#include "jp/MavrinUtil.h"

#include <gtest/gtest.h>

#include <set>

using veltrin::platform::assets::IAssetInstance;
using U = JPxMavrinUtil;

namespace {

JPxMavrinAssetPtr TexturedGeneric(const WBxString16& url) {
    JPxMavrinAssetPtr generic = IAssetInstance::Instantiate(L"GenericSchema", L"Lib", L"Textured");
    JPxMavrinAssetPtr bitmap = IAssetInstance::Instantiate(L"UnifiedBitmapSchema", L"Lib", L"Image");
    EXPECT_TRUE(U::SetPropertyValue(bitmap, L"unifiedbitmap_Bitmap", url));
    EXPECT_TRUE(U::SetConnectedAsset(generic, L"generic_diffuse", bitmap));
    return generic;
}

} // namespace

TEST(MavrinAsset, SchemaDefaultsAreOrderedAndValuesAreTyped) {
    JPxMavrinAssetPtr a = IAssetInstance::Instantiate(L"GenericSchema", L"Lib", L"Name");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetDefinitionName(), L"Generic");
    EXPECT_EQ(a->GetProperty(0).name, L"generic_diffuse");
    EXPECT_FALSE(IAssetInstance::Instantiate(L"NoSuchSchema", L"", L""));

    double fade = 0;
    EXPECT_TRUE(U::GetPropertyValue(a, L"generic_diffuse_image_fade", fade));
    EXPECT_EQ(fade, 1.0);
    // A value of another kind than the property's is neither written nor read.
    EXPECT_FALSE(U::SetPropertyValue(a, L"generic_diffuse", 0.5));
    EXPECT_FALSE(U::SetPropertyValue(a, L"generic_is_metal", 1.0));
    EXPECT_FALSE(U::SetPropertyValue(a, L"no_such_property", 1.0));
    QGxColor c;
    EXPECT_FALSE(U::GetPropertyValue(a, L"generic_glossiness", c));
    const QGxColor odd(0.1f, 0.2f, 1.0f / 3.0f, 0.7f);
    EXPECT_TRUE(U::SetPropertyValue(a, L"generic_diffuse", odd));
    EXPECT_TRUE(U::GetPropertyValue(a, L"generic_diffuse", c));
    EXPECT_EQ(c, odd);
}

TEST(MavrinAsset, EveryGenericAndBitmapPropertyTheConversionWritesExists) {
    const JPxMavrinAssetPtr g = IAssetInstance::Instantiate(L"GenericSchema", L"", L"");
    const JPxMavrinAssetPtr b = IAssetInstance::Instantiate(L"UnifiedBitmapSchema", L"", L"");
    for (const wchar_t* name : {L"generic_diffuse",
                                L"generic_diffuse_image_fade",
                                L"common_Tint_toggle",
                                L"common_Tint_color",
                                L"generic_is_metal",
                                L"generic_glossiness",
                                L"generic_self_illum_luminance",
                                L"generic_self_illum_filter_map",
                                L"generic_self_illum_color_temperature",
                                L"generic_reflectivity_at_0deg",
                                L"generic_reflectivity_at_90deg",
                                L"generic_transparency",
                                L"generic_transparency_image_fade",
                                L"generic_refraction_translucency_weight",
                                L"generic_refraction_index",
                                L"generic_backface_cull",
                                L"generic_bump_amount",
                                L"generic_bump_map",
                                L"generic_cutout_opacity",
                                L"category"})
        EXPECT_TRUE(g->FindProperty(name)) << WBxString16(name).ToUtf8();
    for (const wchar_t* name : {L"unifiedbitmap_Bitmap", L"unifiedbitmap_WAngle", L"unifiedbitmap_RealWorldScaleX",
                                L"unifiedbitmap_RealWorldScaleY", L"unifiedbitmap_UScale", L"unifiedbitmap_Invert"})
        EXPECT_TRUE(b->FindProperty(name)) << WBxString16(name).ToUtf8();
    EXPECT_EQ(U::GetPropertyUnits(b, L"unifiedbitmap_RealWorldScaleX"), JPxMavrinUnits::kInches);
}

TEST(MavrinAsset, CloneIsDeepAndComparesEqualUntilChanged) {
    JPxMavrinAssetPtr source = TexturedGeneric(L"C:\\tex\\a.png");
    JPxMavrinAssetPtr copy = U::CloneGlobalAssetInstance(source);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), source.get());
    EXPECT_TRUE(copy->IsEqual(*source, true, true));

    JPxMavrinAssetPtr copiedImage = U::GetConnectedAsset(copy, L"generic_diffuse");
    ASSERT_TRUE(copiedImage);
    EXPECT_NE(copiedImage, U::GetConnectedAsset(source, L"generic_diffuse"));
    EXPECT_TRUE(U::SetPropertyValue(copiedImage, L"unifiedbitmap_Bitmap", WBxString16(L"C:\\tex\\b.png")));
    EXPECT_FALSE(copy->IsEqual(*source, false, false));
    WBxString16 url;
    EXPECT_TRUE(U::GetTextureUrlPropertyValue(U::GetConnectedAsset(source, L"generic_diffuse"), url));
    EXPECT_EQ(url, L"C:\\tex\\a.png");

    JPxMavrinAssetPtr renamed = U::RenameAssetInstance(source, L"Other");
    EXPECT_EQ(renamed->GetName(), L"Other");
    EXPECT_EQ(source->GetName(), L"Textured");
    EXPECT_TRUE(renamed->IsEqual(*source, false, true));
    EXPECT_FALSE(renamed->IsEqual(*source, true, true));
}

TEST(MavrinAsset, ConnectionsNeverFormACycle) {
    JPxMavrinAssetPtr a = TexturedGeneric(L"x.png");
    JPxMavrinAssetPtr image = U::GetConnectedAsset(a, L"generic_diffuse");
    JPxMavrinAssetPtr checker = IAssetInstance::Instantiate(L"CheckerSchema", L"", L"");
    EXPECT_FALSE(U::SetConnectedAsset(a, L"generic_diffuse", a));
    EXPECT_TRUE(U::SetConnectedAsset(image, L"unifiedbitmap_Bitmap", checker));
    EXPECT_FALSE(U::SetConnectedAsset(checker, L"checker_color1", a));
}

TEST(MavrinAsset, XmlFormReadsBackEqual) {
    JPxMavrinAssetPtr a = TexturedGeneric(L"Surfaces\\oak.png");
    a->SetId(L"Id-1");
    a->SetDescription(L"d");
    EXPECT_TRUE(U::SetPropertyValue(a, L"generic_glossiness", 0.1 + 0.2));
    const JPxXmlElement xml = a->ToXml();
    JPxXmlElement reparsed;
    ASSERT_TRUE(JPxXmlElement::Parse(xml.ToXml(), reparsed).IsOk());
    JPxMavrinAssetPtr back = IAssetInstance::FromXml(reparsed);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqual(*a, true, true));

    // Nesting deeper than a stored asset may is refused, not followed.
    JPxXmlElement root(L"Asset");
    root[L"Schema"] = L"GenericSchema";
    JPxXmlElement at = root;
    for (int i = 0; i <= IAssetInstance::kMaxDepth; ++i) {
        JPxXmlElement property(L"Property");
        property[L"Name"] = L"generic_diffuse";
        JPxXmlElement inner(L"Asset");
        inner[L"Schema"] = L"GenericSchema";
        property.push_back(inner);
        at.push_back(property);
        at = inner;
    }
    EXPECT_FALSE(IAssetInstance::FromXml(root));
}

// Every kind of value of every schema comes back from the XML form unchanged: changed values, texts that
// XML must escape, units other than the schema's (none where it gives inches) and connected assets.
TEST(MavrinAsset, EveryKindOfValueSurvivesTheXmlForm) {
    using veltrin::platform::assets::AssetProperty;
    using veltrin::platform::assets::PropertyType;
    std::set<PropertyType> kinds;
    for (const wchar_t* schema :
         {L"GenericSchema", L"UnifiedBitmapSchema", L"CheckerSchema", L"GradientSchema", L"TileSchema", L"NoiseSchema",
          L"MarbleSchema", L"SpeckleSchema", L"WaveSchema", L"WoodSchema", L"HardwoodSchema", L"MetalSchema"}) {
        JPxMavrinAssetPtr a = IAssetInstance::Instantiate(schema, L"Lib", L"Name");
        ASSERT_TRUE(a);
        for (std::size_t i = 0; i < a->GetPropertyCount(); ++i) {
            AssetProperty* p = a->FindProperty(a->GetProperty(i).name);
            kinds.insert(p->type);
            switch (p->type) {
            case PropertyType::eBool: p->components = {p->components.at(0) == 0.0 ? 1.0 : 0.0}; break;
            case PropertyType::eInteger: p->components = {-7.0}; break;
            case PropertyType::eColor: p->components = {0.1, 0.2 + 0.1, 1.0 / 3.0, 0.125}; break;
            case PropertyType::eText: p->text = L"<a & \"b\">\n\t c\u00e9"; break;
            case PropertyType::eFilePath: p->text = L"Surfaces\\oak & ash.png"; break;
            case PropertyType::eDoubles:
                for (double& c : p->components)
                    c = c * 3.0 + 0.1;
                p->units = p->units == JPxMavrinUnits::kInches ? 0 : JPxMavrinUnits::kCentimetres;
                break;
            case PropertyType::eNone:
                EXPECT_TRUE(U::SetConnectedAsset(a, p->name, IAssetInstance::Instantiate(L"CheckerSchema", L"", L"")));
                break;
            }
        }
        JPxXmlElement reparsed;
        ASSERT_TRUE(JPxXmlElement::Parse(a->ToXml().ToXml(), reparsed).IsOk());
        JPxMavrinAssetPtr back = IAssetInstance::FromXml(reparsed);
        ASSERT_TRUE(back) << WBxString16(schema).ToUtf8();
        EXPECT_TRUE(back->IsEqual(*a, true, true)) << WBxString16(schema).ToUtf8();
        for (std::size_t i = 0; i < a->GetPropertyCount(); ++i)
            EXPECT_EQ(back->GetProperty(i).units, a->GetProperty(i).units) << a->GetProperty(i).name.ToUtf8();
    }
    EXPECT_EQ(kinds.size(), 7u) << "every kind of property is met";
}

TEST(MavrinAsset, PropertyNamesByMeaningFollowTheSchema) {
    const JPxMavrinAssetPtr g = IAssetInstance::Instantiate(L"GenericSchema", L"", L"");
    const JPxMavrinAssetPtr b = IAssetInstance::Instantiate(L"UnifiedBitmapSchema", L"", L"");
    const JPxMavrinAssetPtr h = IAssetInstance::Instantiate(L"HardwoodSchema", L"", L"");
    struct Row {
        const wchar_t* definition;
        const wchar_t* generic;
        const wchar_t* bitmap;
    };
    for (const Row& r : {Row{JPxMavrinDefs::s_textureFileName, L"generic_diffuse", L"unifiedbitmap_Bitmap"},
                         Row{JPxMavrinDefs::s_textureOpacity, L"generic_diffuse", L"unifiedbitmap_Blend"},
                         Row{JPxMavrinDefs::s_textureScaleU, L"generic_diffuse", L"unifiedbitmap_UScale"},
                         Row{JPxMavrinDefs::s_bumpMapScaleV, L"generic_bump_map", L"unifiedbitmap_VScale"},
                         Row{JPxMavrinDefs::s_ambientColor, L"", L""},
                         Row{JPxMavrinDefs::s_transparency, L"generic_transparency", L""},
                         Row{JPxMavrinDefs::s_category, L"category", L""}}) {
        EXPECT_EQ(U::FindMavrinPropertyName(g, r.definition), r.generic) << WBxString16(r.definition).ToUtf8();
        EXPECT_EQ(U::FindMavrinPropertyName(b, r.definition), r.bitmap) << WBxString16(r.definition).ToUtf8();
        EXPECT_EQ(U::FindMavrinPropertyName(h, r.definition), L"");
    }
}

TEST(MavrinAsset, GenericInstanceUnitsAndFilePaths) {
    JPxMavrinAssetPtr g = IAssetInstance::Instantiate(L"GenericSchema", L"", L"");
    JPxMavrinAssetPtr wood = IAssetInstance::Instantiate(L"HardwoodSchema", L"", L"");
    EXPECT_EQ(U::GetGenericInstance(g), g);
    EXPECT_FALSE(U::GetGenericInstance(wood));
    ASSERT_TRUE(U::SetConnectedAsset(wood, L"common_appearance", g));
    EXPECT_EQ(U::GetGenericInstance(wood), g);

    EXPECT_DOUBLE_EQ(U::ConvertToUnits(2.0, JPxMavrinUnits::kInches, JPxMavrinUnits::kCentimetres), 5.08);
    EXPECT_DOUBLE_EQ(U::ConvertToUnits(5.08, JPxMavrinUnits::kCentimetres, JPxMavrinUnits::kInches), 2.0);
    EXPECT_EQ(U::ConvertToUnits(3.0, 0, JPxMavrinUnits::kCentimetres), 3.0);

    const WBxString16 saved = JPxMavrinLibPathUtil::GetSystemTextureLibraryPath();
    WBxString16 path;
    JPxMavrinLibPathUtil::SetSystemTextureLibraryPath(L"");
    EXPECT_FALSE(U::ResolveMavrinFilePath(L"Surfaces\\oak.png", path));
    for (const wchar_t* absolute : {L"C:\\tex\\a.png", L"\\\\server\\a.png", L"/tmp/a.png"}) {
        EXPECT_TRUE(U::ResolveMavrinFilePath(absolute, path));
        EXPECT_EQ(path, absolute);
    }
    JPxMavrinLibPathUtil::SetSystemTextureLibraryPath(L"D:\\lib");
    EXPECT_TRUE(U::ResolveMavrinFilePath(L"Surfaces\\oak.png", path));
    EXPECT_EQ(path, L"D:\\lib\\Surfaces\\oak.png");
    EXPECT_FALSE(U::ResolveMavrinFilePath(L"", path));
    JPxMavrinLibPathUtil::SetSystemTextureLibraryPath(saved);
}

TEST(MavrinLib, InstalledLibrariesAreFoundByIdNameAndGUID) {
    JPxMavrinLibManager* manager = JPxMavrinLibManager::GetMavrinLibManager(1);
    ASSERT_TRUE(manager);
    JPxMavrinLib* physical = manager->GetSystemPhysicalLib();
    ASSERT_TRUE(physical);
    ASSERT_TRUE(manager->GetSystemAppearanceLib());
    EXPECT_EQ(manager->GetActiveLib(true), physical);
    EXPECT_TRUE(U::IsSystemAppearanceLibraryExist());

    JPxMavrinAssetPtr byId = physical->GetAssetInstance(L"CvnGen-071");
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->GetLibraryId(), physical->GetLibraryId());
    const WBxGUID guid = physical->GetGUIDByID(L"CvnGen-071");
    EXPECT_FALSE(guid.IsNull());
    EXPECT_EQ(physical->GetAssetInstance(L"", guid), byId);
    EXPECT_EQ(physical->GetAssetInstanceByName(byId->GetName(), L"Default"), byId);
    EXPECT_FALSE(physical->GetAssetInstanceByName(byId->GetName(), L"Metal"));
    EXPECT_TRUE(physical->IsGlobalAsset(L"CvnGen-071", guid));
    EXPECT_FALSE(physical->IsGlobalAsset(L"CvnGen-071", WBxGUID::Create()));
    EXPECT_FALSE(physical->GetAssetInstance(L"CvnGen-071", WBxGUID::Create()));
    EXPECT_FALSE(physical->GetAssetInstance(L""));
    EXPECT_EQ(physical->GetUINameByID(L"CvnGen-071"), byId->GetName());
    EXPECT_FALSE(manager->GetThumbnailPath(byId).IsEmpty());

    // The textured material's image and the wood's look come through as connected assets.
    JPxMavrinAssetPtr oak = physical->GetAssetInstance(L"CvnGen-045");
    WBxString16 url;
    EXPECT_TRUE(U::GetTextureUrlPropertyValue(U::GetConnectedAsset(oak, L"generic_diffuse"), url));
    EXPECT_EQ(url, L"Surfaces\\oak.png");
    EXPECT_TRUE(U::GetGenericInstance(physical->GetAssetInstance(L"CvnHwd-001")));

    JPxMavrinAssetPtr made = physical->InstantiateAsset(L"UnifiedBitmap");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetSchemaName(), L"UnifiedBitmapSchema");
}

TEST(MavrinLib, AFileThatCannotBeReadAddsNoLibrary) {
    JPxMavrinLibManager* manager = JPxMavrinLibManager::GetMavrinLibManager(1);
    EXPECT_FALSE(manager->LoadLibraries(L"/nonexistent/MavrinMaterials.xml").IsOk());
    EXPECT_TRUE(manager->GetSystemPhysicalLib());
}
