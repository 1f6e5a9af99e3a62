/*
 * Builds byte streams laid out as older class versions stored them, loads them into a fresh
 * database and checks what the attributes turn into. OldDocument registers class levels, then
 * writes object records that refer to each other by number. The holder comes first as object 1, so
 * stacks and attributes start at 2, and records must be written in the order of the numbers used
 * in the lists. Load returns the holder's stacks, whose objects belong to the database passed in.
 * The tests cover replaced and dropped attributes, a load that fails part way, and defaults for
 * missing fields.
 */
#include "pke/CountedObj.h"
#include "pke/Migration.h"
#include "pke/Persist.h"
#include "primattr/BillboardAttrs.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/ViewPlacementAttrs.h"
#include "primattr/VisibilityAttrs.h"
#include "qg/ValueMetas.h"
#include "scene/nodes/GroupNode.h"
#include "support/pke/RawStream.h"
#include "tndata/primattr/PrimAttrTestSupport.h"

#include <typeinfo>

namespace {
// The null pointer is never read. Its type alone selects the right _InitMeta overload.
template <class T> PKeMetaType* MetaOf() { return _InitMeta(static_cast<const T*>(nullptr)); }

/// Writes documents as older versions did: a holder of stacks, the stacks, their attributes.
class OldDocument {
public:
    // A parent class is registered before its children because they name it by the index returned
    // here. The line style is a value with no parent class and is written at its current revision,
    // so the older versions under test are those of the attributes and stacks.
    OldDocument() {
        m_vmeta = m_raw.Class(MetaOf<PKeVMeta>(), 0, RawStream::kNone);
        m_ided = m_raw.Class(MetaOf<PKeIDed>(), 0, m_vmeta);
        m_counted = m_raw.Class(MetaOf<PKeCountedObj>(), 0, m_vmeta);
        m_primAttr = m_raw.Class(MetaOf<TNxPrimitiveAttr>(), 0, m_counted);
        m_holder = m_raw.Class(MetaOf<PaHolder>(), 0, m_ided);
        m_lineStyleValue = m_raw.Class(MetaOf<QGxLineStyle>(), MetaOf<QGxLineStyle>()->GetRevID(), RawStream::kNone);
    }
    /// A class level on the primitive-attribute base (or on `parent`).
    template <class T>
    std::uint32_t Class(std::uint16_t version, std::uint32_t parent = RawStream::kNone,
                        std::vector<std::uint32_t> embedded = {}) {
        // Here kNone means that no parent was given and selects the attribute base, so a class
        // without a parent cannot be registered through this method.
        return m_raw.Class(MetaOf<T>(), version, parent == RawStream::kNone ? m_primAttr : parent, std::move(embedded));
    }
    // A stack sits directly on the counted object, beside the attribute base and not under it.
    std::uint32_t Stack(std::uint16_t version) { return m_raw.Class(MetaOf<TNxPrimAttrStack>(), version, m_counted); }
    /// A plain group's class levels.
    std::uint32_t GroupClass() {
        const std::uint32_t scene = m_raw.Class(MetaOf<TNxSceneNode>(), 0, m_ided);
        return m_raw.Class(MetaOf<TNxGroupNode>(), 0, scene);
    }
    // The nested Begin calls follow the class chain from the group through the scene node and
    // PKeIDed to PKeVMeta. A base level is closed before the fields of the level around it are
    // written.
    void GroupRecord(std::uint32_t cls, std::vector<std::uint32_t> children) {
        m_raw.Object(cls);
        m_raw.Begin();
        m_raw.Begin(); // the scene node: identity, flags, no stack, compilable
        m_raw.Begin();
        m_raw.Begin();
        m_raw.End();
        m_raw.End();
        m_raw.U32(0);
        m_raw.U32(0);
        m_raw.U8(1);
        m_raw.End();
        m_raw.U32(PKeTypeCode::kList);
        m_raw.U32(static_cast<std::uint32_t>(children.size()));
        m_raw.U32(0x4FFFFFFF); // references without a class
        for (std::uint32_t i : children)
            m_raw.U32(i);
        m_raw.End();
    }
    std::uint32_t LineStyleValue() const { return m_lineStyleValue; }

    // Must be the first record of a document, since the object numbers in the tests count it as 1.
    void Holder(std::vector<std::uint32_t> stacks) {
        m_raw.Object(m_holder);
        m_raw.Begin();
        m_raw.Begin(); // PKeIDed
        m_raw.Begin(); // PKeVMeta
        m_raw.End();
        m_raw.End();
        Pointers(stacks);
        m_raw.End();
    }
    // An entry of 0 refers to no object and is loaded as a mark in the stack. Other entries are
    // object numbers and may point to records that are written later.
    void StackRecord(std::uint32_t cls, std::vector<std::uint32_t> entries) {
        m_raw.Object(cls);
        m_raw.Begin();
        Counted();
        Pointers(entries);
        m_raw.End();
    }
    /// Opens an object whose class levels are given from the object's own down to the attribute base;
    /// `fill` writes the fields of each level, outermost last.
    void Begin(std::uint32_t cls) {
        // Opens the object together with its outermost class level. It needs one End for itself
        // and one more for each call of Level.
        m_raw.Object(cls);
        m_raw.Begin();
    }
    // Opens the next base level, which has to come before any field of the level around it.
    void Level() { m_raw.Begin(); }
    void End() { m_raw.End(); }
    /// The attribute base level: the counted object, then the priority.
    void Base(std::int32_t priority) {
        // Closes its own level, so the caller goes straight on with the fields of the class above
        // the attribute base.
        m_raw.Begin();
        Counted();
        m_raw.I32(priority);
        m_raw.End();
    }
    void Point(double x, double y, double z) {
        m_raw.F64(x);
        m_raw.F64(y);
        m_raw.F64(z);
    }
    /// An embedded line style of the given width and definition, solid.
    void LineStyle(float width, std::int32_t definition) {
        // An embedded value has no object record of its own. It starts with its class index, and
        // that class must also be in the embedded list of the class that contains it.
        m_raw.U32(m_lineStyleValue);
        m_raw.Begin();
        m_raw.I32(QGxLineStyle::eSolid);
        m_raw.F32(width);
        m_raw.F32(0.0f);   // hybrid screen width
        m_raw.U16(0);      // custom pattern
        m_raw.U16(0xFFFF); // client pattern id
        m_raw.I32(definition);
        m_raw.U32(0);    // dashes
        m_raw.F32(0.0f); // dash offset
        m_raw.F32(1.0f); // scale
        m_raw.F32(1.0f); // pattern base width
        m_raw.U8(0);     // edge smoothing
        m_raw.End();
    }
    // For fields that have no helper here, such as flags, sizes and ids. The caller is responsible
    // for their order and width.
    RawStream& Raw() { return m_raw; }

    /// Loads the document; the stacks its holder holds.
    std::vector<TNxPrimAttrStack*> Load(PKeDatabase& into, WBxResult& result) const {
        // The outcome goes to the caller through result, and the stacks are collected whether or
        // not the load succeeded. If no holder survives, the list is empty.
        result = PKe::LoadSegment(m_raw.Finish(), *into.GetSegment());
        std::vector<TNxPrimAttrStack*> stacks;
        for (PKeVMeta* object : into.GetSegment()->Objects())
            if (auto* holder = dynamic_cast<PaHolder*>(object))
                stacks.assign(holder->stacks.begin(), holder->stacks.end());
        return stacks;
    }

private:
    void Counted() {
        m_raw.Begin(); // PKeCountedObj
        m_raw.Begin(); // PKeVMeta
        m_raw.End();
        m_raw.End();
    }
    void Pointers(const std::vector<std::uint32_t>& indices) {
        m_raw.U32(PKeTypeCode::kVector);
        m_raw.U32(static_cast<std::uint32_t>(indices.size()));
        // An empty vector ends after its first count. Otherwise the count comes a second time,
        // followed by a code saying that the elements carry no class, and then the object numbers.
        if (indices.empty())
            return;
        m_raw.U32(static_cast<std::uint32_t>(indices.size()));
        m_raw.U32(PKeTypeCode::kNoElementMeta);
        for (std::uint32_t i : indices)
            m_raw.U32(i);
    }

    RawStream m_raw;
    std::uint32_t m_vmeta = 0, m_ided = 0, m_counted = 0, m_primAttr = 0, m_holder = 0, m_lineStyleValue = 0;
};

// Matches the exact class. The annotation billboard is stored on top of the plain billboard, so a
// dynamic_cast would also count objects of the derived class.
template <class T> std::vector<T*> Exactly(PKeSegment& segment) {
    std::vector<T*> found;
    for (PKeVMeta* object : segment.Objects())
        if (typeid(*object) == typeid(T))
            found.push_back(static_cast<T*>(object));
    return found;
}
} // namespace

// Version-0 stacks replace the old annotation billboards and non-scalables by plain ones (one
// replacement for a shared old attribute), drop the always-readable attributes and their marks; the old
// attributes end, except one that a newer stack still holds.
TEST_F(PrimAttrTest, OldAnnotationAttributesAreReplacedInOldStacks) {
    OldDocument old;
    const std::uint32_t stack0 = old.Stack(0), stack1 = old.Stack(1);
    const std::uint32_t readable0 = old.Class<TNx3DAAlwaysReadablePrimAttr>(0);
    const std::uint32_t billboard1 = old.Class<TNxBillboardPrimAttr>(1);
    // Registered with the plain billboard as its parent, so its records hold one more class level
    // than those of a plain billboard.
    const std::uint32_t annotationBillboard0 = old.Class<TNx3DABillboardPrimAttr>(0, billboard1);
    const std::uint32_t nonScalable1 = old.Class<TNxNonScalablePrimAttr>(1);
    const std::uint32_t annotationNonScalable0 = old.Class<TNx3DANonScalablePrimAttr>(0, nonScalable1);
    const std::uint32_t visibility0 = old.Class<TNxVisibilityPrimAttr>(0);
    // The holder is object 1, its stacks are 2 to 4 and the attributes are 5 to 8. The numbers
    // after the records below repeat this count.
    old.Holder({2, 3, 4});
    old.StackRecord(stack0, {5, 6, 0, 7, 8}); // 2: A
    old.StackRecord(stack0, {6});             // 3: B shares the old billboard
    old.StackRecord(stack1, {5, 0});          // 4: C, a newer stack, holds the always-readable one too
    old.Begin(readable0);                     // 5
    old.Base(4);
    old.Point(1, 2, 3);
    old.End();
    old.Begin(annotationBillboard0); // 6
    // The annotation level has no fields of its own, so the plain billboard's level opens at once
    // and holds the priority and the origin.
    old.Level();
    old.Base(7);
    old.Point(0.5, 0.25, -1);
    old.End();
    old.End();
    old.Begin(annotationNonScalable0); // 7
    old.Level();
    old.Base(6);
    // Version 1 of the non-scalable stores screen extent, origin, model-space size and scale
    // index, in that order. The values all differ from each other, so a swapped field would be
    // noticed.
    old.Raw().F64(12.0);
    old.Point(1, 0, 0);
    old.Raw().F64(0.5);
    old.Raw().U32(2);
    old.End();
    old.End();
    old.Begin(visibility0); // 8
    old.Base(3);
    old.Raw().U8(0);
    old.End();

    PKeDatabase db(L"primattr-old-annotations");
    WBxResult result;
    const auto stacks = old.Load(db, result);
    ASSERT_TRUE(result.IsOk()) << result.Describe().ToUtf8();
    ASSERT_EQ(stacks.size(), 3u);
    const auto& a = stacks[0]->GetAttrs();
    // Five entries become three: the always-readable attribute 5 and the mark go, 6 and 7 are
    // replaced in place, and 8 stays. The order is kept.
    ASSERT_EQ(a.size(), 3u);
    auto* billboard = dynamic_cast<TNxBillboardPrimAttr*>(a[0].Get());
    ASSERT_NE(billboard, nullptr);
    // The cast above would also accept the annotation class, so the exact type is checked to prove
    // the replacement.
    EXPECT_EQ(typeid(*billboard), typeid(TNxBillboardPrimAttr));
    EXPECT_EQ(billboard->GetPriority(), 7);
    EXPECT_TRUE(billboard->GetOrigin().isEqualTo(BqGePoint3d(0.5, 0.25, -1)));
    auto* nonScalable = dynamic_cast<TNxNonScalablePrimAttr*>(a[1].Get());
    ASSERT_NE(nonScalable, nullptr);
    EXPECT_EQ(typeid(*nonScalable), typeid(TNxNonScalablePrimAttr));
    EXPECT_EQ(nonScalable->GetPriority(), 6);
    EXPECT_EQ(nonScalable->GetScreenExtent(), 12.0);
    EXPECT_EQ(nonScalable->GetModelSpaceSize(), 0.5);
    EXPECT_EQ(nonScalable->GetScaleIndex(), 2);
    EXPECT_TRUE(nonScalable->GetOrigin().isEqualTo(BqGePoint3d(1, 0, 0)));
    EXPECT_EQ(typeid(*a[2]), typeid(TNxVisibilityPrimAttr));

    const auto& b = stacks[1]->GetAttrs();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].Get(), billboard); // one replacement for the shared old attribute
    // One use for each of the stacks A and B. A higher count would mean that the replacing left a
    // reference behind.
    EXPECT_EQ(billboard->GetUseCount(), 2u);

    const auto& c = stacks[2]->GetAttrs();
    ASSERT_EQ(c.size(), 1u); // its mark is gone, the attribute it holds is spared
    auto* readable = dynamic_cast<TNx3DAAlwaysReadablePrimAttr*>(c[0].Get());
    ASSERT_NE(readable, nullptr);
    // Stack A also referred to this attribute and has let go of it, so C's reference is the one
    // that remains.
    EXPECT_EQ(readable->GetUseCount(), 1u);
    // Version 0 stored an origin and no direction, so the X axis is filled in.
    EXPECT_TRUE(readable->GetDirection().isEqualTo(BqGeVector3d::kXAxis));
    EXPECT_TRUE(readable->GetOrigin().isEqualTo(BqGePoint3d(1, 2, 3)));

    // The old objects must be gone from the segment itself and not just from the stacks.
    EXPECT_TRUE(Exactly<TNx3DABillboardPrimAttr>(*db.GetSegment()).empty());
    EXPECT_TRUE(Exactly<TNx3DANonScalablePrimAttr>(*db.GetSegment()).empty());
    EXPECT_EQ(Exactly<TNx3DAAlwaysReadablePrimAttr>(*db.GetSegment()).size(), 1u);
    EXPECT_EQ(Exactly<TNxBillboardPrimAttr>(*db.GetSegment()).size(), 1u);
}

// A load that fails while a replacement is half made (the second old stack not yet restored) ends the
// replacement's packet while the old attribute still lives, and leaves nothing behind.
TEST_F(PrimAttrTest, ALoadFailingMidReplacementEndsItsPacketsFirst) {
    OldDocument old;
    const std::uint32_t stack0 = old.Stack(0);
    const std::uint32_t billboard1 = old.Class<TNxBillboardPrimAttr>(1);
    const std::uint32_t annotationBillboard0 = old.Class<TNx3DABillboardPrimAttr>(0, billboard1);
    const std::uint32_t group = old.GroupClass();
    old.Holder({2, 4});
    old.StackRecord(stack0, {5});    // 2
    // Its place between the two stacks makes the failure fall after the first has asked for a
    // replacement and before the second has. With the group last, both stacks would be done by
    // then.
    old.GroupRecord(group, {3});     // 3: contains itself, so its restore fails
    old.StackRecord(stack0, {5});    // 4
    old.Begin(annotationBillboard0); // 5
    old.Level();
    old.Base(7);
    old.Point(1, 2, 3);
    old.End();
    old.End();

    PKeDatabase db(L"primattr-old-failing");
    WBxResult result;
    EXPECT_TRUE(old.Load(db, result).empty());
    EXPECT_FALSE(result.IsOk());
    // A failed load empties the segment again, including objects that had been restored before the
    // failure.
    EXPECT_EQ(db.GetSegment()->ObjectCount(), 0u);
    // The packet list is reached through a static call and not through this database, so a packet
    // left in it would still be there for later loads.
    EXPECT_TRUE(PKeMigrationPacket::GetManager()->empty());
}

// An old always-readable attribute that only an old stack held ends with the load.
TEST_F(PrimAttrTest, AnUnheldOldAlwaysReadableAttributeEnds) {
    OldDocument old;
    const std::uint32_t stack0 = old.Stack(0);
    const std::uint32_t readable0 = old.Class<TNx3DAAlwaysReadablePrimAttr>(0);
    old.Holder({2});
    // The same attribute is listed twice. Both entries have to go, while the attribute itself may
    // be ended just once.
    old.StackRecord(stack0, {3, 3});
    old.Begin(readable0);
    old.Base(1);
    old.Point(0, 0, 0);
    old.End();
    PKeDatabase db(L"primattr-old-readable");
    WBxResult result;
    const auto stacks = old.Load(db, result);
    ASSERT_TRUE(result.IsOk()) << result.Describe().ToUtf8();
    ASSERT_EQ(stacks.size(), 1u);
    // The stack survives with no entries; losing its whole content does not remove it from the
    // holder.
    EXPECT_EQ(stacks[0]->GetStackSize(), 0u);
    EXPECT_TRUE(Exactly<TNx3DAAlwaysReadablePrimAttr>(*db.GetSegment()).empty());
}

// Each older version of a class loads with the values its missing fields are given.
TEST_F(PrimAttrTest, OlderVersionsOfEachClassLoad) {
    OldDocument old;
    // Version 2 stacks keep their entries as they are, so the nine attributes can be checked by
    // position.
    const std::uint32_t stack2 = old.Stack(2);
    const std::uint32_t depth0 = old.Class<TNxDepthPriorityPrimAttr>(0);
    // The line style classes name the style value as embedded because it is stored inside the
    // attribute's record.
    const std::uint32_t line0 = old.Class<TNxLineStylePrimAttr>(0, RawStream::kNone, {old.LineStyleValue()});
    const std::uint32_t line1 = old.Class<TNxLineStylePrimAttr>(1, RawStream::kNone, {old.LineStyleValue()});
    const std::uint32_t line2 = old.Class<TNxLineStylePrimAttr>(2, RawStream::kNone, {old.LineStyleValue()});
    const std::uint32_t schemeLine0 = old.Class<TNxColorSchemeLineStylePrimAttr>(0, line2);
    const std::uint32_t billboard0 = old.Class<TNxBillboardPrimAttr>(0);
    const std::uint32_t nonScalable0 = old.Class<TNxNonScalablePrimAttr>(0);
    const std::uint32_t placement0 = old.Class<TNxViewPlacementPrimAttr>(0);
    const std::uint32_t readable1 = old.Class<TNx3DAAlwaysReadablePrimAttr>(1);
    old.Holder({2});
    // Object n becomes entry n - 3, so object 3 is checked as e[0] and object 11 as e[8].
    old.StackRecord(stack2, {3, 4, 5, 6, 7, 8, 9, 10, 11});
    // The old field is unsigned. 40000 is above the signed 16-bit maximum and is limited to 32767
    // on loading, where a plain conversion would make it negative; 100 passes unchanged.
    for (std::uint16_t value : {40000, 100}) { // 3, 4
        old.Begin(depth0);
        old.Base(1);
        old.Raw().U16(value);
        old.End();
    }
    // The fields grow by version: 0 holds just the style, 1 adds the client id, and 2 adds the
    // aspects after it. Missing values load as client id 0 and aspects 15.
    old.Begin(line0); // 5
    old.Base(1);
    old.LineStyle(2.5f, QGxLineStyle::eModelSpace);
    old.End();
    old.Begin(line1); // 6
    old.Base(1);
    old.LineStyle(3.5f, QGxLineStyle::eScreenSpace);
    old.Raw().U32(9);
    old.End();
    // The scheme level is version 0 and holds no item, so eNone is expected. Its base level is
    // version 2 and does carry the aspects.
    old.Begin(schemeLine0); // 7
    old.Level();
    old.Base(1);
    old.LineStyle(1.0f, QGxLineStyle::eScreenSpace);
    old.Raw().U32(0);
    old.Raw().U32(TNxLineStylePrimAttr::eWidth);
    old.End();
    old.End();
    // Version 0 has nothing beyond the priority, so the origin must come out as the default point.
    old.Begin(billboard0); // 8
    old.Base(1);
    old.End();
    // Ends after the model-space size; the scale index that version 1 adds is loaded as 0.
    old.Begin(nonScalable0); // 9
    old.Base(1);
    old.Raw().F64(8.0);
    old.Point(1, 2, 3);
    old.Raw().F64(0.25);
    old.End();
    // Holds two view coordinates, the anchor and the code 2, which loads as eLeftBottom. No
    // enabled flag is stored, and the placement has to come back enabled.
    old.Begin(placement0); // 10
    old.Base(1);
    old.Raw().F64(10);
    old.Raw().F64(20);
    old.Point(4, 5, 6);
    old.Raw().U32(2);
    old.End();
    // Version 1 has no direction either, so it gets the X axis just as version 0 does.
    old.Begin(readable1); // 11
    old.Base(1);
    old.Point(7, 8, 9);
    old.End();

    PKeDatabase db(L"primattr-old-versions");
    WBxResult result;
    const auto stacks = old.Load(db, result);
    ASSERT_TRUE(result.IsOk()) << result.Describe().ToUtf8();
    ASSERT_EQ(stacks.size(), 1u);
    const auto& e = stacks[0]->GetAttrs();
    ASSERT_EQ(e.size(), 9u);
    // The static casts rely on the entry order written above. An entry of another class would be
    // read wrongly here, not reported.
    EXPECT_EQ(static_cast<TNxDepthPriorityPrimAttr*>(e[0].Get())->GetDepthPriority(), 32767);
    EXPECT_EQ(static_cast<TNxDepthPriorityPrimAttr*>(e[1].Get())->GetDepthPriority(), 100);
    auto* line = static_cast<TNxLineStylePrimAttr*>(e[2].Get());
    EXPECT_EQ(line->GetClientId(), 0u);
    EXPECT_EQ(line->GetAspects(), 15u);
    EXPECT_EQ(line->GetLineStyle().GetWidth(), 2.5f);
    EXPECT_EQ(line->GetLineStyle().GetLineDefinition(), QGxLineStyle::eModelSpace);
    line = static_cast<TNxLineStylePrimAttr*>(e[3].Get());
    EXPECT_EQ(line->GetClientId(), 9u);
    EXPECT_EQ(line->GetAspects(), 15u);
    EXPECT_EQ(line->GetLineStyle().GetWidth(), 3.5f);
    auto* scheme = static_cast<TNxColorSchemeLineStylePrimAttr*>(e[4].Get());
    EXPECT_EQ(scheme->GetItem(), TNxColorSchemeLineStylePrimAttr::eNone);
    EXPECT_EQ(scheme->GetAspects(), static_cast<std::uint32_t>(TNxLineStylePrimAttr::eWidth));
    EXPECT_TRUE(static_cast<TNxBillboardPrimAttr*>(e[5].Get())->GetOrigin().isEqualTo(BqGePoint3d()));
    auto* nonScalable = static_cast<TNxNonScalablePrimAttr*>(e[6].Get());
    EXPECT_EQ(nonScalable->GetScaleIndex(), 0);
    EXPECT_EQ(nonScalable->GetScreenExtent(), 8.0);
    EXPECT_EQ(nonScalable->GetModelSpaceSize(), 0.25);
    auto* placement = static_cast<TNxViewPlacementPrimAttr*>(e[7].Get());
    EXPECT_TRUE(placement->GetEnabled());
    EXPECT_EQ(placement->GetAnchorRelativeTo(), TNxViewPlacementPrimAttrType::eLeftBottom);
    EXPECT_TRUE(placement->GetAnchor().isEqualTo(BqGePoint3d(4, 5, 6)));
    auto* readable = static_cast<TNx3DAAlwaysReadablePrimAttr*>(e[8].Get());
    EXPECT_TRUE(readable->GetDirection().isEqualTo(BqGeVector3d::kXAxis));
    EXPECT_TRUE(readable->GetOrigin().isEqualTo(BqGePoint3d(7, 8, 9)));
}
