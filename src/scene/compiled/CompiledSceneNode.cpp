/*
 * Keeps compiled nodes in step with the scene nodes they were compiled from. Scene events reach
 * the observers, which mark, prune or delete nodes but recompute nothing; change bits climb
 * through m_dependent to the ancestors. A later walk with TNxOccTreeVisitor follows the marks
 * down, refreshes attributes, transforms and boxes, matches the children of lists, moves nodes in
 * and out of the tree's visible list and clears the bits. Scene nodes that get no compiled node
 * stand in a list as uncompiled occurrences, so that paths and matrices of what lies below them
 * stay complete.
 */
#include "scene/compiled/CompiledSceneNode.h"

#include "displaylist/items/Instance.h"
#include "displaylist/nodes/DisplayListNode.h"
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

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <unordered_map>

namespace {
/// Lists longer than this find their children by scene node through an index.
constexpr std::size_t kIndexedListLength = 16;
constexpr std::uint32_t kAllBitsButCachedGraphics = ~std::uint32_t{TNxCompiledSceneNode::kCachedGraphicsChanged};

/// A block of `bytes` in the segment of `owner`.
void* AllocateBeside(const void* owner, std::size_t bytes) { return PKe::SegmentOf(owner)->Allocate(bytes); }
} // namespace

// ---- Observer ----

TNxCompiledSceneNode* TNxOccTreeObserver::Node() {
    // Null once the node is being taken down, so that an event arriving during its destruction
    // finds nothing to act on.
    return m_detached ? nullptr : static_cast<TNxCompiledSceneNode*>(this);
}

// Second half of the subject's death: OnEvent has noted it in m_subjectGone, and the end of the
// subscription now takes the node along. An erasure started by the node's own destructor finds
// m_subjectGone unset, or m_detached set, and deletes nothing.
void TNxOccTreeObserver::Erased(void*) {
    if (m_subjectGone && !m_detached) {
        m_detached = 1;
        delete static_cast<TNxCompiledSceneNode*>(this); // this observer ends with it
    }
}

// Turns a scene event into change bits on the node; the recomputing waits for the next walk. Only
// the deletion of the subject returns true, and it leaves the node standing until Erased is
// called.
bool TNxOccTreeObserver::OnEvent(const PKeEvent* event) {
    if (event->Event() == PKeEvent::kSubjectDeleted) {
        m_subjectGone = 1;
        if (TNxCompiledSceneNode* node = Node())
            node->SetSceneNodeGone();
        return true;
    }
    const PKeRef<TNxSceneNode> subject = PKeRefCast<TNxSceneNode>(event->SubjectRef());
    TNxSceneNode* target = subject.GetTarget();
    TNxCompiledSceneNode* node = Node();
    if (!target || !node || node->SceneNode() != subject)
        return false;

    const auto mark = [node](std::uint32_t bits, bool down) {
        node->SetChangeStatus(true, down, static_cast<std::int32_t>(bits), 0);
    };
    const auto* occEvent = dynamic_cast<const TNxOccSpecEvent*>(event);
    // Narrows an occurrence event to the compiled node at the event's path, which starts below the
    // subject. When that node is found it is marked with all below it, and ~0u is returned so that
    // the switch has no case left to run. Otherwise the event counts for the whole node.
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
    if (code == TNxSceneNode::kCompilableChanged) {
        // The node is about to gain or lose its compiled node (the flag changes after this event): the list
        // that holds it matches its children again in the next pass. A root list cannot make way for what its
        // node reaches: its tree is compiled anew.
        if (TNxCompiledSceneNode* holder = node->GetDependent(); holder && holder->AsOccurrenceTree())
            node->Invalidate();
        else if (holder)
            holder->MarkChildrenChanged();
        // A node that is not a cached node is marked as moved: the cached-graphics bit alone would
        // make GetChanges return before it looks at the node's placement.
        if (!target->IsCachedNode())
            code = TNxSceneNode::kMatrixChanged;
    }

    switch (code) {
    case TNxSceneNode::kChildAdded: node->MarkChildrenChanged(); break;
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
        // The attributes go at once, for a list with those of its children; the walk then builds
        // new ones from the stack in force.
        node->RemoveAttributes();
        mark(TNxCompiledSceneNode::kAttributesChanged, true);
        break;
    case TNxSceneNode::kNodeDestroyed:
        m_detached = 1; // the observer ends with its node below
        // Goes through the holding list when there is one. Either way this observer is destroyed
        // here, so nothing after the switch may touch a member.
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

// ---- Uncompiled occurrence ----

TNxUncompiledOccurrence::TNxUncompiledOccurrence(TNxCompiledNodeList* list, PKeRef<TNxSceneNode> node,
                                                 TNxUncompiledOccurrence* parent)
    : m_list(list), m_parent(parent), m_sceneNode(std::move(node)) {
    if (TNxSceneNode* scene = m_sceneNode.GetTarget())
        Subject(scene, TNxOccTreeObserver::kEvents, PKeNotifier::eAtScopeEnd, 0);
}

bool TNxUncompiledOccurrence::IsWithin(const TNxUncompiledOccurrence* other) const {
    for (const TNxUncompiledOccurrence* up = this; up; up = up->m_parent)
        if (up == other)
            return true;
    return false;
}

// The result is the occurrence directly below the list's own node, whose scene node Origin uses as
// the key for all that is reached through the chain.
const TNxUncompiledOccurrence* TNxUncompiledOccurrence::Outermost() const {
    const TNxUncompiledOccurrence* top = this;
    while (top->m_parent)
        top = top->m_parent;
    return top;
}

// The list looks this occurrence up by its slot, so one already moved out of the list is not
// deleted twice.
void TNxUncompiledOccurrence::Erased(void*) {
    if (m_subjectGone && m_list)
        m_list->RemoveUncompiled(this); // deletes this
}

// An uncompiled occurrence has no change bits: what happens to its scene node is passed on to the
// compiled nodes reached through it, or to the list when children must be matched again.
// Occurrence events are not narrowed by their path here.
bool TNxUncompiledOccurrence::OnEvent(const PKeEvent* event) {
    if (event->Event() == PKeEvent::kSubjectDeleted) {
        m_subjectGone = true;
        return true;
    }
    const PKeRef<TNxSceneNode> subject = PKeRefCast<TNxSceneNode>(event->SubjectRef());
    TNxSceneNode* target = subject.GetTarget();
    TNxCompiledNodeList* list = m_list;
    if (!target || !list || subject != m_sceneNode)
        return false;
    const auto markBelow = [&](std::uint32_t bits, bool dropAttributes) {
        list->ForEachReachedThrough(this, [&](TNxCompiledSceneNode* child) {
            if (dropAttributes)
                child->RemoveAttributes();
            child->SetChangeStatus(true, true, static_cast<std::int32_t>(bits), 0);
        });
    };
    switch (event->Event()) {
    case TNxSceneNode::kChildAdded:
    case TNxSceneNode::kCompilableChanged: list->MarkChildrenChanged(); break;
    case TNxSceneNode::kChildRemoved:
        // An instance node holds one scene node, so everything directly below it goes, whichever
        // child the event names; below any other node only the named child goes.
        if (const auto* update = dynamic_cast<const TNxSceneNodeUpdateEvent*>(event))
            list->RemoveReachedThrough(this, update->GetObservedSceneNode(),
                                       PKeRefCast<TNxInstanceNode>(m_sceneNode).IsNotNull());
        break;
    case TNxSceneNode::kMatrixChanged:
    case TNxSceneNode::kOccMatrixChanged: markBelow(TNxCompiledSceneNode::kTransformChanged, false); break;
    case TNxSceneNode::kContentChanged: markBelow(TNxCompiledSceneNode::kContentChanged, false); break;
    case TNxSceneNode::kCachedGraphicsChanged: markBelow(TNxCompiledSceneNode::kCachedGraphicsChanged, false); break;
    case TNxSceneNode::kAttributeStackChanged:
    case TNxSceneNode::kOccAttributeStackChanged: markBelow(TNxCompiledSceneNode::kAttributesChanged, true); break;
    case TNxSceneNode::kNodeDestroyed:
        list->RemoveUncompiled(this); // deletes this
        return false;
    default: break;
    }
    return false;
}

// ---- Compiled scene node ----

/// The box of a compiled node followed by its transform in the form the node's `m_transformForm` names:
/// nothing, a translation (column 3 of a matrix whose other entries are those of the identity), an affine
/// map (rows 0 to 2 of a matrix whose last row is that of the identity) or the whole matrix. Each form gives
/// back the very matrix it was made from, bit for bit.
struct TNxCompiledSceneNode::Geometry {
    BBox box{};
    // Only the first entries exist in a block of a shorter form: 3 for a translation, 12 for an
    // affine map, none without a matrix. Touching more would run past the block.
    double values[16] = {};

    // The table is indexed by the form, so its order must follow the enumerators. With doubles of
    // 8 bytes, a translation takes 24 bytes after the box, an affine map 96 and the whole matrix
    // 128.
    static std::size_t Bytes(ETransformForm form) {
        static constexpr std::size_t kValues[] = {0, 3, 12, 16};
        return offsetof(Geometry, values) + sizeof(double) * kValues[form];
    }
};

namespace {
constexpr double kZero = 0.0;
constexpr double kOne = 1.0;
// Compares bits, not values: -0.0 differs from 0.0. IsTranslation therefore rejects a matrix with
// -0.0 in its upper left 3 by 3 part, and HasIdentityLastRow one with -0.0 in its last row, since
// the shorter forms would give back 0.0.
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }
bool IsIdentityEntry(const BqGeMatrix3d& m, int row, int column) {
    return Same(m(row, column), row == column ? kOne : kZero);
}
bool HasIdentityLastRow(const BqGeMatrix3d& m) {
    return IsIdentityEntry(m, 3, 0) && IsIdentityEntry(m, 3, 1) && IsIdentityEntry(m, 3, 2) && IsIdentityEntry(m, 3, 3);
}
// Entries (0,3), (1,3) and (2,3) are not tested: they are the translation, and SetTransform stores
// just those three.
bool IsTranslation(const BqGeMatrix3d& m) {
    if (!HasIdentityLastRow(m))
        return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!IsIdentityEntry(m, r, c))
                return false;
    return true;
}
} // namespace

TNxCompiledSceneNode::TNxCompiledSceneNode() = default;

TNxCompiledSceneNode::TNxCompiledSceneNode(PKeRef<TNxSceneNode> node, SmartPtr<TNxAttributeStack> stack,
                                           const BqGeMatrix3d& transform, const BBox& box)
    : m_sceneNode(std::move(node)) {
    Construct(transform, box);
    SetAttributeStack(std::move(stack));
}

// A node whose scene node is null or dead stays invalid, gets no retained node and observes
// nothing. The retained node is made before the transform is set because SetTransform and
// ForgetTransform pass the matrix on to it.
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
        PKeNotifier::NotifyOnEventTo(scene, TNxOccTreeObserver::kEvents, static_cast<TNxOccTreeObserver*>(this),
                                     PKeNotifier::eAtScopeEnd);
}

// The order matters. The tree is left while m_dependent still leads to it, and the list drops the
// child while the side record still exists, since the index is searched under Origin, which
// depends on the occurrence kept there. The geometry block and the side record go last.
TNxCompiledSceneNode::~TNxCompiledSceneNode() {
    if (m_side) {
        delete m_side->compiledAttribute;
        m_side->compiledAttribute = nullptr;
    }
    // A tree that is being torn down is left alone; any other would keep a pointer to this node.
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
            PKeNotifier::EraseObserverOf(scene, static_cast<TNxOccTreeObserver*>(this));
    m_retained.reset();
    FreeGeometry();
    if (m_side) {
        m_side->~Side();
        PKeSegment::Free(m_side);
        m_side = nullptr;
    }
}

// The record lives in the node's segment and is built by placement new, so it must be ended by its
// destructor and PKeSegment::Free, never by delete.
TNxCompiledSceneNode::Side& TNxCompiledSceneNode::MakeSide() {
    if (!m_side)
        m_side = new (AllocateBeside(this, sizeof(Side))) Side();
    return *m_side;
}

// Gives the record back once the fields tested here have their defaults, which is what the getters
// answer without a record. A reference obtained from MakeSide may be dangling after this call, so
// m_side has to be tested again.
void TNxCompiledSceneNode::TrimSide() {
    if (m_side && !m_side->compiledAttribute && !m_side->attributeStack && !m_side->via && !m_side->listExtras &&
        m_side->slot2D == kNoSlot) {
        m_side->~Side();
        PKeSegment::Free(m_side);
        m_side = nullptr;
    }
}

void TNxCompiledSceneNode::SetVia(TNxUncompiledOccurrence* via) {
    if (via || m_side) {
        MakeSide().via = via;
        TrimSide();
    }
}

void TNxCompiledSceneNode::SetSlot2D(std::uint32_t slot) {
    if (slot != kNoSlot || m_side) {
        MakeSide().slot2D = slot;
        TrimSide();
    }
}

// Returns the block for `form` with its box set, or null when an empty box and no matrix leave
// nothing to store. With the form unchanged the values stay, which SetBoundingBox relies on; in a
// new block the caller must fill them. The old block is freed before `box` is copied, so `box`
// must not refer into it.
TNxCompiledSceneNode::Geometry* TNxCompiledSceneNode::Reshape(ETransformForm form, const BBox& box) {
    if (m_geometry && m_transformForm == form && (form != eNoMatrix || !box.IsEmpty())) {
        m_geometry->box = box;
        return m_geometry;
    }
    FreeGeometry();
    if (box.IsEmpty() && form == eNoMatrix)
        return nullptr;
    m_transformForm = form;
    m_geometry = static_cast<Geometry*>(AllocateBeside(this, Geometry::Bytes(form)));
    // Only the box is constructed: building a whole Geometry would write 16 values into a block
    // that may hold fewer.
    new (&m_geometry->box) BBox(box);
    return m_geometry;
}

void TNxCompiledSceneNode::FreeGeometry() {
    if (m_geometry)
        PKeSegment::Free(m_geometry);
    m_geometry = nullptr;
    m_transformForm = eNoMatrix;
}

int TNxCompiledSceneNode::Add(PKeRef<TNxCompiledSceneNode>) { return -1; }
void TNxCompiledSceneNode::RemoveAllChildren() {}
PKeRef<TNxSceneNode> TNxCompiledSceneNode::SceneNode() const { return m_sceneNode; }

// A leaf answers only when `index` is the last position of the path: with three entries index 2 is
// compared and index 1 gives null, since nothing can lie below a leaf.
TNxCompiledSceneNode* TNxCompiledSceneNode::Find(const TNxScenePath& path, int index) {
    if (index < 0 || path.Size() != static_cast<std::size_t>(index) + 1)
        return nullptr;
    return path[static_cast<std::size_t>(index)] == m_sceneNode ? this : nullptr;
}

// Takes ownership and deletes the attribute held before. The test for the same pointer comes
// first, otherwise the attribute to be kept would be deleted.
void TNxCompiledSceneNode::SetCompiledAttribute(TNxCompiledAttribute* attribute) {
    if (attribute == GetCompiledAttribute())
        return;
    if (m_side)
        delete m_side->compiledAttribute;
    if (attribute || m_side) {
        MakeSide().compiledAttribute = attribute;
        TrimSide();
    }
}

TNxCompiledAttribute* TNxCompiledSceneNode::GetCompiledAttribute() const {
    return m_side ? m_side->compiledAttribute : nullptr;
}

void TNxCompiledSceneNode::SetAttributeStack(SmartPtr<TNxAttributeStack> stack) {
    if (stack.Get() != (m_side ? m_side->attributeStack.Get() : nullptr)) {
        MakeSide().attributeStack = std::move(stack);
        TrimSide();
    }
    // The flags are settled even if the stack is the same or null, which undoes a visibility
    // forced to 0 by GetChanges. No stack means visible and selectable.
    const TNxAttributeStack* held = m_side ? m_side->attributeStack.Get() : nullptr;
    m_visible = !held || held->IsVisible();
    m_selectable = !held || held->IsSelectable();
}

SmartPtr<TNxAttributeStack> TNxCompiledSceneNode::GetAttributeStack() const {
    return m_side ? m_side->attributeStack : SmartPtr<TNxAttributeStack>();
}

// The visible and selectable flags keep their values until the next walk settles them.
// SetCompiledAttribute may have trimmed the side record, so m_side is tested after it.
void TNxCompiledSceneNode::RemoveAttributes() {
    SetCompiledAttribute(nullptr);
    if (m_side) {
        m_side->attributeStack = nullptr;
        TrimSide();
    }
}

// Stores the shortest form that fits, trying identity, translation and affine in that order, and
// keeps the box. A translation by (5, 0, 2) leaves the values 5, 0, 2; in the longer forms entry
// (r, c) is at r * 4 + c, so (1, 3) is value 7.
void TNxCompiledSceneNode::SetTransform(const BqGeMatrix3d& matrix) {
    if (matrix == BqGeMatrix3d::kIdentity) {
        Reshape(eNoMatrix, BoundingBox());
    } else if (IsTranslation(matrix)) {
        Geometry* g = Reshape(eTranslation, BoundingBox());
        for (int r = 0; r < 3; ++r)
            g->values[r] = matrix(r, 3);
    } else if (HasIdentityLastRow(matrix)) {
        Geometry* g = Reshape(eAffine, BoundingBox());
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                g->values[r * 4 + c] = matrix(r, c);
    } else {
        Geometry* g = Reshape(eFullMatrix, BoundingBox());
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                g->values[r * 4 + c] = matrix(r, c);
    }
    // Tells a known identity, which stores no values, from a forgotten transform; GetTransform
    // returns the identity for both.
    m_hasTransform = 1;
    if (m_retained)
        m_retained->SetCompiledTransform(GetTransform());
}

BqGeMatrix3d TNxCompiledSceneNode::GetTransform() const {
    BqGeMatrix3d m = BqGeMatrix3d::kIdentity;
    if (!m_geometry)
        return m;
    const double* v = m_geometry->values;
    switch (m_transformForm) {
    case eNoMatrix: break;
    case eTranslation:
        for (int r = 0; r < 3; ++r)
            m(r, 3) = v[r];
        break;
    case eAffine:
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                m(r, c) = v[r * 4 + c];
        break;
    case eFullMatrix:
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m(r, c) = v[r * 4 + c];
        break;
    }
    return m;
}

bool TNxCompiledSceneNode::HasTransform() const { return m_hasTransform != 0; }

void TNxCompiledSceneNode::ForgetTransform() {
    Reshape(eNoMatrix, BoundingBox());
    m_hasTransform = 0;
    if (m_retained)
        m_retained->SetCompiledTransform(BqGeMatrix3d::kIdentity);
}

void TNxCompiledSceneNode::SetBoundingBox(const BBox& box) {
    Reshape(static_cast<ETransformForm>(m_transformForm), box);
}

BBox TNxCompiledSceneNode::BoundingBox() const { return m_geometry ? m_geometry->box : BBox(); }

void TNxCompiledSceneNode::SetDependent(TNxCompiledSceneNode* dependent) { m_dependent = dependent; }
TNxCompiledSceneNode* TNxCompiledSceneNode::GetDependent() const { return m_dependent; }

void TNxCompiledSceneNode::Invalidate() {
    m_valid = 0;
    if (m_dependent)
        m_dependent->Invalidate();
}

bool TNxCompiledSceneNode::IsValid() const { return m_valid != 0; }
bool TNxCompiledSceneNode::IsChanged() const { return m_changed != 0; }

// Adds bits, and clears only when `changed` is false. The dependent is told just when the union of
// own and child bits has grown: with A set, marking B sends A|B up as child bits, while marking B
// again sends nothing. This relies on a walk clearing a node and its ancestors together. The
// second parameter matters only in the list override.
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

namespace {
/// Pushes the scene nodes of `via` and the occurrences it was reached through, outermost first.
void PushChain(TNxScenePath& path, const TNxUncompiledOccurrence* via) {
    if (!via)
        return;
    PushChain(path, via->Parent());
    path.Push(via->SceneNode());
}

/// Whether `path` holds the scene nodes of `via`'s chain from `at` on; moves `at` past them.
bool MatchesChain(const TNxUncompiledOccurrence* via, const TNxScenePath& path, std::size_t& at) {
    if (!via)
        return true;
    if (!MatchesChain(via->Parent(), path, at) || at >= path.Size() || path[at] != via->SceneNode())
        return false;
    ++at;
    return true;
}

// Pushes the chain outermost first, on the context itself when `full`, otherwise on its path only.
// Dead scene nodes are skipped, so the count can be smaller than the chain; the caller must hand
// that count and the same flag to LeaveVia.
std::size_t EnterChain(TNxSceneContext* context, const TNxUncompiledOccurrence* via, bool full) {
    if (!via)
        return 0;
    const std::size_t above = EnterChain(context, via->Parent(), full);
    if (!via->SceneNode().GetTarget())
        return above;
    if (full)
        context->Push(via->SceneNode());
    else
        context->Path()->Push(via->SceneNode());
    return above + 1;
}
} // namespace

// Collects the dependents upwards, then writes them from the top down, each preceded by the
// uncompiled occurrences it was reached through. The climb ends at the first dependent without a
// scene node, so a top without one is not on the path.
void TNxCompiledSceneNode::GetPath(TNxScenePath& path) const {
    path.Clear();
    path.Reserve(16);
    std::vector<const TNxCompiledSceneNode*> chain{this};
    for (const TNxCompiledSceneNode* up = m_dependent; up && up->m_sceneNode.IsNotNull(); up = up->m_dependent)
        chain.push_back(up);
    for (std::size_t i = chain.size(); i-- > 0;) {
        PushChain(path, chain[i]->Via());
        path.Push(chain[i]->m_sceneNode);
    }
}

std::size_t TNxCompiledSceneNode::EnterVia(TNxSceneContext* context, bool full) const {
    return EnterChain(context, Via(), full);
}

void TNxCompiledSceneNode::LeaveVia(TNxSceneContext* context, std::size_t count, bool full) {
    for (; count > 0; --count)
        if (full)
            context->Pop();
        else
            context->Path()->Pop();
}

// The first scene node on the way from the list to this node, and the key under which the list's
// index files it. The occurrence must not change while the node is indexed, or UnindexChild would
// search under another key.
PKeRef<TNxSceneNode> TNxCompiledSceneNode::Origin() const {
    return Via() ? Via()->Outermost()->SceneNode() : m_sceneNode;
}

// Only this node gets kChildrenChanged. Each ancestor gets kTransformChanged as a change of its
// own, not as a child bit, because GetChanges reads own bits only and would otherwise not compute
// the ancestor's box anew.
void TNxCompiledSceneNode::MarkChildrenChanged() {
    SetChangeStatus(true, false, kChildrenChanged, 0);
    for (TNxCompiledSceneNode* up = GetDependent(); up; up = up->GetDependent())
        up->SetChangeStatus(true, false, kTransformChanged, 0);
}

bool TNxCompiledSceneNode::IsVisible() const { return m_visible != 0; }
bool TNxCompiledSceneNode::IsSelectable() const { return m_selectable != 0; }

void TNxCompiledSceneNode::AddToDump(CStringArray& lines) const {
    lines.Add(L"cached bools");
    CString flags;
    flags.Format(L"vis=%d  sel=%d  inSpatial=%d  in2DList=%d", static_cast<int>(IsVisible()),
                 static_cast<int>(IsSelectable()), static_cast<int>(m_inSpatialDB), static_cast<int>(m_in2DList));
    lines.Add(flags);
    if (const SmartPtr<TNxAttributeStack> stack = GetAttributeStack()) {
        stack->AddToDump(lines);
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
    list->RemoveReachedThrough(nullptr, child, PKeRefCast<TNxInstanceNode>(m_sceneNode).IsNotNull());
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
    TNxSceneContext* context = visitor->Context();
    const std::size_t via = EnterVia(context, false);
    context->Path()->Push(m_sceneNode);
    visitor->Visit(m_sceneNode);
    context->Path()->Pop();
    LeaveVia(context, via, false);
}

void TNxCompiledSceneNode::AcceptDirect(TNxVisitor* visitor, bool) {
    TNxSceneContext* context = visitor->Context();
    context->SetCompiledNode(this);
    if (m_sceneNode.GetTarget())
        visitor->Visit(m_sceneNode);
    context->SetCompiledNode(nullptr);
}

// Multiplies from the inside out, each outer matrix on the left. For a node N reached through V1
// and then V2 below list L, the result is L * V1 * V2 * N. The matrices of occurrences are read
// while the context names the compiled node reached through them. Scene nodes that are gone are
// left out.
BqGeMatrix3d TNxCompiledSceneNode::ComputeNetTransform() const {
    BqGeMatrix3d net;
    TNxSceneContext context(nullptr);
    for (const TNxCompiledSceneNode* node = this; node; node = node->m_dependent) {
        context.SetCompiledNode(const_cast<TNxCompiledSceneNode*>(node));
        if (TNxSceneNode* scene = node->m_sceneNode.GetTarget())
            net = scene->Matrix(&context) * net;
        for (const TNxUncompiledOccurrence* via = node->Via(); via; via = via->Parent())
            if (TNxSceneNode* scene = via->SceneNode().GetTarget())
                net = scene->Matrix(&context) * net;
    }
    return net;
}

void TNxCompiledSceneNode::Accept(TNxOccTreeVisitor* visitor) {
    TNxSceneNode* scene = m_sceneNode.GetTarget();
    if (!m_changed || !scene)
        return;
    TNxCompileContext* context = visitor->Context();
    // Attribute and child changes need the nodes pushed on the context in full, other changes only
    // the path. The choice is kept in a constant because the bits are cleared before the matching
    // pop.
    const bool fullPush = ((m_changes | m_childChanges) & (kAttributesChanged | kChildrenChanged)) != 0;
    const std::size_t via = EnterVia(context, fullPush);
    if (fullPush)
        context->PushCompiled(this);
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
    LeaveVia(context, via, fullPush);
}

// Works on the node's own bits; child bits alone cause no work here. Attributes come first because
// they decide visibility, then the node leaves the visible list, gets its new transform and box,
// and is put back.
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
    // Read from the old stack before it is replaced and later joined with the new one, so that a
    // node whose slicing attribute has just gone is still boxed and placed again.
    bool sliced = slicesSomething(m_side ? m_side->attributeStack.Get() : nullptr);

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
            // Searched from the top of the stack down, stopping at the first such attribute. A
            // hidden node with one still gets its stack and can be compiled, but stays flagged as
            // not visible.
            for (std::size_t i = entries.size(); i-- > 0 && !alwaysRelevant;)
                alwaysRelevant = entries[i] && entries[i]->IsAlwaysRelevant();
        }
        if (!visible && !alwaysRelevant) {
            RemoveAttributes();
            m_visible = 0;
            m_selectable = 0;
        } else {
            PKeSegment* segment = PKe::SegmentOf(this);
            // The context's stack changes as the walk goes on, so the node keeps a clone, made in
            // its own segment or in the transient one when it has none.
            if (hasAttributes)
                SetAttributeStack(SmartPtr<TNxAttributeStack>(
                    static_cast<TNxAttributeStack*>(stack->Clone(segment ? segment : PKe::TransientSegment()).Get())));
            else
                SetAttributeStack(nullptr); // no attribute in force: visible and selectable again
            if (scene->IsCompilable() && !scene->IsViewNode())
                scene->Compile(context);
            // Has to follow SetAttributeStack and Compile: the first derives the flags from the
            // stack alone, and the compiled attribute is judged only after the node has been
            // compiled.
            if ((GetCompiledAttribute() && !GetCompiledAttribute()->IsVisible()) || !visible) {
                m_visible = 0;
                m_selectable = 0;
            }
        }
    }

    const bool geometryChanged = (m_changes & (kTransformChanged | kContentChanged)) != 0;
    const bool placed = m_inSpatialDB || m_in2DList;
    bool relocate = false;
    // A node is moved when its place and its visibility disagree, for example a placed node that
    // is now hidden or a visible one not yet placed. The last case catches a 2D component that
    // came or went while the node stayed where it was.
    if (visitor->Places()) {
        // A node culled by a slicing attribute that is gone now must be placed again.
        if (placed != IsVisible() || geometryChanged || sliced || IsCulled())
            relocate = true;
        else
            relocate = scene->Has2DComponent() != IsIn2DList();
    }
    // Taken out while box and transform are still those it was placed with.
    if (relocate && placed && tree)
        tree->RemoveFromVisibleList(this);

    if (IsVisible()) {
        // A node that is not placed is computed even without a geometry change: while hidden it
        // kept neither box nor transform.
        if (geometryChanged || sliced || !(m_inSpatialDB || m_in2DList)) {
            // The box is wanted for this very occurrence, so the context names this node
            // meanwhile; compiled node and path are put back for the rest of the walk.
            TNxCompiledSceneNode* savedNode = context->GetCompiledNode();
            const TNxScenePath savedPath = *context->Path();
            context->SetCompiledNode(this);
            SetTransform(ComputeNetTransform());
            const BBox box = scene->BoundingBox(context);
            SetBoundingBox(box);
            // A box that depends on scene nodes drawn through instance items follows edits of those nodes,
            // which announce nothing to this one: the tree boxes such nodes again when the scene has moved.
            if (tree && !DrawsOtherNodes())
                if (auto* leaf = dynamic_cast<TNxDisplayListNode*>(scene);
                    leaf && TNxDisplayListInstance::IsHeldIn(leaf->GetDisplayList().GetTarget()))
                    tree->NoteDrawsOtherNodes(this);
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

/// What only some lists need: made on first use, held by the list's side record.
struct TNxCompiledListExtras {
    /// Children by origin, made by the first search of a long list.
    std::unique_ptr<std::unordered_multimap<PKeRefBase, TNxCompiledSceneNode*>> index{};
    /// The uncompiled occurrences below the list, with holes.
    std::vector<std::unique_ptr<TNxUncompiledOccurrence>> uncompiled{};
    std::uint32_t uncompiledHoles = 0;
    /// Empty child slots.
    std::uint32_t holes = 0;
};

// The first child is kept in m_one without a block; from the second on the capacity doubles, so
// five children lead through 1, 2, 4 and 8. Old entries are copied before m_many and m_capacity
// change, and only a capacity above 1 means a block to free.
void TNxCompiledNodeList::ChildSlots::PushBack(TNxCompiledSceneNode* child, const void* owner) {
    if (m_capacity == 0) {
        m_one = child;
        m_size = m_capacity = 1;
        return;
    }
    if (m_size == m_capacity) {
        const std::uint32_t capacity = m_capacity * 2;
        auto** grown = static_cast<TNxCompiledSceneNode**>(
            AllocateBeside(owner, sizeof(TNxCompiledSceneNode*) * std::size_t{capacity}));
        for (std::uint32_t i = 0; i < m_size; ++i)
            grown[i] = (*this)[i];
        if (m_capacity > 1)
            PKeSegment::Free(m_many);
        m_many = grown;
        m_capacity = capacity;
    }
    m_many[m_size++] = child;
}

void TNxCompiledNodeList::ChildSlots::Clear() {
    if (m_capacity > 1)
        PKeSegment::Free(m_many);
    m_one = nullptr;
    m_size = m_capacity = 0;
}

void TNxCompiledNodeList::ChildSlots::Swap(ChildSlots& other) noexcept {
    std::swap(m_one, other.m_one);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
}

TNxCompiledNodeList::TNxCompiledNodeList(PKeRef<TNxSceneNode> node, SmartPtr<TNxAttributeStack> stack,
                                         const BqGeMatrix3d& transform, const BBox& box)
    : TNxCompiledSceneNode(std::move(node), std::move(stack), transform, box) {}

TNxCompiledNodeList::~TNxCompiledNodeList() {
    // The children go with the list, in a tree or not, so that none is left with a dangling dependent.
    RemoveAllChildren();
    m_valid = 0;
    if (m_side) {
        delete m_side->listExtras;
        m_side->listExtras = nullptr;
    }
}

TNxCompiledListExtras& TNxCompiledNodeList::MakeExtras() {
    Side& side = MakeSide();
    if (!side.listExtras)
        side.listExtras = new TNxCompiledListExtras();
    return *side.listExtras;
}

TNxCompiledNodeList::SceneIndex* TNxCompiledNodeList::Index() const {
    return Extras() ? Extras()->index.get() : nullptr;
}

std::uint32_t TNxCompiledNodeList::Holes() const { return Extras() ? Extras()->holes : 0; }

int TNxCompiledNodeList::Add(PKeRef<TNxCompiledSceneNode> child) { return Append(child.GetTarget()); }

// The slot is the position in m_children, the result the position among the live children, as
// Find(int) counts them. With 5 slots of which 2 are empty, the new child gets slot 5 and the
// result is 3. An existing index is kept up to date but none is created here.
int TNxCompiledNodeList::Append(TNxCompiledSceneNode* node) {
    if (!node)
        return -1;
    node->SetDependent(this);
    node->m_slot = m_children.Size();
    m_children.PushBack(node, this);
    if (Index())
        IndexChild(node);
    m_valid = 1;
    return NumNodes() - 1;
}

void TNxCompiledNodeList::IndexChild(TNxCompiledSceneNode* child) { Extras()->index->emplace(child->Origin(), child); }

void TNxCompiledNodeList::UnindexChild(TNxCompiledSceneNode* child) {
    SceneIndex* index = Index();
    if (!index)
        return;
    auto [first, last] = index->equal_range(child->Origin());
    for (auto it = first; it != last; ++it) {
        if (it->second == child) {
            index->erase(it);
            return;
        }
    }
}

// Called by Remove and by the child's destructor; the second call finds kNoSlot and does nothing.
// The slot is only emptied, so the others keep their numbers until the gaps are many: with 100
// slots 50 gaps are tolerated and the 51st compacts, while up to 32 are tolerated at any length.
void TNxCompiledNodeList::ForgetChild(TNxCompiledSceneNode* child) {
    const std::uint32_t slot = child->m_slot;
    if (slot >= m_children.Size() || m_children[slot] != child)
        return;
    UnindexChild(child);
    m_children[slot] = nullptr;
    child->m_slot = kNoSlot;
    const std::uint32_t holes = ++MakeExtras().holes;
    if (holes > 32 && std::size_t{holes} * 2 > m_children.Size())
        Compact();
}

// Moves the live children down in their order and renumbers them: A, gap, B becomes A in slot 0, B
// in slot 1. The index holds pointers, not slots, and needs no change.
void TNxCompiledNodeList::Compact() {
    std::uint32_t out = 0;
    for (std::uint32_t i = 0; i < m_children.Size(); ++i) {
        TNxCompiledSceneNode* child = m_children[i];
        if (!child)
            continue;
        child->m_slot = out;
        m_children[out++] = child;
    }
    m_children.Shrink(out);
    if (Extras())
        Extras()->holes = 0;
}

// The slots are emptied and the index dropped before the first delete: the destructor of a child
// calls ForgetChild, which then finds no slot and returns. The uncompiled occurrences go after the
// children that name them.
void TNxCompiledNodeList::RemoveAllChildren() {
    ChildSlots children;
    children.Swap(m_children);
    if (Extras()) {
        Extras()->holes = 0;
        Extras()->index.reset();
    }
    for (std::uint32_t i = 0; i < children.Size(); ++i)
        if (TNxCompiledSceneNode* child = children[i]) {
            child->m_slot = kNoSlot;
            delete child;
        }
    ClearUncompiled();
}

// Leaves the tree first, then deletes the child with all below it. The child's m_dependent stays
// set through this, so the nodes below can still climb to the tree and leave it too. A node that
// is not in its slot of this list is not deleted.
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
    if (child->GetDependent() != this || slot >= m_children.Size() || m_children[slot] != child)
        return;
    ForgetChild(child);
    child->RemoveAllChildren();
    delete child;
}

// The parent must already be in this list: DeleteUncompiled finds everything below an occurrence
// in one pass because a parent has the lower slot.
TNxUncompiledOccurrence* TNxCompiledNodeList::AddUncompiled(PKeRef<TNxSceneNode> node,
                                                            TNxUncompiledOccurrence* parent) {
    auto& all = MakeExtras().uncompiled;
    all.push_back(std::make_unique<TNxUncompiledOccurrence>(this, std::move(node), parent));
    all.back()->m_slot = static_cast<std::uint32_t>(all.size() - 1);
    return all.back().get();
}

std::vector<TNxUncompiledOccurrence*> TNxCompiledNodeList::UncompiledOccurrences() const {
    std::vector<TNxUncompiledOccurrence*> out;
    if (Extras())
        for (const auto& occurrence : Extras()->uncompiled)
            if (occurrence)
                out.push_back(occurrence.get());
    return out;
}

void TNxCompiledNodeList::ClearUncompiled() {
    if (!Extras())
        return;
    // Moved out first: an occurrence's destructor ends its subscription, which may reach back here.
    std::vector<std::unique_ptr<TNxUncompiledOccurrence>> all;
    all.swap(Extras()->uncompiled);
    Extras()->uncompiledHoles = 0;
    all.clear();
}

// Removes the given occurrences, what was reached through them and the compiled nodes below. If
// slot 1 was reached through 0 and slot 2 through 1, giving {0} dooms all three. The holes are not
// closed here, because MatchChildren goes on using slot numbers.
void TNxCompiledNodeList::DeleteUncompiled(const std::vector<std::uint32_t>& slots) {
    if (!Extras() || slots.empty())
        return;
    auto& all = Extras()->uncompiled;
    // An occurrence comes after the one it was reached through: one sweep finds all that go.
    std::vector<std::uint8_t> doomed(all.size(), 0);
    for (std::uint32_t slot : slots)
        if (slot < all.size() && all[slot])
            doomed[slot] = 1;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] && all[i]->Parent() && doomed[all[i]->Parent()->m_slot])
            doomed[i] = 1;
    // The compiled nodes first, while the occurrences they name are still there.
    std::vector<PKeRef<TNxCompiledSceneNode>> going;
    ForEachChild([&](TNxCompiledSceneNode* child) {
        if (child->Via() && doomed[child->Via()->m_slot])
            going.emplace_back(child);
    });
    for (const PKeRef<TNxCompiledSceneNode>& ref : going)
        Remove(ref.GetTarget());
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!doomed[i] || !all[i])
            continue;
        // Moved out before it is destroyed, so that RemoveUncompiled, if reached from its
        // destructor, finds the slot empty.
        const std::unique_ptr<TNxUncompiledOccurrence> gone = std::move(all[i]);
        ++Extras()->uncompiledHoles;
    }
}

// Uses the same threshold as ForgetChild: 40 holes in 100 stay, 51 are closed. Order is kept, so
// parents still come before what was reached through them, as DeleteUncompiled needs.
void TNxCompiledNodeList::CompactUncompiled() {
    if (!Extras())
        return;
    auto& all = Extras()->uncompiled;
    if (Extras()->uncompiledHoles <= 32 || std::size_t{Extras()->uncompiledHoles} * 2 <= all.size())
        return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!all[i])
            continue;
        all[i]->m_slot = static_cast<std::uint32_t>(out);
        all[out++] = std::move(all[i]);
    }
    all.resize(out);
    Extras()->uncompiledHoles = 0;
}

// Does nothing for an occurrence no longer in its slot, for example while ClearUncompiled destroys
// it.
void TNxCompiledNodeList::RemoveUncompiled(TNxUncompiledOccurrence* occurrence) {
    if (!occurrence || !Extras())
        return;
    const std::uint32_t slot = occurrence->m_slot;
    if (slot < Extras()->uncompiled.size() && Extras()->uncompiled[slot].get() == occurrence) {
        DeleteUncompiled({slot});
        CompactUncompiled();
    }
}

// A null `holder` stands for the list's own node. Only what lies directly below the holder is
// compared; the rest goes with it, compiled nodes through Remove and occurrences through
// DeleteUncompiled.
void TNxCompiledNodeList::RemoveReachedThrough(const TNxUncompiledOccurrence* holder, const PKeRef<TNxSceneNode>& child,
                                               bool all) {
    std::vector<PKeRef<TNxCompiledSceneNode>> going;
    ForEachChild([&](TNxCompiledSceneNode* node) {
        if (node->Via() == holder && (all || node->SceneNode() == child))
            going.emplace_back(node);
    });
    for (const PKeRef<TNxCompiledSceneNode>& ref : going)
        Remove(ref.GetTarget());
    if (!Extras())
        return;
    std::vector<std::uint32_t> slots;
    for (const auto& occurrence : Extras()->uncompiled)
        if (occurrence && occurrence->Parent() == holder && (all || occurrence->SceneNode() == child))
            slots.push_back(occurrence->m_slot);
    DeleteUncompiled(slots);
    CompactUncompiled();
}

PKeRef<TNxCompiledSceneNode> TNxCompiledNodeList::Find(int index) {
    if (Holes())
        Compact();
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_children.Size())
        return {};
    return PKeRef<TNxCompiledSceneNode>(m_children[static_cast<std::uint32_t>(index)]);
}

std::vector<PKeRef<TNxCompiledSceneNode>> TNxCompiledNodeList::Nodes() const {
    std::vector<PKeRef<TNxCompiledSceneNode>> nodes;
    nodes.reserve(m_children.Size() - Holes());
    for (std::uint32_t i = 0; i < m_children.Size(); ++i)
        if (TNxCompiledSceneNode* child = m_children[i])
            nodes.emplace_back(child);
    return nodes;
}

int TNxCompiledNodeList::NumNodes() const { return static_cast<int>(m_children.Size() - Holes()); }

// The entry at `index` must be this list's own node. If the path ends there the list itself is the
// answer, otherwise a child continues from the entry behind its occurrences: for path L, V, N and
// a child N reached through V, the child is asked at index 2.
TNxCompiledSceneNode* TNxCompiledNodeList::Find(const TNxScenePath& path, int index) {
    if (path.Empty() || index < 0 || static_cast<std::size_t>(index) >= path.Size() ||
        path[static_cast<std::size_t>(index)] != m_sceneNode)
        return nullptr;
    const std::size_t next = static_cast<std::size_t>(index) + 1;
    if (path.Size() == next)
        return this;
    // A child reached through view or non-compilable nodes finds the path only with those nodes on it.
    const auto findIn = [&](TNxCompiledSceneNode* child) -> TNxCompiledSceneNode* {
        std::size_t at = next;
        return MatchesChain(child->Via(), path, at) ? child->Find(path, static_cast<int>(at)) : nullptr;
    };
    const PKeRef<TNxSceneNode>& wanted = path[next];
    if (!Index() && m_children.Size() - Holes() > kIndexedListLength) {
        // Made on the first search of a long list, kept up to date from then on.
        MakeExtras().index = std::make_unique<SceneIndex>();
        ForEachChild([this](TNxCompiledSceneNode* c) { IndexChild(c); });
    }
    if (SceneIndex* byOrigin = Index()) {
        // The index is unordered: the first child in list order that finds the path answers.
        TNxCompiledSceneNode* best = nullptr;
        TNxCompiledSceneNode* bestChild = nullptr;
        auto [first, last] = byOrigin->equal_range(wanted);
        for (auto it = first; it != last; ++it)
            if (TNxCompiledSceneNode* found = findIn(it->second))
                if (!bestChild || it->second->m_slot < bestChild->m_slot) {
                    best = found;
                    bestChild = it->second;
                }
        return best;
    }
    for (std::uint32_t i = 0; i < m_children.Size(); ++i) {
        TNxCompiledSceneNode* child = m_children[i];
        // A child with an occurrence is tried whatever its scene node, because then the next entry
        // has to match the chain, not the child.
        if (child && (child->Via() || child->SceneNode() == wanted))
            if (TNxCompiledSceneNode* found = findIn(child))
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
    // Going down, kChildrenChanged is taken out: it asks this list alone to match its children.
    // The list is marked before them, so the bits they report back are already set here and climb
    // no further.
    if (!recurse || bits == kChildrenChanged)
        return;
    const std::int32_t down = bits & ~static_cast<std::int32_t>(kChildrenChanged);
    ForEachChild([&](TNxCompiledSceneNode* child) { child->SetChangeStatus(changed, recurse, down, 0); });
}

void TNxCompiledNodeList::Accept(TNxVisitor* visitor) {
    TNxSceneContext* context = visitor->Context();
    const bool hasNode = m_sceneNode.GetTarget() != nullptr;
    std::size_t via = 0;
    if (hasNode) {
        via = EnterVia(context, true);
        context->Push(m_sceneNode);
        visitor->Visit(m_sceneNode);
    }
    ForEachChild([visitor](TNxCompiledSceneNode* child) { child->Accept(visitor); });
    if (hasNode) {
        context->Pop();
        LeaveVia(context, via, true);
    }
}

void TNxCompiledNodeList::AcceptDirect(TNxVisitor* visitor, bool recurse) {
    if (m_sceneNode.GetTarget())
        TNxCompiledSceneNode::AcceptDirect(visitor, recurse);
    if (recurse)
        ForEachChild([visitor, recurse](TNxCompiledSceneNode* child) { child->AcceptDirect(visitor, recurse); });
}

// Compiles `node` with a build context of its own, in the segment of this list, and adds the top
// nodes it yields as children.
void TNxCompiledNodeList::CompileChild(TNxOccTreeVisitor* visitor, const PKeRef<TNxSceneNode>& node,
                                       TNxUncompiledOccurrence* via) {
    TNxSceneNode* target = node.GetTarget();
    if (!target)
        return;
    TNxCompileContext* context = visitor->Context();
    // The walk starts below the occurrences of `via`, under their attributes.
    const std::size_t entered = EnterChain(context, via, true);
    TNxCompileBuildContext build(context->GraphicsContext(), PKe::SegmentOf(this));
    build.SetHost(this, via);
    build.SetTraversalAttributeStack(context->GetTraversalAttributeStack());
    build.SetPath(*context->Path());
    TNxCompileVisitor compiler(&build);
    target->Accept(&compiler);
    build.SetTraversalAttributeStack(nullptr);
    LeaveVia(context, entered, true);
    // Visited only after LeaveVia, since Accept enters the occurrences of each node itself. Add
    // comes first: the visit needs the dependent to find the tree and the net transform.
    for (const PKeRef<TNxCompiledSceneNode>& made : build.TopNodes())
        if (TNxCompiledSceneNode* compiled = made.GetTarget(); compiled && Add(made) >= 0)
            compiled->Accept(visitor);
}

namespace {
/// The scene children a compile walk enters below `node`, as often as it enters each: a group's children,
/// an instance's node. False for any other node, whose children are not known here.
bool WalkedChildren(TNxSceneNode* node, std::vector<PKeRef<TNxSceneNode>>& children) {
    // No children with true means that nothing may stand below the node; false means that the
    // children cannot be told, and MatchChildren then removes nothing there as surplus.
    children.clear();
    if (!node)
        return false;
    if (node->IsGroup()) {
        for (const PKeRef<TNxSceneNode>& child : static_cast<TNxGroupNode*>(node)->GetChildren())
            if (child.GetTarget())
                children.push_back(child);
        return true;
    }
    if (node->NodeType() == TNxSceneNode::eInstanceNode) {
        if (PKeRef<TNxSceneNode> instanced = static_cast<TNxInstanceNode*>(node)->InstancedNode();
            instanced.GetTarget())
            children.push_back(std::move(instanced));
        return true;
    }
    return false;
}
} // namespace

// Works by counting: what stands is counted per holder and child, each child held now takes one
// off, what finds nothing to take is compiled and what is left over is removed. If a group holds
// A, A, B and one A and one C stand, the second A and B are compiled and C goes.
void TNxCompiledNodeList::MatchChildren(TNxOccTreeVisitor* visitor) {
    // What stands for a scene child below a holder (this list's node, or an uncompiled occurrence) is a
    // compiled child or an uncompiled occurrence of that child, matched by identity, never by position: each
    // scene child is compiled as often as its holder holds it. Occurrences keep their slots until the end.
    using Key = std::pair<const void*, const void*>; // holder, scene child
    std::map<Key, std::int32_t> standing;
    const auto hasCompiledNode = [](const TNxSceneNode* scene) {
        return scene->IsCompilable() && !scene->IsViewNode();
    };
    const auto occurrenceAt = [this](std::uint32_t slot) -> TNxUncompiledOccurrence* {
        return Extras() && slot < Extras()->uncompiled.size() ? Extras()->uncompiled[slot].get() : nullptr;
    };
    std::vector<std::uint32_t> holders;
    if (Extras())
        for (const auto& occurrence : Extras()->uncompiled)
            if (occurrence)
                holders.push_back(occurrence->m_slot);

    // What no longer fits its scene node goes: a node that lost its compiled node, an occurrence whose node
    // became compilable or died. Everything reached through it goes with it.
    std::vector<PKeRef<TNxCompiledSceneNode>> misfits;
    ForEachChild([&](TNxCompiledSceneNode* child) {
        const TNxSceneNode* scene = child->SceneNode().GetTarget();
        if (scene && hasCompiledNode(scene))
            ++standing[{child->Via(), scene}];
        else
            misfits.emplace_back(child);
    });
    std::vector<std::uint32_t> misfitOccurrences;
    for (std::uint32_t slot : holders) {
        const TNxUncompiledOccurrence* occurrence = occurrenceAt(slot);
        const TNxSceneNode* scene = occurrence->SceneNode().GetTarget();
        if (scene && !hasCompiledNode(scene))
            ++standing[{occurrence->Parent(), scene}];
        else
            misfitOccurrences.push_back(slot);
    }
    for (const PKeRef<TNxCompiledSceneNode>& misfit : misfits)
        Remove(misfit.GetTarget());
    DeleteUncompiled(misfitOccurrences);

    // The scene children each holder holds now; what stands already is taken off the count.
    std::vector<std::pair<std::uint32_t, PKeRef<TNxSceneNode>>> missing; // holder slot (kNoSlot: this list)
    std::vector<const void*> unknown; // holders whose children cannot be told here: left as they are
    std::vector<PKeRef<TNxSceneNode>> children;
    const auto match = [&](std::uint32_t slot, const void* holder, TNxSceneNode* scene) {
        if (!WalkedChildren(scene, children)) {
            unknown.push_back(holder);
            return;
        }
        for (const PKeRef<TNxSceneNode>& child : children) {
            if (auto it = standing.find({holder, child.GetTarget()}); it != standing.end() && it->second > 0)
                --it->second;
            else
                missing.emplace_back(slot, child);
        }
    };
    match(kNoSlot, nullptr, m_sceneNode.GetTarget());
    for (std::uint32_t slot : holders)
        if (TNxUncompiledOccurrence* holder = occurrenceAt(slot))
            match(slot, holder, holder->SceneNode().GetTarget());

    // What stands for a scene child no longer held goes: its removal was not announced.
    const auto isSurplus = [&](const void* holder, const void* scene) {
        if (std::find(unknown.begin(), unknown.end(), holder) != unknown.end())
            return false;
        // Each call uses up one leftover: with two equal children standing and one held, the first
        // in list order goes and the other stays.
        const auto it = standing.find({holder, scene});
        return it != standing.end() && it->second-- > 0;
    };
    std::vector<PKeRef<TNxCompiledSceneNode>> surplus;
    ForEachChild([&](TNxCompiledSceneNode* child) {
        if (isSurplus(child->Via(), child->SceneNode().GetTarget()))
            surplus.emplace_back(child);
    });
    std::vector<std::uint32_t> surplusOccurrences;
    for (std::uint32_t slot : holders)
        if (const TNxUncompiledOccurrence* occurrence = occurrenceAt(slot))
            if (isSurplus(occurrence->Parent(), occurrence->SceneNode().GetTarget()))
                surplusOccurrences.push_back(slot);
    for (const PKeRef<TNxCompiledSceneNode>& node : surplus)
        Remove(node.GetTarget());
    DeleteUncompiled(surplusOccurrences);

    // A holder removed in the meantime is skipped. Occurrences made here are appended, so the
    // slots noted in `missing` stay right.
    for (const auto& [slot, child] : missing) {
        if (slot == kNoSlot)
            CompileChild(visitor, child, nullptr);
        else if (TNxUncompiledOccurrence* holder = occurrenceAt(slot))
            CompileChild(visitor, child, holder);
    }
    CompactUncompiled();
}

void TNxCompiledNodeList::UpdateInstanceChild(TNxOccTreeVisitor* visitor) {
    // A new target is compiled afresh. While the one compiled still is the target, only what changed below
    // it (through view or non-compilable nodes) is matched again.
    const PKeRef<TNxSceneNode> instanced = static_cast<TNxInstanceNode*>(m_sceneNode.GetTarget())->InstancedNode();
    // Counts what stands directly below the instance, compiled or not. Exactly one such entry that
    // is the present target lets its subtree live on; none, several or another target lead to a
    // fresh start, and a null target leaves the list empty.
    int standing = 0;
    bool same = true;
    ForEachChild([&](TNxCompiledSceneNode* child) {
        if (!child->Via()) {
            ++standing;
            same = same && child->SceneNode() == instanced;
        }
    });
    for (const TNxUncompiledOccurrence* occurrence : UncompiledOccurrences())
        if (!occurrence->Parent()) {
            ++standing;
            same = same && occurrence->SceneNode() == instanced;
        }
    if (standing == 1 && same && instanced.GetTarget()) {
        MatchChildren(visitor);
        return;
    }
    RemoveAllChildren();
    if (instanced.GetTarget())
        CompileChild(visitor, instanced, nullptr);
}

// The list itself comes first, then its children are matched with the scene, and last each child
// is visited, all under the pushed state of the list. Children without a mark return at once, so
// the walk follows only changed branches.
void TNxCompiledNodeList::Accept(TNxOccTreeVisitor* visitor) {
    TNxSceneNode* scene = m_sceneNode.GetTarget();
    if (!m_changed || !scene)
        return;
    TNxCompileContext* context = visitor->Context();
    const bool fullPush = ((m_changes | m_childChanges) & (kAttributesChanged | kChildrenChanged)) != 0;
    const std::size_t via = EnterVia(context, fullPush);
    if (fullPush)
        context->PushCompiled(this);
    else
        context->Path()->Push(m_sceneNode);
    GetChanges(visitor);
    // A list over any other kind of node keeps its children as they are.
    if (m_changes & kChildrenChanged) {
        if (PKeRefCast<TNxGroupNode>(m_sceneNode).IsNotNull())
            MatchChildren(visitor);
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
    LeaveVia(context, via, fullPush);
}
