/*
 * Exercises scene attributes on live objects: priority ranking, merging, equality, copying,
 * occurrence and exception paths, the attribute stack, and text and XML output. The fixture builds
 * a fresh tree for each test, root above a above b, and the paths in the tests are made from a and
 * b. Make returns an object already held by a SmartPtr. The ranking rule checked in the first test
 * returns in the merge and stack tests, which explains the priorities chosen there.
 */
#include "AttributeTestSupport.h"
#include "pke/Dump.h"
#include "primattr/VisibilityAttrs.h"
#include "scene/attributes/PartRoleAttr.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/compiled/CompiledNodeAttribute.h"
#include "scene/paths/PersistentScenePath.h"
#include "win/String.h"
#include "xmlexport/XMLContext.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

class AttributeTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAttributeTestMetas();
        doc = std::make_unique<PKeDatabase>(L"attribute-test");
        root = MakeIn<TestRootNode>(seg());
        a = MakeIn<TNxGroupNode>(seg());
        b = MakeIn<TNxGroupNode>(seg());
        root->AddChild(a);
        a->AddChild(b);
    }
    PKeSegment* seg() { return doc->GetSegment(); }
    // MakeIn returns a plain pointer that nothing holds yet; wrapping it at once gives the object
    // an owner. Pointers made in a test body are released before the fixture's database goes,
    // since the members of the fixture outlive the body.
    template <class T, class... A> SmartPtr<T> Make(A&&... args) {
        return SmartPtr<T>(MakeIn<T>(seg(), std::forward<A>(args)...));
    }
    static std::vector<std::wstring> Lines(const TNxAttribute& attribute) {
        CStringArray lines;
        attribute.AddToDump(lines);
        std::vector<std::wstring> out;
        for (const CString& line : lines)
            out.push_back(line.str());
        return out;
    }
    std::unique_ptr<PKeDatabase> doc;
    TestRootNode* root = nullptr;
    TNxGroupNode* a = nullptr;
    TNxGroupNode* b = nullptr;
};

// The larger magnitude outranks: -5 beats 3, and -3 loses to -5. At equal magnitude a negative
// sign on one side gives true, so 5 against -5 and -5 against 5 both give true while 5 against 5
// gives false. The relation is thus no strict order and cannot serve as a comparator for
// std::sort.
TEST(AttributePriority, RanksByMagnitudeAndLetsNegativesWinTies) {
    struct Case {
        std::int32_t a, b;
        bool outranks;
    };
    const Case cases[] = {{5, 3, true},
                          {3, 5, false},
                          {-5, 3, true},
                          {5, 5, false},
                          {5, -5, true},
                          {-5, 5, true},
                          {0, 0, false},
                          {-3, -5, false},
                          {INT_MIN, INT_MIN, true},
                          {INT_MIN, INT_MAX, false},
                          {INT_MAX, INT_MIN, true},
                          {-INT_MAX, INT_MAX, true},
                          {0, INT_MIN, true}};
    for (const Case& c : cases)
        EXPECT_EQ(TNxAttributePriority::Outranks(c.a, c.b), c.outranks) << c.a << " vs " << c.b;
    // INT_MIN has no positive counterpart in 32 bits, so its magnitude cannot come from a plain
    // negation. It ranks lowest instead: the values listed outrank it, INT_MIN itself included,
    // and it loses to INT_MAX although its magnitude is larger by one.
    for (std::int32_t p : {INT_MIN, -7, -1, 0, 1, 2000, INT_MAX})
        EXPECT_TRUE(TNxAttributePriority::Outranks(p, INT_MIN)) << p;
    EXPECT_TRUE(TNxAttributePriority(2000) == TNxAttributePriority(2000));
    EXPECT_FALSE(TNxAttributePriority(2000) == TNxAttributePriority(1999));
}

TEST_F(AttributeTest, MergeTakesTheOthersPriorityAndFlagUnlessOutranking) {
    struct Case {
        std::int32_t mine, theirs;
        bool takes;
    };
    // Merge takes the other's values when mine does not outrank theirs. With 5 and 5 it takes
    // them; with -5 and 5 the negative sign wins the tie and mine stays.
    for (const Case c : {Case{5, 5, true}, Case{7, 5, false}, Case{-5, 5, false}, Case{3, 4, true}}) {
        auto mine = Make<TNxSceneVisibilityAttr>(true);
        auto theirs = Make<TNxSceneSelectabilityAttr>(false);
        mine->SetPriority(c.mine);
        theirs->SetPriority(c.theirs);
        theirs->SetDocSpecific(true);
        mine->Merge(*theirs);
        EXPECT_EQ(mine->GetPriority().GetPriority(), c.takes ? c.theirs : c.mine);
        EXPECT_EQ(mine->IsDocSpecific(), c.takes);
        EXPECT_TRUE(mine->IsVisible()); // nothing else is merged
    }
}

TEST_F(AttributeTest, BaseEqualityIgnoresTheDynamicType) {
    auto visibility = Make<TNxSceneVisibilityAttr>(true);
    auto edit = Make<TNxEditTargetAttr>();
    visibility->SetPriority(4);
    edit->SetPriority(4);
    // The casts select the comparison of the base class, which looks at priority and flag; here
    // both sides have 4 and false.
    EXPECT_TRUE(static_cast<const TNxAttribute&>(*visibility) == static_cast<const TNxAttribute&>(*edit));
    edit->SetDocSpecific(true);
    EXPECT_TRUE(static_cast<const TNxAttribute&>(*visibility) != static_cast<const TNxAttribute&>(*edit));
    auto stack = Make<TNxAttributeStack>();
    EXPECT_TRUE(stack->GetExceptionPaths().empty());
    EXPECT_EQ(stack->GetOccurrencePath(), nullptr);
}

TEST_F(AttributeTest, StackMarksSearchesAndRemoval) {
    auto stack = Make<TNxAttributeStack>();
    EXPECT_TRUE(stack->IsEmpty());
    // A mark is a null entry. IsEmpty disregards marks, so a stack of two marks still counts as
    // empty. PopToMark then removes one mark and returns 0, because no attribute lay above it.
    stack->Mark();
    stack->Mark();
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->FindVisibilityAttr(), nullptr);
    EXPECT_EQ(stack->PopToMark(), 0);
    EXPECT_EQ(stack->GetStack().size(), 1u);

    auto low = Make<TNxSceneVisibilityAttr>(false);
    auto high = Make<TNxSceneVisibilityAttr>(true);
    auto lw = Make<TNxLightWeightVisibilityAttr>(false);
    low->SetPriority(2);
    high->SetPriority(-3);
    lw->SetPriority(1);
    stack->Push(low);
    stack->Push(high);
    stack->Push(lw);
    // The stack is now mark, low (2), high (-3), lw (1) from bottom to top. Between the two scene
    // visibility attributes high wins by magnitude, 3 against 2.
    EXPECT_EQ(stack->FindVisibilityAttr(), high.Get());
    EXPECT_EQ(stack->FindLightWeightVisibilityAttr(), lw.Get());
    EXPECT_EQ(stack->Find(typeid(TNxSceneVisibilityAttr)), high.Get()); // exact type only
    EXPECT_EQ(stack->Find(typeid(TNxLightWeightVisibilityAttr)), lw.Get());
    EXPECT_EQ(stack->Find(typeid(TNxOccSpecAttribute)), nullptr);

    TNxAttributeStack::Entries found;
    EXPECT_TRUE(stack->FindAll(typeid(TNxSceneVisibilityAttr), found));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].Get(), high.Get()); // top first
    // A search without a hit also empties the output, which still held the two entries from
    // before.
    EXPECT_FALSE(stack->FindAll(typeid(TNxEditTargetAttr), found));
    EXPECT_TRUE(found.empty());

    // Remove by type scans bottom up: among equal positive priorities the lowest wins.
    high->SetPriority(2);
    EXPECT_EQ(stack->Remove(typeid(TNxSceneVisibilityAttr), nullptr).Get(), low.Get());
    // A null pointer must not match the null entry of the mark, which PopToMark still needs below.
    EXPECT_FALSE(stack->Remove(static_cast<const TNxAttribute*>(nullptr)));
    {
        auto* loose = MakeIn<TNxEditTargetAttr>(seg()); // held by nobody: a failed removal must not end it
        EXPECT_FALSE(stack->Remove(loose));
        EXPECT_EQ(loose->GetUseCount(), 0u);
        delete loose;
    }
    // high is now in the stack twice, below and above lw. One call removes both, which leaves the
    // mark and lw.
    stack->Push(high);
    EXPECT_TRUE(stack->Remove(high.Get())); // every entry holding it
    EXPECT_EQ(stack->Find(typeid(TNxSceneVisibilityAttr)), nullptr);
    EXPECT_EQ(stack->PopToMark(), 1); // the light-weight one, then the mark
    EXPECT_TRUE(stack->GetStack().empty());
    stack->Push(low);
    EXPECT_EQ(stack->PopToMark(), 1); // without a mark the stack empties
    EXPECT_TRUE(stack->GetStack().empty());
}

TEST_F(AttributeTest, RemoveByPathPicksOnlyAttributesBoundThere) {
    auto stack = Make<TNxAttributeStack>();
    auto whole = Make<TNxSceneVisibilityAttr>(false);
    auto bound = Make<TNxSceneVisibilityAttr>(false);
    bound->SetPendingPath(PathOf({a, b}));
    stack->Push(whole);
    stack->Push(bound);
    const TNxScenePath path = PathOf({a, b});
    // whole lies lower in the stack, but it has no pending path and is passed over.
    EXPECT_EQ(stack->Remove(typeid(TNxSceneVisibilityAttr), &path).Get(), bound.Get());
    EXPECT_EQ(stack->GetStack().size(), 1u);
}

TEST_F(AttributeTest, StackCopiesAssignmentAndEquality) {
    auto x = Make<TNxSceneVisibilityAttr>(true);
    auto y = Make<TNxEditTargetAttr>();
    auto one = Make<TNxAttributeStack>();
    one->SetPriority(9);
    one->Push(x);
    one->Mark();
    one->Push(y);
    // A copy takes the entries, the null mark included, but not the priority: 9 in the source, 0
    // in the copy. Assignment follows the same rule, and other keeps its 3. Equality leaves the
    // priority out as well.
    TNxAttributeStack copy(*one);
    EXPECT_TRUE(copy == *one);
    EXPECT_EQ(copy.GetPriority().GetPriority(), 0);
    auto other = Make<TNxAttributeStack>();
    other->Push(y);
    other->Mark();
    other->Push(x);
    EXPECT_TRUE(*other != *one); // same attributes, another order
    other->SetPriority(3);
    *other = *one;
    EXPECT_TRUE(*other == *one);
    EXPECT_EQ(other->GetPriority().GetPriority(), 3);
    // Self-assignment must not clear the entries before reading them: x, the mark and y remain.
    TNxAttributeStack& self = *one;
    *one = self;
    EXPECT_EQ(one->GetStack().size(), 3u);
    auto clone = one->Clone(seg());
    EXPECT_TRUE(*static_cast<TNxAttributeStack*>(clone.Get()) == *one);
}

TEST_F(AttributeTest, OccurrencePathsOfAnAttribute) {
    auto attr = Make<TNxSceneVisibilityAttr>(false);
    attr->SetPendingPath(TNxScenePath());
    // Setting an empty path stores nothing, yet GetOccurrencePath still returns a pointer to an
    // empty path and not null.
    EXPECT_EQ(attr->GetPersistentOccurrencePath(), nullptr);
    ASSERT_NE(attr->GetOccurrencePath(), nullptr);
    EXPECT_TRUE(attr->GetOccurrencePath()->Empty());
    EXPECT_TRUE(attr->IsLocal());

    attr->SetPendingPath(PathOf({a, b}));
    EXPECT_EQ(*attr->GetOccurrencePath(), PathOf({a, b}));
    EXPECT_TRUE(attr->IsLocal());
    attr->AddExceptionPath(TNxScenePath());
    EXPECT_EQ(attr->GetPersistentExceptionPathCount(), 0u);
    attr->AddExceptionPath(PathOf({b}));
    attr->AddExceptionPath(PathOf({a}));
    // The list is now b, a, b. Removing the empty path changes nothing, and removing b takes the
    // first copy, so a and b are left in that order.
    attr->AddExceptionPath(PathOf({b}));
    attr->RemoveExceptionPath(TNxScenePath());
    attr->RemoveExceptionPath(PathOf({b})); // only the first copy
    const auto paths = attr->GetExceptionPaths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], PathOf({a}));
    EXPECT_EQ(paths[1], PathOf({b}));

    attr->SetTransient(true);
    EXPECT_TRUE(attr->GetPersistentOccurrencePath()->IsTransient());
    EXPECT_TRUE(attr->GetPersistentExceptionPath(1)->IsTransient());
    EXPECT_EQ(attr->GetPersistentExceptionPath(2), nullptr);
    attr->SetPendingPath(TNxScenePath());
    EXPECT_EQ(attr->GetPersistentOccurrencePath(), nullptr);
}

TEST_F(AttributeTest, CopiesKeepPathsThatDoNotResolveNow) {
    auto attr = Make<TNxSceneVisibilityAttr>(false);
    attr->SetPendingPath(PathOf({a, b}));
    attr->AddExceptionPath(PathOf({b}));
    // A reference that names nothing now: the pending path answers empty until it resolves again.
    TNxPersistentScenePath* pending = attr->GetPersistentOccurrencePath();
    auto* gone = MakeIn<TNxGroupNode>(seg());
    // The order matters: the target is set while the node exists, the node is deleted, and
    // Invalidate drops the resolved path so that the next lookup finds nothing. The path object
    // itself remains, which sets this attribute apart from one without a path.
    pending->SetLocal(false);
    pending->Target(UFRxRefTarget(nullptr, PKeRefBase(gone)));
    delete gone;
    pending->Invalidate();
    ASSERT_TRUE(attr->GetOccurrencePath()->Empty());
    ASSERT_TRUE(attr->HasBadPendingPathTarget()); // applies nowhere

    // Copying by way of GetOccurrencePath would see an empty path and store none, and the copy
    // would then apply everywhere. The copy must therefore take over the stored reference, in a
    // path object of its own.
    auto copy = Make<TNxSceneVisibilityAttr>(*attr);
    ASSERT_NE(copy->GetPersistentOccurrencePath(), nullptr);
    EXPECT_TRUE(copy->HasBadPendingPathTarget()); // still nowhere, not everywhere
    EXPECT_NE(copy->GetPersistentOccurrencePath(), pending);
    EXPECT_EQ(copy->GetPersistentExceptionPathCount(), 1u);

    auto assigned = Make<TNxSceneVisibilityAttr>(true);
    *assigned = *attr;
    EXPECT_TRUE(assigned->HasBadPendingPathTarget());
    EXPECT_FALSE(assigned->IsVisible());
    *assigned = *assigned;
    EXPECT_NE(assigned->GetPersistentOccurrencePath(), nullptr);
    EXPECT_EQ(assigned->GetPersistentExceptionPathCount(), 1u);
}

TEST_F(AttributeTest, OccSpecEqualityComparesPathsPairwise) {
    auto one = Make<TNxSceneVisibilityAttr>(true);
    auto two = Make<TNxSceneVisibilityAttr>(true);
    one->SetPendingPath(PathOf({a}));
    two->SetPendingPath(PathOf({a}));
    one->AddExceptionPath(PathOf({a, b}));
    EXPECT_TRUE(*one != *two);
    two->AddExceptionPath(PathOf({a, b}));
    EXPECT_TRUE(*one == *two);
    two->SetPendingPath(PathOf({b}));
    EXPECT_TRUE(*one != *two);
}

TEST_F(AttributeTest, SlicingPlanesAndSectionViews) {
    auto slicing = Make<TNxSceneSlicingAttr>();
    const BqGePlane p(BqGePoint3d(0, 0, 1), BqGeVector3d(0, 0, 1));
    const BqGePlane q(BqGePoint3d(1, 0, 0), BqGeVector3d(1, 0, 0));
    // Planes 0 and 1 exist. Writing plane 2 is ignored and reading plane 5 gives plane 1, so q
    // appears nowhere and plane 0 stays at its default.
    slicing->SetPlane(1, p);
    slicing->SetPlane(2, q);
    EXPECT_EQ(slicing->GetPlane(5), p);
    EXPECT_EQ(slicing->GetPlane(1), p);
    EXPECT_EQ(slicing->GetPlane(0), BqGePlane());

    auto one = Make<TNxSectionViewAttr>();
    auto two = Make<TNxSectionViewAttr>();
    EXPECT_FALSE(*one == *two); // no plane descriptions
    QGxSectionPlaneDescs planes;
    planes.Get().push_back({p, true, 0});
    planes.Get().push_back({q, true, 0});
    one->SetPlaneDescs(planes);
    two->SetPlaneDescs(planes);
    EXPECT_TRUE(*one == *two);
    planes.Get()[1].m_enabled = false; // a later plane differs
    two->SetPlaneDescs(planes);
    EXPECT_FALSE(*one == *two);

    // Assignment between section views copies the section data and leaves priority and pending
    // path alone. Equality ignores these two as well, so the views are equal although two alone
    // has priority 8 and the path.
    two->SetPriority(8);
    two->SetPendingPath(PathOf({a}));
    one->SetSlicingMode(TNxSectionViewAttr::eQuarter);
    *two = *one;
    EXPECT_TRUE(*one == *two);
    EXPECT_EQ(two->GetPriority().GetPriority(), 8);
    EXPECT_EQ(*two->GetOccurrencePath(), PathOf({a}));
}

TEST_F(AttributeTest, VisualStyleNamesAndDesignViewCaches) {
    auto style = Make<TNxVisualStyleAttr>(10u);
    // 10 still has a name of its own; 11 and the largest 32-bit value give the same fallback text,
    // so a large number does not index past the names.
    EXPECT_EQ(style->ToString(), WBxString16(L"Technical Illustration"));
    style->SetVisualStyle(11);
    EXPECT_EQ(style->ToString(), WBxString16(L"No Visual Style"));
    style->SetVisualStyle(0xFFFFFFFFu);
    EXPECT_EQ(style->ToString(), WBxString16(L"No Visual Style"));

    auto views = Make<TNxDVAttribute>();
    const auto first = views->AddCache(L"front");
    // Adding under a name in use replaces the old cache. first then survives through the local
    // pointer alone, hence its use count of 1 below.
    const auto second = views->AddCache(L"front");
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(views->GetCache(L"front").Get(), second.Get());
    EXPECT_EQ(views->GetCache(L"back").Get(), nullptr);
    EXPECT_EQ(first->GetUseCount(), 1u); // released by the cache
    views->RemoveCache(L"front");
    EXPECT_EQ(views->GetCache(L"front").Get(), nullptr);
}

TEST_F(AttributeTest, DumpsNameEveryKindAndNeverIndexOutOfRange) {
    auto invisible = Make<TNxSceneVisibilityAttr>(false);
    invisible->SetPriority(7);
    invisible->SetDocSpecific(true);
    auto lines = Lines(*invisible);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], L"class TNxSceneVisibilityAttr");
    EXPECT_NE(lines[1].find(L"doc-specific, invisible, priority 7"), std::wstring::npos);
    EXPECT_EQ(lines[2], L"TNxSceneVisibilityAttr");
    EXPECT_EQ(lines[3], L"invisible");

    auto role = Make<PMxPartRoleAttr>();
    EXPECT_EQ(role->GetRole(), PMxPartRole::eActive);
    role->SetRole(PMxPartRole::eBackground);
    EXPECT_EQ(Lines(*role).back(), L"eBackground");
    // 7 has no role name. The dump prints a placeholder, and Dump_Attributes leaves the entry out.
    role->SetRole(static_cast<PMxPartRole::EAttrRole>(7));
    EXPECT_EQ(Lines(*role).back(), L"(?)");
    PKeDumpAttrs attrs;
    role->Dump_Attributes(attrs);
    EXPECT_EQ(attrs.Find(L"Role"), nullptr);

    auto slicing = Make<TNxSceneSlicingAttr>();
    slicing->SetSlicingMode(static_cast<TNxSceneSlicingAttr::ESlicingMode>(9));
    EXPECT_EQ(Lines(*slicing).back(), L"(?)");

    auto pathy = Make<TNxEditTargetAttr>();
    pathy->SetPendingPath(PathOf({a, b}));
    lines = Lines(*pathy);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2], L"occurrence pending path");
    EXPECT_EQ(lines[3].rfind(L"class TNxGroupNode @ 0x", 0), 0u);
    EXPECT_EQ(lines[4], L"    ...");
    EXPECT_EQ(lines[6], L"TNxEditTargetAttr");

    auto stack = Make<TNxAttributeStack>();
    stack->Push(invisible);
    stack->Mark();
    lines = Lines(*stack);
    EXPECT_EQ(lines[2], L"begin TNxAttributeStack ===\\");
    // The header counts entries, the mark included: one attribute and one mark give 2. The mark is
    // printed as a null element near the end, after the attribute pushed before it.
    EXPECT_EQ(lines[3], L"/======= 2 ========\\");
    EXPECT_EQ(lines.back(), L"\\===============/");
    EXPECT_EQ(lines[lines.size() - 3], L"-(null elem)-");

    TNxCompiledAttribute compiled;
    EXPECT_TRUE(compiled.IsVisible());
}

TEST_F(AttributeTest, ACompiledNodeAttributeKeepsItsStackAndRoleAndTypesAsACompiledAttribute) {
    TNxDLNodePrimAttrStack stack;
    // The stack holds a visibility attribute built with false, yet IsVisible stays true for both
    // objects below: the compiled attribute does not take its answer from this stack.
    stack.Push(SmartPtr<TNxPrimitiveAttr>(new TNxVisibilityPrimAttr(false, 3)), nullptr);
    const SmartPtr<PMxPartRoleAttr> role = Make<PMxPartRoleAttr>(PMxPartRole::eBackground);
    const TNxCompiledNodeAttribute compiled(stack, nullptr, role.Get());
    const TNxCompiledNodeAttribute copy(compiled);
    for (const TNxCompiledNodeAttribute* attribute : {&compiled, &copy}) {
        EXPECT_EQ(attribute->GetRoleAttr(), role.Get());
        ASSERT_EQ(attribute->GetAttributeStack()->Size(), 1u);
        EXPECT_TRUE(attribute->IsVisible());
    }
    EXPECT_EQ(TNxCompiledNodeAttribute().GetRoleAttr(), nullptr);

    // Registered at start-up, under the compiled attribute rather than its class's own base.
    PKeMetaType* meta = PKeMetaType::FindByName(L"TNxCompiledNodeAttribute");
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(compiled.GetMeta(), meta);
    EXPECT_EQ(meta->GetParent(), _GetMeta(static_cast<const TNxCompiledAttribute*>(nullptr)));
}

/// Made by the classes that use it.
class MadeScenePrimAttrStack : public TNxScenePrimAttrStack {};

TEST_F(AttributeTest, XMLFormsNestTheBaseParts) {
    auto stack = Make<TNxAttributeStack>();
    auto visible = Make<TNxSceneVisibilityAttr>(true);
    visible->SetPendingPath(PathOf({a, b}));
    auto role = Make<PMxPartRoleAttr>(PMxPartRole::eBackground);
    stack->Push(visible);
    stack->Mark();
    stack->Push(role);
    // The meta handed to new supplies the type in the XML, while the rtti text comes from the C++
    // class. The pieces expected below therefore name both classes.
    stack->Push(SmartPtr<TNxAttribute>(new (_GetMeta(static_cast<const TNxScenePrimAttrStack*>(nullptr)), seg())
                                           MadeScenePrimAttrStack()));
    TNxXMLContext context(nullptr);
    stack->AddToXML(&context);
    const std::string xml = context.RootXmlElement().ToXml(false);
    // The pieces are searched one by one, so their order in the output is not checked. The rtti
    // text of the helper is split across two pieces, since its class lies in an unnamed namespace
    // and that part of the name is left open.
    for (const char* piece :
         {"type=\"TNxAttributeStack\"", "<base type=\"TNxSceneVisibilityAttr\"", "<base type=\"TNxOccSpecAttribute\"",
          "rtti=\"class TNxSceneVisibilityAttr\"", "<member name=\"m_bVisible\">true</member>",
          "<member name=\"m_pPendingPath\">class TNxGroupNode, class TNxGroupNode</member>",
          "<attr type=\"PMxPartRoleAttr\"", "<member name=\"m_nRole\">eBackground</member>", "<attr/>",
          "<attr type=\"TNxScenePrimAttrStack\"><base rtti=",
          "MadeScenePrimAttrStack\" type=\"TNxAttribute\"/><primattrstack/></attr>"})
        EXPECT_NE(xml.find(piece), std::string::npos) << piece << "\n" << xml;
}

} // namespace
