/*
 * Checks how rendering styles are read from and written to XML, how the colour mapping table is
 * loaded and searched, and what the factory of the rendering collection creates. Most tests build
 * a JPxXmlElement by hand, pass it on with an explicit version and compare the values that come
 * out; the version is an argument beside the element, and the same element gives different values
 * under different versions. The mapping table is one shared object behind Get(), so the test that
 * loads its own file into it has to load the installed one again before it ends.
 */
#include "appearance/rendering/ColorMigrationHelper.h"
#include "jp/StylesManager.h"
#include "pke/Database.h"
#include "tndata/appearance/rendering/RenderingStyleFixture.h"

#include <filesystem>
#include <fstream>

namespace {

using RenderingStyleXML = RenderingStyleTest;
using Values = FWxRenderingStyle::LegacyValues;

// A failed parse is reported with EXPECT because gtest's ASSERT macros need a function that
// returns void. The caller therefore gets `v` in any case and goes on with its comparisons.
Values Parse(const JPxXmlElement& e, std::int32_t version) {
    Values v;
    EXPECT_TRUE(FWxRenderingStyle::ParseStyleDataFromXml(e, version, v));
    return v;
}

} // namespace

TEST_F(RenderingStyleXML, PathsReadByVersionAndKind) {
    struct Row {
        std::int32_t version;
        const wchar_t* file;
        const wchar_t* kind; // null: no kind attribute
        const wchar_t* texture;
        const wchar_t* bump;
        const wchar_t* reflection;
    };
    // With kind 1, version 16 puts a folder of its own before textures and bump maps, so sub\a.png
    // becomes C:\Textures\surfaces\sub\a.png, while version 18 joins it straight to C:\Textures.
    // Reflections get no such folder in either. Kind 4 leaves a full path alone. Without a kind,
    // version 18 hangs the whole D:\x\a.png behind the root for the texture but keeps only a.png
    // for the other two.
    const Row rows[] = {
        {16, L"a.png", nullptr, L"C:\\Textures\\surfaces\\a.png", L"C:\\Textures\\bumpmaps\\a.png",
         L"C:\\Textures\\a.png"},
        {18, L"sub\\a.png", L"1", L"C:\\Textures\\sub\\a.png", L"C:\\Textures\\sub\\a.png",
         L"C:\\Textures\\sub\\a.png"},
        {16, L"sub\\a.png", L"1", L"C:\\Textures\\surfaces\\sub\\a.png", L"C:\\Textures\\bumpmaps\\sub\\a.png",
         L"C:\\Textures\\sub\\a.png"},
        {18, L"D:\\x\\a.png", nullptr, L"C:\\Textures\\D:\\x\\a.png", L"C:\\Textures\\a.png", L"C:\\Textures\\a.png"},
        {18, L"D:\\x\\a.png", L"4", L"D:\\x\\a.png", L"D:\\x\\a.png", L"D:\\x\\a.png"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(WBxString16(r.file).ToUtf8() + " v" + std::to_string(r.version));
        JPxXmlElement e(L"Style");
        e[L"TextureFile"] = r.file;
        e[L"BumpMapImageFile"] = r.file;
        e[L"ReflectionImageFile"] = r.file;
        // A null kind leaves the three path attributes off the element altogether, which is a
        // different input from any number.
        if (r.kind)
            for (const wchar_t* kind : {L"TexturePath", L"BumpMapImagePath", L"ReflectionImagePath"})
                e[kind] = r.kind;
        const Values v = Parse(e, r.version);
        EXPECT_EQ(v.textureFile, r.texture);
        EXPECT_EQ(v.bumpFile, r.bump);
        EXPECT_EQ(v.reflectionFile, r.reflection);
    }
}

TEST_F(RenderingStyleXML, OlderVersionsIgnoreWhatTheyDidNotHave) {
    JPxXmlElement e(L"Style");
    // The mapping table turns this name into CvnGen-012, so the result tells whether the id came
    // from the table or from the element, which says Own.
    e[L"InternalName"] = L"1:Red\n";
    e[L"MavrinMaterialId"] = L"Own";
    e[L"MavrinMaterialScale"] = 2.0f;
    e[L"CutoutImageFile"] = L"D:\\c.png";
    e[L"CutoutImagePath"] = 4;
    e[L"CutoutScale"] = 3.0f;
    EXPECT_EQ(Parse(e, 12).mavrinMaterialId, L"CvnGen-012") << "the table's id, not the element's";
    EXPECT_EQ(Parse(e, 12).mavrinScale, 1.0f);
    // Version 15 already takes the id from the element but leaves the cutout pair at empty and 0.
    // Of the versions tried here, 16 is the first to read the cutout.
    const Values v15 = Parse(e, 15);
    EXPECT_EQ(v15.mavrinMaterialId, L"Own");
    EXPECT_EQ(v15.cutoutFile, L"");
    EXPECT_EQ(v15.cutoutScale, 0.0);
    const Values v16 = Parse(e, 16);
    EXPECT_EQ(v16.cutoutFile, L"D:\\c.png");
    EXPECT_EQ(v16.cutoutScale, 3.0);
}

TEST_F(RenderingStyleXML, WritingAndReadingBackKeepsTheLegacyValuesButNotTheProxyOnes) {
    PKeDatabase db(L"doc");
    Values in;
    // One third has no finite binary or decimal form, so the exact comparison of materials after
    // reading back would show digits lost on the way.
    in.material = QGxMaterial(QGxColor(0.1f, 0.2f, 0.3f, 1), QGxColor(0.4f, 0.5f, 1.0f / 3.0f, 0.9f),
                              QGxColor(1, 1, 1, 1), QGxColor(0, 0, 0, 1), 42.5f);
    in.textureFile = L"C:\\Textures\\surfaces\\t.png";
    in.textureOpacity = 70.0f;
    in.textureScale = 2.0f;
    in.textureRotation = 15.0f;
    // This path lies outside the texture folder and must be written as absolute, whereas the
    // texture above lies inside it and is shortened to surfaces\t.png.
    in.bumpFile = L"D:\\b.png";
    in.bumpAmount = 0.25;
    in.cutoutFile = L"C:\\Textures\\c.png";
    in.cutoutScale = 4.0;
    in.cutoutInverted = true;
    in.mavrinMaterialId = L"Id";
    in.mavrinScale = 2.0f;
    FWxRenderingStyle* s = FWxRenderingStyle::CreateStyle(db.GetSegment(), L"S", in);
    // A real colour is needed here: with the tint left at notAColor, the check after reading back
    // could not tell a dropped tint from a restored one.
    s->SetTintColor(QGxColor(1, 0, 0, 1));
    JPxXmlElement e(L"Style");
    // The returned version has to go into CreateStyle together with the element, since the meaning
    // of the path attributes depends on it.
    const std::int32_t version = s->SaveAttributes(e);
    EXPECT_EQ(e[L"TexturePath"].as_int(), FWxRenderingStyle::eAppTexturePath);
    EXPECT_EQ(e[L"TextureFile"].as_str(), L"surfaces\\t.png");
    EXPECT_EQ(e[L"BumpMapImagePath"].as_int(), FWxRenderingStyle::eAbsolutePath);
    EXPECT_EQ(e[L"MavrinMaterialHidden"].as_int(), 1);
    EXPECT_TRUE(e.has_attribute(L"MavrinGenericrefraction"));

    auto* back = dynamic_cast<FWxRenderingStyle*>(FWxRenderingStyle::CreateStyle(e, version));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetRenderAttributes(), in.material);
    EXPECT_EQ(back->GetTextureFileName(), in.textureFile);
    EXPECT_EQ(back->GetBumpMapImageFile(), in.bumpFile);
    EXPECT_EQ(back->GetCutoutImageFileName(), in.cutoutFile);
    EXPECT_EQ(back->GetTextureOpacity(), 70.0f);
    EXPECT_EQ(back->GetCutoutMaskScale(), 4.0);
    EXPECT_TRUE(back->IsCutoutImageInverted());
    EXPECT_EQ(back->GetMavrinMaterialId(), L"Id");
    EXPECT_EQ(back->GetMavrinScale(), 2.0f);
    EXPECT_EQ(back->GetTintColor(), QGxColor::notAColor) << "written, never read";
    // The styles compare equal although one has a red tint and the other none, so this comparison
    // leaves the tint out.
    EXPECT_TRUE(back->IsValueEqualTo(PKeRef<FWxRenderingStyle>(s)));
    delete back;
    delete s;
}

TEST_F(RenderingStyleXML, AMissingOrDamagedMappingFileFindsNothing) {
    FWxColorMigrationHelper& table = FWxColorMigrationHelper::Get();
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "tnd-mapping.xml";
    {
        // The inner scope closes the stream, which flushes the file before LoadFrom opens it. The
        // record named ' A ' is found as A, which makes the second record a duplicate of that
        // name.
        std::ofstream out(file);
        out << "<M><S InternalName=' A ' MappingMavrinMaterialId='first'><T Language='1033'>One</T>"
               "<T Language='1033'>Two</T></S><S InternalName='A' MappingMavrinMaterialId='second'/></M>";
    }
    ASSERT_TRUE(table.LoadFrom(WBxString16::FromUtf8(file.string())));
    EXPECT_EQ(table.GetMappingMavrinMaterialId(L"A"), L"first") << "the first record of a name stays";
    WBxString16 out;
    EXPECT_TRUE(table.TranslateName(L"One", 1033, out));
    EXPECT_FALSE(table.TranslateName(L"Two", 1033, out)) << "the first translation of a language stays";
    {
        // Opening for output empties the old file, so only an unclosed element is left for the
        // loader to reject.
        std::ofstream out(file);
        out << "<M><S InternalName='A'";
    }
    EXPECT_FALSE(table.LoadFrom(WBxString16::FromUtf8(file.string())));
    EXPECT_FALSE(table.LoadFrom(L"/nonexistent/MavrinMapping.xml"));
    // Nothing was read, so the next lookup reads the installed file again.
    EXPECT_EQ(table.GetMappingMavrinMaterialId(L"1:Red\n"), L"CvnGen-012");
    FWxRenderingStyle::LegacyValues values;
    EXPECT_TRUE(table.IsStyleCustomized(L"No such style", values, L"Nobody")) << "nothing known: customised";
    std::filesystem::remove(file);
    // Puts the installed mapping back into the shared table for tests that run later in the same
    // process.
    ASSERT_TRUE(table.LoadFrom(FWxColorMigrationHelper::MappingFilePath()));
    EXPECT_EQ(table.GetMappingMavrinMaterialId(L"1:Red\n"), L"CvnGen-012");
}

TEST_F(RenderingStyleXML, TheFactoryOfTheRenderingCollectionMakesRenderingStyles) {
    const JPxStylesFactory* factory = JPxStylesFactory::Find(JPxStylesManager::c_RenderingCollection);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->GetVersion(), 18);
    EXPECT_EQ(factory->GetSecondVersion(), 0);
    EXPECT_EQ(factory->MigrateStyle(JPxXmlElement(L"Style"), 18), nullptr);
    auto* fromLib = dynamic_cast<FWxRenderingStyle*>(factory->CreateStyleFromLib(L"CvnGen-030", L"CvnPhysical"));
    ASSERT_NE(fromLib, nullptr);
    EXPECT_EQ(fromLib->GetStyleName(), L"Polished Chrome");
    EXPECT_EQ(fromLib->GetInternalName(), L"ChromePolished");
    EXPECT_EQ(fromLib->GetMavrinLibraryId(), L"CvnPhysical");
    EXPECT_FALSE(fromLib->GetMavrinAssetGUID().IsNull());
    // An unknown library gives null even when the id is one that another library knows.
    EXPECT_EQ(factory->CreateStyleFromLib(L"CvnGen-030", L"NoSuchLibrary"), nullptr);
    JPxXmlElement e(L"Style");
    e[L"Refraction"] = 1.25;
    FWxStyle* fromXml = factory->CreateStyle(e, 18);
    ASSERT_NE(dynamic_cast<FWxRenderingStyle*>(fromXml), nullptr);
    // The static_cast relies on the ASSERT above having proved the class; 1.25 is exact in binary,
    // so plain equality is enough.
    EXPECT_EQ(static_cast<FWxRenderingStyle*>(fromXml)->GetRefraction(), 1.25);
    delete fromLib;
    delete fromXml;
}
