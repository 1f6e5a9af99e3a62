/*
 * Exercises the text item of the display list: its flags, measuring, drawing, picking, copying,
 * storing, dumping and XML form. The fixture puts one outlined style into the scene's style table,
 * and most tests build a text with that style and compare what the item reports with the extents
 * the style gives or with what the recording target captured. Positions and extents are added by
 * hand in the expectations, so an item's box is checked independently of its own code. The helpers
 * at the top rewrite a saved segment byte by byte, so that the loader can be fed records of
 * earlier class versions.
 */
#include "displaylist/items/Text.h"

#include "appearance/styles/TextStyleManager.h"
#include "displaylist/core/DLContext.h"
#include "graphics/DataUtil.h"
#include "pke/Clone.h"
#include "pke/Dump.h"
#include "pke/HostServices.h"
#include "pke/Persist.h"
#include "pke/Stream.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/PrimAttrCtx.h"
#include "qg/TextStyle.h"
#include "scene/DocumentServices.h"
#include "scene/SceneManager.h"
#include "tndata/appearance/TextStyleTestSupport.h"
#include "tndata/displaylist/DisplayListTestSupport.h"
#include "wbx/InterfaceIds.h"
#include "xmlexport/XMLContext.h"

#include <xxhash.h>

#include <cmath>
#include <cstring>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the in-memory bytes of each argument in order, in the machine's own byte order. Every
// value is copied separately, so no padding appears between values of different size, and the
// argument types decide the layout: `Pack(1.0, 2.0, 3.0)` gives 24 bytes, while a `std::int16_t`
// gives 2.
template <class... V> Bytes Pack(V... values) {
    Bytes out;
    (
        [&] {
            const auto* p = reinterpret_cast<const std::uint8_t*>(&values);
            out.insert(out.end(), p, p + sizeof values);
        }(),
        ...);
    return out;
}
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Copies instead of casting the pointer because `at` need not be aligned. The caller must make
// sure that four bytes exist from `at` on.
std::uint32_t U32(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

/// Replaces the own fields of the first object's own level and fixes the lengths and offsets above it.
Bytes SpliceOwnLevel(const Bytes& stream, const Bytes& own) {
    // The object's length field sits at byte 44 and counts what follows it, the parent level
    // included. The parent level starts at 48 with its own length. With a length of 100 and a
    // parent length of 30, the object ends at 148 and its own fields start at 48 + 4 + 30 = 82, so
    // 66 bytes are replaced.
    const std::size_t lengthAt = 40 + 4; // header, class index
    const std::size_t end = lengthAt + 4 + U32(stream, lengthAt);
    const std::size_t parent = lengthAt + 4;
    const std::size_t ownBegin = parent + 4 + U32(stream, parent);
    Bytes out(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(ownBegin));
    out = out + own;
    out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(end), stream.end());
    // Signed, since the new fields may be shorter than the old ones. Replacing 66 bytes with 68
    // gives +2, replacing them with 60 gives -6.
    const auto delta = static_cast<std::int64_t>(own.size()) - static_cast<std::int64_t>(end - ownBegin);
    // `out` still carries the old length here, because the bytes before the own fields were copied
    // unchanged.
    const auto length = static_cast<std::uint32_t>(U32(out, lengthAt) + delta);
    std::memcpy(out.data() + lengthAt, &length, 4);
    // Three 64-bit header offsets move with the data behind the object. A zero offset stays zero
    // instead of being shifted into a false position. The hash at the end of the stream is stale
    // after this, so `StoreAsVersion` has to run afterwards.
    for (std::size_t at : {16u, 24u, 32u}) {
        std::uint64_t offset = 0;
        std::memcpy(&offset, out.data() + at, 8);
        if (offset != 0) {
            offset = static_cast<std::uint64_t>(static_cast<std::int64_t>(offset) + delta);
            std::memcpy(out.data() + at, &offset, 8);
        }
    }
    return out;
}

/// Marks the class table's entry of `meta` as stored at `version`, then rehashes.
void StoreAsVersion(Bytes& bytes, PKeMetaType* meta, std::uint16_t version) {
    // The GUID is packed field by field into its 16 stored bytes and searched for in the stream.
    // The 16-bit version follows it directly, hence the offset of 16 when it is overwritten.
    const WBxGUID g = meta->GetClassGUID();
    Bytes guid = Pack(g.Data1, g.Data2, g.Data3);
    guid.insert(guid.end(), std::begin(g.Data4), std::end(g.Data4));
    const auto it = std::search(bytes.begin(), bytes.end(), guid.begin(), guid.end());
    ASSERT_NE(it, bytes.end());
    std::memcpy(&*it + 16, &version, 2);
    // The last 8 bytes hold the XXH3 hash of everything before them. It must be computed after the
    // version is patched, and it also covers edits made to the stream earlier.
    const std::size_t body = bytes.size() - 8;
    const std::uint64_t hash = XXH3_64bits(bytes.data(), body);
    std::memcpy(bytes.data() + body, &hash, 8);
}

/// A string as streams hold it: its UTF-16 length, then its units.
Bytes StoredString(const std::u16string& s) {
    Bytes out = Pack(static_cast<std::uint32_t>(s.size()));
    for (char16_t c : s)
        out = out + Pack(c);
    return out;
}

BqGePoint3d Centre(const BBox& box) {
    return {(box.Min().x + box.Max().x) / 2, (box.Min().y + box.Max().y) / 2, (box.Min().z + box.Max().z) / 2};
}

} // namespace

// Gives the tests a style of known kind under a free id in the scene manager's table. The tests
// that pass no attributes rely on that table to resolve `styleId`.
class TextTest : public DisplayListTest {
protected:
    void SetUp() override {
        DisplayListTest::SetUp();
        table = TNxDataUtil::GetSceneManager()->GetTextStyleMgr();
        ASSERT_NE(table, nullptr);
        // A free id keeps the new style from colliding with entries the table may already hold.
        styleId = table->GetAvailableId();
        table->AddStyle(styleId, OutlinedTextStyle(2.0f));
    }
    // The default position (5, 5, 0) and the +x direction are where the literal 5 in the expected
    // boxes comes from. A test that wants another style has to set its id after this call, since
    // the fixture's id is set here.
    TNxDisplayListText* Text(const wchar_t* s, const BqGePoint3d& at = {5, 5, 0}, const BqGeVector3d& dir = {1, 0, 0}) {
        auto* text = Make<TNxDisplayListText>(WBxString16(s), at, dir);
        text->SetStyleId(styleId);
        return text;
    }
    /// The style's model extents of `s` on the test target.
    BBox Extents(const wchar_t* s) {
        BqGePoint3d lo, hi;
        // EXPECT is used because a fatal assertion cannot leave a function that returns a value.
        // The extents are relative to the text's own origin, so tests add the position themselves.
        EXPECT_TRUE(table->GetStyle(styleId)->GetExtents(WBxString16(s), *target, lo, hi));
        return BBox(lo, hi);
    }

    TNxTextStyleManager* table = nullptr;
    std::int32_t styleId = 0;
};

// Hebrew asks for reordering alone, Thai for complex handling alone, and the Arabic and Thai mix
// for both. The second half pins down when the flags are decided: setting a whole string does it,
// appending a character does not.
TEST_F(TextTest, ScriptsDecideTheReorderAndComplexFlags) {
    struct Case {
        const wchar_t* text;
        bool reorder, complex;
    } cases[] = {
        {L"abc", false, false}, {L"ab\u05D0", true, false}, {L"\u0627 \u0E01", true, true}, {L"\u0E01", false, true}};
    for (const Case& c : cases) {
        TNxDisplayListText* text = Text(c.text);
        EXPECT_EQ(text->IsFlag(TNxDisplayListItem::eNeedReorderText), c.reorder) << c.reorder;
        EXPECT_EQ(text->IsFlag(TNxDisplayListItem::eIsComplexText), c.complex);
    }
    TNxDisplayListText* text = Text(L"a");
    // Appending a Hebrew letter leaves the flag unset until the same string goes through
    // `SetString`. Code that builds a text character by character cannot rely on the flags before
    // that.
    text->AddChar(L'\u05D0');
    EXPECT_FALSE(text->IsFlag(TNxDisplayListItem::eNeedReorderText));
    text->SetString(WBxString16(text->GetString()));
    EXPECT_TRUE(text->IsFlag(TNxDisplayListItem::eNeedReorderText));
    text->RemoveAll();
    EXPECT_FALSE(text->IsFlag(TNxDisplayListItem::eNeedReorderText));
    // Removing a character from an already empty string must leave it empty.
    text->RemoveChar();
    EXPECT_TRUE(text->GetString().IsEmpty());
}

// Walks one item through hot spots, direction, transform and a parent list, so each step builds on
// the state left by the one before. The push depth is compared at the start and again at the end,
// after the calls that return empty boxes, so early exits have to restore the target as well.
TEST_F(TextTest, ModelBoxFollowsHotSpotRotationAndTransform) {
    const BBox e = Extents(L"Text");
    const double w = e.Max().x - e.Min().x;
    TNxDLContext context(&graphics, nullptr);
    const int depth = target->GetPushDepth();

    TNxDisplayListText* text = Text(L"Text");
    BBox box = text->BoundingBox(&context);
    EXPECT_EQ(target->GetPushDepth(), depth); // measuring leaves the state as it was
    EXPECT_NEAR(box.Min().x, 5 + e.Min().x, 1e-9);
    EXPECT_NEAR(box.Min().y, 5 + e.Min().y, 1e-9);
    EXPECT_NEAR(box.Max().y, 5 + e.Max().y, 1e-9);

    text->SetHotspot(TNxDisplayListText::eCenter);
    EXPECT_TRUE(Centre(text->BoundingBox(&context)).isEqualTo({5, 5, 0}, BqGeTol(1e-9, 1e-9)));
    text->SetHotspot(TNxDisplayListText::eBaselineRight);
    // A right hot spot moves the text back by the width of its extents and keeps the offset of its
    // left edge. With extents from 0.1 to 2.1 the width is 2, and the right edge lands at 5 + 2.1
    // - 2 = 5.1 instead of exactly 5.
    EXPECT_NEAR(text->BoundingBox(&context).Max().x, 5 + e.Max().x - w, 1e-9);
    text->SetHotspot(77); // out of the table: placed as the default
    EXPECT_NEAR(text->BoundingBox(&context).Min().x, 5 + e.Min().x, 1e-9);

    // Along +y (the z of the direction does not count): x runs from -ascent to the descent.
    text->SetHotspot(TNxDisplayListText::eBaselineLeft);
    // A quarter turn takes (x, y) to (-y, x). With an ascent of 2 and a descent of -0.5, the box
    // runs in x from 5 - 2 = 3 to 5 + 0.5 = 5.5, and the text's length now extends along y.
    text->SetDirection({0, 1, 5});
    box = text->BoundingBox(&context);
    EXPECT_NEAR(box.Min().x, 5 - e.Max().y, 1e-9);
    EXPECT_NEAR(box.Max().x, 5 - e.Min().y, 1e-9);
    EXPECT_NEAR(box.Max().y, 5 + e.Max().x, 1e-9);

    text->SetTransform(BqGeMatrix3d::translation({0, 0, 3}));
    EXPECT_NEAR(text->BoundingBox(&context).Min().z, 3, 1e-9);
    text->SetTransform(BqGeMatrix3d::kIdentity);
    EXPECT_TRUE(text->IsTransformIdentity());

    // The world box carries the model box, not the device one, through the lists.
    auto* list = Make<TNxDisplayList>();
    // The text still points along +y from the step above, so its box starts at x = 5 - ascent. The
    // list's shift of 100 makes that 105 - ascent.
    list->SetTransform(BqGeMatrix3d::translation({100, 0, 0}));
    list->Add(text);
    EXPECT_NEAR(text->BoundingBoxInWorld(&context).Min().x, 105 - e.Max().y, 1e-9);

    // A missing context, an empty string and an unknown style id each give an empty result rather
    // than a box of zero size at the position.
    EXPECT_TRUE(text->BoundingBox(nullptr).IsEmpty());
    EXPECT_TRUE(Text(L"")->BoundingBox(&context).IsEmpty());
    EXPECT_TRUE(Text(L"")->BoundingBoxRotated(&context).empty());
    TNxDisplayListText* unstyled = Text(L"x");
    unstyled->SetStyleId(9999);
    EXPECT_TRUE(unstyled->BoundingBox(&context).IsEmpty());
    EXPECT_EQ(target->GetPushDepth(), depth);
}

// Ties drawing to measuring: both have to place the text by the same hot spot and direction. If
// one of them changes its placement without the other, the drawn frame no longer carries the
// extents onto the box corners.
TEST_F(TextTest, DrawsWhereItsBoxSays) {
    TNxDLContext context(&graphics, nullptr);
    for (std::int32_t hot :
         {TNxDisplayListText::eBaselineLeft, TNxDisplayListText::eCenter, TNxDisplayListText::eUpperRight}) {
        TNxDisplayListText* text = Text(L"Hello", {1, 2, 0}, {0, 1, 0});
        text->SetHotspot(hot);
        // The corners come in order around the box, so indices 0 and 2 are opposite ones and match
        // the minimum and maximum of the unrotated extents.
        const std::vector<BqGePoint3d> corners = text->BoundingBoxRotated(&context);
        ASSERT_EQ(corners.size(), 4u);
        // Clears the recording so that the count below covers this one draw and not those of
        // earlier passes of the loop.
        target->Forget();
        const int depth = target->GetPushDepth();
        text->OnDraw(&graphics, nullptr);
        EXPECT_EQ(target->GetPushDepth(), depth);
        const auto drawn = target->OfKind(RecordedPrimitive::eText3D);
        ASSERT_EQ(drawn.size(), 1u);
        // The drawn frame puts the extents' corners where the rotated box has them.
        const BqGeMatrix3d frame = drawn[0]->m_state.m_modelingMatrix;
        const BBox e = Extents(L"Hello");
        EXPECT_TRUE((frame * e.Min()).isEqualTo(corners[0], BqGeTol(1e-9, 1e-9))) << hot;
        EXPECT_TRUE((frame * e.Max()).isEqualTo(corners[2], BqGeTol(1e-9, 1e-9))) << hot;
    }
    // Without a style nothing is drawn, and the state is put back.
    TNxDisplayListText* unstyled = Text(L"x");
    unstyled->SetStyleId(9999);
    target->Forget();
    unstyled->OnDraw(&graphics, nullptr);
    EXPECT_TRUE(target->m_primitives.empty());
}

// Each ray runs straight down in z and ends on the text's plane, so the expected hit is the aimed
// point itself. The same item is then picked by point, where the tolerance of 0.1 comes into play.
TEST_F(TextTest, PicksAgainstItsExtentBox) {
    TNxDisplayListText* text = Text(L"Pick");
    TNxDLContext measure(&graphics, nullptr);
    const BBox box = text->BoundingBox(&measure);
    TestSelectionContext selection(&graphics);
    const BqGePoint3d inside = Centre(box);
    // 0.05 beyond the right edge is less than the tolerance of 0.1. The ray pick must still miss
    // here, while the point pick further down must hit.
    const BqGePoint3d outside(box.Max().x + 0.05, inside.y, 0);
    const double x0 = box.Min().x, x1 = box.Max().x, y0 = box.Min().y, y1 = box.Max().y;
    // The box's edges count; the lines through its left and right edges do not, away from the box.
    for (const auto& [at, expected] :
         {std::pair{inside, true}, std::pair{outside, false}, std::pair{BqGePoint3d(x0, inside.y, 0), true},
          std::pair{BqGePoint3d(x1, inside.y, 0), true}, std::pair{BqGePoint3d(x0, y1 + 100, 0), false},
          std::pair{BqGePoint3d(x1, y0 - 100, 0), false}, std::pair{BqGePoint3d(x0, y0 - 0.5, 0), false},
          std::pair{BqGePoint3d(x1, y1 + 0.5, 0), false}}) {
        TNxDLSelectionContext ray(&selection, nullptr, BqGeLineSeg3d(at + BqGeVector3d(0, 0, 10), at), {}, 0.1);
        BqGePoint3d hit;
        EXPECT_EQ(text->OnQualify(&ray, hit), expected);
        if (expected) {
            EXPECT_TRUE(hit.isEqualTo(at, BqGeTol(1e-9, 1e-9)));
        }
    }
    // The point pick takes the tolerance: just outside the box is within it.
    selection.pointSelect = true;
    selection.point = outside;
    TNxDLSelectionContext point(&selection, nullptr, BqGeLineSeg3d(outside, outside + BqGeVector3d(0, 0, -1)), {}, 0.1);
    point.SetPointSelect(true);
    BqGePoint3d hit;
    EXPECT_TRUE(text->OnQualify(&point, hit));
    // The hit is reported on the box's edge, not at the queried point 0.05 beside it. At 0.5
    // beside the edge the distance exceeds 0.1 and the pick misses.
    EXPECT_NEAR(hit.x, box.Max().x, 1e-9);
    selection.point = BqGePoint3d(box.Max().x + 0.5, inside.y, 0);
    EXPECT_FALSE(text->OnQualify(&point, hit));
}

// Compares three ways of duplicating an item, `Clone`, a clone commander and a save with reload,
// by the matrix each duplicate draws with. The matrices are compared without a tolerance, so a
// copy has to carry the position, direction, hot spot and transform over exactly.
TEST_F(TextTest, ClonesAndReloadsDrawTheSame) {
    TNxDisplayListText* text = Text(L"Copy \u05D0");
    text->SetHotspot(TNxDisplayListText::eUpperMiddle);
    text->SetTransform(BqGeMatrix3d::rotation(0.3, BqGeVector3d::kXAxis));
    // Forces a flag that this string does not call for. A clone that merely copied the flags would
    // still have it set.
    text->EnableComplexText(true);
    // Draws the item and returns the modeling matrix recorded with its single text primitive. If
    // nothing was drawn, the count has already failed and a default matrix is returned instead of
    // reading an empty list.
    const auto picture = [&](TNxDisplayListText* t) {
        target->Forget();
        t->OnDraw(&graphics, nullptr);
        const auto drawn = target->OfKind(RecordedPrimitive::eText3D);
        EXPECT_EQ(drawn.size(), 1u);
        return drawn.empty() ? BqGeMatrix3d() : drawn[0]->m_state.m_modelingMatrix;
    };
    const BqGeMatrix3d expected = picture(text);

    PKeDatabase other(L"text-copy");
    PKeRef<TNxDisplayListItem> copy = text->Clone(other.GetSegment());
    auto* plain = dynamic_cast<TNxDisplayListText*>(copy.GetTarget());
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->IsFlag(TNxDisplayListItem::eIsComplexText)); // decided afresh from the string
    EXPECT_TRUE(plain->IsFlag(TNxDisplayListItem::eNeedReorderText));

    Bytes bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeCloneCommander commander(other.GetSegment());
    auto* cloned = dynamic_cast<TNxDisplayListText*>(commander.Run(text));
    ASSERT_NE(cloned, nullptr);
    // The reference picture, the saved bytes and both copies have to be made before this point.
    // `text` must not be used afterwards, and the copies have to draw without their source.
    doc.reset(); // the source is gone
    EXPECT_EQ(picture(plain), expected);
    EXPECT_EQ(picture(cloned), expected);
    EXPECT_EQ(cloned->GetStyleId(), styleId);

    PKeDatabase loaded(L"text-loaded");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *loaded.GetSegment()).IsOk());
    TNxDisplayListText* reloaded = nullptr;
    // Picks out the first text item of the loaded segment. Objects of other types give a null cast
    // and are passed over.
    for (PKeVMeta* object : loaded.GetSegment()->Objects())
        reloaded = reloaded ? reloaded : dynamic_cast<TNxDisplayListText*>(object);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(picture(reloaded), expected);
    EXPECT_EQ(reloaded->GetString(), WBxString16(L"Copy \u05D0"));
}

// Hot spot numbers changed their meaning between stored versions: a stored 0 loads as the centre
// in version 0, as the left baseline in version 1 and as the lower left in version 2. The test
// saves a current record, swaps in hand-made own fields, lowers the version and loads the result.
TEST_F(TextTest, OldRecordsLoadWithTheirHotSpotsRenumbered) {
    Text(L"old")->SetStyleId(-1);
    Bytes current;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), current).IsOk());
    struct Case {
        std::uint16_t version;
        std::int16_t stored;
        std::int32_t loaded;
    } cases[] = {{0, 0, TNxDisplayListText::eCenter},        {0, 1, TNxDisplayListText::eBaselineLeft},
                 {0, 2, TNxDisplayListText::eBaselineRight}, {0, 5, TNxDisplayListText::eMiddleLeft},
                 {0, 12, TNxDisplayListText::eBaselineLeft}, {1, 0, TNxDisplayListText::eBaselineLeft},
                 {1, 1, TNxDisplayListText::eLowerMiddle},   {2, 0, TNxDisplayListText::eLowerLeft},
                 {2, 11, TNxDisplayListText::eBaselineRight}};
    for (const Case& c : cases) {
        // The own fields of these records are the string, position, direction, a 16-bit hot spot
        // and a 32-bit style id: 14 + 24 + 24 + 2 + 4 = 68 bytes. They contain no transform, which
        // is why the identity is expected after loading. The bits 0xFFFFFFFF read back as the id
        // -1.
        const Bytes own = StoredString(u"old \u0E01") + Pack(1.0, 2.0, 3.0) + Pack(0.0, 1.0, 0.0) + Pack(c.stored) +
                          Pack(std::uint32_t{0xFFFFFFFF});
        // Splicing comes first, because the version step rehashes the stream and the hash has to
        // cover the replaced fields and the corrected lengths.
        Bytes old = SpliceOwnLevel(current, own);
        StoreAsVersion(old, _GetMeta(static_cast<const TNxDisplayListText*>(nullptr)), c.version);
        PKeDatabase loaded(L"text-old");
        const WBxResult r = PKe::LoadSegment(old, *loaded.GetSegment());
        ASSERT_TRUE(r.IsOk()) << r.Describe().ToUtf8();
        TNxDisplayListText* text = nullptr;
        for (PKeVMeta* object : loaded.GetSegment()->Objects())
            text = text ? text : dynamic_cast<TNxDisplayListText*>(object);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetHotspot(), c.loaded) << c.version << " " << c.stored;
        EXPECT_EQ(text->GetStyleId(), -1);
        EXPECT_EQ(text->GetString(), WBxString16(L"old \u0E01"));
        EXPECT_TRUE(text->GetPosition().isEqualTo({1, 2, 3}));
        EXPECT_TRUE(text->IsTransformIdentity());
        // The saved text was plain `old`, without a Thai letter, so this flag can only follow from
        // the string that was spliced in.
        EXPECT_TRUE(text->IsFlag(TNxDisplayListItem::eIsComplexText));
    }
}

namespace {
// Stands in for a host document. The type is a plain member, so a test can turn the same document
// into another kind between two copies.
struct Document : IFxDocument {
    EType type = kOwnTextStyles;
    EType GetType() const override { return type; }
};
// Maps documents to style tables. It tests with `count` before indexing, so asking for an unknown
// document returns null and adds no entry to the map.
struct Util : IFxStandardUtil {
    std::map<IFxDocument*, TNxTextStyleManager*> tables;
    TNxTextStyleManager* GetTextStyleManager(IFxDocument* d) override { return tables.count(d) ? tables[d] : nullptr; }
};
} // namespace

// Copying a text between documents carries its style over to the target's table and gives the copy
// the id it has there. When the target is of another kind or has no table, the source's id is
// kept. The utility is registered with the source's services only, so the copy has to find both
// tables through that side.
TEST_F(TextTest, CopiesIntoAnotherDocumentTakeTheirStyleThere) {
    TNxTextStyleManager sourceTable, targetTable;
    sourceTable.AddStyle(4, OutlinedTextStyle(3.0f));
    Document from, to;
    Util util;
    util.tables = {{&from, &sourceTable}, {&to, &targetTable}};
    IFxInterfaceSet fromServices, toServices;
    fromServices.Register<IFxDocument>(WBxGuidForIFxDocument(), &from);
    fromServices.Register<IFxStandardUtil>(WBxGuidForIFxStandardUtil(), &util);
    toServices.Register<IFxDocument>(WBxGuidForIFxDocument(), &to);
    doc->SetInterfaceSet(&fromServices);
    PKeDatabase other(L"text-other-doc");
    other.SetInterfaceSet(&toServices);

    TNxDisplayListText* text = Text(L"styled");
    text->SetStyleId(4);
    // Every call uses a new commander and therefore makes a new copy. The value -99 marks a failed
    // clone and differs from both the ids used here and the "no style" id -1.
    const auto copyId = [&] {
        PKeCloneCommander commander(other.GetSegment());
        auto* copy = dynamic_cast<TNxDisplayListText*>(commander.Run(text));
        return copy ? copy->GetStyleId() : -99;
    };
    const std::int32_t first = copyId();
    EXPECT_NE(first, -1);
    std::int32_t found = 0;
    ASSERT_TRUE(targetTable.Exists(OutlinedTextStyle(3.0f), &found));
    EXPECT_EQ(found, first);
    EXPECT_EQ(copyId(), first); // an equal template is reused, nothing added
    EXPECT_EQ(targetTable.GetEntries().size(), 1u);

    to.type = static_cast<IFxDocument::EType>(1); // another kind of document keeps the source's id
    EXPECT_EQ(copyId(), 4);
    to.type = IFxDocument::kOwnTextStyles;
    util.tables.erase(&to); // no table there: the source's id
    EXPECT_EQ(copyId(), 4);
    // The interface sets are locals of this test while `doc` belongs to the fixture and outlives
    // them, so the pointers are taken out before the sets go.
    doc->SetInterfaceSet(nullptr);
    other.SetInterfaceSet(nullptr);
}

// Style 5 is 2 high and style 3 is 40 high, so the measured height tells which one was used. The
// attributes supply the table in both cases, but their style id counts only when the item has none
// of its own. The rest of the test follows what the dump prints about the last style found.
TEST_F(TextTest, StyleComesFromTheAttributesWhenTheItemHasNone) {
    TNxTextStyleManager own;
    own.AddStyle(3, OutlinedTextStyle(40.0f));
    own.AddStyle(5, OutlinedTextStyle(2.0f));
    TNxPrimAttrCtx attrs;
    auto* chosen = Make<TNxTextStylePrimAttr>();
    chosen->SetFontID(3);
    attrs.Push(chosen);
    attrs.Push(Make<TNxTextStyleManagerPrimAttr>(&own, 1));
    TNxDLContext context(&graphics, &attrs);

    TNxDisplayListText* text = Text(L"Attr");
    text->SetStyleId(5);
    const double itemHeight = text->BoundingBox(&context).Max().y; // the item's own id wins
    text->SetStyleId(TNxDisplayListText::kNoStyle);
    const double attrHeight = text->BoundingBox(&context).Max().y;
    const auto ascent = [&](std::int32_t id) {
        BqGePoint3d lo, hi;
        EXPECT_TRUE(own.GetStyle(id)->GetExtents(WBxString16(L"Attr"), *target, lo, hi));
        // `hi.y` is relative to the text's origin, and the item sits at y = 5.
        return 5 + hi.y;
    };
    EXPECT_NEAR(itemHeight, ascent(5), 1e-9);
    EXPECT_NEAR(attrHeight, ascent(3), 1e-9);
    EXPECT_GT(attrHeight, itemHeight);
    EXPECT_EQ(text->GetTextStyleMgr(&attrs), &own);
    EXPECT_EQ(text->GetTextStyleId(&attrs), 3);

    // The dump names the style the last look-up found.
    CStringArray lines;
    text->AddToDump(lines);
    std::vector<std::wstring> dumped;
    for (int i = 0; i < lines.GetSize(); ++i)
        dumped.push_back(lines.GetAt(i).GetString());
    // The dump puts a name on one line and its value on the next, so this returns the line after
    // `key`, or "?" when the key is absent or last. It captures `dumped` by reference and
    // therefore reads the new dump once the vector has been refilled.
    const auto after = [&](const wchar_t* key) {
        const auto it = std::find(dumped.begin(), dumped.end(), std::wstring(key));
        return it == dumped.end() || it + 1 == dumped.end() ? std::wstring(L"?") : *(it + 1);
    };
    EXPECT_EQ(after(L"text"), L"\"Attr\"");
    EXPECT_EQ(after(L"origin location"), L"eBaselineLeft");
    EXPECT_EQ(after(L"textstyleID"), L"-1");
    EXPECT_EQ(after(L"  implementation"), L"  kOutlined");
    EXPECT_EQ(after(L"  font style"), L"  (normal)");
    // A table that has ended since is not named.
    {
        TNxTextStyleManager passing;
        passing.AddStyle(3, OutlinedTextStyle(4.0f));
        TNxPrimAttrCtx local;
        local.Push(chosen);
        local.Push(Make<TNxTextStyleManagerPrimAttr>(&passing, 1));
        TNxDLContext measured(&graphics, &local);
        // Measuring makes the short-lived table the last one found. It is destroyed at the end of
        // this scope, and the dumps below must neither name it nor report a style type from it.
        text->BoundingBox(&measured);
        EXPECT_EQ(text->GetTextStyleMgr(&local), &passing);
    }
    lines.RemoveAll();
    text->AddToDump(lines);
    for (int i = 0; i < lines.GetSize(); ++i)
        EXPECT_EQ(std::wstring(lines.GetAt(i).GetString()).find(L"TNxTextStyleManager"), std::wstring::npos);
    PKeDumpAttrs dumpAttrs;
    text->Dump_Attributes(dumpAttrs);
    for (const PKeDumpAttrs::Attr& a : dumpAttrs.Attrs())
        EXPECT_NE(a.name, WBxString16(L"StyleType"));
    text->BoundingBox(&context);
    // Values outside the tables are named "unknown", never looked up past their end.
    QGxTextStyleTemplate odd = OutlinedTextStyle(2.0f);
    odd.SetFontStyle(9);
    odd.SetImplementation(static_cast<QGxTextStyleTemplate::EImplementation>(7));
    own.AddStyle(7, odd);
    text->SetStyleId(7);
    // The style is looked up while measuring, so this call has to come before the dump for the odd
    // style 7 to be the one described.
    text->BoundingBox(&context);
    text->SetHotspot(12);
    lines.RemoveAll();
    text->AddToDump(lines);
    dumped.clear();
    for (int i = 0; i < lines.GetSize(); ++i)
        dumped.push_back(lines.GetAt(i).GetString());
    EXPECT_EQ(after(L"origin location"), L"unknown");
    EXPECT_EQ(after(L"  font style"), L"  unknown");
    EXPECT_EQ(after(L"  implementation"), L"  unknown");
}

// Text in this style is recorded as a 2D primitive and is placed in device coordinates, so its
// box, its anchor and its picks are checked there. The hot spot is applied in device units around
// the projected position.
TEST_F(TextTest, ScreenTextIsAnchoredByItsDeviceBox) {
    QGxTextStyleTemplate bitmap;
    bitmap.SetHeight(16.0f);
    bitmap.SetFaceName(L"DejaVu Sans");
    const std::int32_t id = table->GetAvailableId();
    table->AddStyle(id, bitmap);
    target->SetViewport(CRect(0, 0, 400, 300));
    TNxDLContext context(&graphics, nullptr);

    TNxDisplayListText* text = Text(L"Screen", {0.1, 0.2, 0});
    text->SetStyleId(id);
    text->SetHotspot(TNxDisplayListText::eCenter);
    BqGePoint3d lo, hi;
    ASSERT_TRUE(table->GetStyle(id)->GetExtentsInDevice(WBxString16(L"Screen"), lo, hi));
    const BqGePoint3d device = target->ModelToDevice({0.1, 0.2, 0});
    const BBox box = text->BoundingBox2d(&context);
    EXPECT_NEAR((box.Min().x + box.Max().x) / 2, device.x, 1e-6);
    EXPECT_NEAR((box.Min().y + box.Max().y) / 2, device.y, 1e-6);

    target->Forget();
    text->OnDraw(&graphics, nullptr);
    const auto drawn = target->OfKind(RecordedPrimitive::eText2D);
    ASSERT_EQ(drawn.size(), 1u);
    const BqGePoint3d anchor = target->ModelToDevice(drawn[0]->m_world[0]);
    // Centring moves the anchor left by half the width and shifts it in y by the middle of the
    // extents. For a width of 60 with y extents from -4 to 12, the anchor lies at x - 30 and y -
    // 4.
    EXPECT_NEAR(anchor.x, device.x - (hi.x - lo.x) / 2, 1e-6);
    EXPECT_NEAR(anchor.y, device.y - (lo.y + hi.y) / 2, 1e-6);

    // A 2D pick inside the device box hits, one beside it does not.
    text->Enable2DComponent(true);
    TestSelectionContext selection(&graphics);
    // The ray stays the same for all the picks below. Only `point2d` changes, so that point
    // decides between hit and miss.
    TNxDLSelectionContext ray(&selection, nullptr, BqGeLineSeg3d({0, 0, 1}, {0, 0, 0}), {}, 0.1);
    BqGePoint3d hit;
    selection.point2d = Centre(box);
    EXPECT_TRUE(text->OnQualify(&ray, hit));
    selection.point2d = BqGePoint3d(box.Max().x + 1, selection.point2d.y, 0);
    EXPECT_FALSE(text->OnQualify(&ray, hit));

    // The pick roads set the item's matrix on the target: the box is that of the matrix in force, not of
    // the net transform applied once more. The shift moves the text by three of its widths.
    const double perUnit = target->ModelToDevice({1, 0, 0}).x - target->ModelToDevice({0, 0, 0}).x;
    ASSERT_GT(perUnit, 0.0);
    BqGeMatrix3d shift;
    // Converts three box widths from device units to model units. With a width of 60 and 200
    // device units per model unit, the shift is 180 / 200 = 0.9. At that distance the boxes for no
    // shift, one shift and two shifts do not overlap.
    shift.setToTranslation(BqGeVector3d(3 * (box.Max().x - box.Min().x) / perUnit, 0, 0));
    target->SetModelingMatrix(shift);
    selection.net = shift;
    const BBox moved = text->BoundingBox2d(&context);
    selection.point2d = Centre(moved);
    EXPECT_TRUE(text->OnQualify(&ray, hit));
    // Computes where the box would lie if the shift were applied twice, then returns to the single
    // shift before picking. A hit there would mean that the net transform had been added to the
    // matrix already in force.
    target->SetModelingMatrix(shift * shift);
    selection.point2d = Centre(text->BoundingBox2d(&context));
    target->SetModelingMatrix(shift);
    EXPECT_FALSE(text->OnQualify(&ray, hit));
    target->SetModelingMatrix(BqGeMatrix3d::kIdentity);
}

TEST_F(TextTest, XmlFormNamesItsMembers) {
    TNxDisplayListText* text = Text(L"Xml & <more>");
    text->SetStyleId(TNxDisplayListText::kNoStyle);
    text->SetHotspot(TNxDisplayListText::eUpperMiddle);
    TNxXMLContext context(nullptr);
    text->AddToXML(&context);
    const std::vector<JPxXmlElement> top = context.RootXmlElement().children();
    ASSERT_EQ(top.size(), 2u); // "nothandled" and the item
    const JPxXmlElement& item = top[1];
    EXPECT_EQ(item[L"type"].as_str(), WBxString16(L"TNxDisplayListText"));
    // Maps each member's name to its type and text. Looking up a name with `[]` would create an
    // empty entry, so the presence of position and direction is checked with `count`, where a sum
    // of 2 means both are there.
    std::map<std::wstring, std::pair<WBxString16, WBxString16>> members;
    for (const JPxXmlElement& child : item.children())
        if (child.name() == WBxString16(L"member"))
            members[child[L"name"].as_str().c_str()] = {child[L"type"].as_str(), child.text()};
    EXPECT_EQ(members[L"m_text"], std::make_pair(WBxString16(L"WBxString16"), WBxString16(L"Xml & <more>")));
    EXPECT_EQ(members[L"m_eHotSpot"], std::make_pair(WBxString16(L"enum"), WBxString16(L"eUpperMiddle")));
    // The "no style" id -1 is written as an unsigned 32-bit number, which is 2^32 - 1.
    EXPECT_EQ(members[L"m_styleId"].second, WBxString16(L"4294967295"));
    EXPECT_EQ(members.count(L"m_position") + members.count(L"m_direction"), 2u);
    EXPECT_EQ(item.children().front().name(), WBxString16(L"base"));
}

// The passing table holds a style of height 40 under the same id that has height 2 in the scene's
// table. The id therefore resolves in both, and the height of the box shows which table answered.
TEST_F(TextTest, AStyleTableAttributeOutlivedByItsTableNamesNoTable) {
    auto* passing = Make<TNxTextStyleManager>();
    passing->AddStyle(styleId, OutlinedTextStyle(40.0f));
    auto* attr = Make<TNxTextStyleManagerPrimAttr>(passing, 1);
    TNxPrimAttrCtx attrs;
    attrs.Push(attr);
    TNxDLContext context(&graphics, &attrs);
    TNxDisplayListText* text = Text(L"Gone");
    const BBox tall = text->BoundingBox(&context);
    ASSERT_EQ(text->GetTextStyleMgr(&attrs), passing);

    // A copy made while the table lives loses it with the original.
    auto* copy = Make<TNxTextStyleManagerPrimAttr>(*attr);
    ASSERT_EQ(copy->GetTextStyleManager(), passing);
    // Both attributes still exist at this point and have to report no table instead of a pointer
    // to the deleted one. The text has also measured with that table before, so its next look-up
    // must not reuse the old result.
    delete passing;
    EXPECT_EQ(attr->GetTextStyleManager(), nullptr);
    EXPECT_EQ(copy->GetTextStyleManager(), nullptr);
    // The text measures with the scene's table again, as without the attribute.
    EXPECT_EQ(text->GetTextStyleMgr(&attrs), table);
    const BBox now = text->BoundingBox(&context);
    TNxDLContext plain(&graphics, nullptr);
    const BBox expected = text->BoundingBox(&plain);
    EXPECT_LT(now.Max().distanceTo(expected.Max()), 1e-9);
    EXPECT_LT(now.Max().y, tall.Max().y);
}
