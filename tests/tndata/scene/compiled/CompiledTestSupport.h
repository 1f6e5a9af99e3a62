#pragma once

#include "examples/HostNodes.h"
#include "graphics/GraphicsContext.h"
#include "graphics/SpatialDBBridge.h"
#include "graphics/SpatialDBFactory.h"
#include "pke/Database.h"
#include "scene/compiled/OccurrenceTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <unordered_map>
#include <vector>

/// A leaf with a box in its own space; like a display-list node it answers its box in root space.
class CtLeaf : public TNxSceneNode {
public:
    CtLeaf() = default;
    explicit CtLeaf(const BBox& box) : m_box(box) {}
    PKeMetaType* GetMeta() const override;
    void Render(TNxRenderContext*) override {}
    void Select(TNxSelectionContextBase*) override {}
    BBox BoundingBox(TNxSceneContext* context) override;
    void SetBox(const BBox& box) { m_box = box; }

private:
    BBox m_box{};
};
PKeMetaType* _InitMeta(const CtLeaf*);
PKeMetaType* _GetMeta(const CtLeaf*);

/// A spatial index by brute force: the held nodes in a list, walked in groups of four with the callbacks'
/// answers honoured, unbounded nodes last.
class BruteForceBridge : public TNxSpatialDBBridge {
public:
    struct Entry {
        TNxCompiledSceneNode* node = nullptr;
        BBox box{};
        bool hasBox = false;
        bool visible = false;
    };
    static constexpr std::size_t kGroupSize = 4;

    void RemoveNode(TNxCompiledSceneNode* node, const BBox* box) override;
    void RemoveAllNodes() override;
    bool IsEmpty() const override;
    BBox Extent() const override;
    void Traverse(TraverserContextBase* context, TNxGraphicsContext* graphics) override;
    bool PrepareVisit() override { return true; }
    BBox GroundPlaneExtent(TNxSceneContext*) override { return Extent(); }
    void SetNodeBox(const BBox& box, TNxCompiledSceneNode* node) override;
    /// A node without a box whose own box is empty is not held.
    void MarkNodeVisible(TNxCompiledSceneNode* node) override;
    void MarkNodeCulled(TNxCompiledSceneNode* node) override { At(node).visible = false; }
    void InvalidateStyle(void* style) override { invalidatedStyles.push_back(style); }
    void SetDocumentFlag(bool drawing) override { documentFlag = drawing; }
    void RenderPreview(TNxPreviewContext*) override {}
    void AddNestedView(PKeRef<TNxSceneNode>, TNxSpatialDBBridge*, const wchar_t*, const BqGeMatrix3d&,
                       const BqGeMatrix3d&, bool) override {}

    const std::vector<Entry>& Entries() const { return m_entries; }
    const Entry* Find(const TNxCompiledSceneNode* node) const;
    /// Whether a node's own box makes it part of every walk.
    static bool IsUnbounded(const Entry& entry);

    std::vector<void*> invalidatedStyles;
    bool documentFlag = false;
    int removeCalls = 0;

private:
    Entry& At(TNxCompiledSceneNode* node);
    std::vector<Entry> m_entries;
    std::unordered_map<const TNxCompiledSceneNode*, std::size_t> m_where;
};

/// Serves brute-force bridges under the graphics system's key while a test runs at full support.
class CompiledSceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    PKeSegment* seg() { return doc->GetSegment(); }
    ExRootNode* Group() { return ExMake<ExRootNode>(seg()); }
    ExInstanceNode* Instance(TNxSceneNode* target, const BqGeMatrix3d& matrix = BqGeMatrix3d::kIdentity);
    CtLeaf* Leaf(double lo = 0, double hi = 1);
    /// Compiles the group into a tree of its own (not handed to the group).
    TNxOccurrenceTree* Compile(TNxGroupNode* root, bool initialize = true);
    static BruteForceBridge* BridgeOf(TNxOccurrenceTree* tree) {
        return static_cast<BruteForceBridge*>(tree->GetSpatialDBBridge());
    }

    TNxGraphicsContext graphics;
    std::unique_ptr<PKeDatabase> doc;

private:
    std::int32_t m_savedSupport = 0;
};

/// Records the compiled nodes a walk meets.
class CollectingVisitor : public TNxVisitor {
public:
    explicit CollectingVisitor(TNxGraphicsContext* graphics) : m_context(graphics) {}
    TNxSceneContext* Context() override { return &m_context; }
    void Visit(PKeRef<TNxSceneNode>) override { met.push_back(m_context.GetCompiledNode()); }
    std::vector<TNxCompiledSceneNode*> met;

private:
    TNxSceneContext m_context;
};

/// Every compiled node below (and with) `node`, the tree excluded.
std::vector<TNxCompiledSceneNode*> AllCompiled(TNxCompiledSceneNode* node);
