#include "tndata/scene/compiled/CompiledTestSupport.h"

#include "displaylist/picking/TraverserContext.h"
#include "graphics/DataUtil.h"
#include "pke/Meta.h"
#include "qg/DriverSettings.h"
#include "scene/compiled/RetainedSceneNode.h"
#include "scene/traversal/SceneContext.h"

PKeMetaType* _InitMeta(const CtLeaf*) { return PKeMeta<CtLeaf>::InitTransient<TNxSceneNode>(L"CtLeaf", 0x8); }
PKeMetaType* _GetMeta(const CtLeaf*) { return _InitMeta(static_cast<const CtLeaf*>(nullptr)); }
PKeMetaType* CtLeaf::GetMeta() const { return _GetMeta(this); }

BBox CtLeaf::BoundingBox(TNxSceneContext* context) {
    return context ? TNxDataUtil::BBoxTransformBy(m_box, context->NetXform()) : m_box;
}

BruteForceBridge::Entry& BruteForceBridge::At(TNxCompiledSceneNode* node) {
    const auto it = m_where.find(node);
    if (it != m_where.end())
        return m_entries[it->second];
    m_where.emplace(node, m_entries.size());
    m_entries.push_back({node, {}, false, false});
    return m_entries.back();
}

const BruteForceBridge::Entry* BruteForceBridge::Find(const TNxCompiledSceneNode* node) const {
    const auto it = m_where.find(node);
    return it == m_where.end() ? nullptr : &m_entries[it->second];
}

void BruteForceBridge::RemoveNode(TNxCompiledSceneNode* node, const BBox*) {
    ++removeCalls;
    const auto it = m_where.find(node);
    if (it == m_where.end())
        return;
    const std::size_t at = it->second;
    m_where.erase(it);
    if (at + 1 != m_entries.size()) {
        m_entries[at] = m_entries.back();
        m_where[m_entries[at].node] = at;
    }
    m_entries.pop_back();
}

void BruteForceBridge::RemoveAllNodes() {
    m_entries.clear();
    m_where.clear();
}

void BruteForceBridge::SetNodeBox(const BBox& box, TNxCompiledSceneNode* node) {
    Entry& entry = At(node);
    entry.box = box;
    entry.hasBox = true;
}

void BruteForceBridge::MarkNodeVisible(TNxCompiledSceneNode* node) {
    const Entry* held = Find(node);
    if ((!held || !held->hasBox) && node->BoundingBox().IsEmpty()) {
        if (held)
            RemoveNode(node, nullptr);
        return;
    }
    At(node).visible = true;
}

bool BruteForceBridge::IsUnbounded(const Entry& entry) {
    return !entry.hasBox && !TNxRetainedSceneNode::IsExtentFinite(entry.node->BoundingBox());
}

bool BruteForceBridge::IsEmpty() const {
    for (const Entry& entry : m_entries)
        if (entry.visible && (entry.hasBox || IsUnbounded(entry)))
            return false;
    return true;
}

BBox BruteForceBridge::Extent() const {
    BBox extent;
    for (const Entry& entry : m_entries)
        if (entry.visible && entry.hasBox)
            extent.Extend(entry.box);
    return extent;
}

void BruteForceBridge::Traverse(TraverserContextBase* context, TNxGraphicsContext*) {
    std::vector<const Entry*> bounded;
    for (const Entry& entry : m_entries)
        if (entry.visible && entry.hasBox)
            bounded.push_back(&entry);
    for (std::size_t first = 0; first < bounded.size(); first += kGroupSize) {
        const std::size_t last = std::min(bounded.size(), first + kGroupSize);
        BBox group;
        for (std::size_t i = first; i < last; ++i)
            group.Extend(bounded[i]->box);
        if (!context->MayIntersectBox(group))
            continue;
        const int answer = context->GroupNodeCallback(group);
        if (answer == kTraverseStop)
            return;
        if (answer != kTraverseContinue)
            continue;
        for (std::size_t i = first; i < last; ++i)
            if (context->IntersectsBox(bounded[i]->box) &&
                context->DataNodeCallback(bounded[i]->box, bounded[i]->node) != kTraverseContinue)
                return;
    }
    for (const Entry& entry : m_entries)
        if (entry.visible && IsUnbounded(entry) &&
            context->DataNodeCallback(entry.node->BoundingBox(), entry.node) != kTraverseContinue)
            return;
}

namespace {
class BruteForceMaker : public ISpatialDBMaker {
public:
    TNxSpatialDBBridge* MakeSpatialDBBridge(int) override {
        return new (_GetMeta(static_cast<const TNxSpatialDBBridge*>(nullptr)), PKe::TransientSegment())
            BruteForceBridge();
    }
    TNxRetainedSceneNode* CreateRetainedSceneNode(TNxCompiledSceneNode*) override { return nullptr; }
    TNxRetainedRenderer* GetRetainedRenderer(TNxRenderParams::ERetainedRenderingType) override { return nullptr; }
    void ClearRetainedRenderers() override {}
};
} // namespace

void CompiledSceneTest::SetUp() {
    ExRegisterMetaTypes();
    _InitMeta(static_cast<const CtLeaf*>(nullptr));
    doc = std::make_unique<PKeDatabase>(L"compiled-scene-test-doc");
    m_savedSupport = GetVXRSupport();
    SetVXRSupport(2);
    ResetVXRSupport();
    TNxSpatialDBFactory::Destroy();
    TNxSpatialDBFactory::Instance()->RemoveMaker(1);
    TNxSpatialDBFactory::Instance()->AddMaker(1, new BruteForceMaker());
}

void CompiledSceneTest::TearDown() {
    doc.reset();
    TNxSpatialDBFactory::Destroy();
    SetVXRSupport(m_savedSupport);
    ResetVXRSupport();
}

ExInstanceNode* CompiledSceneTest::Instance(TNxSceneNode* target, const BqGeMatrix3d& matrix) {
    return ExMake<ExInstanceNode>(seg(), matrix, nullptr, PKeRef<TNxSceneNode>(target));
}

CtLeaf* CompiledSceneTest::Leaf(double lo, double hi) {
    return new (_GetMeta(static_cast<const CtLeaf*>(nullptr)), seg())
        CtLeaf(BBox(BqGePoint3d(lo, lo, lo), BqGePoint3d(hi, hi, hi)));
}

TNxOccurrenceTree* CompiledSceneTest::Compile(TNxGroupNode* root, bool initialize) {
    TNxCompileBuildContext build(&graphics, PKe::TransientSegment());
    TNxCompileVisitor compiler(&build);
    root->Accept(&compiler);
    EXPECT_EQ(build.TopNodes().size(), 1u);
    auto* tree = new (_GetMeta(static_cast<const TNxOccurrenceTree*>(nullptr)), PKe::TransientSegment())
        TNxOccurrenceTree(build.NodeList());
    if (initialize)
        tree->Initialize(&graphics);
    return tree;
}

std::vector<TNxCompiledSceneNode*> AllCompiled(TNxCompiledSceneNode* node) {
    std::vector<TNxCompiledSceneNode*> out;
    std::vector<TNxCompiledSceneNode*> todo{node};
    while (!todo.empty()) {
        TNxCompiledSceneNode* n = todo.back();
        todo.pop_back();
        if (!n)
            continue;
        out.push_back(n);
        if (TNxCompiledNodeList* list = n->AsNodeList())
            for (const auto& child : list->Nodes())
                todo.push_back(child.GetTarget());
    }
    return out;
}
