#include "scene/compiled/CompiledSceneNode.h"

#include "graphics/CachedGraphics.h"
#include "graphics/SpatialDBFactory.h"
#include "pke/Segment.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/attributes/PartRoleAttr.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/compiled/OccurrenceTree.h"
#include "scene/compiled/RealizationContext.h"
#include "scene/compiled/RetainedSceneNode.h"
#include "scene/nodes/GroupNode.h"
#include "scene/nodes/InstanceNode.h"
#include "scene/nodes/SceneNodeEvents.h"
#include "scene/traversal/RenderContext.h"
#include "scene/traversal/ScenePath.h"
#include "wbx/Format.h"
#include "win/String.h"

#include <unordered_map>

namespace {
/// Lists longer than this find their children by scene node through an index.
constexpr std::size_t kIndexedListLength = 16;
constexpr std::uint32_t kAllBitsButCachedGraphics = ~std::uint32_t{TNxCompiledSceneNode::kCachedGraphicsChanged};

/// A copy of `value` in the segment of `owner`: no heap block per matrix or box.
template <class T> T* NewBeside(const void* owner, const T& value) {
    return new (PKe::SegmentOf(owner)->Allocate(sizeof(T))) T(value);
}
template <class T> void FreeBlock(T*& block) {
    if (block)
        PKeSegment::Free(block);
    block = nullptr;
}
} // namespace

// ---- Observer ----

void TNxOccTreeObserver::Observe(TNxCompiledSceneNode* node, PKeIDed* subject, PKeEventSet events,
                                 PKeNotifier::ETiming timing) {
    Subject(subject, events, timing, 0);
    m_node = node;
}

void TNxOccTreeObserver::Erased(void*) {
    if (m_subjectGone && m_node) {
        TNxCompiledSceneNode* node = m_node;
        m_node = nullptr;
        delete node; // this observer ends with it
    }
}

bool TNxOccTreeObserver::OnEvent(const PKeEvent* event) {
    if (event->Event() == PKeEvent::kSubjectDeleted) {
        m_subjectGone = 1;
        if (m_node)
            m_node->SetSceneNodeGone();
        return true;
    }
    const PKeRef<TNxSceneNode> subject = PKeRefCast<TNxSceneNode>(event->SubjectRef());
    TNxSceneNode* target = subject.GetTarget();
    TNxCompiledSceneNode* node = m_node;
    if (!target || !node || node->SceneNode() != subject)
        return false;

    const auto mark = [node](std::uint32_t bits, bool down) {
        node->SetChangeStatus(true, down, static_cast<std::int32_t>(bits), 0);
    };
    const auto* occEvent = dynamic_cast<const TNxOccSpecEvent*>(event);
    const auto atOccurrence = [&](std::uint32_t bits, std::uint32_t wholeNodeCode) -> std::uint32_t {
        if (occEvent && occEvent->GetPath()) {
            TNxScenePath path;
            path.Push(subject);
            path.Append(*occEvent->GetPath());
            if (TNxCompiledSceneNode* found = node->Find(path, 0)) {
                if (bits == TNxCompiledSceneNode::kAttributesChanged)
                    found->RemoveAttributes();
                found->SetChangeStatus(true, true, static_cast<std::int32_t>(bits), 0);
                return ~0u;
            }
        }
        return wholeNodeCode;
    };

    std::uint32_t code = event->Event();
    // Codes 8 and 9 are posted as plain events too (`Invalidate`): they then mean the whole node.
    if (code == TNxSceneNode::kOccAttributeStackChanged)
        code = atOccurrence(TNxCompiledSceneNode::kAttributesChanged, TNxSceneNode::kAttributeStackChanged);
    else if (code == TNxSceneNode::kOccMatrixChanged)
        code = atOccurrence(TNxCompiledSceneNode::kTransformChanged, TNxSceneNode::kMatrixChanged);
    if (code == TNxSceneNode::kCompilableChanged && !target->IsCachedNode())
        code = TNxSceneNode::kMatrixChanged;

    switch (code) {
    case TNxSceneNode::kChildAdded:
        mark(TNxCompiledSceneNode::kChildrenChanged, false);
        for (TNxCompiledSceneNode* up = node->GetDependent(); up; up = up->GetDependent())
            up->SetChangeStatus(true, false, TNxCompiledSceneNode::kTransformChanged, 0);
        break;
    case TNxSceneNode::kChildRemoved:
        // Posted as a plain event it names no child: nothing to prune.
        if (const auto* update = dynamic_cast<const TNxSceneNodeUpdateEvent*>(event))
            node->RemoveChild(target, update->GetObservedSceneNode());
        break;
    case TNxSceneNode::kMatrixChanged: mark(TNxCompiledSceneNode::kTransformChanged, true); break;
    case TNxSceneNode::kContentChanged: mark(TNxCompiledSceneNode::kContentChanged, true); break;
    case TNxSceneNode::kCachedGraphicsChanged:
    case TNxSceneNode::kCompilableChanged: mark(TNxCompiledSceneNode::kCachedGraphicsChanged, true); break;
    case TNxSceneNode::kAttributeStackChanged:
        node->RemoveAttributes();
        mark(TNxCompiledSceneNode::kAttributesChanged, true);
        break;
    case TNxSceneNode::kNodeDestroyed:
        m_node = nullptr; // the observer ends with its node below
        if (TNxCompiledSceneNode* dependent = node->GetDependent(); dependent && dependent->AsNodeList())
            dependent->AsNodeList()->Remove(node);
        else
            delete node;
        break;
    default: break;
    }
    return false;
}

TNxOccTreeVisitor::TNxOccTreeVisitor(TNxGraphicsContext* graphics, TNxOccurrenceTree* tree, bool place)
    : m_context(graphics), m_tree(tree), m_place(place) {}

// ---- Compiled scene node ----

TNxCompiledSceneNode::TNxCompiledSceneNode() = default;

TNxCompiledSceneNode::TNxCompiledSceneNode(PKeRef<TNxSceneNode> node, SmartPtr<TNxAttributeStack> stack,
                                           const BqGeMatrix3d& transform, const BBox& box)
    : m_sceneNode(std::move(node)) {
    Construct(transform, box);
    SetAttributeStack(std::move(stack));
}

void TNxCompiledSceneNode::Construct(const BqGeMatrix3d& transform, const BBox& box) {
    TNxSceneNode* scene = m_sceneNode.GetTarget();
    m_valid = scene ? 1 : 0;
    if (scene)
        m_retained.reset(TNxSpatialDBFactory::Instance()->CreateRetainedSceneNode(this));
    SetBoundingBox(box);
    if (!box.IsEmpty() || (scene && scene->Has2DComponent()))
        SetTransform(transform);
    else
        ForgetTransform();
    if (scene)
        m_observer.Observe(this, scene, TNxOccTreeObserver::kEvents, PKeNotifier::eAtScopeEnd);
}

TNxCompiledSceneNode::~TNxCompiledSceneNode() {
    delete m_compiledAttribute;
    m_compiledAttribute = nullptr;
    if (TNxOccurrenceTree* tree = GetOccTree(); tree && !tree->IsTearingDown()) {
        if (m_inSpatialDB)
            tree->RemoveFromSpatialDB(this);
        else if (m_in2DList)
            tree->RemoveFrom2DList(this);
    }
    if (m_dependent)
        if (TNxCompiledNodeList* list = m_dependent->AsNodeList())
            list->ForgetChild(this);
    if (!m_sceneNodeGone)
        if (TNxSceneNode* scene = m_sceneNode.GetTarget())
            PKeNotifier::EraseObserverOf(scene, &m_observer);
    m_retained.reset();
    FreeBlock(m_transform);
    FreeBlock(m_box);
    m_attributeStack = nullptr;
}

int TNxCompiledSceneNode::Add(PKeRef<TNxCompiledSceneNode>) { return -1; }
void TNxCompiledSceneNode::RemoveAllChildren() {}
PKeRef<TNxSceneNode> TNxCompiledSceneNode::SceneNode() const { return m_sceneNode; }

TNxCompiledSceneNode* TNxCompiledSceneNode::Find(const TNxScenePath& path, int index) {
    if (index < 0 || path.Size() != static_cast<std::size_t>(index) + 1)
        return nullptr;
    return path[static_cast<std::size_t>(index)] == m_sceneNode ? this : nullptr;
}

void TNxCompiledSceneNode::SetCompiledAttribute(TNxCompiledAttribute* attribute) {
    if (attribute == m_compiledAttribute)
        return;
    delete m_compiledAttribute;
    m_compiledAttribute = attribute;
}

TNxCompiledAttribute* TNxCompiledSceneNode::GetCompiledAttribute() const { return m_compiledAttribute; }

void TNxCompiledSceneNode::SetAttributeStack(SmartPtr<TNxAttributeStack> stack) {
    if (stack.Get() != m_attributeStack.Get())
        m_attributeStack = std::move(stack);
    const TNxAttributeStack* held = m_attributeStack.Get();
    m_visible = !held || held->IsVisible();
    m_selectable = !held || held->IsSelectable();
}

SmartPtr<TNxAttributeStack> TNxCompiledSceneNode::GetAttributeStack() const { return m_attributeStack; }

void TNxCompiledSceneNode::RemoveAttributes() {
    SetCompiledAttribute(nullptr);
    m_attributeStack = nullptr;
}

void TNxCompiledSceneNode::SetTransform(const BqGeMatrix3d& matrix) {
    if (matrix == BqGeMatrix3d::kIdentity)
        FreeBlock(m_transform);
    else if (m_transform)
        *m_transform = matrix;
    else
        m_transform = NewBeside(this, matrix);
    m_hasTransform = 1;
    if (m_retained)
        m_retained->SetCompiledTransform(GetTransform());
}

const BqGeMatrix3d& TNxCompiledSceneNode::GetTransform() const {
    return m_transform ? *m_transform : BqGeMatrix3d::kIdentity;
}

bool TNxCompiledSceneNode::HasTransform() const { return m_hasTransform != 0; }

void TNxCompiledSceneNode::ForgetTransform() {
    FreeBlock(m_transform);
    m_hasTransform = 0;
    if (m_retained)
        m_retained->SetCompiledTransform(BqGeMatrix3d::kIdentity);
}

void TNxCompiledSceneNode::SetBoundingBox(const BBox& box) {
    if (box.IsEmpty())
        FreeBlock(m_box);
    else if (m_box)
        *m_box = box;
    else
        m_box = NewBeside(this, box);
}

BBox TNxCompiledSceneNode::BoundingBox() const { return m_box ? *m_box : BBox(); }

void TNxCompiledSceneNode::SetDependent(TNxCompiledSceneNode* dependent) { m_dependent = dependent; }
TNxCompiledSceneNode* TNxCompiledSceneNode::GetDependent() const { return m_dependent; }

void TNxCompiledSceneNode::Invalidate() {
    m_valid = 0;
    if (m_dependent)
        m_dependent->Invalidate();
}

bool TNxCompiledSceneNode::IsValid() const { return m_valid != 0; }
bool TNxCompiledSceneNode::IsChanged() const { return m_changed != 0; }

void TNxCompiledSceneNode::SetChangeStatus(bool changed, bool, std::int32_t bits, std::int32_t childBits) {
    m_changed = changed ? 1 : 0;
    if (!changed) {
        m_changes = 0;
        m_childChanges = 0;
        return;
    }
    const std::uint32_t before = m_changes | m_childChanges;
    m_changes |= static_cast<std::uint32_t>(bits);
    m_childChanges |= static_cast<std::uint32_t>(childBits);
    const std::uint32_t after = m_changes | m_childChanges;
    if (after != before && m_dependent)
        m_dependent->SetChangeStatus(true, false, 0, static_cast<std::int32_t>(after));
}

void TNxCompiledSceneNode::GetPath(TNxScenePath& path) const {
    path.Clear();
    path.Reserve(16);
    std::vector<const TNxCompiledSceneNode*> chain;
    for (const TNxCompiledSceneNode* up = m_dependent; up && up->m_sceneNode.IsNotNull(); up = up->m_dependent)
        chain.push_back(up);
    for (std::size_t i = chain.size(); i-- > 0;)
        path.Push(chain[i]->m_sceneNode);
    path.Push(m_sceneNode);
}

bool TNxCompiledSceneNode::IsVisible() const { return m_visible != 0; }
bool TNxCompiledSceneNode::IsSelectable() const { return m_selectable != 0; }

void TNxCompiledSceneNode::AddToDump(CStringArray& lines) const {
    lines.Add(L"cached bools");
    CString flags;
    flags.Format(L"vis=%d  sel=%d  inSpatial=%d  in2DList=%d", static_cast<int>(IsVisible()),
                 static_cast<int>(IsSelectable()), static_cast<int>(m_inSpatialDB), static_cast<int>(m_in2DList));
    lines.Add(flags);
    if (m_attributeStack) {
        m_attributeStack->AddToDump(lines);
    } else {
        lines.Add(L"Attribute stack");
        lines.Add(L"null");
    }
}

TNxOccurrenceTree* TNxCompiledSceneNode::GetOccTree() const {
    const TNxCompiledSceneNode* top = m_dependent;
    if (!top)
        return nullptr;
    while (top->m_dependent)
        top = top->m_dependent;
    return const_cast<TNxCompiledSceneNode*>(top)->AsOccurrenceTree();
}

void TNxCompiledSceneNode::SetSpatialDBBridgeNode(ISpatialDBBridgeNode* node) {
    if (m_retained)
        m_retained->SetSpatialDBBridgeNode(node);
}

void TNxCompiledSceneNode::RemoveChild(TNxSceneNode* subject, PKeRef<TNxSceneNode> child) {
    TNxCompiledNodeList* list = AsNodeList();
    if (!list || !subject || m_sceneNode.GetTarget() != subject)
        return;
    const bool instance = PKeRefCast<TNxInstanceNode>(m_sceneNode).IsNotNull();
    for (const PKeRef<TNxCompiledSceneNode>& ref : list->Nodes())
        if (TNxCompiledSceneNode* node = ref.GetTarget(); node && (instance || node->Origin() == child))
            list->Remove(node);
}

bool TNxCompiledSceneNode::UseFullNodeForCachedGraphcis() const {
    const PKeRef<TNxCachedGraphicsSceneNode> cached = PKeRefCast<TNxCachedGraphicsSceneNode>(m_sceneNode);
    return cached.GetTarget() && cached.GetTarget()->GetFullGfxNode().GetTarget();
}

void TNxCompiledSceneNode::Realize(TNxRealizationContext* context) {
    TNxSceneNode* scene = m_sceneNode.GetTarget();
    if (!scene || !context)
        return;
    if (TNxRenderContext* render = context->GetRenderContext())
        render->SetCompiledNode(this);
    scene->RealizeNode(context);
}

void TNxCompiledSceneNode::Render(TNxRenderContext* context) {
    if (TNxSceneNode* scene = m_sceneNode.GetTarget())
        scene->Render(context);
}

void TNxCompiledSceneNode::Select(TNxSelectionContextBase* context) {
    if (TNxSceneNode* scene = m_sceneNode.GetTarget())
        scene->Select(context);
}

void TNxCompiledSceneNode::Accept(TNxVisitor* visitor) {
    if (m_sceneNode.IsNull() || !m_sceneNode.GetTarget())
        return;
    TNxScenePath* path = visitor->Context()->Path();
    path->Push(m_sceneNode);
    visitor->Visit(m_sceneNode);
    visitor->Context()->Path()->Pop();
}

void TNxCompiledSceneNode::AcceptDirect(TNxVisitor* visitor, bool) {
    TNxSceneContext* context = visitor->Context();
    context->SetCompiledNode(this);
    if (m_sceneNode.GetTarget())
        visitor->Visit(m_sceneNode);
    context->SetCompiledNode(nullptr);
}

BqGeMatrix3d TNxCompiledSceneNode::ComputeNetTransform() const {
    BqGeMatrix3d net;
    TNxSceneContext context(nullptr);
    for (const TNxCompiledSceneNode* node = this; node; node = node->m_dependent) {
        TNxSceneNode* scene = node->m_sceneNode.GetTarget();
        if (!scene)
            continue;
        context.SetCompiledNode(const_cast<TNxCompiledSceneNode*>(node));
        net = scene->Matrix(&context) * net;
    }
    return net;
}

void TNxCompiledSceneNode::Accept(TNxOccTreeVisitor* visitor) {
    TNxSceneNode* scene = m_sceneNode.GetTarget();
    if (!m_changed || !scene)
        return;
    TNxCompileContext* context = visitor->Context();
    const bool fullPush = ((m_changes | m_childChanges) & (kAttributesChanged | kChildrenChanged)) != 0;
    if (fullPush)
        context->Push(PKeRef<TNxCompiledSceneNode>(this));
    else
        context->Path()->Push(m_sceneNode);
    GetChanges(visitor);
    if (m_retained)
        m_retained->InvalidateBridgeNode(context, this);
    m_changes = 0;
    m_childChanges = 0;
    m_changed = 0;
    if (fullPush)
        context->Pop();
    else
        context->Path()->Pop();
}

void TNxCompiledSceneNode::GetChanges(TNxOccTreeVisitor* visitor) {
    TNxSceneNode* scene = m_sceneNode.GetTarget();
    if ((m_changes & kAllBitsButCachedGraphics) == 0 || !scene)
        return;
    TNxCompileContext* context = visitor->Context();
    TNxOccurrenceTree* tree = visitor->Tree();

    const auto slicesSomething = [](const TNxAttributeStack* stack) {
        const auto* slicing = stack ? dynamic_cast<const TNxSceneSlicingAttr*>(stack->FindSlicingAttr()) : nullptr;
        return slicing && slicing->GetSlicingMode() != 0;
    };
    bool sliced = slicesSomething(m_attributeStack.Get());

    if (m_changes & kAttributesChanged) {
        TNxAttributeStack* stack = context->GetAttributeStack();
        const bool hasAttributes = stack && !stack->IsEmpty();
        bool visible = true;
        if (hasAttributes) {
            if (const auto* visibility = dynamic_cast<const TNxSceneVisibilityAttr*>(stack->FindVisibilityAttr()))
                visible = visibility->IsVisible();
            sliced = sliced || slicesSomething(stack);
        }
        if (visible)
            visible = scene->IsVisible(context);
        bool alwaysRelevant = false;
        if (hasAttributes) {
            const auto& entries = stack->GetStack();
            for (std::size_t i = entries.size(); i-- > 0 && !alwaysRelevant;)
                alwaysRelevant = entries[i] && entries[i]->IsAlwaysRelevant();
        }
        if (!visible && !alwaysRelevant) {
            RemoveAttributes();
            m_visible = 0;
            m_selectable = 0;
        } else {
            PKeSegment* segment = PKe::SegmentOf(this);
            if (hasAttributes)
                SetAttributeStack(SmartPtr<TNxAttributeStack>(
                    static_cast<TNxAttributeStack*>(stack->Clone(segment ? segment : PKe::TransientSegment()).Get())));
            else
                SetAttributeStack(nullptr); // no attribute in force: visible and selectable again
            if (scene->IsCompilable() && !scene->IsViewNode())
                scene->Compile(context);
            if ((m_compiledAttribute && !m_compiledAttribute->IsVisible()) || !visible) {
                m_visible = 0;
                m_selectable = 0;
            }
        }
    }

    const bool geometryChanged = (m_changes & (kTransformChanged | kContentChanged)) != 0;
    const bool placed = m_inSpatialDB || m_in2DList;
    bool relocate = false;
    if (visitor->Places()) {
        // A node culled by a slicing attribute that is gone now must be placed again.
        if (placed != IsVisible() || geometryChanged || sliced || IsCulled())
            relocate = true;
        else
            relocate = scene->Has2DComponent() != IsIn2DList();
    }
    if (relocate && placed && tree)
        tree->RemoveFromVisibleList(this);

    if (IsVisible()) {
        if (geometryChanged || sliced || !(m_inSpatialDB || m_in2DList)) {
            TNxCompiledSceneNode* savedNode = context->GetCompiledNode();
            const TNxScenePath savedPath = *context->Path();
            context->SetCompiledNode(this);
            SetTransform(ComputeNetTransform());
            const BBox box = scene->BoundingBox(context);
            SetBoundingBox(box);
            if (box.IsEmpty() && !scene->Has2DComponent())
                ForgetTransform();
            context->SetCompiledNode(savedNode);
            context->SetPath(savedPath);
        }
    } else {
        SetBoundingBox(BBox());
        ForgetTransform();
    }
    if (relocate && IsVisible() && tree)
        tree->AddToVisibleList(this);
}

// ---- Node list ----

TNxCompiledNodeList::TNxCompiledNodeList(PKeRef<TNxSceneNode> node, SmartPtr<TNxAttributeStack> stack,
                                         const BqGeMatrix3d& transform, const BBox& box)
    : TNxCompiledSceneNode(std::move(node), std::move(stack), transform, box) {}

TNxCompiledNodeList::~TNxCompiledNodeList() {
    // The children go with the list, in a tree or not, so that none is left with a dangling dependent.
    RemoveAllChildren();
    m_valid = 0;
}

int TNxCompiledNodeList::Add(PKeRef<TNxCompiledSceneNode> child) {
    TNxCompiledSceneNode* node = child.GetTarget();
    if (!node)
        return -1;
    node->SetDependent(this);
    node->m_slot = static_cast<std::uint32_t>(m_children.size());
    m_children.push_back(child);
    if (m_index)
        IndexChild(node);
    m_valid = 1;
    return NumNodes() - 1;
}

void TNxCompiledNodeList::IndexChild(TNxCompiledSceneNode* child) { m_index->emplace(child->SceneNode(), child); }

void TNxCompiledNodeList::UnindexChild(TNxCompiledSceneNode* child) {
    if (!m_index)
        return;
    auto [first, last] = m_index->equal_range(child->SceneNode());
    for (auto it = first; it != last; ++it) {
        if (it->second == child) {
            m_index->erase(it);
            return;
        }
    }
}

void TNxCompiledNodeList::ForgetChild(TNxCompiledSceneNode* child) {
    const std::uint32_t slot = child->m_slot;
    if (slot >= m_children.size() || m_children[slot].GetTarget() != child)
        return;
    UnindexChild(child);
    m_children[slot] = nullptr;
    child->m_slot = kNoSlot;
    ++m_holes;
    if (m_holes > 32 && std::size_t{m_holes} * 2 > m_children.size())
        Compact();
}

void TNxCompiledNodeList::Compact() {
    std::size_t out = 0;
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        TNxCompiledSceneNode* child = m_children[i].GetTarget();
        if (!child)
            continue;
        child->m_slot = static_cast<std::uint32_t>(out);
        m_children[out++] = m_children[i];
    }
    m_children.resize(out);
    m_holes = 0;
}

void TNxCompiledNodeList::RemoveAllChildren() {
    ChildVector children;
    children.swap(m_children);
    m_holes = 0;
    m_index.reset();
    for (const auto& ref : children)
        if (TNxCompiledSceneNode* child = ref.GetTarget()) {
            child->m_slot = kNoSlot;
            delete child;
        }
}

void TNxCompiledNodeList::Remove(TNxCompiledSceneNode* child) {
    if (!child)
        return;
    if (TNxOccurrenceTree* tree = GetOccTree(); tree && !tree->IsTearingDown()) {
        if (child->IsInSpatialDB())
            tree->RemoveFromSpatialDB(child);
        else if (child->IsIn2DList())
            tree->RemoveFrom2DList(child);
    }
    const std::uint32_t slot = child->m_slot;
    if (child->GetDependent() != this || slot >= m_children.size() || m_children[slot].GetTarget() != child)
        return;
    ForgetChild(child);
    child->RemoveAllChildren();
    delete child;
}

PKeRef<TNxCompiledSceneNode> TNxCompiledNodeList::Find(int index) {
    if (m_holes)
        Compact();
    if (index < 0 || static_cast<std::size_t>(index) >= m_children.size())
        return {};
    return m_children[static_cast<std::size_t>(index)];
}

std::vector<PKeRef<TNxCompiledSceneNode>> TNxCompiledNodeList::Nodes() const {
    std::vector<PKeRef<TNxCompiledSceneNode>> nodes;
    nodes.reserve(m_children.size() - m_holes);
    for (const auto& ref : m_children)
        if (ref.GetTarget())
            nodes.push_back(ref);
    return nodes;
}

int TNxCompiledNodeList::NumNodes() const { return static_cast<int>(m_children.size() - m_holes); }

TNxCompiledSceneNode* TNxCompiledNodeList::Find(const TNxScenePath& path, int index) {
    if (path.Empty() || index < 0 || static_cast<std::size_t>(index) >= path.Size() ||
        path[static_cast<std::size_t>(index)] != m_sceneNode)
        return nullptr;
    const std::size_t next = static_cast<std::size_t>(index) + 1;
    if (path.Size() == next)
        return this;
    const PKeRef<TNxSceneNode>& wanted = path[next];
    if (!m_index && m_children.size() - m_holes > kIndexedListLength) {
        // Made on the first search of a long list, kept up to date from then on.
        m_index = std::make_unique<SceneIndex>();
        ForEachChild([this](TNxCompiledSceneNode* c) { IndexChild(c); });
    }
    if (m_index) {
        // The index is unordered: the first child in list order that finds the path answers.
        TNxCompiledSceneNode* best = nullptr;
        TNxCompiledSceneNode* bestChild = nullptr;
        auto [first, last] = m_index->equal_range(wanted);
        for (auto it = first; it != last; ++it)
            if (TNxCompiledSceneNode* found = it->second->Find(path, index + 1))
                if (!bestChild || it->second->m_slot < bestChild->m_slot) {
                    best = found;
                    bestChild = it->second;
                }
        return best;
    }
    for (const auto& ref : m_children) {
        TNxCompiledSceneNode* child = ref.GetTarget();
        if (child && child->SceneNode() == wanted)
            if (TNxCompiledSceneNode* found = child->Find(path, index + 1))
                return found;
    }
    return nullptr;
}

void TNxCompiledNodeList::RemoveAttributes() {
    TNxCompiledSceneNode::RemoveAttributes();
    ForEachChild([](TNxCompiledSceneNode* child) { child->RemoveAttributes(); });
}

void TNxCompiledNodeList::SetChangeStatus(bool changed, bool recurse, std::int32_t bits, std::int32_t childBits) {
    TNxCompiledSceneNode::SetChangeStatus(changed, recurse, bits, childBits);
    if (!recurse || bits == kChildrenChanged)
        return;
    const std::int32_t down = bits & ~static_cast<std::int32_t>(kChildrenChanged);
    ForEachChild([&](TNxCompiledSceneNode* child) { child->SetChangeStatus(changed, recurse, down, 0); });
}

void TNxCompiledNodeList::Accept(TNxVisitor* visitor) {
    TNxSceneContext* context = visitor->Context();
    const bool hasNode = m_sceneNode.GetTarget() != nullptr;
    if (hasNode) {
        context->Push(m_sceneNode);
        visitor->Visit(m_sceneNode);
    }
    ForEachChild([visitor](TNxCompiledSceneNode* child) { child->Accept(visitor); });
    if (hasNode)
        context->Pop();
}

void TNxCompiledNodeList::AcceptDirect(TNxVisitor* visitor, bool recurse) {
    if (m_sceneNode.GetTarget())
        TNxCompiledSceneNode::AcceptDirect(visitor, recurse);
    if (recurse)
        ForEachChild([visitor, recurse](TNxCompiledSceneNode* child) { child->AcceptDirect(visitor, recurse); });
}

void TNxCompiledNodeList::CompileChild(TNxOccTreeVisitor* visitor, const PKeRef<TNxSceneNode>& node) {
    TNxSceneNode* target = node.GetTarget();
    if (!target)
        return;
    TNxCompileContext* context = visitor->Context();
    TNxCompileBuildContext build(context->GraphicsContext(), PKe::SegmentOf(this));
    build.SetTraversalAttributeStack(context->GetTraversalAttributeStack());
    build.SetPath(*context->Path());
    TNxCompileVisitor compiler(&build);
    target->Accept(&compiler);
    build.SetTraversalAttributeStack(nullptr);
    bool first = true;
    for (const PKeRef<TNxCompiledSceneNode>& made : build.TopNodes()) {
        TNxCompiledSceneNode* compiled = made.GetTarget();
        if (!compiled)
            continue;
        compiled->SetOrigin(node, first);
        first = false;
        if (Add(made) >= 0)
            compiled->Accept(visitor);
    }
}

void TNxCompiledNodeList::UpdateGroupChildren(TNxOccTreeVisitor* visitor) {
    auto* group = static_cast<TNxGroupNode*>(m_sceneNode.GetTarget());
    // Each scene child is compiled as often as the group holds it; what is compiled already is matched by
    // the child it was compiled for, never by position.
    std::unordered_map<PKeRefBase, std::int32_t> compiled;
    ForEachChild([&](TNxCompiledSceneNode* child) {
        if (child->IsBatchStart())
            ++compiled[child->Origin()];
    });
    const std::vector<PKeRef<TNxSceneNode>> children(group->GetChildren().begin(), group->GetChildren().end());
    for (const PKeRef<TNxSceneNode>& child : children) {
        if (!child.GetTarget())
            continue;
        if (auto it = compiled.find(child); it != compiled.end() && it->second > 0) {
            --it->second;
            continue;
        }
        CompileChild(visitor, child);
    }
}

void TNxCompiledNodeList::UpdateInstanceChild(TNxOccTreeVisitor* visitor) {
    // The instanced node is compiled afresh: a new target, or the old one whose occurrence must be judged again.
    const PKeRef<TNxSceneNode> instanced = static_cast<TNxInstanceNode*>(m_sceneNode.GetTarget())->InstancedNode();
    RemoveAllChildren();
    if (instanced.GetTarget())
        CompileChild(visitor, instanced);
}

void TNxCompiledNodeList::Accept(TNxOccTreeVisitor* visitor) {
    TNxSceneNode* scene = m_sceneNode.GetTarget();
    if (!m_changed || !scene)
        return;
    TNxCompileContext* context = visitor->Context();
    const bool fullPush = ((m_changes | m_childChanges) & (kAttributesChanged | kChildrenChanged)) != 0;
    if (fullPush)
        context->Push(PKeRef<TNxCompiledSceneNode>(this));
    else
        context->Path()->Push(m_sceneNode);
    GetChanges(visitor);
    if (m_changes & kChildrenChanged) {
        if (PKeRefCast<TNxGroupNode>(m_sceneNode).IsNotNull())
            UpdateGroupChildren(visitor);
        else if (PKeRefCast<TNxInstanceNode>(m_sceneNode).IsNotNull())
            UpdateInstanceChild(visitor);
    }
    ForEachChild([visitor](TNxCompiledSceneNode* child) { child->Accept(visitor); });
    if (m_retained)
        m_retained->InvalidateBridgeNode(context, this);
    m_changes = 0;
    m_childChanges = 0;
    m_changed = 0;
    if (fullPush)
        context->Pop();
    else
        context->Path()->Pop();
}
