/*
 * Exercises the display list data sets through their public calls and checks both the results and
 * the bookkeeping that must follow them: translucent counts, capacities, user counts and
 * revisions. A small indexed item stands in for real drawing items, so that releasing a set can be
 * followed from the set through its scene nodes and nested display lists down to single pointers.
 * Most tests run one long sequence on the same set, so each expectation depends on the edits
 * before it and steps cannot be reordered freely. Refused calls are checked as closely as accepted
 * ones, because they must leave size, counts and revision as they were.
 */
#include "displaylist/core/DisplayList.h"
#include "displaylist/data/DataSets.h"
#include "displaylist/items/Line.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "tndata/displaylist/DisplayListTestSupport.h"
#include "xmlexport/DataSetWriters.h"

#include <functional>
#include <set>

namespace {

/// A line that also draws from a coordinate set and two index sets, the way indexed items do.
class DataSetLine : public TNxDisplayListLine, public TNxDataSetUser {
public:
    // Slots are matched by address alone and the kind is ignored. A set held in several slots
    // leaves all of them in one call, and a slot holding a different set of the same kind keeps
    // its pointer.
    void ReleaseDataSet(EDataSetType, const PKeIDed* set) override {
        if (coords == set)
            coords = nullptr;
        if (coordIndices == set)
            coordIndices = nullptr;
        if (normalIndices == set)
            normalIndices = nullptr;
    }
    // Only the coordinates and their index set take part; normalIndices is not passed on, so an
    // edit to that set does not show in this revision.
    std::uint64_t GeometryRevision() const override { return TNxNewestRevision(coords, coordIndices); }
    TNxCoordinateSet* coords = nullptr;
    TNxIndexSet* coordIndices = nullptr;
    TNxIndexSet* normalIndices = nullptr;
};

QGxColor WithAlpha(float a) { return QGxColor(0.1f, 0.2f, 0.3f, a); }

} // namespace

class DataSetTest : public DisplayListTest {
protected:
    // Hands back a plain pointer. Callers that register the node with a data set wrap it in a
    // PKeRef first, since the user calls take references.
    TNxDisplayListNode* NodeWith(TNxDisplayList* list) {
        auto* node = Make<TNxDisplayListNode>();
        node->SetDisplayList(list);
        return node;
    }
};

// Follows the translucent count through single edits and whole-array replacement. The four alphas
// 1, 0.5, 1 and the threshold itself give one translucent colour, so the comparison has to be
// strictly below the threshold.
TEST_F(DataSetTest, ColorSetCountsItsTranslucentColours) {
    auto* set = Make<TNxColorSet>();
    set->Add(WithAlpha(1.0f));
    set->Add(WithAlpha(0.5f));
    set->Add(WithAlpha(1.0f));
    set->Add(WithAlpha(TNxColorSet::kOpaqueAlpha)); // exactly 0.999 is opaque
    EXPECT_EQ(set->GetTranslucentCount(), 1);
    // An opaque colour gives way to a translucent one, so the count must rise by one although the
    // size stays the same.
    EXPECT_TRUE(set->Set(0, WithAlpha(0.2f)));
    EXPECT_EQ(set->GetTranslucentCount(), 2);
    EXPECT_TRUE(set->Set(0, WithAlpha(0.3f))); // translucent for translucent
    EXPECT_EQ(set->GetTranslucentCount(), 2);
    // Index 1 holds the 0.5 colour. Taking it out leaves 0.3 at index 0 as the only translucent
    // entry.
    EXPECT_TRUE(set->Remove(1));
    EXPECT_EQ(set->GetTranslucentCount(), 1);
    EXPECT_TRUE(set->Insert(0, WithAlpha(0.0f)));
    EXPECT_EQ(set->GetTranslucentCount(), 2);
    // The set holds four colours here, so index 9 is refused. The count must not be touched before
    // the bounds check has passed.
    EXPECT_FALSE(set->Set(9, WithAlpha(0.1f)));
    EXPECT_EQ(set->GetTranslucentCount(), 2);

    TNxColorSet::Array opaque{WithAlpha(1), WithAlpha(1), WithAlpha(1)};
    // Replacing the array has to recount from zero: the two translucent colours of the old
    // contents must not carry over into the new total.
    set->Set(opaque);
    EXPECT_EQ(set->GetTranslucentCount(), 0);
    TNxColorSet::Array mixed{WithAlpha(0.5f), WithAlpha(1)};
    set->Set(mixed);
    EXPECT_EQ(set->GetTranslucentCount(), 1);
    set->Clear();
    EXPECT_EQ(set->GetTranslucentCount(), 0);
    EXPECT_EQ(set->Size(), 0);
}

TEST_F(DataSetTest, IndexedOperationsRefuseEveryIndexOutsideTheArray) {
    auto* set = Make<TNxCoordinateSet>();
    for (float x : {0.0f, 1.0f, 2.0f})
        set->Add(QGxPoint3f(x, 0, 0));
    QGxPoint3f p;
    // The three values cover a negative index, the first position past the end and one far
    // outside. Reading, writing, inserting and removing must agree on the same range, 0 to size -
    // 1.
    for (std::int32_t bad : {-1, 3, 100}) {
        EXPECT_FALSE(set->Get(bad, p)) << bad;
        EXPECT_FALSE(set->Set(bad, p)) << bad;
        EXPECT_FALSE(set->Insert(bad, p)) << bad; // 3 == size: appending is Add's
        EXPECT_FALSE(set->Remove(bad)) << bad;
    }
    EXPECT_EQ(set->Size(), 3);
    // Starting from 0, 1, 2, the insertion gives 0, 9, 1, 2 and the removal of the first entry
    // leaves 9, 1, 2. The order of the remaining points is part of the contract.
    EXPECT_TRUE(set->Insert(1, QGxPoint3f(9, 0, 0)));
    EXPECT_TRUE(set->Remove(0));
    std::vector<float> xs;
    for (const QGxPoint3f& q : set->GetRef())
        xs.push_back(q.x);
    EXPECT_EQ(xs, (std::vector<float>{9, 1, 2}));

    std::vector<BqGePoint3d> wide{BqGePoint3d(7, 7, 7)};
    // The point already in the vector stays at index 0, so the set's three points land at 1 to 3
    // and the total is four.
    set->Get(wide); // appends, widened
    ASSERT_EQ(wide.size(), 4u);
    EXPECT_EQ(wide[1], BqGePoint3d(9, 0, 0));
}

TEST_F(DataSetTest, ArraysGrowToTwiceAndOneAndClearReleasesThem) {
    auto* points = Make<TNxCoordinateSet>();
    std::vector<std::int32_t> capacities;
    for (int i = 0; i < 4; ++i) {
        points->Add(QGxPoint3f());
        capacities.push_back(points->Capacity());
    }
    // A full array grows to twice its capacity plus one: 0 to 1, 1 to 3, then 3 to 7 on the fourth
    // point. The third point still fits, which is why 3 appears twice.
    EXPECT_EQ(capacities, (std::vector<std::int32_t>{1, 3, 3, 7}));
    points->Reserve(2); // not above the size: ignored
    EXPECT_EQ(points->Capacity(), 7);
    // Clearing must give the storage back, not just drop the elements, hence a capacity of zero
    // afterwards.
    points->Clear();
    EXPECT_EQ(points->Capacity(), 0);

    auto* indices = Make<TNxIndexSet>();
    indices->Add(4);
    // A lower bound only: the index set reserves ahead on its first entry, but the exact amount is
    // left open.
    EXPECT_GE(indices->GetRef().capacity(), 6u);
    // A negative request must be ignored rather than converted to a huge unsigned size.
    indices->Reserve(-5);
    EXPECT_EQ(indices->Size(), 1);
}

TEST_F(DataSetTest, APairSetIsAsLongAsItsShorterArrayAndDrawsScreenThenModelPoints) {
    // The screen points are turned into world points through the view, so it needs a viewport
    // before anything is generated.
    target->SetViewport(CRect(0, 0, 800, 600));
    auto* pairs = Make<TNxCoordinatesPairSet>();
    // Three screen points against two model points: the third screen point has no partner, so the
    // size is 2 and index 2 is refused.
    pairs->Set({BqGePoint2d(10, 20), BqGePoint2d(30, 40), BqGePoint2d(50, 60)},
               std::vector<QGxPoint3f>{QGxPoint3f(1, 2, 3), QGxPoint3f(4, 5, 6)});
    EXPECT_EQ(pairs->Size(), 2);
    BqGePoint2d screen;
    QGxPoint3f model;
    EXPECT_FALSE(pairs->Get(2, screen, model));
    EXPECT_FALSE(pairs->Remove(2));

    // Each pair yields two neighbouring points, the converted screen point at 2 * i and the model
    // point at 2 * i + 1. For i = 1 that is screen (30, 40) at index 2 and the model point with x
    // = 4 at index 3.
    const auto points = pairs->GenerateCoordSet(graphics);
    ASSERT_EQ(points->size(), 4u);
    for (int i = 0; i < 2; ++i) {
        const BqGePoint3d expected = target->DeviceToWorld(BqGePoint3d(10 + 20 * i, 20 + 20 * i, 0));
        EXPECT_NEAR((*points)[2 * i].x, expected.x, 1e-4);
        EXPECT_NEAR((*points)[2 * i].y, expected.y, 1e-4);
        EXPECT_EQ((*points)[2 * i + 1].x, static_cast<float>(1 + 3 * i));
    }

    // Too short an input fills the pairs both inputs reach, then reports the first position past one.
    std::vector<QGxPoint3f> out(6, QGxPoint3f(-1, -1, -1));
    // One screen point and two model points reach only pair 0, which fills out[0] and out[1]. Pair
    // 1 lacks its screen point, so the call throws and out[2] keeps its -1 marker.
    EXPECT_THROW(pairs->UpdateMixedCoordRegardingCameraState(graphics, out, {BqGePoint2d(0, 0)},
                                                             {QGxPoint3f(8, 8, 8), QGxPoint3f(9, 9, 9)}),
                 std::out_of_range);
    EXPECT_EQ(out[1].x, 8.0f);
    EXPECT_EQ(out[2].x, -1.0f);

    // Adding to uneven arrays keeps each pair at one position.
    EXPECT_TRUE(pairs->Add(BqGePoint2d(70, 80), QGxPoint3f(7, 8, 9)));
    // The arrays held three and two entries before. The new pair sits at index 2 in both, so the
    // unpaired screen point (50, 60) is gone instead of being matched with the new model point.
    ASSERT_EQ(pairs->Size(), 3);
    EXPECT_TRUE(pairs->Get(2, screen, model));
    EXPECT_EQ(screen.x, 70.0);
    EXPECT_EQ(model.x, 7.0f);
}

TEST_F(DataSetTest, UsersAreCountedPerUse) {
    auto* set = Make<TNxNormalSet>();
    PKeRef<TNxSceneNode> node(NodeWith(Make<TNxDisplayList>()));
    set->AddSceneNode(node);
    // The second registration of the same node raises its count instead of making a second entry,
    // so a single removal must leave the node registered.
    set->AddSceneNode(node);
    set->RemoveSceneNode(node);
    ASSERT_EQ(set->GetSceneNodes().size(), 1u);
    EXPECT_EQ(set->GetSceneNodes().begin()->second, 1);
    PKeRef<TNxSceneNode> stranger(NodeWith(Make<TNxDisplayList>()));
    // Removing a node that was never registered must neither add an entry nor lower another node's
    // count.
    set->RemoveSceneNode(stranger);
    set->RemoveSceneNode(node);
    EXPECT_TRUE(set->GetSceneNodes().empty());
}

// One item sits directly in the node's list and the other one list deeper, so the release has to
// walk into nested lists. Both hold the same three sets, two of them index sets, which shows
// whether clearing goes by identity or by kind.
TEST_F(DataSetTest, RemovingAllUsersClearsExactlyTheSlotsHoldingTheSetAtEveryDepth) {
    auto* coords = Make<TNxCoordinateSet>();
    auto* mine = Make<TNxIndexSet>();
    auto* other = Make<TNxIndexSet>();
    auto* top = Make<DataSetLine>();
    auto* deep = Make<DataSetLine>();
    for (DataSetLine* item : {top, deep}) {
        item->coords = coords;
        item->coordIndices = mine;
        item->normalIndices = other;
    }
    auto* inner = Make<TNxDisplayList>();
    inner->Add(deep);
    auto* outer = Make<TNxDisplayList>();
    outer->Add(top);
    outer->Add(inner);
    PKeRef<TNxSceneNode> node(NodeWith(outer));
    mine->AddSceneNode(node);
    coords->AddSceneNode(node);

    // A set other than the one named by the caller is never cleared, whatever the kind.
    mine->RemoveAllSceneNode(eIndexDataSet, nullptr);
    for (DataSetLine* item : {top, deep}) {
        EXPECT_EQ(item->coordIndices, nullptr);
        EXPECT_EQ(item->normalIndices, other);
        EXPECT_EQ(item->coords, coords);
    }
    EXPECT_TRUE(mine->GetSceneNodes().empty());

    // The node was registered with the coordinates separately, so the earlier release through the
    // index set has not used up this registration.
    coords->RemoveAllSceneNode(eCoordinateDataSet, nullptr);
    EXPECT_EQ(deep->coords, nullptr);
    EXPECT_EQ(deep->normalIndices, other);
}

// The set still holds a reference to the node after its deletion. Invalidating and releasing must
// both cope with a reference whose target is gone, and the release must still empty the user list.
TEST_F(DataSetTest, DeletedUsersAreSkipped) {
    auto* set = Make<TNxColorSet>();
    auto* node = NodeWith(Make<TNxDisplayList>());
    PKeRef<TNxSceneNode> ref(node);
    set->AddSceneNode(ref);
    node->Destroy(false);
    set->InvalidateAll();
    set->RemoveAllSceneNode(eColorDataSet, nullptr);
    EXPECT_TRUE(set->GetSceneNodes().empty());
}

// A mismatched type gives a null reference rather than an error, and so does casting a null
// reference. Callers therefore have to check the result.
TEST_F(DataSetTest, RefCastsTestTheTargetsMetaType) {
    auto* colors = Make<TNxColorSet>();
    const PKeRefBase ref(colors);
    EXPECT_EQ(PKeRefCast<TNxColorSet>(ref).GetTarget(), colors);
    EXPECT_TRUE(PKeRefCast<TNxIndexSet>(ref).IsNull());
    EXPECT_TRUE(PKeRefCast<TNxNormalSet>(PKeRefBase()).IsNull());
}

TEST_F(DataSetTest, XmlFormsNameTheirMembers) {
    auto* colors = Make<TNxColorSet>();
    colors->SetId(7);
    colors->Add(QGxColor(1, 0, 0, 0.5f));
    auto* tex = Make<TNxTexCoordSet>();
    tex->Add(QGxTexCoord2(0.25f, 0.5f));
    auto* points = Make<TNxCoordinateSet>();
    points->Add(QGxPoint3f(1, 2, 3));

    TNxXMLContext context(nullptr);
    {
        TNxXMLContext::XMLNode node = context.makeNewNode(L"value");
        WriteValueToXML(node, *colors);
    }
    {
        TNxXMLContext::XMLNode node = context.makeNewNode(L"value");
        WriteValueToXML(node, *tex);
    }
    {
        TNxXMLContext::XMLNode node = context.makeNewNode(L"value");
        WriteValueToXML(node, *points);
    }
    const std::string xml = context.RootXmlElement().ToXml(false);
    EXPECT_NE(xml.find("type=\"TNxColorSet\""), std::string::npos) << xml;
    // The closing bracket in the search text pins the whole number, so 70 or 71 would not match.
    EXPECT_NE(xml.find("name=\"m_id\" type=\"long\">7<"), std::string::npos) << xml;
    EXPECT_NE(xml.find("name=\"m_colors\" type=\"std::vector\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("alpha=\"0.500000\""), std::string::npos) << xml;
    // This is the texture coordinate set, which was given no id and writes -1. Its member is
    // called id, where the colour set writes m_id.
    EXPECT_NE(xml.find("name=\"id\" type=\"long\">-1<"), std::string::npos) << xml;
    EXPECT_NE(xml.find("name=\"texCoords\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("name=\"points\""), std::string::npos) << xml;
    // The coordinate set writes no id.
    const std::size_t pointsAt = xml.find("type=\"TNxCoordinateSet\"");
    ASSERT_NE(pointsAt, std::string::npos);
    // The search starts at the coordinate set, which is written last. From the beginning of the
    // text it would find the colour set's m_id.
    EXPECT_EQ(xml.find("m_id", pointsAt), std::string::npos) << xml;
}

TEST_F(DataSetTest, EveryEditGivesANewRevisionThatNoSetHadBefore) {
    auto* points = Make<TNxCoordinateSet>();
    auto* indices = Make<TNxIndexSet>();
    auto* colors = Make<TNxColorSet>();
    auto* normals = Make<TNxNormalSet>();
    auto* tex = Make<TNxTexCoordSet>();
    auto* pairs = Make<TNxCoordinatesPairSet>();
    const QGxPoint3f p(1, 2, 3);
    struct Edit {
        const char* what;
        TNxDataSet* set;
        std::function<bool()> apply; ///< whether the edit took place
    };
    // The edits run from top to bottom on shared sets, so each relies on the contents left by
    // earlier ones. Removing point 1, for example, needs the insertion before it, and index 5 is
    // outside because the replacement left a single point. Where a call's own result is not used,
    // the comma expression reports true.
    const std::vector<Edit> edits{
        {"point added", points, [&] { return points->Add(p); }},
        {"point set", points, [&] { return points->Set(0, p); }},
        {"point inserted", points, [&] { return points->Insert(0, p); }},
        {"point removed", points, [&] { return points->Remove(1); }},
        {"points replaced", points,
         [&] {
             return points->Set(std::vector<BqGePoint3d>{{0, 0, 0}}), true;
         }},
        {"points replaced by themselves", points, [&] { return points->Set(points->GetRef()), true; }},
        {"point set outside", points, [&] { return points->Set(5, p); }},
        {"points assigned", points, [&] { return *points = TNxCoordinateSet(), true; }},
        {"points cleared", points, [&] { return points->Clear(), true; }},
        {"index added", indices, [&] { return indices->Add(4); }},
        {"index set", indices, [&] { return indices->Set(0, 2); }},
        {"index removed outside", indices, [&] { return indices->Remove(3); }},
        {"indices replaced", indices,
         [&] {
             return indices->Set(TNxIndexSet::Array{1, 2}), true;
         }},
        {"indices cleared", indices, [&] { return indices->Clear(), true; }},
        {"colour added", colors, [&] { return colors->Add(WithAlpha(1)); }},
        {"colour set", colors, [&] { return colors->Set(0, WithAlpha(0.5f)); }},
        {"colours replaced", colors, [&] { return colors->Set(TNxColorSet::Array{}), true; }},
        {"normal added", normals, [&] { return normals->Add(QGxVector3f(0, 0, 1)); }},
        {"normal inserted", normals, [&] { return normals->Insert(0, QGxVector3f(0, 1, 0)); }},
        {"normals cleared", normals, [&] { return normals->Clear(), true; }},
        {"texture coordinate added", tex, [&] { return tex->Add(QGxTexCoord2(0, 1)); }},
        {"dimension set", tex, [&] { return tex->SetDimension(TNxTexCoordSet::eOneDimension), true; }},
        {"pair added", pairs,
         [&] {
             return pairs->Add({1, 1}, p);
         }},
        {"pair set", pairs,
         [&] {
             return pairs->Set(0, {2, 2}, p);
         }},
        {"pairs replaced", pairs, [&] { return pairs->Set({}, std::vector<QGxPoint3f>{}), true; }},
        {"pairs cleared", pairs, [&] { return pairs->Clear(), true; }},
    };
    // Collects every starting revision and every one given by an edit. Counters kept separately in
    // each set would soon repeat a number and fail the insertion.
    std::set<std::uint64_t> seen;
    for (TNxDataSet* set :
         {static_cast<TNxDataSet*>(points), static_cast<TNxDataSet*>(indices), static_cast<TNxDataSet*>(colors),
          static_cast<TNxDataSet*>(normals), static_cast<TNxDataSet*>(tex), static_cast<TNxDataSet*>(pairs)})
        EXPECT_TRUE(seen.insert(set->Revision()).second) << "every set starts with a revision of its own";
    for (const Edit& e : edits) {
        const std::uint64_t before = e.set->Revision();
        const bool done = e.apply();
        // A refused edit must keep the old revision, otherwise anything comparing revisions would
        // see a change that did not happen.
        if (!done) {
            EXPECT_EQ(e.set->Revision(), before) << e.what;
            continue;
        }
        EXPECT_TRUE(seen.insert(e.set->Revision()).second) << e.what;
        // The newest revision is shared by all sets, so right after an edit it must be the one the
        // edited set carries.
        EXPECT_EQ(e.set->Revision(), TNxDataSet::LatestRevision()) << e.what;
    }
    // Reading changes nothing.
    const std::uint64_t latest = TNxDataSet::LatestRevision();
    QGxPoint3f out;
    // The points were cleared by the table, so this read is refused; neither a refused nor a
    // successful read may use up a revision.
    points->Get(0, out);
    EXPECT_EQ(points->GetRef().size(), 0u);
    EXPECT_EQ(TNxDataSet::LatestRevision(), latest);
}
