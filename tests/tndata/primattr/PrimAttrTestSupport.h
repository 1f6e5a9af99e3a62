#pragma once

#include "persistence/MetaTypes.h"
#include "pke/Allocator.h"
#include "pke/Containers.h"
#include "pke/Database.h"
#include "pke/IDed.h"
#include "pke/Meta.h"
#include "primattr/PrimAttrCtx.h"
#include "primattr/PrimAttrStack.h"
#include "qg/Camera.h"
#include "support/RecordingDrawTarget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/// A stored object that holds attribute stacks (each one use), so that a saved segment takes them along:
/// only objects without a use count are saved for their own sake.
class PaHolder : public PKeIDed {
public:
    PaHolder() = default;
    explicit PaHolder(const PKeStream*) {}
    ~PaHolder() override {
        for (TNxPrimAttrStack* s : stacks)
            if (s)
                s->Release();
    }
    PKeMetaType* GetMeta() const override { return PKeMeta<PaHolder>::Get(); }
    void Hold(TNxPrimAttrStack* stack) {
        stack->AddRef();
        stacks.push_back(stack);
    }

    template <class Io> void Fields(Io& io) { io(stacks); }
    void Save(PKeStream& s) const { PKeSaveFields(this, s); }
    void Load(PKeStream& s) { PKeLoadFields(this, s); }
    void FixPtrs(PKeMetaContext& c) { PKeFixFields(this, c); }
    WBxResult Clone(PaHolder* clone, PKeCloneCommander* c) const { return PKeCloneFields(this, clone, c); }

    std::vector<TNxPrimAttrStack*, PKeAllocator<TNxPrimAttrStack*>> stacks;
};
PKeMetaType* _InitMeta(const PaHolder*);

/// Registers the meta types and gives each test a document.
class PrimAttrTest : public ::testing::Test {
protected:
    void SetUp() override;
    /// Ends the scene manager when the test made it (marker styles come from its table).
    void TearDown() override;

public:
    /// A draw target with an 800 by 600 viewport looking down -z at the origin.
    static void SetUpTarget(RecordingDrawTarget& target, bool perspective = false);

protected:
    PKeSegment* seg() { return doc->GetSegment(); }
    template <class T, class... A> T* Make(A&&... args) {
        return new (PKeMeta<T>::Get(), seg()) T(std::forward<A>(args)...);
    }
    std::unique_ptr<PKeDatabase> doc;
};

/// What drawing a line and a triangle under the attribute shows: every recorded state part an attribute
/// can change, the world points, and the non-drawing events. Equal texts mean equal drawings.
std::string DrawnUnder(TNxPrimitiveAttr* attr, QGxDevice* device = nullptr);
std::string DrawnUnder(TNxPrimAttrStack* stack, QGxDevice* device = nullptr);
