/*
 * Checks how the custom node map manager turns pending data sets into records of the scene nodes
 * that draw them. The fixture publishes a stub document through an interface set, and the test
 * builds a small scene graph under that document's root. Sets are queued first, then Initialize
 * walks the graph and empties the queue, and Close discards what the manager holds for the
 * document. Results are read back from the data sets themselves, as pairs of node and use count.
 */
#include "graphics/CustomNodeMapMgr.h"

#include "displaylist/data/DataSets.h"
#include "displaylist/items/IndexedMesh.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "graphics/client/CustomGraphicsGroupDLNode.h"
#include "pke/HostServices.h"
#include "scene/DocumentServices.h"
#include "scene/nodes/GroupNode.h"
#include "tndata/displaylist/DisplayListTestSupport.h"
#include "wbx/InterfaceIds.h"

namespace {

using CustomGraphicsNode = TNxCustomGraphicsGroupDLNode;

struct Document : IFxDocument {
    EType GetType() const override { return EType{}; }
    TNxSceneNode* GetRootSceneNode() const override { return root; }
    TNxSceneNode* root = nullptr;
};

} // namespace

class CustomNodeMapMgrTest : public DisplayListTest {
protected:
    void SetUp() override {
        DisplayListTest::SetUp();
        // AddPendingObject takes no document argument, yet its results are read under this stub's
        // address, so the stub has to be registered before a test queues anything.
        services.Register<IFxDocument>(WBxGuidForIFxDocument(), &document);
        doc->SetInterfaceSet(&services);
    }
    // The manager is reached through a static Get() and is keyed by the address of a fixture
    // member, so the entry is closed before that member goes away.
    void TearDown() override { TNxCustomNodeMapMgr::Get().Close(&document); }
    /// A node of kind `N` whose list holds an indexed mesh over `points` and `colors`.
    template <class N> N* NodeWithMesh(TNxCoordinateSet* points, TNxColorSet* colors) {
        auto* node = Make<N>();
        auto* mesh = Make<TNxDisplayListIndexedMesh>();
        mesh->SetCoordinateSet(points);
        mesh->SetColorSet(colors);
        mesh->SetNormalSet(normals);
        node->GetDisplayList()->Add(PKeRef<TNxDisplayListItem>(mesh));
        return node;
    }
    // Returns 0 when the node is not recorded at all, so an expected 1 proves both presence and a
    // single count.
    static std::int32_t Uses(const TNxDataSet* set, const TNxSceneNode* node) {
        for (const auto& [user, count] : set->GetSceneNodes())
            if (user.GetTarget() == node)
                return count;
        return 0;
    }

    Document document;
    IFxInterfaceSet services;
    // Read by NodeWithMesh, so a test that wants normals on its meshes must assign this before
    // building nodes.
    TNxNormalSet* normals = nullptr;
};

TEST_F(CustomNodeMapMgrTest, PendingSetsGainTheCustomGraphicsNodesThatDrawThem) {
    auto* points = Make<TNxCoordinateSet>();
    auto* colors = Make<TNxColorSet>();
    normals = Make<TNxNormalSet>(); // drawn, but not pending
    auto* root = Make<TNxGroupNode>();
    auto* inner = Make<TNxGroupNode>();
    auto* first = NodeWithMesh<CustomGraphicsNode>(points, colors);
    auto* second = NodeWithMesh<CustomGraphicsNode>(points, nullptr);
    // Four nodes draw `points`, but this one and `plain` are excluded, leaving 2 users; `colors`
    // drops from three to 1, since `second` has none.
    auto* below = NodeWithMesh<CustomGraphicsNode>(points, colors); // under a custom node: not reached
    auto* plain = NodeWithMesh<TNxDisplayListNode>(points, colors); // not of the custom kind
    first->AddChild(PKeRef<TNxSceneNode>(below));
    inner->AddChild(PKeRef<TNxSceneNode>(first));
    root->AddChild(PKeRef<TNxSceneNode>(inner));
    root->AddChild(PKeRef<TNxSceneNode>(second));
    root->AddChild(PKeRef<TNxSceneNode>(plain));
    root->AddChild(PKeRef<TNxSceneNode>(second)); // met twice, counted once
    document.root = root;

    TNxCustomNodeMapMgr& manager = TNxCustomNodeMapMgr::Get();
    // A null object is ignored and leaves the queue empty.
    manager.AddPendingObject(nullptr);
    EXPECT_TRUE(manager.GetPendingObjects(&document).empty());
    manager.AddPendingObject(points);
    manager.AddPendingObject(colors);
    EXPECT_EQ(manager.GetPendingObjects(&document).size(), 2u);
    EXPECT_FALSE(manager.IsInitialized(&document));

    manager.Initialize(&document);
    EXPECT_TRUE(manager.IsInitialized(&document));
    EXPECT_TRUE(manager.GetPendingObjects(&document).empty());
    EXPECT_EQ(points->GetSceneNodes().size(), 2u);
    EXPECT_EQ(Uses(points, first), 1);
    EXPECT_EQ(Uses(points, second), 1);
    EXPECT_EQ(colors->GetSceneNodes().size(), 1u);
    EXPECT_EQ(Uses(colors, first), 1);
    EXPECT_TRUE(normals->GetSceneNodes().empty());

    manager.Initialize(&document); // nothing pending any more
    EXPECT_EQ(Uses(points, first), 1);
    // Queuing a set again revokes the initialized state. Close then empties the queue without
    // restoring that state, so an empty queue alone does not mean initialized.
    manager.AddPendingObject(points); // pending again
    EXPECT_FALSE(manager.IsInitialized(&document));
    manager.Close(&document);
    EXPECT_TRUE(manager.GetPendingObjects(&document).empty());
    EXPECT_FALSE(manager.IsInitialized(&document));
}
