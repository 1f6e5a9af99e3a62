#include "jp/Style.h"

#include "jp/LayerStyle.h"
#include "jp/LocalStylesManager.h"
#include "jp/MavrinLib.h"
#include "jp/MavrinUtil.h"
#include "jp/StyleRef.h"
#include "jp/StylesManager.h"
#include "jp/XmlUtil.h"
#include "pke/Clone.h"
#include "pke/Database.h"
#include "pke/Meta.h"
#include "pke/Persist.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

PKeMetaType* BaseMeta() { return _InitMeta(static_cast<const FWxMavrinStyleBase*>(nullptr)); }

FWxMavrinStyleBase* MakeStyle(PKeSegment* segment, const WBxString16& name) {
    return new (BaseMeta(), segment) FWxMavrinStyleBase(name, FWxStyle::eEditable);
}

FWxMavrinStyleBase* OnlyStyle(PKeSegment& segment) {
    for (PKeVMeta* object : segment.Objects())
        if (auto* style = dynamic_cast<FWxMavrinStyleBase*>(object))
            return style;
    return nullptr;
}

} // namespace

TEST(JPxStyleRef, CountsUsesThroughCopyAssignmentAndDestruction) {
    PKeDatabase db(L"doc");
    FWxMavrinStyleBase* a = MakeStyle(db.GetSegment(), L"A");
    FWxMavrinStyleBase* b = MakeStyle(db.GetSegment(), L"B");
    {
        JPxStyleRef<FWxMavrinStyleBase> first(a);
        EXPECT_EQ(a->GetUseCount(), 1);
        JPxStyleRef<FWxMavrinStyleBase> second(first);
        EXPECT_EQ(a->GetUseCount(), 2);
        const auto& alias = second;
        second = alias;
        EXPECT_EQ(a->GetUseCount(), 2);
        second = PKeRef<FWxMavrinStyleBase>(b);
        EXPECT_EQ(a->GetUseCount(), 1);
        EXPECT_EQ(b->GetUseCount(), 1);
        first = second;
        EXPECT_EQ(a->GetUseCount(), 0);
        EXPECT_EQ(b->GetUseCount(), 2);

        // Set without counting; the holder's restore counts it. Every use counts, so that a holder that
        // counts itself twice shows, and a release without a use changes nothing.
        JPxStyleRef<FWxMavrinStyleBase> loaded;
        loaded.SetUncounted(PKeRef<FWxStyle>(a));
        EXPECT_EQ(a->GetUseCount(), 0);
        a->IncrementUseCountAfterReset(&loaded);
        EXPECT_EQ(a->GetUseCount(), 1);
        a->IncrementUseCountAfterReset(&loaded);
        EXPECT_EQ(a->GetUseCount(), 2);
        EXPECT_EQ(a->GetUseCountOf(&loaded), 2);
        a->ReleaseUse(&loaded);
        JPxStyleUtil::ReferenceCount(&loaded, PKeRef<FWxStyle>(a), PKeRef<FWxStyle>(b));
        EXPECT_EQ(a->GetUseCount(), 0);
        EXPECT_EQ(b->GetUseCount(), 3);
        a->ReleaseUse(&loaded);
        EXPECT_EQ(a->GetUseCount(), 0);
        EXPECT_EQ(a->GetUseCountOf(&loaded), 0);
        JPxStyleUtil::ReferenceCount(&loaded, PKeRef<FWxStyle>(b), PKeRef<FWxStyle>(a));
    }
    EXPECT_EQ(a->GetUseCount(), 0);
    EXPECT_EQ(b->GetUseCount(), 0);
}

TEST(JPxStyleRef, AReferenceOutlivesItsStyle) {
    PKeDatabase db(L"doc");
    FWxMavrinStyleBase* a = MakeStyle(db.GetSegment(), L"A");
    JPxStyleRef<FWxMavrinStyleBase> ref(a);
    delete a;
    EXPECT_TRUE(ref.IsNotNull());
    EXPECT_FALSE(ref.HasTarget());
    EXPECT_FALSE(ref.IsCached());
}

TEST(JPxStyleUtil, ACloneInAnotherDocumentRefersToACopyThere) {
    PKeDatabase source(L"source");
    PKeDatabase other(L"other");
    FWxMavrinStyleBase* style = MakeStyle(source.GetSegment(), L"Steel");
    FWxMavrinStyleBase* sameDoc = MakeStyle(source.GetSegment(), L"holder");
    FWxMavrinStyleBase* otherDoc = MakeStyle(other.GetSegment(), L"holder");
    PKeRef<FWxStyle> out;
    EXPECT_TRUE(JPxStyleUtil::CloneStyleReference(sameDoc, sameDoc, PKeRef<FWxStyle>(style), out, nullptr));
    EXPECT_FALSE(JPxStyleUtil::CloneStyleReference(sameDoc, otherDoc, PKeRef<FWxStyle>(style), out, nullptr));
    ASSERT_TRUE(out.GetTarget());
    EXPECT_EQ(PKe::DatabaseOf(out.GetTarget()), &other);
    EXPECT_EQ(out->GetStyleName(), L"Steel");
    EXPECT_FALSE(JPxStyleUtil::CloneStyleReference(sameDoc, otherDoc, nullptr, out, nullptr));
    EXPECT_TRUE(out.IsNull());
}

TEST(FWxStylesCollection, ListsStylesOnceByNameWithoutOwningThem) {
    PKeDatabase db(L"doc");
    FWxMavrinStyleBase* a = MakeStyle(db.GetSegment(), L"A");
    FWxMavrinStyleBase* twin = MakeStyle(db.GetSegment(), L"A");
    JPxGlobalStylesManager* manager = JPxGlobalStylesManager::GetInstance();
    FWxStylesCollection* rendering = manager->GetCollection(JPxStylesManager::c_RenderingCollection, L"TestLib");
    ASSERT_TRUE(rendering);
    EXPECT_EQ(manager->GetCollection(JPxStylesManager::c_RenderingCollection, L"TestLib", false), rendering);
    EXPECT_FALSE(manager->GetCollection(JPxStylesManager::c_RenderingCollection, L"Unknown", false));

    EXPECT_TRUE(rendering->AddStyleUnique(a));
    EXPECT_FALSE(rendering->AddStyleUnique(a));
    EXPECT_FALSE(rendering->AddStyleUnique(twin));
    EXPECT_EQ(a->GetOwningCollection(), rendering);
    EXPECT_EQ(rendering->FindStyle(L"A"), a);
    rendering->AddMigratedStyleNameMap(L"Old", L"A");
    EXPECT_EQ(rendering->GetMigratedStyleName(L"Old"), L"A");

    delete a; // the maker ends the style; the collection forgets it
    EXPECT_FALSE(rendering->FindStyle(L"A"));
    EXPECT_TRUE(rendering->AddStyleUnique(twin));
    EXPECT_TRUE(rendering->RemoveStyle(twin));
    EXPECT_EQ(twin->GetOwningCollection(), nullptr);
}

TEST(FWxStyle, RepairStyleNameTable) {
    struct Row {
        const wchar_t* in;
        const wchar_t* out;
        bool changed;
    };
    for (const Row& r : {Row{L"Steel", L"Steel", false}, Row{L"  Steel ", L"Steel", true},
                         Row{L"a/b:c", L"a_b_c", true}, Row{L"tab\there", L"tab_here", true}, Row{L"", L"", false}}) {
        WBxString16 name = r.in;
        EXPECT_EQ(FWxStyle::RepairStyleName(name), r.changed) << name.ToUtf8();
        EXPECT_EQ(name, r.out);
    }
}

TEST(FWxMavrinStyleBase, EditsGoToAPrivateCopyAndTheLibraryStaysAsItWas) {
    JPxMavrinLib* lib = JPxMavrinLibManager::GetMavrinLibManager(1)->GetSystemPhysicalLib();
    ASSERT_TRUE(lib);
    PKeDatabase db(L"doc");
    FWxMavrinStyleBase* style = MakeStyle(db.GetSegment(), L"Red");
    style->SetupMavrinInfo(lib, L"CvnGen-012");
    EXPECT_EQ(style->GetMavrinAssetGUID(), lib->GetGUIDByID(L"CvnGen-012"));
    const JPxMavrinAssetPtr shared = style->GetMavrinAssetInstance(true);
    ASSERT_EQ(shared, lib->GetAssetInstance(L"CvnGen-012"));
    style->SetFlags(0);

    JPxAssetPropDataSet values;
    values.AddDouble(L"generic_glossiness", 0.25);
    EXPECT_TRUE(style->SetMavrinData(&values));
    EXPECT_TRUE(style->HasFlags(FWxMavrinStyleBase::kLegacyValuesStale));
    double gloss = 0;
    ASSERT_TRUE(JPxMavrinUtil::GetPropertyValue(style->GetMavrinAssetInstance(false), L"generic_glossiness", gloss));
    EXPECT_EQ(gloss, 0.25);
    ASSERT_TRUE(JPxMavrinUtil::GetPropertyValue(shared, L"generic_glossiness", gloss));
    EXPECT_EQ(gloss, 0.8);

    // Asking for the asset to edit does not mark the legacy values, setting one does.
    style->SetFlags(0);
    EXPECT_TRUE(style->GetEditMavrinAssetInstance(true));
    EXPECT_FALSE(style->HasFlags(FWxMavrinStyleBase::kLegacyValuesStale));
    style->SetMavrinAssetInstance(shared, true);
    EXPECT_TRUE(style->HasFlags(FWxMavrinStyleBase::kLegacyValuesStale));
}

TEST(FWxMavrinStyleBase, SaveAndLoadKeepNamesFlagsAndAPrivateMaterial) {
    PKeDatabase db(L"doc");
    FWxMavrinStyleBase* style = MakeStyle(db.GetSegment(), L"Custom");
    style->AssignInternalName(L"custom-1");
    style->AddNameTranslation({0x0407, L"Eigen"});
    style->SetFlags(FWxMavrinStyleBase::kHidden | FWxMavrinStyleBase::kCustomized);
    JPxMavrinAssetPtr asset =
        JPxMavrinLibManager::GetMavrinLibManager(1)->InstantiateAsset(L"GenericSchema", L"", L"Custom");
    ASSERT_TRUE(JPxMavrinUtil::SetPropertyValue(asset, L"generic_diffuse", QGxColor(0.1f, 0.2f, 0.3f, 1.0f)));
    style->SetMavrinAssetInstance(asset, false);
    style->SetMavrinMaterialId(L"Custom-Id");

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveDatabase(db, bytes).IsOk());
    WBxResult result;
    auto loaded = PKe::LoadDatabase(bytes, &result);
    ASSERT_NE(loaded, nullptr) << result.Describe().ToUtf8();
    FWxMavrinStyleBase* back = OnlyStyle(*loaded->GetSegment());
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == *style);
    EXPECT_EQ(back->GetFlags(), style->GetFlags());
    EXPECT_EQ(back->GetTranslations().at(0x0407).name, L"Eigen");
    ASSERT_TRUE(back->GetMavrinAssetInstance(false));
    EXPECT_NE(back->GetMavrinAssetInstance(false), asset);
    EXPECT_TRUE(back->GetMavrinAssetInstance(false)->IsEqual(*asset, true, true));

    PKeCloneCommander commander;
    auto* clone = dynamic_cast<FWxMavrinStyleBase*>(commander.Run(style));
    ASSERT_TRUE(clone);
    EXPECT_TRUE(*clone == *style);
    EXPECT_NE(clone->GetMavrinAssetInstance(false), asset) << "a private material is copied with its style";
}

TEST(JPxLayerStyle, StoresAndClonesItsLayerValues) {
    PKeDatabase db(L"doc");
    auto* layer = new (_InitMeta(static_cast<const JPxLayerStyle*>(nullptr)), db.GetSegment()) JPxLayerStyle(L"Hidden");
    layer->SetVisible(false);
    layer->SetColor(QGxColor(0.25f, 0.5f, 0.75f, 1.0f));
    QGxLineStyle dashed;
    dashed.SetWidth(3.0f);
    layer->SetLineStyle(dashed);
    EXPECT_EQ(layer->GetInternalStylesCollectionName(), JPxStylesManager::c_LayerCollection);

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveDatabase(db, bytes).IsOk());
    WBxResult result;
    auto loaded = PKe::LoadDatabase(bytes, &result);
    ASSERT_NE(loaded, nullptr) << result.Describe().ToUtf8();
    JPxLayerStyle* back = nullptr;
    for (PKeVMeta* object : loaded->GetSegment()->Objects())
        if (auto* l = dynamic_cast<JPxLayerStyle*>(object))
            back = l;
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(*back == *layer);
    EXPECT_FALSE(back->Visible());
    EXPECT_TRUE(back->Printable());
    EXPECT_EQ(back->LineStyle().GetWidth(), 3.0f);

    PKeCloneCommander commander;
    auto* clone = dynamic_cast<JPxLayerStyle*>(commander.Run(layer));
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(*clone == *layer);
    clone->SetPrintable(false);
    EXPECT_FALSE(*clone == *layer);
}

TEST(JPxLocalStylesManager, KeepsItsViewsAndAPositiveMinorGridThroughSaveAndLoad) {
    JPxLocalStylesManager::SetSystemDefaultFrontAndUpViews(BqGeVector3d(1, 0, 0), BqGeVector3d(0, 0, 1));
    PKeDatabase db(L"doc");
    auto* manager =
        new (_InitMeta(static_cast<const JPxLocalStylesManager*>(nullptr)), db.GetSegment()) JPxLocalStylesManager();
    JPxLocalStylesManager::SetSystemDefaultFrontAndUpViews(BqGeVector3d(0, 0, -1), BqGeVector3d(0, 1, 0));
    EXPECT_EQ(manager->GetFrontView(), BqGeVector3d(1, 0, 0));
    JPxSceneOptions& options = manager->GetSceneOptions();
    EXPECT_GT(options.GetGroundPlaneMinor(), 0.0);
    for (double bad : {0.0, -1.0, std::nan("")})
        EXPECT_FALSE(options.SetGroundPlaneMinor(bad));
    EXPECT_TRUE(options.SetGroundPlaneMinor(0.635));
    options.SetGroundPlaneMajor(7);
    options.SetGroundPlaneColor(QGxColor(0.1f, 0.2f, 0.3f, 1.0f));
    FWxStylesCollection* layers = manager->GetCollection(JPxStylesManager::c_LayerCollection);
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->GetStylesManager(), manager);

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveDatabase(db, bytes).IsOk());
    WBxResult result;
    auto loaded = PKe::LoadDatabase(bytes, &result);
    ASSERT_NE(loaded, nullptr) << result.Describe().ToUtf8();
    JPxLocalStylesManager* back = nullptr;
    for (PKeVMeta* object : loaded->GetSegment()->Objects())
        if (auto* m = dynamic_cast<JPxLocalStylesManager*>(object))
            back = m;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetFrontView(), BqGeVector3d(1, 0, 0));
    EXPECT_EQ(back->GetUpView(), BqGeVector3d(0, 0, 1));
    EXPECT_EQ(back->GetSceneOptions().GetGroundPlaneMinor(), 0.635);
    EXPECT_EQ(back->GetSceneOptions().GetGroundPlaneMajor(), 7);
    EXPECT_EQ(back->GetSceneOptions().GetGroundPlaneColor(), QGxColor(0.1f, 0.2f, 0.3f, 1.0f));
}

TEST(XmlUtil, ColourTextReadsBackTheSameFloats) {
    JPxXmlElement e(L"Style");
    for (const QGxColor& c :
         {QGxColor(0.1f, 0.2f, 1.0f / 3.0f, 0.7f), QGxColor(1e-8f, 123456.789f, -0.0f, 1.0f), QGxColor::notAColor}) {
        e[L"Colour"] = XmlUtil::ToString(c);
        EXPECT_EQ(XmlUtil::GetColor(e, L"Colour"), c);
    }
    e[L"Colour"] = L"1 2 three 4";
    EXPECT_EQ(XmlUtil::GetColor(e, L"Colour"), QGxColor());
    EXPECT_EQ(XmlUtil::GetColor(e, L"Missing"), QGxColor());
}
