/*
 * Checks what happens to rendering styles when they are stored, loaded, cloned and deleted.
 * Streams of versions 0 to 17 are written by hand through OldStyle and loaded into a database,
 * while the present form goes through a real save and load. StyleUser supplies objects that refer
 * to a style, so that use counts can be followed across both. Much of the rest concerns image
 * paths: each has a state number, which is 0 for a path kept as stored, an index from 1 up for an
 * entry in the database's path table, or one of the named kPath constants. Expected paths assume
 * that the texture folder is C:\Textures.
 */
#include "appearance/rendering/ColorMigrationHelper.h"
#include "jp/MavrinLib.h"
#include "jp/MavrinLibPathUtil.h"
#include "jp/StyleRef.h"
#include "persistence/MetaTypes.h"
#include "pke/Clone.h"
#include "pke/Containers.h"
#include "pke/Database.h"
#include "pke/Meta.h"
#include "pke/Persist.h"
#include "support/pke/RawStream.h"
#include "support/pke/SegmentObjects.h"
#include "tndata/appearance/rendering/RenderingStyleFixture.h"

#include <optional>

namespace {

/// A stored object that uses a style, as the colour-style attributes do: it counts itself when restored.
class StyleUser : public PKeIDed {
public:
    StyleUser() = default;
    explicit StyleUser(const PKeStream*) {}
    PKeMetaType* GetMeta() const override { return PKeMeta<StyleUser>::Get(); }

    // Stores the reference only. Load must read exactly what this writes, and the target becomes
    // usable once FixPtrs has resolved it, which is why the use is counted in PostRestore and not
    // in Load.
    void Save(PKeStream& s) const { s.Write(ref.StoredRef()); }
    void Load(PKeStream& s) { ref.LoadStored(s); }
    void FixPtrs(PKeMetaContext& c) { ref.FixStored(c); }
    // Announces this use to the style again after a load. Each restored user adds one, so two
    // users bring the count to 2. A reference without a target is skipped.
    WBxResult PostRestore(PKeMetaContext&) {
        if (FWxRenderingStyle* style = ref.GetTarget())
            style->IncrementUseCountAfterReset(&ref);
        return {};
    }

    // Holding a target counts as a use: assigning a style raises its use count, and destroying the
    // user gives the use back.
    JPxStyleRef<FWxRenderingStyle> ref;
};

// Called from each SetUp and again as an argument when a user is created, so it must go on
// returning the same meta on repeated calls.
PKeMetaType* UserMeta() {
    // Static because the meta is given its address; a local GUID would be gone when this function
    // returns.
    static const WBxGUID library = PKeGUIDWords{0x7e57b770u, 1, 2, 3}.ToGUID();
    return PKeMeta<StyleUser>::InitPersistent<PKeIDed>(L"StyleUser", 0, 0xF18, {0x7e57b771u, 1, 2, 3}, &library, {});
}

// The typed null pointer only selects the _GetMeta overload for T, so no object is needed.
template <class T> PKeMetaType* MetaOf() { return _GetMeta(static_cast<const T*>(nullptr)); }

class RenderingStylePersistence : public RenderingStyleTest {
protected:
    // The metas must be registered before a test body runs: OldStyle asks for them in its
    // constructor, and creating or loading a StyleUser needs its own.
    void SetUp() override {
        RenderingStyleTest::SetUp();
        TNxRegisterMetaTypes();
        UserMeta();
    }
};

/// A rendering style of an older stored version, written field by field.
class OldStyle {
public:
    // Writes the class entries, base before derived, because each entry names its parent by the id
    // the previous call returned. Only the rendering style gets the requested version; its bases
    // stay at 0, which is why Head can serve all the versions.
    explicit OldStyle(std::uint16_t version) : m_version(version) {
        const std::uint32_t vmeta = m_raw.Class(MetaOf<PKeVMeta>(), 0, RawStream::kNone);
        const std::uint32_t ided = m_raw.Class(MetaOf<PKeIDed>(), 0, vmeta);
        const std::uint32_t style = m_raw.Class(MetaOf<FWxStyle>(), 0, ided);
        const std::uint32_t base = m_raw.Class(MetaOf<FWxMavrinStyleBase>(), 0, style);
        // The embedded classes need ids before the style's entry can list them. Both ids are kept
        // because each embedded value in the body starts with the id of its class.
        m_material = m_raw.Class(MetaOf<QGxMaterial>(), 0, RawStream::kNone);
        m_color = m_raw.Class(MetaOf<QGxColor>(), 0, RawStream::kNone);
        m_class = m_raw.Class(MetaOf<FWxRenderingStyle>(), version, base, {m_material, m_color, m_color, m_color});
    }

    /// The parts every version shares: the base parts and the head (material, texture, mask, transform).
    void Head(const WBxString16& name, const WBxString16& texture, std::uint32_t flags = 0) {
        // Opens one block for the style and one for each level of its base chain. The base blocks
        // are closed again below, but the style's own block stays open on return, so that the
        // caller can append the fields of its version and then call End.
        m_raw.Object(m_class);
        m_raw.Begin();
        m_raw.Begin(); // material style base
        m_raw.Begin(); // style
        m_raw.Begin(); // identity
        // The innermost block belongs to PKeVMeta, the root of the chain, and holds nothing, yet
        // it still has to be present.
        m_raw.Begin();
        m_raw.End();
        m_raw.End();
        m_raw.Str(name);
        m_raw.Str(L"internal");
        m_raw.Str(L"");
        m_raw.Str(L"");
        m_raw.I32(1);
        m_raw.U32(flags);
        m_raw.U32(0); // translations
        m_raw.End();
        // A material id the tests can recognise: from version 15 on it must survive loading, while
        // older versions replace it.
        m_raw.Str(L"StoredId");
        m_raw.Str(L"");
        for (int i = 0; i < 16; ++i)
            m_raw.U8(static_cast<std::uint8_t>(i + 1)); // a GUID that is not null
        m_raw.U8(0);
        m_raw.Str(L"");
        m_raw.End();
        m_raw.U32(m_material);
        m_raw.Begin();
        // Four colours of four components each, sixteen floats in all, followed by the shininess
        // of 40 that the version test reads back.
        for (int c = 0; c < 4; ++c)
            for (float v : {0.5f, 0.25f, 0.125f, 1.0f})
                m_raw.F32(v);
        m_raw.F32(40.0f);
        m_raw.End();
        m_raw.Str(texture);
        m_raw.U8(1);
        Color(0.1f);
        m_raw.F32(80.0f);
        m_raw.F32(2.0f);
        m_raw.F32(45.0f);
    }
    // Writes one embedded colour with four equal components, so Color(0.1f) loads as
    // QGxColor(0.1f, 0.1f, 0.1f, 0.1f).
    void Color(float v) {
        m_raw.U32(m_color);
        m_raw.Begin();
        for (int i = 0; i < 4; ++i)
            m_raw.F32(v);
        m_raw.End();
    }
    RawStream& Raw() { return m_raw; }
    // Closes the block that Head left open. It must come after the fields of the version and
    // before Load.
    void End() { m_raw.End(); }

    // Finishes the stream and loads it into db. Anything other than exactly one style gives null,
    // which callers have to check. The result is tested with EXPECT because the fatal form cannot
    // be used in a function that returns a value.
    FWxRenderingStyle* Load(PKeDatabase& db) {
        const WBxResult result = PKe::LoadSegment(m_raw.Finish(), *db.GetSegment());
        EXPECT_TRUE(result.IsOk()) << result.Describe().ToUtf8() << " version " << m_version;
        const std::vector<FWxRenderingStyle*> styles = ObjectsOf<FWxRenderingStyle>(*db.GetSegment());
        return styles.size() == 1 ? styles[0] : nullptr;
    }

private:
    std::uint16_t m_version = 0;
    RawStream m_raw;
    std::uint32_t m_material = 0, m_color = 0, m_class = 0;
};

/// The fields after the head that versions 11 and later share, up to the category.
void Middle(RawStream& r, std::int32_t textureIndex, const WBxString16& reflection, std::int32_t reflectionIndex,
            const WBxString16& bump, std::int32_t bumpIndex) {
    // An index of 0 means that the path beside it counts; another value refers to the path table
    // of the database being loaded into.
    r.I32(textureIndex);
    r.U8(1); // show back faces
    r.Str(reflection);
    r.I32(reflectionIndex);
    r.F64(1.5); // refraction
    r.Str(bump);
    r.I32(bumpIndex);
    r.F64(0.5);
    r.F64(2.0);
    r.F64(30.0);
    r.Str(L"Cat");
}

} // namespace

TEST_F(RenderingStylePersistence, EveryOlderVersionLoadsWithTheDefaultsItLacks) {
    // What a loaded style must report for each version. Fields that a version did not store appear
    // with their defaults, such as a refraction of 1.0 before version 9 or a scale of 1.0 before
    // version 14.
    struct Expect {
        std::uint16_t version;
        std::int32_t textureState;
        const wchar_t* storedTexture;
        bool showBackFaces;
        double refraction;
        const wchar_t* storedBump;
        std::int32_t bumpState;
        float mavrinScale;
        const wchar_t* cutout;
    };
    const wchar_t* full = L"E:\\old\\wood.png";
    // All rows load the same texture path, E:\old\wood.png. Versions 0 to 2 keep it whole under
    // the legacy state, version 3 turns it into surfaces\wood.png inside the texture folder, and
    // later ones keep it with state 0. Version 10 treats the bump path the way version 3 treats
    // the texture, giving bumpmaps\bump.png.
    const Expect rows[] = {
        {0, FWxRenderingStyle::kPathLegacyFull, full, false, 1.0, L"", 0, 1.0f, L""},
        {1, FWxRenderingStyle::kPathLegacyFull, full, false, 1.0, L"", 0, 1.0f, L""},
        {2, FWxRenderingStyle::kPathLegacyFull, full, false, 1.0, L"", 0, 1.0f, L""},
        {3, FWxRenderingStyle::kPathInTextureFolder, L"surfaces\\wood.png", false, 1.0, L"", 0, 1.0f, L""},
        {4, 0, full, false, 1.0, L"", 0, 1.0f, L""},
        {5, 0, full, false, 1.0, L"", 0, 1.0f, L""},
        {6, 0, full, true, 1.0, L"", 0, 1.0f, L""},
        {7, 0, full, true, 1.0, L"", 0, 1.0f, L""},
        {8, 0, full, true, 1.0, L"", 0, 1.0f, L""},
        {9, 0, full, true, 1.5, L"E:\\b\\bump.png", 0, 1.0f, L""},
        {10, 0, full, true, 1.5, L"bumpmaps\\bump.png", FWxRenderingStyle::kPathInTextureFolder, 1.0f, L""},
        {11, 0, full, true, 1.5, L"E:\\b\\bump.png", 0, 1.0f, L""},
        {12, 0, full, true, 1.5, L"E:\\b\\bump.png", 0, 1.0f, L""},
        {13, 0, full, true, 1.5, L"E:\\b\\bump.png", 0, 1.0f, L""},
        {14, 0, full, true, 1.5, L"E:\\b\\bump.png", 0, 3.0f, L""},
        {15, 0, full, true, 1.5, L"E:\\b\\bump.png", 0, 3.0f, L""},
        {16, 0, full, true, 1.5, L"E:\\b\\bump.png", 0, 3.0f, L"E:\\c\\holes.png"},
        {17, 0, full, true, 1.5, L"E:\\b\\bump.png", 0, 3.0f, L"E:\\c\\holes.png"},
    };
    for (const Expect& e : rows) {
        SCOPED_TRACE("version " + std::to_string(e.version));
        OldStyle old(e.version);
        old.Head(L"1:Red\n", full, 0x40);
        RawStream& r = old.Raw();
        // Each case writes exactly the fields that its version has between the head and the end of
        // the block. One field too many or too few would shift whatever is read after it.
        switch (e.version) {
        case 0:
        case 2: break;
        case 1:
            r.F64(1), r.F64(2), r.F64(3); // a vector no longer read
            break;
        case 3: r.I32(0); break;
        case 4:
        case 5: r.I32(0); break;
        case 6:
        case 7:
        case 8:
            r.I32(0);
            r.U8(1);
            break;
        case 9:
            // Version 9 has a number before the reflection path that version 10 no longer has. The
            // 7.0 must be read and dropped: were it taken for the refraction, the check for 1.5
            // would fail.
            r.I32(0), r.U8(1), r.F64(7.0), r.Str(L"E:\\r\\refl.png"), r.F64(1.5), r.Str(L"E:\\b\\bump.png");
            r.F64(0.5), r.F64(2.0), r.F64(30.0);
            break;
        case 10:
            r.I32(0), r.U8(1), r.Str(L"E:\\r\\refl.png"), r.F64(1.5), r.Str(L"E:\\b\\bump.png");
            r.F64(0.5), r.F64(2.0), r.F64(30.0), r.Str(L"Cat");
            break;
        default:
            Middle(r, 0, L"E:\\r\\refl.png", 0, L"E:\\b\\bump.png", 0);
            if (e.version == 13 || e.version == 14)
                r.Str(L"CvnGen-030");
            // Version 13 has two doubles where later versions have two floats. The 9.0 must not
            // turn up as the scale, which stays 1.0 for this version, whereas from version 14 on
            // the stored 3.0 is used.
            if (e.version == 13)
                r.F64(9.0), r.F64(9.0);
            else if (e.version >= 14)
                r.F32(3.0f), r.F32(15.0f);
            if (e.version >= 16) {
                r.Str(L"E:\\c\\holes.png"), r.I32(0), r.F64(0.5), r.F64(20.0), r.U8(1);
            }
        }
        old.End();
        PKeDatabase db(L"old");
        FWxRenderingStyle* s = old.Load(db);
        ASSERT_NE(s, nullptr);
        // Before any getter: the first one derives the legacy values, which clears the mark.
        EXPECT_TRUE(s->HasFlags(FWxMavrinStyleBase::kLegacyValuesBeforeR18));
        EXPECT_EQ(s->GetTexturePathState(), e.textureState);
        EXPECT_EQ(s->GetStoredTexturePath(), e.storedTexture);
        EXPECT_EQ(s->GetStoredBumpPath(), e.storedBump);
        EXPECT_EQ(s->GetBumpPathState(), e.bumpState);
        EXPECT_EQ(s->GetStoredCutoutPath(), e.cutout);
        EXPECT_EQ(s->GetMavrinScale(), e.mavrinScale);
        EXPECT_EQ(s->GetRefraction(), e.refraction);
        EXPECT_EQ(s->GetShowBackFaces(), e.showBackFaces);
        EXPECT_EQ(s->GetTextureOpacity(), 80.0f);
        EXPECT_EQ(s->GetRenderAttributes().GetShininess(), 40.0f);
        EXPECT_EQ(s->GetTextureMask(), QGxColor(0.1f, 0.1f, 0.1f, 0.1f));
        // No version up to 17 stores a tint or this reflectivity, so both must come out as
        // defaults.
        EXPECT_EQ(s->GetTintColor(), QGxColor::notAColor);
        EXPECT_EQ(s->GetGenericReflectivityAt90Deg(), 1.0f);
        for (std::int32_t id : {s->GetTextureSessionID(), s->GetBumpTextureSessionID(), s->GetCutoutMaskSessionID()})
            EXPECT_EQ(id, -1);
        // Version 14 is the last whose base flags and asset GUID are discarded. Head stores 0x40
        // and a GUID that is not null for all versions, so both branches start from the same input
        // and differ only in what loading keeps.
        if (e.version <= 14) {
            EXPECT_TRUE(s->IsHidden());
            EXPECT_FALSE(s->HasFlags(0x40)) << "older flags are replaced";
            EXPECT_TRUE(s->GetMavrinAssetGUID().IsNull());
        } else {
            EXPECT_TRUE(s->HasFlags(0x40));
            EXPECT_FALSE(s->GetMavrinAssetGUID().IsNull());
        }
        // Up to version 12 the material id comes from the legacy table; 13 and 14 store one; later ones keep
        // the base's.
        const WBxString16 expectedId = e.version <= 12 ? FWxColorMigrationHelper::Get().GetMavrinMaterialId(L"1:Red\n")
                                       : e.version <= 14 ? WBxString16(L"CvnGen-030")
                                                         : WBxString16(L"StoredId");
        EXPECT_EQ(s->GetMavrinMaterialId(), expectedId);
        if (e.version == 10) {
            EXPECT_EQ(s->GetReflectionPathState(), FWxRenderingStyle::kPathInTextureFolder);
            EXPECT_EQ(s->GetStoredReflectionPath(), L"refl.png") << "no folder word for reflections";
        }
    }
    // Pins one entry of the legacy table. The expected ids for versions up to 12 are taken from
    // that same table, so without this line a wrong entry would agree with itself.
    EXPECT_EQ(FWxColorMigrationHelper::Get().GetMavrinMaterialId(L"1:Red\n"), L"CvnGen-012");
}

TEST_F(RenderingStylePersistence, OldPathsResolveAsTheyDidAndTableIndicesDropTheirNames) {
    // Version 3 with a name without a folder keeps it as given; a state-0 texture drops its folder when
    // read, a bump map joins the texture folder whole, a reflection stays as it is.
    {
        // Compare version 3 in the table above, where a path with a folder gains the word surfaces
        // and the texture folder state.
        OldStyle old(3);
        old.Head(L"S", L"plain.png");
        old.Raw().I32(0);
        old.End();
        PKeDatabase db(L"v3");
        FWxRenderingStyle* s = old.Load(db);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetTexturePathState(), 0);
        EXPECT_EQ(s->GetStoredTexturePath(), L"plain.png");
    }
    {
        OldStyle old(12);
        old.Head(L"S", L"C:\\a\\b.png");
        Middle(old.Raw(), 0, L"C:\\r\\c.png", 0, L"C:\\a\\b.png", 0);
        old.End();
        PKeDatabase db(L"v12");
        FWxRenderingStyle* s = old.Load(db);
        ASSERT_NE(s, nullptr);
        // The path is read before the state because reading settles it: C:\a\b.png is cut to
        // b.png, placed in the texture folder, and the state moves from 0 to kPathInTextureFolder.
        // With the two lines swapped, the state would still be the stored 0.
        EXPECT_EQ(s->GetTextureFileName(), L"C:\\Textures\\b.png");
        EXPECT_EQ(s->GetTexturePathState(), FWxRenderingStyle::kPathInTextureFolder);
        // The stored path is appended unchanged, drive and all, which is why two drive letters
        // appear.
        EXPECT_EQ(s->GetBumpMapImageFile(), L"C:\\Textures\\C:\\a\\b.png");
        EXPECT_EQ(s->GetReflectionImageFilename(), L"C:\\r\\c.png");
    }
    {
        // A name stored beside a table index is dropped: the table has the path.
        PKeDatabase db(L"v17");
        // The entry has to be in the table before the load, since the stream refers to it by this
        // index.
        const std::uint32_t index = db.AddExternalizedPath(L"D:\\tex\\table.png");
        OldStyle old(17);
        old.Head(L"S", L"stale.png");
        Middle(old.Raw(), static_cast<std::int32_t>(index), L"", 0, L"", 0);
        old.Raw().F32(1.0f), old.Raw().F32(0.0f);
        old.Raw().Str(L""), old.Raw().I32(0), old.Raw().F64(1.0), old.Raw().F64(0.0), old.Raw().U8(0);
        old.End();
        FWxRenderingStyle* s = old.Load(db);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetStoredTexturePath(), L"");
        EXPECT_EQ(s->GetTextureFileName(), L"D:\\tex\\table.png");
    }
}

TEST_F(RenderingStylePersistence, CurrentFormRoundTripsAndStoresNoNameForATableIndex) {
    PKeDatabase db(L"doc");
    FWxRenderingStyle* s = FWxRenderingStyle::CreateStyle(db.GetSegment(), L"S", 1);
    // This file lies outside the texture folder, so it gets an entry in the path table, as the
    // index of at least 1 confirms. The cutout lies inside the folder and must come back as the
    // same full path.
    s->SetTextureFileName(L"D:\\tex\\a.png", false);
    s->SetCutoutImageFileName(L"C:\\Textures\\cut\\c.png", false);
    s->SetRefraction(1.33);
    s->SetTintColor(QGxColor(0.1f, 0.2f, 0.3f, 0.4f));
    s->SetGenericSelfIllumTemp(6500.0f);
    // Set to something other than -1 so that the check after loading shows that session ids are
    // not carried over.
    s->SetTextureSessionID(5);
    const std::int32_t index = s->GetTexturePathState();
    ASSERT_GE(index, 1);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveDatabase(db, bytes).IsOk());
    WBxResult result;
    auto loaded = PKe::LoadDatabase(bytes, &result);
    ASSERT_NE(loaded, nullptr) << result.Describe().ToUtf8();
    const std::vector<FWxRenderingStyle*> styles = ObjectsOf<FWxRenderingStyle>(*loaded->GetSegment());
    ASSERT_EQ(styles.size(), 1u);
    const FWxRenderingStyle* back = styles[0];
    EXPECT_EQ(back->GetTexturePathState(), index);
    EXPECT_EQ(back->GetStoredTexturePath(), L"");
    EXPECT_EQ(back->GetTextureFileName(), L"D:\\tex\\a.png");
    EXPECT_EQ(back->GetCutoutImageFileName(), L"C:\\Textures\\cut\\c.png");
    // Exact comparison is intended: the value is meant to come back bit for bit, not rounded.
    EXPECT_EQ(back->GetRefraction(), 1.33);
    EXPECT_EQ(back->GetTintColor(), QGxColor(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(back->GetGenericSelfIllumTemp(), 6500.0f);
    EXPECT_EQ(back->GetTextureSessionID(), -1);
    EXPECT_FALSE(back->HasFlags(FWxMavrinStyleBase::kLegacyValuesBeforeR18));
    EXPECT_TRUE(back->IsHidden());
}

TEST_F(RenderingStylePersistence, UseCountsStayTheSameOverRepeatedSaveAndLoad) {
    // Held by pointer because each round replaces the database with the one loaded from its own
    // bytes.
    auto db = std::make_unique<PKeDatabase>(L"doc");
    FWxRenderingStyle* s = FWxRenderingStyle::CreateStyle(db->GetSegment(), L"Used", 1);
    for (int i = 0; i < 2; ++i) {
        auto* user = new (UserMeta(), db->GetSegment()) StyleUser();
        user->ref = PKeRef<FWxRenderingStyle>(s);
    }
    ASSERT_EQ(s->GetUseCount(), 2);
    // Several rounds show a drift that one might hide. If the users were added to a count that had
    // been stored, the first round would already give 4 instead of 2.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(PKe::SaveDatabase(*db, bytes).IsOk());
        WBxResult result;
        // The assignment destroys the former database, so pointers into it, s among them, must not
        // be used from here on. The styles are looked up afresh for that reason.
        db = PKe::LoadDatabase(bytes, &result);
        ASSERT_NE(db, nullptr) << result.Describe().ToUtf8();
        const std::vector<FWxRenderingStyle*> styles = ObjectsOf<FWxRenderingStyle>(*db->GetSegment());
        ASSERT_EQ(styles.size(), 1u);
        EXPECT_EQ(styles[0]->GetUseCount(), 2) << "round " << round;
    }
    // A clone of a user counts once more; deleting it gives the use back.
    FWxRenderingStyle* style = ObjectsOf<FWxRenderingStyle>(*db->GetSegment())[0];
    StyleUser* user = ObjectsOf<StyleUser>(*db->GetSegment())[0];
    {
        JPxStyleRef<FWxRenderingStyle> copy(user->ref);
        EXPECT_EQ(style->GetUseCount(), 3);
    }
    EXPECT_EQ(style->GetUseCount(), 2);
    // Two users remained, so removing one leaves a count of 1.
    delete user;
    EXPECT_EQ(style->GetUseCount(), 1);
}

// Covers a clone within one database, which shares the table entry and raises its count, and a
// clone into another, which needs an entry in that database's own table.
TEST_F(RenderingStylePersistence, AClonePointsAtTheSameFilesThroughItsOwnTableEntries) {
    PKeDatabase source(L"source"), other(L"other");
    FWxRenderingStyle* s = FWxRenderingStyle::CreateStyle(source.GetSegment(), L"S", 1);
    s->SetTextureFileName(L"D:\\tex\\a.png", false);
    s->SetBumpMapImageFile(L"C:\\Textures\\b.png", false);
    PKeCloneCommander same;
    auto* twin = dynamic_cast<FWxRenderingStyle*>(same.Run(s));
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->GetTexturePathState(), s->GetTexturePathState()) << "the same entry, counted twice";
    EXPECT_EQ(source.GetExternalizedPathUseCount(static_cast<std::uint32_t>(s->GetTexturePathState())), 2u);
    PKeCloneCommander across(other.GetSegment());
    auto* far = dynamic_cast<FWxRenderingStyle*>(across.Run(s));
    ASSERT_NE(far, nullptr);
    // Looks the index up in the other database's table, because an index has meaning only in the
    // database that issued it; the number itself need not match the source's.
    EXPECT_EQ(other.GetExternalizedPath(static_cast<std::uint32_t>(far->GetTexturePathState())), L"D:\\tex\\a.png");
    EXPECT_EQ(far->GetBumpPathState(), FWxRenderingStyle::kPathInTextureFolder);
    EXPECT_EQ(far->GetBumpMapImageFile(), L"C:\\Textures\\b.png");
    EXPECT_EQ(far->GetTextureSessionID(), -1);
    // Deleting the styles must release their entries: the original and its twin each give back one
    // of the two uses, the distant clone its single one. Only then can both tables be empty.
    delete twin;
    delete s;
    delete far;
    EXPECT_TRUE(source.ExternalizedPaths().empty());
    EXPECT_TRUE(other.ExternalizedPaths().empty());
}

// Paths that no table holds (an old document's full path, one in the texture folder, one of the material
// library) mean the same in any document: a clone elsewhere keeps them as they are.
TEST_F(RenderingStylePersistence, ACloneElsewhereKeepsPathsThatNoTableHolds) {
    // The library path is shared by the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const WBxString16 savedLibrary = JPxMavrinLibPathUtil::GetSystemTextureLibraryPath();
    JPxMavrinLibPathUtil::SetSystemTextureLibraryPath(L"L:\\Library");
    PKeDatabase legacy(L"legacy"), folder(L"folder"), library(L"library"), other(L"other");
    OldStyle v0(0);
    v0.Head(L"Full", L"E:\\old\\wood.png");
    v0.End();
    // The version 3 stream turns the folder of the old path into surfaces\wood.png, which gives a
    // style whose path is relative to the texture folder.
    OldStyle v3(3);
    v3.Head(L"Folder", L"E:\\old\\wood.png");
    v3.Raw().I32(0);
    v3.End();
    const JPxMavrinLib* lib = JPxMavrinLibManager::GetMavrinLibManager(1)->GetSystemPhysicalLib();
    ASSERT_NE(lib, nullptr);
    struct Case {
        FWxRenderingStyle* style;
        std::int32_t state;
        const wchar_t* resolved;
    };
    // One style for each kind of path that lives outside a table, each in a database of its own.
    // The third takes its texture from a library asset, so its resolved path begins with the
    // library folder set above.
    const Case cases[] = {
        {v0.Load(legacy), FWxRenderingStyle::kPathLegacyFull, L"E:\\old\\wood.png"},
        {v3.Load(folder), FWxRenderingStyle::kPathInTextureFolder, L"C:\\Textures\\surfaces\\wood.png"},
        {FWxRenderingStyle::CreateStyle(library.GetSegment(), 1, lib->GetAssetInstance(L"CvnGen-045")),
         FWxRenderingStyle::kPathMavrinLibrary, L"L:\\Library\\Surfaces\\oak.png"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.style, nullptr);
        SCOPED_TRACE(c.style->GetStyleName().ToUtf8());
        // Establishes the starting point. If the source did not resolve as listed, matching values
        // on the clone would prove nothing.
        ASSERT_EQ(c.style->GetTextureFileName(), c.resolved);
        ASSERT_EQ(c.style->GetTexturePathState(), c.state);
        PKeCloneCommander across(other.GetSegment());
        auto* clone = dynamic_cast<FWxRenderingStyle*>(across.Run(c.style));
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->GetTexturePathState(), c.state);
        EXPECT_EQ(clone->GetTextureFileName(), c.resolved);
        delete clone;
    }
    // None of the three clones may have added an entry to the target's table, since their paths
    // carry over by state and name alone.
    EXPECT_TRUE(other.ExternalizedPaths().empty());
    delete cases[2].style;
    JPxMavrinLibPathUtil::SetSystemTextureLibraryPath(savedLibrary);
}
