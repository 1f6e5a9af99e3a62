/*
 * Checks how attributes come into force through a shared context and leave it again, and how
 * stacks of them are edited, compared and dumped. Apply offers an attribute to the context, which
 * decides by priority whether it takes the slot of its kind, and an accepted one may also change
 * the draw target. UnApply has to follow in reverse order, since it brings back what was in force
 * before. The central test replays random nested stacks against a simple list model; the others
 * pin single edges of the same rules with fixed values.
 */
#include "primattr/DrawStateAttrs.h"
#include "primattr/MultiPassPrimAttr.h"
#include "primattr/VisibilityAttrs.h"
#include "qg/Device.h"
#include "tndata/primattr/PrimAttrTestSupport.h"

#include <map>
#include <random>

namespace {
using Kind = TNxPrimitiveAttrType;

// A recording target that reports a device of a chosen kind, for attributes whose effect depends
// on where the drawing goes. The device is a member, so the pointer handed out is good as long as
// the target lives.
class PrintTarget : public RecordingDrawTarget {
public:
    explicit PrintTarget(QGxDevice::EKind kind) : m_device(kind) {}
    QGxDevice* GetDevice() override { return &m_device; }
    QGxDevice m_device;
};

/// One attribute of a random stack, with what it sets on the target.
struct Drawn {
    SmartPtr<TNxPrimitiveAttr> attr;
    // The defaults of these three fields are also what the target and the context report when
    // nothing of the kind is in force.
    int depthPriority = 0; // for kind 3
    int cull = 0;          // for kind 4
    bool visible = true;   // for kind 12
};

// Fills in the one field of d that belongs to the kind it picks; the other two keep their
// defaults. Storing the returned attribute in d is left to the caller.
SmartPtr<TNxPrimitiveAttr> RandomAttr(std::mt19937& rng, PKeSegment* seg, Drawn& d) {
    // The range reaches below -1 so that some attributes are refused even by an empty slot.
    const int priority = std::uniform_int_distribution<int>(-2, 3)(rng);
    switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
    case 0:
        d.depthPriority = std::uniform_int_distribution<int>(-5, 5)(rng);
        return new (PKeMeta<TNxDepthPriorityPrimAttr>::Get(), seg) TNxDepthPriorityPrimAttr(d.depthPriority, priority);
    case 1:
        d.cull = std::uniform_int_distribution<int>(0, 2)(rng);
        return new (PKeMeta<TNxFaceCullingPrimAttr>::Get(), seg)
            TNxFaceCullingPrimAttr(static_cast<QGxDrawTarget::ECullFace>(d.cull), priority);
    default:
        d.visible = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
        return new (PKeMeta<TNxVisibilityPrimAttr>::Get(), seg) TNxVisibilityPrimAttr(d.visible, priority);
    }
}
} // namespace

// The rule: an attribute takes its kind's slot when its priority is at least the one in force; undoing in
// reverse order restores each slot. A naive resolver replays the same sequence over a plain list.
TEST_F(PrimAttrTest, StateInForceIsTheNaiveResolversAndUndoRestoresEverything) {
    std::mt19937 rng(20261229);
    for (int round = 0; round < 200; ++round) {
        RecordingDrawTarget target;
        SetUpTarget(target);
        const int depthBefore = target.GetPushDepth();
        TNxPrimAttrCtx ctx;
        // Nested stacks (node, list, item), sharing some attributes between levels.
        std::vector<SmartPtr<TNxPrimAttrStack>> stacks;
        std::vector<Drawn> pool;
        for (int level = 0; level < 3; ++level) {
            SmartPtr<TNxPrimAttrStack> stack = Make<TNxPrimAttrStack>();
            const int n = std::uniform_int_distribution<int>(0, 5)(rng);
            for (int i = 0; i < n; ++i) {
                // About one entry in four repeats an earlier attribute, possibly from the same
                // stack, so that one object can be in force at several places at once.
                if (!pool.empty() && std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
                    stack->Push(pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)].attr);
                } else if (std::uniform_int_distribution<int>(0, 5)(rng) == 0) {
                    // Marks are null entries among the attributes; they must not disturb the apply
                    // and undo sequence.
                    stack->Mark();
                } else {
                    Drawn d;
                    d.attr = RandomAttr(rng, seg(), d);
                    stack->Push(d.attr);
                    pool.push_back(d);
                }
            }
            stacks.push_back(stack);
        }
        // The naive resolver: per kind, the list of accepted attributes.
        std::map<int, std::vector<TNxPrimitiveAttr*>> accepted;
        // The model follows the stacks bottom to top in the order in which Apply visits the
        // entries, going on from one stack to the next without a reset, because all three share
        // one context.
        for (auto& stack : stacks) {
            stack->Apply(&target, &ctx);
            for (const auto& e : stack->GetAttrs()) {
                // A mark sets nothing.
                if (!e)
                    continue;
                auto& list = accepted[e->GetPrimitiveType()];
                // An empty slot counts as priority -1, so -1 gets in and -2 does not. For
                // priorities 2, 1, 2 in a row the list ends as 2, 2: the 1 is refused and the
                // equal one accepted.
                const int current = list.empty() ? -1 : list.back()->GetPriority();
                if (e->GetPriority() >= current)
                    list.push_back(e.Get());
            }
        }
        for (int kind : {int(Kind::eDepthPriority), int(Kind::eFaceCulling), int(Kind::eVisibility)}) {
            const auto& list = accepted[kind];
            TNxPrimitiveAttr* expected = list.empty() ? nullptr : list.back();
            ASSERT_EQ(ctx.Top(static_cast<Kind::EPrimitiveAttrType>(kind)).Get(), expected) << "round " << round;
            // Finds the values the expected attribute was created with. If none is expected, no
            // pool entry matches, d stays null and the defaults are compared instead.
            const Drawn* d = nullptr;
            for (const Drawn& p : pool)
                if (p.attr.Get() == expected)
                    d = &p;
            if (kind == Kind::eDepthPriority) {
                EXPECT_EQ(target.GetDepthPriority(), d ? d->depthPriority : 0);
            } else if (kind == Kind::eFaceCulling) {
                EXPECT_EQ(target.GetFaceCulling(), d ? d->cull : 0);
            } else {
                EXPECT_EQ(ctx.IsVisible(), d ? d->visible : true);
            }
        }
        // The reverse of the apply order, which the undo relies on: each step brings back what was
        // in force just before the matching Apply.
        for (auto it = stacks.rbegin(); it != stacks.rend(); ++it)
            (*it)->UnApply(&target, &ctx);
        EXPECT_EQ(ctx.GetUndoDepth(), 0u);
        // Goes through all kinds, not just the three that were drawn, so a stray entry in another
        // slot is found too.
        for (int kind = 0; kind < Kind::kKindCount; ++kind)
            EXPECT_FALSE(ctx.Top(static_cast<Kind::EPrimitiveAttrType>(kind)));
        EXPECT_EQ(target.GetPushDepth(), depthBefore);
        EXPECT_EQ(target.GetDepthPriority(), 0);
        EXPECT_EQ(target.GetFaceCulling(), 0);
    }
}

TEST_F(PrimAttrTest, PriorityEdgesOfTheApplyRule) {
    RecordingDrawTarget target;
    TNxPrimAttrCtx ctx;
    SmartPtr<TNxPrimitiveAttr> minusOne = Make<TNxVisibilityPrimAttr>(false, -1);
    SmartPtr<TNxPrimitiveAttr> minusTwo = Make<TNxVisibilityPrimAttr>(false, -2);
    minusTwo->Apply(&target, &ctx);
    EXPECT_TRUE(ctx.IsVisible()); // below -1 never enters an empty slot
    // The priority reported for an empty slot is the threshold itself.
    EXPECT_EQ(ctx.GetPriority(Kind::eVisibility), -1);
    // A refused attribute is undone like an accepted one; callers need not know which of the two
    // happened.
    minusTwo->UnApply(&target, &ctx);
    minusOne->Apply(&target, &ctx);
    EXPECT_FALSE(ctx.IsVisible());
    minusOne->UnApply(&target, &ctx);

    // A lower attribute leaves no trace: its undo does not pop the higher one.
    SmartPtr<TNxPrimitiveAttr> high = Make<TNxDepthPriorityPrimAttr>(7, 2);
    SmartPtr<TNxPrimitiveAttr> low = Make<TNxDepthPriorityPrimAttr>(3, 1);
    high->Apply(&target, &ctx);
    // Taken after high has logged its own events, so an unchanged count shows that neither Apply
    // nor UnApply of low reached the target.
    const auto events = target.m_events.size();
    low->Apply(&target, &ctx);
    low->UnApply(&target, &ctx);
    EXPECT_EQ(target.m_events.size(), events);
    EXPECT_EQ(ctx.Top(Kind::eDepthPriority).Get(), high.Get());
    EXPECT_EQ(target.GetDepthPriority(), 7);
    high->UnApply(&target, &ctx);
    EXPECT_EQ(target.GetDepthPriority(), 0);
    // Undo on an empty context is harmless.
    ctx.Pop();
    EXPECT_EQ(ctx.GetUndoDepth(), 0u);
}

TEST_F(PrimAttrTest, ContextFlagsAndPrintingDevices) {
    TNxPrimAttrCtx fresh;
    // With nothing applied, the permissive flags are on and the placement flags off.
    EXPECT_TRUE(fresh.IsVisible() && fresh.IsSelectable() && fresh.IsPrintable());
    EXPECT_FALSE(fresh.IsBillboarded() || fresh.IsNonScalable());

    SmartPtr<TNxPrimitiveAttr> unselectable = Make<TNxSelectablePrimAttr>(false, 1);
    RecordingDrawTarget screen;
    unselectable->Apply(&screen, &fresh);
    EXPECT_FALSE(fresh.IsSelectable());
    // Returns the previous setting, hence false here and true below. The override is static and
    // overrules what the context holds, so it has to be switched off again or it would leak into
    // later tests.
    EXPECT_FALSE(TNxPrimAttrCtx::SetForceSelectable(true));
    EXPECT_TRUE(fresh.IsSelectable());
    EXPECT_TRUE(TNxPrimAttrCtx::SetForceSelectable(false));
    unselectable->UnApply(&screen, &fresh);

    SmartPtr<TNxPrimitiveAttr> unprinted = Make<TNxPrintablePrimAttr>(false, 1);
    struct Case {
        QGxDevice::EKind kind;
        bool printable;
    };
    // Not printable matters on paper alone: the printer and the plotter refuse, while the window
    // and the off-screen device go on as if the attribute were absent.
    for (const Case& c : {Case{QGxDevice::eWindow, true}, Case{QGxDevice::ePrinter, false},
                          Case{QGxDevice::ePlotter, false}, Case{QGxDevice::eOffScreen, true}}) {
        // A new target and context per case, so no result can come from the case before.
        PrintTarget target(c.kind);
        TNxPrimAttrCtx ctx;
        unprinted->Apply(&target, &ctx);
        EXPECT_EQ(ctx.IsPrintable(), c.printable) << c.kind;
        unprinted->UnApply(&target, &ctx);
        EXPECT_TRUE(ctx.IsPrintable());
        EXPECT_EQ(ctx.GetUndoDepth(), 0u);
        EXPECT_EQ(target.GetPushDepth(), 0); // flags push no state
    }
    // No device at all: never in force.
    TNxPrimAttrCtx ctx;
    // The plain recording target serves as the one without a device.
    unprinted->Apply(&screen, &ctx);
    EXPECT_TRUE(ctx.IsPrintable());
}

TEST_F(PrimAttrTest, StackEditing) {
    SmartPtr<TNxPrimAttrStack> stack = Make<TNxPrimAttrStack>();
    SmartPtr<TNxPrimitiveAttr> zero = Make<TNxVisibilityPrimAttr>(true, 0);
    SmartPtr<TNxPrimitiveAttr> a = Make<TNxVisibilityPrimAttr>(true, 3);
    SmartPtr<TNxPrimitiveAttr> b = Make<TNxVisibilityPrimAttr>(false, 3);
    SmartPtr<TNxPrimitiveAttr> cull = Make<TNxFaceCullingPrimAttr>(QGxDrawTarget::eCullCW, 3);
    stack->Push(zero);
    EXPECT_FALSE(stack->Remove(Kind::eVisibility)); // priorities of 0 and below are never chosen
    stack->Push(a);
    stack->Mark();
    stack->Push(b);
    stack->Push(a);
    stack->Push(cull);
    // The stack is now, bottom to top: zero, a, mark, b, a, cull. Contains takes a mask with one
    // bit per kind.
    EXPECT_TRUE(stack->Contains(1u << Kind::eVisibility));
    EXPECT_FALSE(stack->Contains(1u << Kind::eSelectable));
    EXPECT_EQ(stack->Find(Kind::eVisibility).Get(), a.Get());    // from the top
    EXPECT_EQ(stack->Find(Kind::eVisibility, 3).Get(), a.Get()); // from the bottom, over the mark
    // Found although a has a higher priority: with a priority given, the match must be exact.
    EXPECT_EQ(stack->Find(Kind::eVisibility, 0).Get(), zero.Get());
    // Equal priorities: the lowest entry goes, every occurrence of it.
    EXPECT_EQ(stack->Remove(Kind::eVisibility).Get(), a.Get());
    EXPECT_EQ(stack->GetStackSize(), 4u);
    EXPECT_EQ(stack->Remove(Kind::eVisibility, 3).Get(), b.Get());
    // Null must not be taken for the mark. If it removed the mark, the Pop below would find none
    // and would empty the stack, taking zero with it.
    EXPECT_FALSE(stack->Remove(nullptr));
    // Takes cull and the mark and stops above zero.
    stack->Pop(); // down to and including the mark
    ASSERT_EQ(stack->GetStackSize(), 1u);
    EXPECT_EQ(stack->GetAttrs()[0].Get(), zero.Get());
    stack->Pop(); // no mark: everything
    EXPECT_EQ(stack->GetStackSize(), 0u);
    // Even with every bit set an empty stack contains nothing.
    EXPECT_FALSE(stack->Contains(0xFFFFFFFFu));
    EXPECT_EQ(zero->GetUseCount(), 1u); // only this test holds it now
}

TEST_F(PrimAttrTest, StacksCompareEntryByEntry) {
    // Creates new attributes on each call, so two stacks can be equal by content alone and not by
    // sharing pointers.
    auto make = [&](bool visible) {
        SmartPtr<TNxPrimAttrStack> s = Make<TNxPrimAttrStack>();
        s->Push(Make<TNxVisibilityPrimAttr>(visible, 1));
        s->Mark();
        s->Push(Make<TNxDepthRangePrimAttr>(0.25, 0.5, 4));
        return s;
    };
    SmartPtr<TNxPrimAttrStack> x = make(true), y = make(true), z = make(false);
    EXPECT_TRUE(*x == *y);
    EXPECT_FALSE(*x == *z);
    // Takes off the depth range and the mark, so that y is left with its visibility entry.
    y->Pop();
    y->Push(nullptr);
    EXPECT_FALSE(*x == *y); // a mark equals only a mark
    // Printable and visibility with the same flag are different kinds.
    SmartPtr<TNxPrimitiveAttr> printable = Make<TNxPrintablePrimAttr>(true, 1);
    SmartPtr<TNxPrimitiveAttr> visible = Make<TNxVisibilityPrimAttr>(true, 1);
    // Asked from both sides, because the left operand's class does the comparing.
    EXPECT_FALSE(printable->IsEqual(*visible));
    EXPECT_FALSE(visible->IsEqual(*printable));
    // Copies compare equal but have a use count of their own; assignment keeps the target's.
    SmartPtr<TNxSwitchCasePrimAttr> one = Make<TNxSwitchCasePrimAttr>(65537, 2);
    EXPECT_EQ(one->GetCase(), 1);
    SmartPtr<TNxSwitchCasePrimAttr> other = Make<TNxSwitchCasePrimAttr>(5, 9);
    // A second reference brings the count of other to 2. Had the assignment copied the count of
    // one as well, it would read 1 below, and the object could be released while still held.
    const SmartPtr<TNxSwitchCasePrimAttr> extra = other;
    *other = *one;
    EXPECT_EQ(other->GetUseCount(), 2u);
    // The priority, unlike the count, is copied: 9 becomes 2.
    EXPECT_EQ(other->GetPriority(), 2);
    EXPECT_TRUE(other->IsEqual(*one));
}

// One attribute in force at two nested places adds two planes and takes away exactly those.
TEST_F(PrimAttrTest, NestedSlicingRemovesItsOwnPlanes) {
    RecordingDrawTarget target;
    TNxPrimAttrCtx ctx;
    SmartPtr<TNxSlicingPlanePrimAttr> slice =
        Make<TNxSlicingPlanePrimAttr>(BqGePlane(BqGePoint3d(0, 0, 1), BqGeVector3d(0, 0, 1)), 1);
    SmartPtr<TNxSlicingPlanePrimAttr> other =
        Make<TNxSlicingPlanePrimAttr>(BqGePlane(BqGePoint3d(2, 0, 0), BqGeVector3d(1, 0, 0)), 1);
    std::vector<BqGePlane> planes;
    slice->Apply(&target, &ctx);
    // The handle of the plane added by the first Apply, kept to compare with after the inner one
    // is undone.
    const std::int32_t outer = slice->GetPlaneHandle();
    other->Apply(&target, &ctx);
    slice->Apply(&target, &ctx);
    EXPECT_NE(slice->GetPlaneHandle(), outer);
    // Two planes from slice and one from other. Since slice is one object in force twice, it has
    // to remember a handle per level.
    EXPECT_EQ(target.GetActiveSlicingPlanes(planes), 3);
    slice->UnApply(&target, &ctx);
    // Undoing the inner level makes the outer handle current again; without that the last UnApply
    // could not name its plane.
    EXPECT_EQ(slice->GetPlaneHandle(), outer);
    other->UnApply(&target, &ctx);
    slice->UnApply(&target, &ctx);
    EXPECT_EQ(target.GetActiveSlicingPlanes(planes), 0);
    // -1 stands for no plane in force.
    EXPECT_EQ(slice->GetPlaneHandle(), -1);
    EXPECT_FALSE(target.IsSlicingEnabled());
    // Planes compare as point sets.
    SmartPtr<TNxSlicingPlanePrimAttr> moved =
        Make<TNxSlicingPlanePrimAttr>(BqGePlane(BqGePoint3d(5, -3, 1), BqGeVector3d(0, 0, 1)), 4);
    EXPECT_TRUE(slice->IsEqual(*moved));
    EXPECT_FALSE(slice->IsEqual(*other));
}

TEST_F(PrimAttrTest, MultiPassBracketsThePasses) {
    RecordingDrawTarget target;
    TNxPrimAttrCtx ctx;
    SmartPtr<TNxMultiPassPrimAttr> passes = Make<TNxMultiPassPrimAttr>(1);
    // Applied while it has no passes, so the log shows just the bracket itself.
    passes->Apply(&target, &ctx);
    EXPECT_EQ(ctx.Top(Kind::eMultiPass).Get(), passes.Get());
    passes->UnApply(&target, &ctx);
    EXPECT_EQ(target.m_events, (std::vector<std::string>{"BeginMultiPass", "EndMultiPass"}));

    SmartPtr<TNxPrimAttrStack> pass = Make<TNxPrimAttrStack>();
    SmartPtr<TNxMultiPassPrimAttr> same = Make<TNxMultiPassPrimAttr>(7);
    // Both hold the same pass, so they differ in their constructor argument alone, and that does
    // not count for equality.
    passes->GetAttrStacks().push_back(pass);
    same->GetAttrStacks().push_back(pass);
    EXPECT_TRUE(passes->IsEqual(*same));
    // 0 is a real setting and differs from the -1 that the dump below shows for the untouched
    // attribute.
    same->SetSuppressMasking(0);
    EXPECT_FALSE(passes->IsEqual(*same));
    CStringArray lines;
    passes->AddToDump(lines);
    EXPECT_EQ(lines.GetAt(1), CString(L"#passes = 1   suppress masking after = -1"));
}

TEST_F(PrimAttrTest, DumpLinesOfAStack) {
    SmartPtr<TNxPrimAttrStack> stack = Make<TNxPrimAttrStack>();
    // 3 is one past the values 0 to 2 used for culling elsewhere in these tests, to reach the
    // dump's out-of-range text.
    stack->Push(Make<TNxFaceCullingPrimAttr>(static_cast<QGxDrawTarget::ECullFace>(3), 1));
    stack->Mark();
    CStringArray lines;
    stack->AddToDump(lines);
    // Stops the test if the count is off, since the fixed indexes below depend on it.
    ASSERT_EQ(lines.GetSize(), 14);
    EXPECT_EQ(lines.GetAt(0), CString(L"begin TNxPrimAttrStack ===\\"));
    EXPECT_EQ(lines.GetAt(3), CString(L"-------- [0] ----------"));
    EXPECT_EQ(lines.GetAt(4), CString(L"TNxFaceCullingPrimAttr"));
    EXPECT_EQ(lines.GetAt(5), CString(L"m_eCullFace out of range"));
    EXPECT_EQ(lines.GetAt(6), CString(L"priority, &attr, refcnt"));
    // The mark is not skipped: it gets an entry of its own.
    EXPECT_EQ(lines.GetAt(10), CString(L"(null attr)"));
    EXPECT_EQ(lines.GetAt(13), CString(L"\\===================================/"));
    PKeDumpAttrs attrs;
    stack->GetAttrs()[0]->Dump_Attributes(attrs);
    // In this form an invalid value is left out altogether instead of being described, while the
    // priority is still there.
    EXPECT_EQ(attrs.Find(L"CullFace"), nullptr);
    EXPECT_NE(attrs.Find(L"Priority"), nullptr);
}

namespace {
/// Equal to everything: an override that only the left operand's call can answer true for.
class AgreeingVisibility : public TNxVisibilityPrimAttr {
public:
    using TNxVisibilityPrimAttr::TNxVisibilityPrimAttr;
    // Overrides the comparison through the base class, so it runs even when the caller holds a
    // plain attribute reference.
    bool operator==(TNxPrimitiveAttr&) override { return true; }
};
} // namespace

// C++20 may also try == with its operands swapped. The pair is therefore compared in both orders,
// where the answers differ: true from the override, false from the ordinary comparison of a
// visible with a hidden attribute.
TEST_F(PrimAttrTest, TheLeftOperandsEqualityDecides) {
    SmartPtr<AgreeingVisibility> agreeing(new AgreeingVisibility(true, 1));
    SmartPtr<TNxVisibilityPrimAttr> hidden = Make<TNxVisibilityPrimAttr>(false, 1);
    TNxPrimitiveAttr& a = *agreeing;
    TNxPrimitiveAttr& b = *hidden;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(b == a);
    // The same objects through their concrete types, where overload resolution has other
    // candidates to weigh than with two base references.
    EXPECT_TRUE(*agreeing == *hidden);
    EXPECT_FALSE(*hidden == *agreeing);
    // IsEqual has to follow the same rule: the object it is called on decides.
    EXPECT_TRUE(agreeing->IsEqual(*hidden));
    EXPECT_FALSE(hidden->IsEqual(*agreeing));
}
