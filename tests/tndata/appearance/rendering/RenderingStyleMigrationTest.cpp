/*
 * Feeds version 16 style elements to MigrateStyleFromXML and checks which material each resulting
 * style ends up with: the library's own asset, a scaled copy of it, or a newly built generic one.
 * The choice depends on whether the element still has the values of its record in the migration
 * table. Migrated styles are also registered in a global collection for the library, which is how
 * a second migration of the same element is recognised. That collection and the switch for generic
 * conversion outlive a single test, so the fixture resets both afterwards.
 */
#include "appearance/rendering/ColorMigrationHelper.h"
#include "jp/MavrinLib.h"
#include "jp/MavrinUtil.h"
#include "jp/StylesManager.h"
#include "tndata/appearance/rendering/RenderingStyleFixture.h"

#include <map>

namespace {

using U = JPxMavrinUtil;

/// Version 16 elements of the standard library's legacy styles.
class RenderingStyleMigration : public RenderingStyleTest {
protected:
    static constexpr std::int32_t kVersion = 16;

    void SetUp() override {
        RenderingStyleTest::SetUp();
        m_lib = JPxMavrinLibManager::GetMavrinLibManager(1)->GetSystemPhysicalLib();
        ASSERT_NE(m_lib, nullptr);
        // Migrate passes the same library id, so the styles it adds turn up in this collection.
        m_collection = JPxGlobalStylesManager::GetInstance()->GetCollection(JPxStylesManager::c_RenderingCollection,
                                                                            m_lib->GetLibraryId(), true);
    }
    // A style left behind could be matched by the migration in the next test, and the switch,
    // which one test turns on, would keep every later style from taking its library material.
    void TearDown() override {
        for (FWxStyle* style : m_collection->GetStyles())
            m_collection->RemoveStyle(style);
        U::SetMigrateColorStylesToGeneric(false);
        RenderingStyleTest::TearDown();
    }

    /// The "Chrome" style as the library ships it, with attributes replaced by `changes`.
    static JPxXmlElement Chrome(const std::map<std::wstring, std::wstring>& changes = {}, bool named = true) {
        // These values have to agree with the table's record for Chrome. If one differs, the style
        // counts as customised and no longer takes the library material.
        JPxXmlElement e(L"Style");
        std::map<std::wstring, std::wstring> a{{L"InternalName", L"1:Chrome\n"},
                                               {L"EditFlag", L"0"},
                                               {L"Ambient", L"0.3 0.3 0.3 1"},
                                               {L"Diffuse", L"0.85 0.85 0.88 1"},
                                               {L"Specular", L"1 1 1 1"},
                                               {L"Emissive", L"0 0 0 1"},
                                               {L"Shininess", L"100"},
                                               {L"IsMasked", L"0"},
                                               {L"Mask", L"0 0 0 0"},
                                               {L"Opacity", L"100"},
                                               {L"Scale", L"1"},
                                               {L"Rotation", L"0"},
                                               {L"TextureFile", L""},
                                               {L"ShowBackFaces", L"0"},
                                               {L"Category", L"Metal"},
                                               {L"Refraction", L"1"},
                                               {L"BumpMapAmount", L"1"},
                                               {L"BumpMapScale", L"1"},
                                               {L"BumpMapRotation", L"0"},
                                               {L"MavrinMaterialId", L"CvnGen-030"},
                                               {L"MavrinMaterialScale", L"1"},
                                               {L"MavrinMaterialRotation", L"0"}};
        // Changes overwrite the defaults by attribute name, and a name that is not among them is
        // added.
        for (const auto& [k, v] : changes)
            a[k] = v;
        for (const auto& [k, v] : a)
            e[WBxString16(k)] = WBxString16(v);
        // The English name (1033) comes first and the German one (1031) second. A test below
        // replaces children()[0] and relies on this order.
        if (named) {
            JPxXmlElement name(L"Name");
            name[L"Language"] = 1033;
            name[L"Description"] = L"Polished\nchrome";
            name.text(L"Chrome");
            e.push_back(name);
            JPxXmlElement german(L"Name");
            german[L"Language"] = 1031;
            german.text(L"Chrom");
            e.push_back(german);
        }
        return e;
    }

    // Receives the output arguments of one migration and owns the style, which it deletes at the
    // end of its scope. It is handed on by reference because a copy would delete the same style
    // twice. inCollection starts as true so that the check in Migrate shows the migration really
    // wrote false.
    struct Migrated {
        WBxResult result;
        FWxRenderingStyle* style = nullptr;
        bool nameMigrated = false;
        bool inCollection = true;
        ~Migrated() { delete style; }
    };
    // For first migrations only, since it expects the style not to be in the collection yet. Tests
    // that migrate the same name again call MigrateStyleFromXML directly.
    void Migrate(const JPxXmlElement& e, Migrated& m) {
        m.result = FWxRenderingStyle::MigrateStyleFromXML(e, kVersion, m_lib->GetLibraryId(), m.style, m.nameMigrated,
                                                          m.inCollection);
        ASSERT_NE(m.style, nullptr);
        EXPECT_FALSE(m.inCollection);
    }

    JPxMavrinLib* m_lib = nullptr;
    FWxStylesCollection* m_collection = nullptr;
};

} // namespace

TEST_F(RenderingStyleMigration, AStyleWithItsFactoryValuesTakesTheMappedLibraryMaterial) {
    const JPxMavrinAssetPtr library = m_lib->GetAssetInstance(L"CvnGen-030");
    Migrated m;
    Migrate(Chrome(), m);
    // Compares pointers, not values: an unchanged style shares the library's asset instead of
    // holding a copy.
    EXPECT_EQ(m.style->GetMavrinAssetInstance(false), library) << "the library's own material";
    EXPECT_FALSE(m.style->HasFlags(FWxMavrinStyleBase::kCustomized));
    EXPECT_EQ(m.style->GetStyleName(), L"Chrome");
    // The element has a bare line feed in the description, and the style gets a carriage return
    // and line feed.
    EXPECT_EQ(m.style->GetStyleDescription(), L"Polished\r\nchrome");
    EXPECT_EQ(m.style->GetMavrinAssetGUID(), m_lib->GetGUIDByID(L"CvnGen-030"));
    // The code reported, as a warning, when a style was added to the collection. A repeated
    // migration must come back without it.
    EXPECT_EQ(m.result.Code(), 0xA02F0019u);
    EXPECT_TRUE(m.result.IsWarning());
    EXPECT_EQ(m_collection->FindStyle(L"Chrome"), m.style);
    EXPECT_EQ(m_collection->GetMigratedStyleName(L"Chrome"), L"Chrome");
}

TEST_F(RenderingStyleMigration, TheSameStyleMigratedAgainIsFoundInTheCollection) {
    // One pass with the factory values, which share the library asset, and one with a changed
    // diffuse colour, which leads to a generic material. Both kinds must be recognised the second
    // time.
    for (const auto& changes : {std::map<std::wstring, std::wstring>{}, {{L"Diffuse", L"0.1 0.2 0.3 1"}}}) {
        Migrated first;
        Migrate(Chrome(changes), first);
        EXPECT_EQ(first.result.Code(), 0xA02F0019u);
        Migrated again;
        again.result = FWxRenderingStyle::MigrateStyleFromXML(Chrome(changes), kVersion, m_lib->GetLibraryId(),
                                                              again.style, again.nameMigrated, again.inCollection);
        ASSERT_NE(again.style, nullptr);
        EXPECT_TRUE(again.inCollection) << "customised: " << !changes.empty();
        EXPECT_TRUE(again.result.IsOk());
        EXPECT_NE(again.result.Code(), 0xA02F0019u) << "nothing was added";
        // The repeated migration makes a second style object, since both structs delete their own,
        // but the collection goes on answering with the first.
        EXPECT_EQ(m_collection->FindStyle(L"Chrome"), first.style);
        // Another material under the same name is not the same style: another library material, or a
        // customised material of other values.
        for (const auto& another : {std::map<std::wstring, std::wstring>{{L"MavrinMaterialId", L"CvnGen-045"}},
                                    {{L"Diffuse", L"0.9 0.1 0.1 1"}, {L"Shininess", L"20"}}}) {
            // The name is still Chrome in both variants, so a match by name alone would wrongly
            // set inCollection here.
            Migrated other;
            other.result = FWxRenderingStyle::MigrateStyleFromXML(Chrome(another), kVersion, m_lib->GetLibraryId(),
                                                                  other.style, other.nameMigrated, other.inCollection);
            ASSERT_NE(other.style, nullptr);
            EXPECT_FALSE(other.inCollection) << "customised: " << !changes.empty();
        }
        // Takes the style out so that the first migration of the next pass again finds nothing to
        // match.
        m_collection->RemoveStyle(first.style);
    }
}

TEST_F(RenderingStyleMigration, ACustomisedStyleBecomesANewGenericMaterial) {
    Migrated m;
    // One attribute that differs from the record is enough to make the style customised.
    Migrate(Chrome({{L"Diffuse", L"0.1 0.2 0.3 1"}}), m);
    EXPECT_TRUE(m.style->HasFlags(FWxMavrinStyleBase::kCustomized));
    const JPxMavrinAssetPtr asset = m.style->GetMavrinAssetInstance(false);
    ASSERT_TRUE(asset);
    // The changed colour cannot be written into the shared library asset, so the style needs an
    // asset of its own.
    EXPECT_NE(asset, m_lib->GetAssetInstance(L"CvnGen-030"));
    EXPECT_EQ(asset->GetSchemaName(), L"GenericSchema");
    EXPECT_EQ(asset->GetName(), L"Chrome");
    EXPECT_EQ(m.style->GetMavrinMaterialId(), L"CvnGen-030") << "its own id is kept";
}

TEST_F(RenderingStyleMigration, AScaledStyleGetsAScaledCopyAndTheLibraryStaysAsItWas) {
    // Scaled, so customised; its own material is the textured oak, which is not the table's id for Chrome.
    const JPxMavrinAssetPtr oak = m_lib->GetAssetInstance(L"CvnGen-045");
    // Read before the migration, to serve as the baseline for both the copy and the library's own
    // image.
    double libraryScale = 0;
    ASSERT_TRUE(
        U::GetPropertyValue(U::GetConnectedAsset(oak, L"generic_diffuse"), L"unifiedbitmap_UScale", libraryScale));
    Migrated m;
    Migrate(Chrome({{L"MavrinMaterialScale", L"2"}, {L"MavrinMaterialId", L"CvnGen-045"}}), m);
    const JPxMavrinAssetPtr asset = m.style->GetMavrinAssetInstance(false);
    ASSERT_TRUE(asset);
    EXPECT_NE(asset, oak);
    EXPECT_EQ(asset->GetName(), L"Chrome") << "the copy carries the style's name";
    double scale = 0;
    ASSERT_TRUE(U::GetPropertyValue(U::GetConnectedAsset(asset, L"generic_diffuse"), L"unifiedbitmap_UScale", scale));
    // The scale is stored as its inverse, so a material scale of 2 halves the value. The copy has
    // to include the connected image as well: rescaling works in place and would otherwise change
    // the library's oak for every style that uses it.
    EXPECT_EQ(scale, libraryScale / 2.0);
    double after = 0;
    ASSERT_TRUE(U::GetPropertyValue(U::GetConnectedAsset(oak, L"generic_diffuse"), L"unifiedbitmap_UScale", after));
    EXPECT_EQ(after, libraryScale);
    EXPECT_EQ(oak->GetName(), L"Oak");
}

TEST_F(RenderingStyleMigration, ANamelessStyleIsAnErrorThatStaysAnError) {
    Migrated m;
    Migrate(Chrome({}, false), m);
    // The error must survive the steps that follow it, which still produce a style with a
    // material. The warning for an added style must not replace it.
    EXPECT_TRUE(m.result.IsError());
    EXPECT_EQ(m.result.Code(), 0xE02F0005u);
    EXPECT_TRUE(m.style->GetMavrinAssetInstance(false)) << "a style is made all the same";
}

TEST_F(RenderingStyleMigration, AnUnknownStyleIsCustomisedAndAGenericSwitchAlwaysConverts) {
    Migrated unknown;
    Migrate(Chrome({{L"InternalName", L"My own"}}), unknown);
    // Its display name is a record's name, so that record is its reference: it has the factory values.
    EXPECT_FALSE(unknown.style->HasFlags(FWxMavrinStyleBase::kCustomized));

    JPxXmlElement strange = Chrome({{L"InternalName", L"My own"}});
    // With the English name replaced as well, neither the internal name nor the display name leads
    // to a record. The German name Chrom is still there but does not help. Without a reference the
    // style counts as customised.
    strange.children()[0].text(L"Nothing known");
    Migrated m;
    Migrate(strange, m);
    EXPECT_TRUE(m.style->HasFlags(FWxMavrinStyleBase::kCustomized));
    ASSERT_TRUE(m.style->GetMavrinAssetInstance(false));
    EXPECT_NE(m.style->GetMavrinAssetInstance(false), m_lib->GetAssetInstance(L"CvnGen-030"));

    // The same element took the library's asset in the first test. With the switch on, even
    // unchanged factory values are converted into a separate material, while the style keeps its
    // name.
    U::SetMigrateColorStylesToGeneric(true);
    Migrated generic;
    Migrate(Chrome(), generic);
    EXPECT_NE(generic.style->GetMavrinAssetInstance(false), m_lib->GetAssetInstance(L"CvnGen-030"));
    EXPECT_EQ(generic.style->GetStyleName(), L"Chrome");
    EXPECT_FALSE(generic.nameMigrated);
}

TEST_F(RenderingStyleMigration, LegacyValuesCompareImagesAndIgnoreMaterialIds) {
    FWxRenderingStyle* a = FWxRenderingStyle::CreateStyle(PKe::TransientSegment(1), L"A", 1);
    FWxRenderingStyle* b = FWxRenderingStyle::CreateStyle(PKe::TransientSegment(1), L"B", 1);
    // The two styles differ in name and material id, and neither takes part in the comparison of
    // values.
    a->SetMavrinMaterialId(L"one");
    b->SetMavrinMaterialId(L"two");
    EXPECT_TRUE(a->IsValueEqualTo(PKeRef<FWxRenderingStyle>(b)));
    a->SetCutoutImageFileName(L"D:\\holes.png", false);
    EXPECT_FALSE(a->IsValueEqualTo(PKeRef<FWxRenderingStyle>(b))) << "cutout images count";
    b->SetCutoutImageFileName(L"D:\\holes.png", false);
    // The same comparison reached through a reference to the base class.
    EXPECT_TRUE(a->LegacyValueEqual(PKeRef<FWxMavrinStyleBase>(b)));
    EXPECT_FALSE(a->IsValueEqualTo(nullptr));
    delete a;
    delete b;
}

TEST_F(RenderingStyleMigration, TheTableFindsRecordsByTrimmedNameAndTranslates) {
    FWxColorMigrationHelper& table = FWxColorMigrationHelper::Get();
    // Spaces and line breaks around the name are ignored on lookup, which matters because stored
    // internal names end in a line feed, as in "1:Chrome\n".
    EXPECT_EQ(table.GetMappingMavrinMaterialId(L"  1:Red\n "), L"CvnGen-012");
    EXPECT_EQ(table.GetMappingMavrinMaterialId(L"1:red\n"), L"") << "names keep their case";
    WBxString16 out;
    // Translates from the given language into the table's English name. "Rot" is found as a German
    // name (1031), but not when it is looked up as an English one (1033).
    EXPECT_TRUE(table.TranslateName(L"Rot", 1031, out));
    EXPECT_EQ(out, L"Red");
    EXPECT_FALSE(table.TranslateName(L"Rot", 1033, out));
    EXPECT_TRUE(table.TranslateCategory(L"Holz", 1031, out));
    EXPECT_EQ(out, L"Wood");
    EXPECT_EQ(table.GetMavrinMaterialName(L"", 1033), L"");
    // Compares the display name with the one the table has for the internal name: Red belongs to
    // 1:Red, so only Crimson counts as a rename.
    EXPECT_FALSE(table.IsStyleNameChanged(L"1:Red\n", L"Red"));
    EXPECT_TRUE(table.IsStyleNameChanged(L"1:Red\n", L"Crimson"));
}
