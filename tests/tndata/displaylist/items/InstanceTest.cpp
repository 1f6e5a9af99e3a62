/*
 * Checks a display-list item that shows a scene node, under a transform of its own if it has one,
 * by drawing it into a recording target and reading back what was recorded. Most tests build a
 * node holding one unit line, wrap it in one or more items, draw, and compare the world ends of
 * the recorded lines with positions worked out by hand. The rest ask the items directly for boxes,
 * picks, dumps and XML, or send them through cloning, saving and loading. The target and its
 * modelling matrix are shared by all draws of a test, so a matrix set once affects the draws after
 * it.
 */
#include "displaylist/items/Instance.h"

#include "displaylist/core/DLContext.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "pke/Clone.h"
#include "pke/Persist.h"
#include "tndata/displaylist/DisplayListTestSupport.h"
#include "xmlexport/XMLContext.h"

#include <pugixml.hpp>

namespace {

std::string DumpLine(const CStringArray& lines, int i) { return WBxString16(lines[i].GetString()).ToUtf8(); }

} // namespace

class InstanceTest : public DisplayListTest {
protected:
    /// A display-list node with one line from (0, 0, 0) to (1, 0, 0); its rendering sets its own
    /// modelling matrix.
    TNxDisplayListNode* LineNode() {
        auto* node = Make<TNxDisplayListNode>();
        node->GetDisplayList()->Add(PKeRef<TNxDisplayListItem>(Line({0, 0, 0}, {1, 0, 0})));
        return node;
    }
    /// The world ends of the lines one draw records.
    std::vector<std::pair<BqGePoint3d, BqGePoint3d>> Drawn(TNxDisplayListItem* item) {
        // Without this, the lines of an earlier draw would be counted again. The modelling matrix
        // survives it, which is what lets a test set a matrix first and then call this helper.
        target->Forget();
        item->OnDraw(&graphics, nullptr);
        std::vector<std::pair<BqGePoint3d, BqGePoint3d>> out;
        // The ends are copied out, so a result stays usable after the next call has made the
        // target forget its primitives.
        for (const RecordedPrimitive* p : target->OfKind(RecordedPrimitive::eLine))
            out.emplace_back(p->m_world[0], p->m_world[1]);
        return out;
    }
};

TEST_F(InstanceTest, TheNodeDrawsUnderTheListAndTheTransformWhateverMatrixItSets) {
    TNxDisplayListNode* node = LineNode();
    auto* instance = Make<TNxDisplayListInstance>(BqGeMatrix3d::translation({0, 2, 0}), PKeRef<TNxSceneNode>(node));
    // The outer matrix applies after the item's own: (1, 0, 0) moves to (1, 2, 0) and then scales
    // to (3, 6, 0). Composed the other way round, y would stay 2.
    target->SetModelingMatrix(BqGeMatrix3d::scaling(3));
    const auto lines = Drawn(instance);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].first.isEqualTo({0, 6, 0}));
    EXPECT_TRUE(lines[0].second.isEqualTo({3, 6, 0}));
    EXPECT_TRUE(target->GetModelingMatrix().isEqualTo(BqGeMatrix3d::scaling(3))); // put back
    EXPECT_EQ(graphics.GetDrawTarget(), target);

    // Without a transform the item pushes nothing of its own; the node's own push is all there is.
    auto* plain = Make<TNxDisplayListInstance>(BqGeMatrix3d::kIdentity, PKeRef<TNxSceneNode>(node));
    EXPECT_FALSE(plain->HasTransform());
    target->m_events.clear();
    const auto untransformed = Drawn(plain);
    ASSERT_EQ(untransformed.size(), 1u);
    EXPECT_TRUE(untransformed[0].second.isEqualTo({3, 0, 0}));
    // Searching backwards from position 0 can match only at the start of the string, so this
    // counts the events whose name begins with "Push".
    const auto pushes = std::count_if(target->m_events.begin(), target->m_events.end(),
                                      [](const std::string& e) { return e.rfind("Push", 0) == 0; });
    target->m_events.clear();
    Drawn(instance);
    const auto transformedPushes = std::count_if(target->m_events.begin(), target->m_events.end(),
                                                 [](const std::string& e) { return e.rfind("Push", 0) == 0; });
    // The counts are compared with each other, not with a fixed number, so the test holds however
    // many pushes the node makes for itself.
    EXPECT_EQ(transformedPushes, pushes + 1);

    // Nested instances compose their transforms.
    auto* outerNode = Make<TNxDisplayListNode>();
    outerNode->GetDisplayList()->Add(PKeRef<TNxDisplayListItem>(instance));
    auto* outer = Make<TNxDisplayListInstance>(BqGeMatrix3d::translation({0, 0, 1}), PKeRef<TNxSceneNode>(outerNode));
    // The inner translation applies first, then the outer one, then the target's scaling: (0, 0,
    // 0) becomes (0, 2, 0), (0, 2, 1) and at last (0, 6, 3).
    const auto nested = Drawn(outer);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_TRUE(nested[0].first.isEqualTo({0, 6, 3}));
    EXPECT_EQ(graphics.GetDrawTarget(), target);

    // Two copies draw the one shared node, and see it change.
    const PKeRef<TNxDisplayListItem> copy = instance->Clone(seg());
    // The line is added after the clone was taken, so the clone can draw two lines only by
    // referring to the same node as its source.
    node->GetDisplayList()->Add(PKeRef<TNxDisplayListItem>(Line({0, 0, 0}, {0, 0, 1})));
    EXPECT_EQ(Drawn(copy.GetTarget()).size(), 2u);
    EXPECT_EQ(Drawn(instance).size(), 2u);
}

TEST_F(InstanceTest, TheTransformIsKeptOnlyWhenItIsNotTheIdentity) {
    auto* instance = Make<TNxDisplayListInstance>(PKeRef<TNxSceneNode>(LineNode()));
    EXPECT_FALSE(instance->HasTransform());
    instance->SetTransform(BqGeMatrix3d::translation({1, 0, 0}));
    EXPECT_TRUE(instance->HasTransform());
    // A matrix that is neither the identity nor the item's own, so any write to the output would
    // show in the check below.
    BqGeMatrix3d reported = BqGeMatrix3d::scaling(2);
    EXPECT_FALSE(instance->GetTransform(reported)); // never reported to the walks above
    EXPECT_TRUE(reported.isEqualTo(BqGeMatrix3d::scaling(2)));
    instance->SetTransform(BqGeMatrix3d::kIdentity);
    EXPECT_FALSE(instance->HasTransform());
    EXPECT_TRUE(instance->GetTransformOrIdentity().isEqualTo(BqGeMatrix3d::kIdentity));
}

TEST_F(InstanceTest, BoxesAreTheNodesUnderTheTransformAndTheLists) {
    auto* list = Make<TNxDisplayList>();
    list->SetTransform(BqGeMatrix3d::translation({5, 0, 0}));
    auto* instance =
        Make<TNxDisplayListInstance>(BqGeMatrix3d::translation({0, 1, 0}), PKeRef<TNxSceneNode>(LineNode()));
    list->Add(PKeRef<TNxDisplayListItem>(instance));
    TNxDLBoundingBoxContext context(&graphics, nullptr);
    const BBox box = instance->BoundingBox(&context);
    EXPECT_EQ(box, BBox({0, 1, 0}, {1, 1, 0}));
    // The item's box is in the list's coordinates; the world box adds the list's move of 5 along
    // x, taking x from 0..1 to 5..6.
    EXPECT_EQ(instance->BoundingBoxInWorld(&context), BBox({5, 1, 0}, {6, 1, 0}));

    // An empty box has to stay empty under a transform. Moving its corners as if they were points
    // could turn it into a box that holds something.
    auto* empty = Make<TNxDisplayListInstance>(BqGeMatrix3d::translation({0, 1, 0}),
                                               PKeRef<TNxSceneNode>(Make<TNxDisplayListNode>()));
    list->Add(PKeRef<TNxDisplayListItem>(empty));
    EXPECT_TRUE(empty->BoundingBoxInWorld(&context).IsEmpty());
    EXPECT_TRUE(instance->BoundingBox(nullptr).IsEmpty()); // a list node bounds nothing without graphics
}

TEST_F(InstanceTest, EveryPickHitsItButOneWithoutANodeDoesNothing) {
    auto* instance = Make<TNxDisplayListInstance>(PKeRef<TNxSceneNode>(LineNode()));
    auto* orphan = Make<TNxDisplayListInstance>();
    TestSelectionContext sc(&graphics);
    // The ray runs down at x = y = 50, far from the unit line, and the tolerance is zero. A hit
    // therefore shows that the item leaves the geometry out of its answer.
    TNxDLSelectionContext ray(&sc, nullptr, BqGeLineSeg3d({50, 50, 5}, {50, 50, -5}), {50, 50, 5}, 0.0);
    FrustumTraverserContext far;
    // The normal points to the inner side, so this area is x >= 100 and the line lies wholly
    // outside it.
    far.AddHalfspace({100, 0, 0}, {1, 0, 0});
    sc.area = true;
    TNxDLSelectionContext area(&sc, nullptr, far);
    BqGePoint3d hit;
    EXPECT_TRUE(instance->OnQualify(&ray, hit));
    EXPECT_TRUE(instance->OnQualify(&area, hit));
    EXPECT_FALSE(orphan->OnQualify(&ray, hit));
    EXPECT_FALSE(orphan->OnQualify(&area, hit));
    EXPECT_TRUE(Drawn(orphan).empty());
    EXPECT_TRUE(orphan->BoundingBox(nullptr).IsEmpty());
}

// The node's list contains the item that draws the node, so an unguarded draw or box would recurse
// without end. The inner visit has to add nothing: a second pass would record another line at y =
// 2 and stretch the box up to it.
TEST_F(InstanceTest, ANodeThatHoldsTheItemItselfIsDrawnAndBoundedOnce) {
    TNxDisplayListNode* node = LineNode();
    auto* instance = Make<TNxDisplayListInstance>(BqGeMatrix3d::translation({0, 1, 0}), PKeRef<TNxSceneNode>(node));
    node->GetDisplayList()->Add(PKeRef<TNxDisplayListItem>(instance));
    EXPECT_EQ(Drawn(instance).size(), 1u);
    TNxDLBoundingBoxContext context(&graphics, nullptr);
    EXPECT_EQ(instance->BoundingBox(&context), BBox({0, 1, 0}, {1, 1, 0}));
    EXPECT_EQ(Drawn(instance).size(), 1u); // and again: the mark is cleared
}

TEST_F(InstanceTest, DumpAndXml) {
    // The null node reference makes the dumped pointer the same text on every run.
    auto* instance = Make<TNxDisplayListInstance>(BqGeMatrix3d::translation({1, 2, 3}), PKeRef<TNxSceneNode>());
    CStringArray lines;
    instance->AddToDump(lines);
    const int n = lines.GetSize();
    ASSERT_GE(n, 10);
    // Counted from the end, since the lines before these belong to the base part. The matrix takes
    // eight lines, a title and four rows with ".." between them, and the node takes two.
    EXPECT_EQ(DumpLine(lines, n - 10), "matrix");
    EXPECT_EQ(DumpLine(lines, n - 9), "1.000000, 0.000000, 0.000000, 1.000000");
    EXPECT_EQ(DumpLine(lines, n - 8), "..");
    EXPECT_EQ(DumpLine(lines, n - 5), "0.000000, 0.000000, 1.000000, 3.000000"); // the third row
    EXPECT_EQ(DumpLine(lines, n - 2), "&instancedNode");
    EXPECT_EQ(DumpLine(lines, n - 1), "0x00000000");
    CStringArray plain;
    Make<TNxDisplayListInstance>()->AddToDump(plain);
    // Without a transform the whole matrix block is left out, title and separators included, hence
    // eight lines fewer.
    EXPECT_EQ(plain.GetSize(), n - 8);

    TNxXMLContext xml(nullptr);
    instance->AddToXML(&xml);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.RootXmlElement().ToXml(false).c_str()));
    const pugi::xml_node item = doc.child("root").child("dlitem");
    EXPECT_STREQ(item.attribute("type").value(), "TNxDisplayListInstance");
    EXPECT_STREQ(item.child("base").attribute("type").value(), "TNxDisplayListItem");
    // Neither the transform nor the node reference is exported; the element holds nothing of the
    // item's own beside its base.
    EXPECT_FALSE(item.child("member"));
}

TEST_F(InstanceTest, ReloadsAndClonesKeepTheTransformAndShareTheNode) {
    TNxDisplayListNode* node = LineNode();
    // The order of these two matters: the checks below take index 0 for the item with the
    // transform and index 1 for the one without, both among the clones and after loading.
    Make<TNxDisplayListInstance>(BqGeMatrix3d::translation({0, 2, 0}), PKeRef<TNxSceneNode>(node));
    Make<TNxDisplayListInstance>(PKeRef<TNxSceneNode>(node));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());

    PKeDatabase other(L"instances-clone");
    PKeCloneCommander commander(other.GetSegment());
    std::vector<TNxDisplayListInstance*> clones;
    for (PKeVMeta* object : seg()->Objects())
        if (auto* instance = dynamic_cast<TNxDisplayListInstance*>(object))
            clones.push_back(dynamic_cast<TNxDisplayListInstance*>(commander.Run(instance)));
    ASSERT_EQ(clones.size(), 2u);
    for (TNxDisplayListInstance* clone : clones) {
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->GetInstancedNode().GetTarget(), node); // shared, not copied
    }
    EXPECT_TRUE(clones[0]->GetTransformOrIdentity().isEqualTo(BqGeMatrix3d::translation({0, 2, 0})));
    EXPECT_FALSE(clones[1]->HasTransform());

    PKeDatabase loaded(L"instances-loaded");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *loaded.GetSegment()).IsOk());
    // The source document goes before the loaded items are drawn, so a reference still leading
    // into it could not pass unnoticed. From here on neither the node nor the clones that share it
    // may be touched.
    doc.reset();
    std::vector<TNxDisplayListInstance*> back;
    for (PKeVMeta* object : loaded.GetSegment()->Objects())
        if (auto* instance = dynamic_cast<TNxDisplayListInstance*>(object))
            back.push_back(instance);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_FALSE(back[1]->HasTransform());
    const auto lines = Drawn(back[0]);
    ASSERT_EQ(lines.size(), 1u); // the reloaded node, reached through the fixed-up reference
    EXPECT_TRUE(lines[0].first.isEqualTo({0, 2, 0}));
    EXPECT_TRUE(lines[0].second.isEqualTo({1, 2, 0}));
    // Two references to one node must load as two references to one node, not as a copy for each
    // item.
    EXPECT_EQ(back[0]->GetInstancedNode().GetTarget(), back[1]->GetInstancedNode().GetTarget());
}
