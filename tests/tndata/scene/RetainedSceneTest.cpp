// The scene-data side of retained rendering: retained node attributes and flags, the realisation
// records and the override camera.

#include "scene/compiled/RealizationContext.h"
#include "scene/compiled/RetainedSceneNode.h"
#include "scene/traversal/OverrideCamera.h"
#include "scene/traversal/RetainedRenderVisitor.h"
#include "tndata/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

namespace {

using VParam = TNxRetainedNodeVisiblityAttr::VAttrParam;
constexpr auto kVisibility = TNxRetainedNodeAttr::eVisibility;
// A value other than eDefault, so that two attributes can share an id and differ in type alone.
constexpr auto kOtherVisibilityType = static_cast<TNxRetainedNodeVisiblityAttr::EVisiblityType>(3);

// Type and id together form the key of a visibility attribute; the visible flag is its payload.
// The parameters below vary one of the three at a time to show this.
TEST(RetainedSceneNode, AttributesAreFoundByVisibilityTypeAndId) {
    TNxRetainedSceneNode node;
    const VParam first(TNxRetainedNodeVisiblityAttr::eDefault, 7, false);
    const VParam second(kOtherVisibilityType, 7, true);
    EXPECT_EQ(node.AcquireAttribue(static_cast<TNxRetainedNodeAttr::EAttrType>(2), &first), nullptr);
    // A null attribute is ignored: the count after the two pushes is 2, not 3.
    node.AddAttribute(nullptr);
    node.PushAndSetAttribute(kVisibility, &first);
    node.PushAndSetAttribute(kVisibility, &second);
    ASSERT_EQ(node.AttributeCount(), 2u);

    auto* found = dynamic_cast<TNxRetainedNodeVisiblityAttr*>(node.GetAttribute(kVisibility, &first));
    ASSERT_NE(found, nullptr);
    EXPECT_FALSE(found->IsVisible()) << "the parameter's flag was copied in";
    // Without a parameter there is no key to match, so the lookup yields null even though two
    // visibility attributes exist.
    EXPECT_EQ(node.GetAttribute(kVisibility, nullptr), nullptr);
    const VParam otherId(TNxRetainedNodeVisiblityAttr::eDefault, 8, true);
    EXPECT_EQ(node.GetAttribute(kVisibility, &otherId), nullptr) << "another id names another attribute";

    const VParam shown(TNxRetainedNodeVisiblityAttr::eDefault, 7, true);
    // The update changes the stored object in place, so the pointer found earlier sees the new
    // flag.
    node.UpdateAttribute(kVisibility, &shown);
    EXPECT_TRUE(found->IsVisible());
    // The stored flag is now true while `first` still says false; the removal matches all the
    // same, because the flag is not part of the key. The attribute with the same id 7 but the
    // other type stays.
    node.RemoveAttribute(kVisibility, &first);
    EXPECT_EQ(node.GetAttribute(kVisibility, &first), nullptr);
    EXPECT_NE(node.GetAttribute(kVisibility, &second), nullptr);
    node.Clear(TNxRetainedSceneNode::eClearAll, 0);
    EXPECT_EQ(node.AttributeCount(), 0u);
}

TEST(RetainedSceneNode, HiddenNodesDoNotQualifyForRender) {
    TNxRetainedSceneNode node;
    EXPECT_TRUE(node.IsVisible());
    EXPECT_FALSE(node.IsReady());
    // Readiness plays no part here: the node qualifies while IsReady is still false, and
    // visibility alone turns the answer round below.
    EXPECT_TRUE(node.QualifyForRender(nullptr, TNxRenderParams::eDerivedRendering1, 0));
    node.SetVisibility(false);
    EXPECT_TRUE(node.IsPrivateFlagsOn(0x2)) << "the hidden bit is 2";
    EXPECT_FALSE(node.QualifyForRender(nullptr, TNxRenderParams::eDerivedRendering1, 0));
    node.SetPrivateFlags(0x1, true);
    EXPECT_TRUE(node.IsReady()) << "the ready bit is 1";
    // Ready (0x1) is on and 0x8 is off, so the mask 0x9 is only partly covered and the answer is
    // false. A check for any common bit would say true.
    EXPECT_FALSE(node.IsPrivateFlagsOn(TNxRetainedSceneNode::kReady | 0x8)) << "all bits of the mask";
    // Showing the node clears only the hidden bit. Of these two bits the flags go from 0 to 2,
    // then 3, then 1, so ready survives.
    node.SetVisibility(true);
    EXPECT_TRUE(node.IsVisible());
    EXPECT_TRUE(node.IsReady());
}

TEST(RealizationContext, BitSetsAndConditions) {
    TNxRealizationContext context;
    EXPECT_EQ(context.GetIndex(), -1);
    EXPECT_EQ(context.GetActiveLOD(), -1);
    EXPECT_TRUE(context.GetRealizeAll());
    EXPECT_EQ(context.GetPartVisualStyle(), 0xFFFFFFFFu);
    // Starts as false so that the true expected below can only have come from the call.
    bool flag = false;
    EXPECT_EQ(context.GetSpatialDBBridge(flag), nullptr);
    EXPECT_TRUE(flag);

    context.NeedNodeCleanup(1);
    // Calls with a non-zero value accumulate: 1 and then 2 read back as 3. Passing 0 resets the
    // set instead of adding nothing to it.
    context.NeedNodeCleanup(2);
    EXPECT_EQ(context.NeedNodeCleanup(), 3);
    context.NeedNodeCleanup(0);
    EXPECT_EQ(context.NeedNodeCleanup(), 0);

    // Flags are read back by the order of appending, starting at 0. An index outside that range,
    // negative or past the end, reads as false rather than failing.
    context.AppendOcclusionFlag(true);
    context.AppendOcclusionFlag(false);
    EXPECT_TRUE(context.CheckOcclusionFlag(0));
    EXPECT_FALSE(context.CheckOcclusionFlag(1));
    EXPECT_FALSE(context.CheckOcclusionFlag(2)) << "one past the appended bits";
    EXPECT_FALSE(context.CheckOcclusionFlag(-1));
    context.ClearOcclusionFlag();
    EXPECT_FALSE(context.CheckOcclusionFlag(0));

    // With an argument these calls set the flag. Transient is left unset, so the condition built
    // from the context must copy each flag separately to pass.
    context.IsShadedView(true);
    context.IsHLR(true);
    const TNxDrawingSimpleCondition fromContext(&context);
    EXPECT_TRUE(fromContext.IsShadedView());
    EXPECT_FALSE(fromContext.IsTransient());
    EXPECT_TRUE(fromContext.IsHLR());
    // A null context is accepted and gives a condition with all three flags off.
    const TNxDrawingSimpleCondition fromNothing(static_cast<TNxRealizationContext*>(nullptr));
    EXPECT_FALSE(fromNothing.IsShadedView() || fromNothing.IsTransient() || fromNothing.IsHLR());
    EXPECT_EQ(TNxDrawingComplexCondition().ClassID(), TNxRetainedNodeDirtyCondition::eDrawingComplex);
}

TEST(OverrideCamera, ViewStatesAndCopies) {
    TNxOverrideCamera camera;
    EXPECT_FALSE(camera.IsInitlialized());
    camera.SetViewState(1, true);
    EXPECT_TRUE(camera.GetViewState(1));
    // 3 is 1 | 2 and only bit 1 has been set, so the query fails.
    EXPECT_FALSE(camera.GetViewState(3)) << "every bit of the argument must be set";
    camera.SetViewStates(false, true, true);
    EXPECT_TRUE(camera.IsSameViewStates(false, true, true));
    // Differs from the stored states in the first flag only, which is enough to make the
    // comparison false.
    EXPECT_FALSE(camera.IsSameViewStates(true, true, true));

    const TNxOverrideCamera fresh;
    // Copying does not carry over the uninitialised state: `camera` above reported false straight
    // after default construction, yet a copy of such a camera reports true.
    const TNxOverrideCamera copy(fresh);
    EXPECT_TRUE(copy.IsInitlialized()) << "a copy of a default camera is initialised";
    TNxOverrideCamera assigned;
    // Six different coordinates, so swapped corners or axes would show after the assignment.
    camera.SetClipRegion({1, 2, 3}, {4, 5, 6});
    camera.SetZoneXfm(BqGeMatrix3d::translation({0, 0, 9}));
    assigned = camera;
    BqGePoint3d a, b;
    assigned.GetClipRegion(a, b);
    EXPECT_EQ(a, BqGePoint3d(1, 2, 3));
    EXPECT_EQ(b, BqGePoint3d(4, 5, 6));
    EXPECT_EQ(assigned.GetZoneXfm(), BqGeMatrix3d::translation({0, 0, 9}));
    EXPECT_TRUE(assigned.IsSameViewStates(false, true, true));
    EXPECT_TRUE(assigned.IsInitlialized());

    // The first argument becomes the translation of the view transform, and this constructor
    // leaves the camera initialised at once.
    const TNxOverrideCamera placed({1, 2, 0}, BBox({0, 0, 0}, {10, 5, 0}), 0.5, {3, 4}, QGxWorldCamera(2.0, 2.0));
    EXPECT_TRUE(placed.IsInitlialized());
    EXPECT_EQ(placed.GetViewXform(), BqGeMatrix3d::translation({1, 2, 0}));
    TNxOverrideCamera later;
    // Setting the world camera is enough on its own to initialise a default-constructed camera.
    later.SetCamera(QGxWorldCamera(2.0, 2.0));
    EXPECT_TRUE(later.IsInitlialized());
}

using RetainedNodeUpdateVisitor = SceneTest;

// The deep box is reachable by two paths, root to inner to deep and root to instance to deep. The
// visitor does not merge them, so a chosen node is notified once for each path.
TEST_F(RetainedNodeUpdateVisitor, PostsTheCodeOnTheNodesItsCallbacksChoose) {
    ExRootNode* root = Group();
    ExBoxNode* box = Box();
    ExRootNode* inner = Group();
    ExBoxNode* deep = Box(2, 3);
    root->AddChild(PKeRef<TNxSceneNode>(box));
    root->AddChild(PKeRef<TNxSceneNode>(inner));
    inner->AddChild(PKeRef<TNxSceneNode>(deep));
    auto* instance = ExMake<ExInstanceNode>(seg(), BqGeMatrix3d::kIdentity, PKeRef<TNxSceneNode>(deep));
    root->AddChild(PKeRef<TNxSceneNode>(instance));
    EventLog rootLog(root, PKeNotifier::eImmediate), boxLog(box, PKeNotifier::eImmediate),
        innerLog(inner, PKeNotifier::eImmediate), deepLog(deep, PKeNotifier::eImmediate),
        instanceLog(instance, PKeNotifier::eImmediate);

    // Only plain scene nodes have a callback; it chooses the deep box alone.
    static const TNxSceneNode* chosen = nullptr;
    // The pointer is static so that the lambda can read it without a capture. It is assigned here,
    // on every run, because a static initialiser takes effect only once.
    chosen = deep;
    // The first argument is the code posted on chosen nodes, here 5; the second visitor uses 2.
    TNxRetainedNodeUpdateVisitor visitor(5, nullptr);
    visitor.SetSceneNodeQualifyCallback([](PKeRef<TNxSceneNode> n) { return n.GetTarget() == chosen; });
    root->Accept(&visitor);
    EXPECT_TRUE(boxLog.entries.empty());
    EXPECT_TRUE(rootLog.entries.empty() && innerLog.entries.empty() && instanceLog.entries.empty())
        << "groups and instances have no callback";
    ASSERT_FALSE(deepLog.entries.empty());
    EXPECT_EQ(deepLog.Codes(), (std::vector<std::uint32_t>{5, 5})) << "reached under the group and under the instance";

    // Now only groups have a callback, and it accepts each of them, so root and inner are notified
    // while the box and the instance stay silent. deepLog is not checked again, since it still
    // holds the two entries of the first walk.
    TNxRetainedNodeUpdateVisitor groups(2, nullptr);
    groups.SetGroupNodeQualifyCallback([](PKeRef<TNxGroupNode>) { return true; });
    root->Accept(&groups);
    EXPECT_FALSE(rootLog.entries.empty());
    EXPECT_FALSE(innerLog.entries.empty());
    EXPECT_TRUE(instanceLog.entries.empty());
    EXPECT_TRUE(boxLog.entries.empty());
    // Comes after the last check, so whatever the logs receive during the teardown cannot affect
    // the results.
    root->Destroy(true);
}

} // namespace
