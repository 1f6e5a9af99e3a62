/*
 * Drives one texture-type attribute through changes of type, application to a recording draw
 * target, storage and cloning. The type last set decides which record class GetMeshTextureData
 * returns, so each downcast here relies on the type set or checked before it. Applying the
 * attribute passes the target a logical context that carries the record; without a record there is
 * nothing to apply or undo. Initialize writes a parameter set into the current record, so the type
 * has to be chosen first.
 */
#include "pke/Clone.h"
#include "pke/Persist.h"
#include "primattr/TextureTypePrimAttr.h"
#include "tndata/primattr/PrimAttrTestSupport.h"

// The blocks build on one another: the same attribute goes from sphere to box, to no type and on
// to plane.
TEST_F(PrimAttrTest, TextureTypeOwnsOneProjectionRecord) {
    SmartPtr<TNxTextureTypePrimAttr> type = Make<TNxTextureTypePrimAttr>(1);
    EXPECT_EQ(type->GetMeshTextureType(), MeshTextureData::eSphere);
    MeshTextureData* sphere = type->GetMeshTextureData();
    // Setting the type already in force must not make a new record, because callers may still hold
    // the pointer they were given.
    type->SetMeshTextureType(MeshTextureData::eSphere);
    EXPECT_EQ(type->GetMeshTextureData(), sphere); // the same record

    RecordingDrawTarget target;
    TNxPrimAttrCtx ctx;
    type->Apply(&target, &ctx);
    type->UnApply(&target, &ctx);
    EXPECT_EQ(target.m_events, (std::vector<std::string>{"Apply <MeshTexture>", "UnApply <MeshTexture>"}));

    type->SetMeshTextureType(MeshTextureData::eBox);
    EXPECT_EQ(type->GetMeshTextureType(), MeshTextureData::eBox);
    // The cast value 5 must behave exactly like eNone: the type reads back as 0 and there is no
    // record.
    for (auto none : {MeshTextureData::eNone, static_cast<MeshTextureData::TextureMapType>(5)}) {
        type->SetMeshTextureType(none);
        EXPECT_EQ(type->GetMeshTextureType(), 0);
        EXPECT_EQ(type->GetMeshTextureData(), nullptr);
        // Clears the events of earlier applications, so an empty list speaks for this round alone.
        target.Forget();
        type->Apply(&target, &ctx);
        type->UnApply(&target, &ctx);
        EXPECT_TRUE(target.m_events.empty());
    }

    type->SetMeshTextureType(MeshTextureData::ePlane);
    auto* plane = static_cast<MeshTexturePlaneData*>(type->GetMeshTextureData());
    // Both points start at values that differ from the expected ones, so Initialize must overwrite
    // both: (5,5,5) becomes the origin and (6,6,6) becomes m_point.
    plane->SetPoints(BqGePoint3d(5, 5, 5), BqGePoint3d(6, 6, 6));
    TNxTextureTypePrimAttr::TextureParameters parameters;
    parameters.m_point.set(2, 3, 4);
    parameters.m_transform = BqGeMatrix3d::translation({1, 0, 0});
    type->Initialize(parameters);
    EXPECT_TRUE(plane->GetFirstPoint().isEqualTo(BqGePoint3d::kOrigin));
    EXPECT_TRUE(plane->GetSecondPoint().isEqualTo(BqGePoint3d(2, 3, 4)));
    EXPECT_TRUE(plane->GetMatrix().isEqualTo(parameters.m_transform));
    // Even the attribute itself does not compare equal here, so IsEqual cannot tell whether a
    // texture type is unchanged.
    EXPECT_FALSE(type->IsEqual(*type));

    // The cast selects the constructor that takes a stream. Unlike one made with a priority, which
    // starts as a sphere, this attribute starts without a record.
    TNxTextureTypePrimAttr loaded(static_cast<const PKeStream*>(nullptr));
    EXPECT_EQ(loaded.GetMeshTextureData(), nullptr);
}

TEST_F(PrimAttrTest, TextureTypeRecordsAreStoredAndCopied) {
    auto* holder = Make<PaHolder>();
    auto* stack = Make<TNxPrimAttrStack>();
    holder->Hold(stack);
    SmartPtr<TNxTextureTypePrimAttr> type = Make<TNxTextureTypePrimAttr>(3);
    type->SetMeshTextureType(MeshTextureData::eCylinder);
    TNxTextureTypePrimAttr::TextureParameters parameters;
    // The two counts differ and only m_flag2 is set, so swapped counts or flags would show up
    // after loading or cloning.
    parameters.m_count1 = 9;
    parameters.m_count2 = 7;
    parameters.m_point.set(1, 2, 3);
    parameters.m_flag2 = true;
    parameters.m_transform = BqGeMatrix3d::scaling(2.0);
    type->Initialize(parameters);
    stack->Push(type);
    // Applying before saving and cloning means both start from an attribute that has already been
    // in use.
    RecordingDrawTarget target;
    TNxPrimAttrCtx ctx;
    type->Apply(&target, &ctx); // makes the logical context
    type->UnApply(&target, &ctx);

    // The type is asserted first because the static_cast below depends on it. A failed ASSERT
    // leaves only this lambda, not the test. `type` is captured by reference, so the record
    // comparison uses whatever the source holds at the time of the call.
    auto expectCylinder = [&](const TNxTextureTypePrimAttr* attr, const char* how) {
        ASSERT_EQ(attr->GetMeshTextureType(), MeshTextureData::eCylinder) << how;
        const auto* c = static_cast<const MeshTextureCylinderData*>(attr->GetMeshTextureData());
        EXPECT_NE(c, type->GetMeshTextureData()) << how; // a record of its own
        EXPECT_EQ(c->GetCount1(), 9) << how;
        EXPECT_EQ(c->GetCount2(), 7) << how;
        EXPECT_TRUE(c->GetPoint().isEqualTo(BqGePoint3d(1, 2, 3))) << how;
        EXPECT_FALSE(c->GetFlag1()) << how;
        EXPECT_TRUE(c->GetFlag2()) << how;
        EXPECT_TRUE(c->GetMatrix().isEqualTo(BqGeMatrix3d::scaling(2.0))) << how;
        EXPECT_EQ(attr->GetPriority(), 3) << how;
    };

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase copy(L"primattr-texture-type");
    const WBxResult result = PKe::LoadSegment(bytes, *copy.GetSegment());
    ASSERT_TRUE(result.IsOk()) << result.Describe().ToUtf8();
    TNxTextureTypePrimAttr* back = nullptr;
    // Only one attribute of this class was put in the saved segment, so any match is the one
    // wanted; no match leaves `back` null.
    for (PKeVMeta* object : copy.GetSegment()->Objects())
        if (auto* t = dynamic_cast<TNxTextureTypePrimAttr*>(object))
            back = t;
    ASSERT_NE(back, nullptr);
    expectCylinder(back, "loaded");
    RecordingDrawTarget other;
    back->Apply(&other, &ctx);
    back->UnApply(&other, &ctx);
    EXPECT_EQ(other.m_events.front(), "Apply <MeshTexture>");

    PKeCloneCommander commander;
    // A clone of another class makes the cast yield null, which the next assertion catches.
    SmartPtr<TNxTextureTypePrimAttr> cloned(dynamic_cast<TNxTextureTypePrimAttr*>(commander.Run(type.Get())));
    ASSERT_TRUE(cloned);
    expectCylinder(cloned.Get(), "cloned");
    // Ending the source leaves the clone's record alone.
    type->SetMeshTextureType(MeshTextureData::eNone);
    expectCylinder(cloned.Get(), "cloned, source changed");
}

// The context hands the target the record there is now: none once the record has ended on its own, and a
// change of type between an application and its undo still undoes the context.
TEST_F(PrimAttrTest, TextureTypeHandsOnlyALiveRecordAndUndoesWhatItApplied) {
    /// Keeps the record each "<MeshTexture>" context carried.
    class RecordTarget : public RecordingDrawTarget {
    public:
        using RecordingDrawTarget::ApplyLogicalContext;
        // The record is noted at the moment of application, since the context may carry a
        // different one later. A null context is noted as a null record.
        void ApplyLogicalContext(QGxLogicalContext* context) override {
            m_records.push_back(context ? context->GetData() : nullptr);
            RecordingDrawTarget::ApplyLogicalContext(context);
        }
        // Gains one entry per applied context and none on undo, hence the size of 1 after an Apply
        // and UnApply pair. Forget does not clear it.
        std::vector<void*> m_records;
    };
    SmartPtr<TNxTextureTypePrimAttr> type = Make<TNxTextureTypePrimAttr>(1);
    RecordTarget target;
    TNxPrimAttrCtx ctx;
    type->Apply(&target, &ctx);
    type->UnApply(&target, &ctx);
    ASSERT_EQ(target.m_records.size(), 1u);
    EXPECT_EQ(target.m_records[0], type->GetMeshTextureData());
    // The attribute has to notice that its record was destroyed from outside; a plain stored
    // pointer would dangle here and be handed to the target by the next Apply.
    delete type->GetMeshTextureData(); // as when its segment ends first
    ASSERT_EQ(type->GetMeshTextureData(), nullptr);
    target.Forget();
    type->Apply(&target, &ctx);
    type->UnApply(&target, &ctx);
    EXPECT_TRUE(target.m_events.empty()) << "no context for a record that is gone";

    type->SetMeshTextureType(MeshTextureData::eCylinder);
    target.Forget();
    type->Apply(&target, &ctx);
    // The cylinder was applied but the box is current at the undo. UnApply must therefore go by
    // what was applied, or the target would be left with an unmatched context.
    type->SetMeshTextureType(MeshTextureData::eBox);
    type->UnApply(&target, &ctx);
    EXPECT_EQ(target.m_events, (std::vector<std::string>{"Apply <MeshTexture>", "UnApply <MeshTexture>"}));
}
