/*
 * Builds small display lists in a test segment and checks how they edit, draw, pick, store and
 * dump their contents. The fixture supplies the factory helpers, the segment, a graphics context
 * and a recording draw target, so drawing is judged by the primitives and the modeling matrix left
 * in that target. Storage tests save the segment to bytes, load it into a second database and
 * inspect the objects found there. Two of them store lists that refer back to themselves or to
 * each other and expect the load to fail and leave the target segment empty. The expected values
 * are worked out by hand from the coordinates, ids and slot positions set up in each test.
 */
#include "bqge/LinearEnt3d.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/core/SwitchLists.h"
#include "displaylist/nodes/SpatialDLNode.h"
#include "pke/Dump.h"
#include "pke/Persist.h"
#include "primattr/PrimAttrCtx.h"
#include "primattr/VisibilityAttrs.h"
#include "qg/NamedObject.h"
#include "tndata/displaylist/DisplayListTestSupport.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {
// Turns a list into its item ids in slot order, with 0 for an empty slot. An item whose id is 0
// would read the same as a hole, so lists compared this way need nonzero ids.
std::vector<std::uint64_t> Slots(const TNxDisplayList& list) {
    std::vector<std::uint64_t> ids;
    for (std::size_t i = 0; i < list.Size(); ++i)
        ids.push_back(list.ItemAt(i) ? std::uint64_t(list.ItemAt(i)->GetItemID()) : 0);
    return ids;
}
} // namespace

TEST_F(DisplayListTest, SlotsFillEmptyAndCompact) {
    auto* list = Make<TNxDisplayList>();
    auto* a = Line({0, 0, 0}, {1, 0, 0});
    auto* b = Line({0, 0, 0}, {2, 0, 0});
    auto* c = Line({0, 0, 0}, {3, 0, 0});
    // Add returns the slot it used, so the four calls give 0 to 3; the second argument is the
    // item's id.
    EXPECT_EQ(list->Add(a, 1), 0);
    EXPECT_EQ(list->Add(nullptr, 9), 1); // an empty slot
    EXPECT_EQ(list->Add(b, 2), 2);
    EXPECT_EQ(list->Add(c, 3), 3);
    list->Add(nullptr);
    EXPECT_EQ(b->GetParent(), PKeRef<TNxDisplayList>(list));
    // A refused Add at an index returns false: a negative index names no slot, and slot 0 already
    // holds a.
    EXPECT_FALSE(list->Add(-1, a, 1));
    EXPECT_FALSE(list->Add(0, b, 2)); // occupied
    // Before this the slots are 1, empty, 2, 3, empty. Compact fills a hole with the last item
    // instead of shifting the rest down, so 3 lands in slot 1 and the result is 1, 3, 2. Code that
    // relies on item order or slot numbers can't assume they survive it.
    list->Compact();
    EXPECT_EQ(Slots(*list), (std::vector<std::uint64_t>{1, 3, 2}));

    list->Add(nullptr);
    list->Insert(1, nullptr);
    // Compact2 keeps the order. From 1, empty, 3, 2, empty it gives 1, 3, 2, whereas moving the
    // last item into the hole would give 1, 2, 3.
    list->Compact2();
    EXPECT_EQ(Slots(*list), (std::vector<std::uint64_t>{1, 3, 2}));

    // An item that dies leaves an empty slot; a remote item is not the list's to destroy.
    auto* other = Make<TNxDisplayList>();
    auto* remote = Line({0, 0, 0}, {0, 1, 0});
    other->Add(remote, 7);
    // The line now sits in two lists, but its parent stays the list that took it with Add, as the
    // check after RemoveAt shows.
    list->AddRemoteItem(remote);
    TNxDestroyItem(c);
    EXPECT_EQ(Slots(*list), (std::vector<std::uint64_t>{1, 0, 2, 7}));
    EXPECT_EQ(list->RemoveAt(3, true), PKeRef<TNxDisplayListItem>(remote));
    EXPECT_EQ(remote->GetParent(), PKeRef<TNxDisplayList>(other));
    EXPECT_EQ(list->FindItem(2), PKeRef<TNxDisplayListItem>(b));
    list->Remove(2, true, 0xF);
    EXPECT_TRUE(list->FindItem(2).IsNull());

    // Insert past the end grows with empty slots; empty lists compact to nothing.
    auto* fresh = Make<TNxDisplayList>();
    fresh->Compact();
    EXPECT_TRUE(fresh->Insert(5, a, 4));
    // Slots 0 to 4 are empty and the item is in slot 5, hence six. Appending null or the list to
    // itself then changes nothing.
    EXPECT_EQ(fresh->Size(), 6u);
    fresh->Append(nullptr);
    fresh->Append(fresh);
    EXPECT_EQ(fresh->Size(), 6u);
}

TEST_F(DisplayListTest, TransformsBoundsAndCopies) {
    auto* root = Make<TNxDisplayList>();
    auto* inner = Make<TNxDisplayList>();
    root->Add(inner, 1);
    inner->Add(Line({0, 0, 0}, {1, 1, 1}), 2);
    auto* flat = Line({5, 5, 5}, {6, 6, 6});
    // Marks the line as 2D, which keeps it out of the bounding box below but not out of the list.
    flat->Enable2DComponent(true);
    inner->Add(flat, 3);
    inner->SetTransform(BqGeMatrix3d::scaling(2));
    root->SetTransform(BqGeMatrix3d::translation({10, 0, 0}));
    // The first line spans 0 to 1; the inner scaling makes that 0 to 2 and the root translation
    // moves x to 10 to 12. Had the 2D line counted, its end at 6 would have pushed the maximum to
    // (22, 12, 12).
    const BBox box = root->BoundingBox(nullptr);
    EXPECT_TRUE(box.Min().isEqualTo({10, 0, 0}));
    EXPECT_TRUE(box.Max().isEqualTo({12, 2, 2}));
    BqGeMatrix3d net;
    EXPECT_TRUE(flat->GetNetXform(net));
    // The net transform applies the innermost list first: x = 1 is scaled to 2, then moved by 10
    // to 12. The opposite order would give 22.
    EXPECT_TRUE((net * BqGePoint3d(1, 0, 0)).isEqualTo({12, 0, 0}));
    EXPECT_TRUE(root->Has2DComponent());

    root->SetTransform(BqGeMatrix3d::kIdentity);
    EXPECT_TRUE(root->IsTransformIdentity());
    BqGeMatrix3d m;
    // GetTransform with an output argument reports false when the list's transform is the
    // identity, so callers must look at the result before they use the matrix.
    EXPECT_FALSE(root->GetTransform(m));

    // Bit 0 is the 2D flag: clearing it turns 0x13 into 0x12 and leaves the other bits alone.
    flat->SetFlags(0x13);
    flat->Enable2DComponent(false);
    EXPECT_EQ(flat->GetFlags(), 0x12u);

    // A copy of a list takes clones of its items, under their ids; a line clone has a fresh item part.
    const PKeRef<TNxDisplayListItem> copy = inner->Clone(seg());
    auto* copied = static_cast<TNxDisplayList*>(copy.GetTarget());
    ASSERT_EQ(copied->Size(), 2u);
    // The id comes from the copying list, while the flags stay behind: the source line still has
    // 0x12 and its clone has 0.
    EXPECT_EQ(copied->ItemAt(1)->GetItemID(), 3);
    EXPECT_EQ(copied->ItemAt(1)->GetFlags(), 0u);
    EXPECT_TRUE(copied->GetTransform().isEqualTo(BqGeMatrix3d::scaling(2)));
}

TEST_F(DisplayListTest, SwitchesChooseOneChildAndKeepEmptyCases) {
    auto* sw = Make<TNxDisplayListSwitch>();
    auto* shared = Line({0, 0, 0}, {1, 0, 0});
    sw->Add(shared, 0);
    sw->Add(nullptr);
    sw->Add(Line({0, 0, 0}, {0, 1, 0}), 2);
    // The same line now fills slots 0 and 3, which sets up the deletion check at the end of the
    // test.
    sw->AddRemoteItem(shared);
    TNxPrimAttrCtx& attrs = graphics.GetPrimAttrCtx();
    // Without a case nothing is drawn.
    sw->Draw(&graphics, &attrs);
    EXPECT_TRUE(target->OfKind(RecordedPrimitive::eLine).empty());
    sw->PushAttribute(SmartPtr<TNxPrimitiveAttr>(new TNxSwitchCasePrimAttr(2, 1)));
    sw->Draw(&graphics, &attrs);
    ASSERT_EQ(target->OfKind(RecordedPrimitive::eLine).size(), 1u);
    // The second endpoint tells the lines apart: (0, 1, 0) belongs to the child in slot 2, and the
    // shared line would end at (1, 0, 0).
    EXPECT_TRUE(target->OfKind(RecordedPrimitive::eLine)[0]->m_world[1].isEqualTo({0, 1, 0}));

    // The copy keeps the empty slot, so that case 2 still names the same child.
    const PKeRef<TNxDisplayListItem> copy = sw->Clone(seg());
    auto* copied = static_cast<TNxDisplayListSwitch*>(copy.GetTarget());
    ASSERT_EQ(copied->Size(), 4u);
    EXPECT_EQ(copied->ItemAt(1), nullptr);
    EXPECT_EQ(copied->ItemAt(2)->GetItemID(), 2);

    auto* lod = Make<TNxDisplayListLOD>();
    lod->Add(Line({0, 0, 0}, {100, 100, 100}));
    // An LOD list reports the box it was given, not one gathered from its children. None was set
    // here, so it stays empty despite the 100-unit line, and the clone carries that over.
    EXPECT_TRUE(lod->BoundingBox(nullptr).IsEmpty());
    const auto lodCopy = lod->Clone(seg());
    EXPECT_TRUE(static_cast<TNxDisplayListLOD*>(lodCopy.GetTarget())->GetBoundingBox().IsEmpty());
    // Deleting the switch ends the shared item once: the switch, its attribute stack and two lines go.
    const std::size_t before = seg()->ObjectCount();
    TNxDestroyItem(sw);
    EXPECT_EQ(seg()->ObjectCount(), before - 4);
}

TEST_F(DisplayListTest, HiddenListsSkipOnlyAtTopPriority) {
    TNxPrimAttrCtx& attrs = graphics.GetPrimAttrCtx();
    // With priority 1 the shown line's own attribute outranks the list's, so the list must still
    // be walked and one line is drawn. At 0x7fffffff no child can outrank it, so the whole list is
    // skipped, even though the child has the same priority.
    for (const int priority : {1, 0x7fffffff}) {
        // Clears what the previous pass recorded; otherwise its line would be counted again.
        target->Forget();
        auto* list = Make<TNxDisplayList>();
        list->PushAttribute(SmartPtr<TNxPrimitiveAttr>(new TNxVisibilityPrimAttr(false, priority)));
        auto* shown = Line({0, 0, 0}, {1, 0, 0});
        shown->PushAttribute(SmartPtr<TNxPrimitiveAttr>(new TNxVisibilityPrimAttr(true, 0x7fffffff)));
        list->Add(shown);
        list->Add(Line({0, 0, 0}, {0, 1, 0}));
        list->Draw(&graphics, &attrs);
        EXPECT_EQ(target->OfKind(RecordedPrimitive::eLine).size(), priority == 1 ? 1u : 0u) << priority;
        // Attributes applied while drawing must be undone on both paths, including the one that
        // skips the list.
        EXPECT_EQ(attrs.GetUndoDepth(), 0u);
    }
}

TEST_F(DisplayListTest, DrawInContextAppliesTheKeptAncestors) {
    auto* root = Make<TNxDisplayList>();
    auto* inner = Make<TNxDisplayList>();
    root->Add(inner);
    auto* line = Line({0, 0, 0}, {1, 0, 0});
    inner->Add(line);
    root->SetTransform(BqGeMatrix3d::translation({0, 5, 0}));
    inner->SetTransform(BqGeMatrix3d::scaling(3));
    TNxPrimAttrCtx& attrs = graphics.GetPrimAttrCtx();
    struct Case {
        int levels;
        BqGePoint3d end;
    } cases[] = {{0, {3, 5, 0}}, {1, {3, 0, 0}}, {2, {1, 0, 0}}, {7, {1, 0, 0}}};
    for (const Case& c : cases) {
        target->Forget();
        line->DrawInContext(&graphics, &attrs, c.levels);
        const auto lines = target->OfKind(RecordedPrimitive::eLine);
        ASSERT_EQ(lines.size(), 1u) << c.levels;
        EXPECT_TRUE(lines[0]->m_world[1].isEqualTo(c.end)) << c.levels;
        // Ancestor transforms are pushed only for the draw, so the target must be back at the
        // identity before the next case.
        EXPECT_TRUE(target->GetModelingMatrix().isEqualTo(BqGeMatrix3d::kIdentity));
    }
}

TEST_F(DisplayListTest, SelectionToleranceWidensWithDistanceOnlyInPerspectiveRayPicks) {
    TestSelectionContext sc(&graphics);
    TNxDLSelectionContext ray(&sc, &graphics.GetPrimAttrCtx(), BqGeLineSeg3d({0, 0, 1}, {0, 0, 5}), {0, 0, 0}, 0.1);
    // The ray starts 1 unit from the eye point, where the tolerance is 0.1; at 10 units it grows
    // tenfold to 1.0. The result is computed, hence the small margin, while the unscaled values
    // below are compared as doubles.
    EXPECT_NEAR(ray.GetTolerance(BqGePoint3d(0, 0, 10)), 1.0, 1e-12);
    ray.SetPointSelect(true);
    EXPECT_DOUBLE_EQ(ray.GetTolerance(BqGePoint3d(0, 0, 10)), 0.1);
    // Here the eye point equals the ray's start, which leaves no distance to scale by, and the
    // tolerance stays at 0.1.
    TNxDLSelectionContext parallel(&sc, &graphics.GetPrimAttrCtx(), BqGeLineSeg3d({0, 0, 1}, {0, 0, 5}), {0, 0, 1},
                                   0.1);
    EXPECT_DOUBLE_EQ(parallel.GetTolerance(BqGePoint3d(0, 0, 10)), 0.1);
    // An area pick that selects hidden geometry keeps tolerance 0.
    sc.area = true;
    const TNxDLSelectionContext area(&sc, &graphics.GetPrimAttrCtx(), FrustumTraverserContext());
    EXPECT_TRUE(area.IsUsingAreaSelect());
    EXPECT_EQ(area.GetTolerance(), 0.0);
}

TEST_F(DisplayListTest, ActionsVisitWithTransformsPushedAroundTheList) {
    class Log : public TNxDisplayListAction {
    public:
        void OnItem(TNxDisplayListItem*, TNxDLContext* c) override { Note("item", c); }
        void OnListPre(TNxDisplayList*, TNxDLContext* c) override { Note("pre", c); }
        void OnListPost(TNxDisplayList*, TNxDLContext* c) override { Note("post", c); }
        void Note(const char* what, TNxDLContext* c) {
            // Element [0][3] is the x translation. It reads 4 only while the list's transform is
            // pushed, and the event then gets a plus sign.
            const double x = c->GetGraphicsContext()->GetDrawTarget()->GetModelingMatrix()[0][3];
            events.push_back(std::string(what) + (x == 4 ? "+" : ""));
        }
        std::vector<std::string> events;
    } log;
    auto* list = Make<TNxDisplayList>();
    list->SetTransform(BqGeMatrix3d::translation({4, 0, 0}));
    list->Add(Line({0, 0, 0}, {1, 0, 0}));
    list->Add(nullptr);
    list->Add(Line({0, 0, 0}, {2, 0, 0}));
    TNxDLContext context(&graphics, &graphics.GetPrimAttrCtx());
    log.Apply(list, &context);
    // The plus on both pre and post shows that the push comes before the first callback and the
    // pop after the last. Two item events for three slots show that empty slots aren't visited.
    EXPECT_EQ(log.events, (std::vector<std::string>{"pre+", "item+", "item+", "post+"}));
    EXPECT_EQ(target->GetModelingMatrix()[0][3], 0.0);
}

TEST_F(DisplayListTest, StoredFormsKeepIdsFlagsAttributesTransformsAndBoxes) {
    auto* node = Make<TNxSpatialDLNode>();
    node->SetUseSpatialDbForRender(false);
    TNxDisplayList* root = node->GetDisplayList().GetTarget();
    root->SetTransform(BqGeMatrix3d::translation({1, 0, 0}));
    auto* line = Line({1, 2, 3}, {4, 5, 6});
    line->SetFlags(0x11);
    line->PushAttribute(SmartPtr<TNxPrimitiveAttr>(new TNxVisibilityPrimAttr(false, 3)));
    root->Add(line, 42);
    auto* lod = Make<TNxDisplayListLOD>();
    lod->SetBoundingBox(BBox({0, 0, 0}, {2, 3, 4}));
    root->Add(lod, 5);
    root->Add(nullptr);

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase copy(L"displaylist-stored");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *copy.GetSegment()).IsOk());
    TNxSpatialDLNode* loaded = nullptr;
    // The loaded objects have no handles yet, so the node is found by its type; the segment holds
    // a single one.
    for (PKeVMeta* object : copy.GetSegment()->Objects())
        if (auto* n = dynamic_cast<TNxSpatialDLNode*>(object))
            loaded = n;
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->GetUseSpatialDbForRender());
    EXPECT_FALSE(loaded->IsSpatialDBValid());
    TNxDisplayList* list = loaded->GetDisplayList().GetTarget();
    ASSERT_NE(list, nullptr);
    // The trailing empty slot is stored too; dropping it would change slot numbers after a reload.
    ASSERT_EQ(list->Size(), 3u);
    EXPECT_TRUE(list->GetTransform().isEqualTo(BqGeMatrix3d::translation({1, 0, 0})));
    const auto* l = dynamic_cast<const TNxDisplayListLine*>(list->ItemAt(0));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetItemID(), 42);
    EXPECT_EQ(l->GetFlags(), 0x11u);
    EXPECT_TRUE(l->GetEndPt().isEqualTo({4, 5, 6}));
    // The parent link must lead to the loaded list, not to the one in the source segment.
    EXPECT_EQ(l->GetParent(), PKeRef<TNxDisplayList>(list));
    const TNxPrimAttrStack* stack = l->GetAttributes().Get();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetStackSize(), 1u);
    EXPECT_EQ(stack->GetUseCount(), 1u); // held by the line alone
    const auto* box = dynamic_cast<const TNxDisplayListLOD*>(list->ItemAt(1));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->GetBoundingBox().Max().isEqualTo({2, 3, 4}));
    EXPECT_EQ(list->ItemAt(2), nullptr);
}

TEST_F(DisplayListTest, AListThatIsItsOwnParentIsRefusedOnLoadAndDestroyedWithoutTouchingItself) {
    auto* list = Make<TNxDisplayList>();
    list->Add(Line({0, 0, 0}, {1, 0, 0}), 1);
    // Only the parent link loops here; the slots still hold just the line. Saving accepts this
    // state and loading rejects it.
    list->SetParent(PKeRef<TNxDisplayList>(list));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase copy(L"displaylist-own-parent");
    EXPECT_FALSE(PKe::LoadSegment(bytes, *copy.GetSegment()).IsOk());
    EXPECT_TRUE(copy.GetSegment()->Objects().empty());
    // The fixture's segment then destroys the source list, its own parent too.
}

// Two lists that hold each other while neither is the other's parent would be drawn without end. No edit
// makes them: the stream of a list that holds another is changed so that the inner one holds the outer.
TEST_F(DisplayListTest, ListsThatHoldEachOtherAreRefusedOnLoad) {
    auto* a = Make<TNxDisplayList>();
    auto* b = Make<TNxDisplayList>();
    auto* x = Make<TNxDisplayList>();
    // No list adds a, so it gets its id directly; the ids 7, 1 and 2 are what find the three lists
    // in the stored bytes.
    a->SetItemID(7);
    a->Add(PKeRef<TNxDisplayListItem>(b), 1);
    b->Add(PKeRef<TNxDisplayListItem>(x), 2);
    b->Add(Line({0, 0, 0}, {1, 0, 0}), 3);
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> references;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes, references).IsOk());
    std::map<std::int32_t, std::uint32_t> indexOf = StoredListIndexes(bytes);
    // Index 0 stands for no object, and the map's operator[] also yields 0 for an id it lacks, so
    // this stops the test before it renames the wrong references.
    ASSERT_TRUE(indexOf[7] && indexOf[1] && indexOf[2]);
    // b's slot that names x names a instead, and b's parent (a) none.
    ASSERT_EQ(RenameStoredReferences(bytes, references, {{indexOf[2], indexOf[7]}, {indexOf[7], 0}}), 2);
    PKeDatabase copy(L"displaylist-mutual");
    const WBxResult result = PKe::LoadSegment(bytes, *copy.GetSegment());
    EXPECT_FALSE(result.IsOk());
    // Checks the reason as well as the failure, since a stream damaged in some other way would
    // also be refused.
    EXPECT_NE(result.Describe().ToUtf8().find("contains itself"), std::string::npos) << result.Describe().ToUtf8();
    EXPECT_TRUE(copy.GetSegment()->Objects().empty());
}

// Whichever way an item goes in, a list never takes one that is itself or holds it, directly or through
// the lists it holds; a list held twice elsewhere is taken. Edits of a loaded document alike.
TEST_F(DisplayListTest, AListNeverTakesAListThatHoldsIt) {
    // Each entry wraps one way of inserting and returns whether the item went in. AddFront and
    // AddRemoteItem are judged by the change in size instead of a returned result.
    const std::vector<std::pair<const char*, std::function<bool(TNxDisplayList*, TNxDisplayList*)>>> ways = {
        {"Add", [](TNxDisplayList* l, TNxDisplayList* i) { return l->Add(PKeRef<TNxDisplayListItem>(i), 5) >= 0; }},
        {"Add at", [](TNxDisplayList* l, TNxDisplayList* i) { return l->Add(9, PKeRef<TNxDisplayListItem>(i), 5); }},
        {"AddFront",
         [](TNxDisplayList* l, TNxDisplayList* i) {
             const std::size_t before = l->Size();
             l->AddFront(PKeRef<TNxDisplayListItem>(i), 5);
             return l->Size() != before;
         }},
        {"Insert", [](TNxDisplayList* l, TNxDisplayList* i) { return l->Insert(0, PKeRef<TNxDisplayListItem>(i), 5); }},
        {"AddRemoteItem",
         [](TNxDisplayList* l, TNxDisplayList* i) {
             const std::size_t before = l->Size();
             l->AddRemoteItem(PKeRef<TNxDisplayListItem>(i));
             return l->Size() != before;
         }},
    };
    for (const bool loaded : {false, true}) {
        for (const auto& [name, way] : ways) {
            // A fresh database for each pass, because the last insertion below succeeds and
            // changes the structure the next way must start from.
            PKeDatabase built(L"displaylist-edits");
            auto* top = TNxNewIn<TNxDisplayList>(built.GetSegment());
            auto* middle = TNxNewIn<TNxDisplayList>(built.GetSegment());
            auto* bottom = TNxNewIn<TNxDisplayList>(built.GetSegment());
            top->SetItemID(1);
            top->Add(PKeRef<TNxDisplayListItem>(middle), 2);
            middle->Add(PKeRef<TNxDisplayListItem>(bottom), 3);
            bottom->Add(TNxNewIn<TNxDisplayListLine>(built.GetSegment(), BqGePoint3d(0, 0, 0), BqGePoint3d(1, 0, 0)),
                        4);
            std::unique_ptr<PKeDatabase> reopened;
            if (loaded) {
                std::vector<std::uint8_t> bytes;
                ASSERT_TRUE(PKe::SaveSegment(*built.GetSegment(), bytes).IsOk());
                reopened = std::make_unique<PKeDatabase>(L"displaylist-edits-loaded");
                ASSERT_TRUE(PKe::LoadSegment(bytes, *reopened->GetSegment()).IsOk());
                for (PKeVMeta* object : reopened->GetSegment()->Objects())
                    if (auto* list = dynamic_cast<TNxDisplayList*>(object))
                        (list->GetItemID() == 1 ? top : list->GetItemID() == 2 ? middle : bottom) = list;
            }
            // A refusal must not leave empty slots behind, which matters for the Add at index 9,
            // beyond the end of these lists.
            const std::size_t sizes[] = {top->Size(), middle->Size(), bottom->Size()};
            // The loop here would be indirect, as top holds bottom only through middle; the next
            // two calls try the direct holder and the list itself.
            EXPECT_FALSE(way(bottom, top)) << name << ": the bottom list takes the top one";
            EXPECT_FALSE(way(bottom, middle)) << name;
            EXPECT_FALSE(way(middle, middle)) << name << ": a list takes itself";
            EXPECT_EQ(top->Size(), sizes[0]) << name;
            EXPECT_EQ(middle->Size(), sizes[1]) << name;
            EXPECT_EQ(bottom->Size(), sizes[2]) << name;
            // Top then reaches bottom by two paths, directly and through middle. That is sharing
            // and not a loop, so walking it for the box below still ends.
            EXPECT_TRUE(way(top, bottom)) << name << ": a list held below is taken again";
            EXPECT_FALSE(top->BoundingBox(nullptr).IsEmpty()) << name;
            // Both documents end here, each with its lists.
        }
    }
}

TEST_F(DisplayListTest, DumpsNameTheItemsTheirFlagsAndTheSpatialState) {
    auto* node = Make<TNxSpatialDLNode>();
    TNxDisplayList* list = node->GetDisplayList().GetTarget();
    auto* flat = Line({0, 0, 0}, {1, 0, 0});
    flat->Enable2DComponent(true);
    list->Add(flat, 3);
    list->Add(Line({0, 0, 0}, {0, 1, 0}), 4);
    list->SetTransform(BqGeMatrix3d::scaling(2));
    // Builds the spatial data before the dump; the SpatialDBValid text expected below depends on
    // it.
    node->CheckSpatialDB(&graphics, &graphics.GetPrimAttrCtx());
    std::wstring text;
    for (const WBxString16& line : PKeDumper::Write(node, IDumpObj::eOwnedChildren))
        text += std::wstring(line.c_str()) + L"\n";
    EXPECT_NE(text.find(L"items=2"), std::wstring::npos) << std::string(text.begin(), text.end());
    EXPECT_NE(text.find(L"2DComponent"), std::wstring::npos);
    EXPECT_NE(text.find(L"[2dItems]"), std::wstring::npos);
    EXPECT_NE(text.find(L"SpatialDBValid"), std::wstring::npos);

    CStringArray lines;
    list->AddToDump(lines);
    std::vector<std::wstring> labels;
    // The dump array alternates labels and values, so the labels are at even positions; the bound
    // skips a label without a value.
    for (int i = 0; i + 1 < lines.GetSize(); i += 2)
        labels.emplace_back(lines[i].GetString());
    // The item part is dumped first, ahead of the list's own section.
    EXPECT_EQ(labels.front(), L"TNxDisplayListItem info");
    EXPECT_NE(std::find(labels.begin(), labels.end(), L"TNxDisplayList info"), labels.end());
    EXPECT_EQ(std::count(labels.begin(), labels.end(), L".."), 3);
}

TEST(MeshPickAccelerators, AreANamedSettingOnByDefault) {
    using Corvane::Graphics::Utility::NamedObject;
    NamedObject* setting = NamedObject::Find(L"UseAccel");
    ASSERT_NE(setting, nullptr); // registered when the library loaded
    EXPECT_TRUE(TNxUseMeshPickAccelerators());
    // The setting is shared by the whole process, so the test ends by turning it back on for those
    // that follow. The two spellings show that lower and upper case are both read.
    setting->FromString(L"false");
    EXPECT_FALSE(TNxUseMeshPickAccelerators());
    setting->FromString(L"TRUE");
    EXPECT_TRUE(TNxUseMeshPickAccelerators());
}
