/*
 * Implements the retained node and its bridge node, both allocated from block pools. A node's
 * derived forms live in a module-wide map keyed by the node's address, with a flag in the node
 * that spares the lookup when it has none. Realizing a form creates or extends the selection set's
 * record and leaves it unbound, binding then gives it a target, and release or reset removes it.
 * The map entry and the flag are kept in step throughout.
 */
#include "vxr/RetainedNode.h"

#include "pke/BlockPool.h"
#include "scene/compiled/CompiledSceneNode.h"
#include "scene/compiled/RealizationContext.h"
#include "vxr/GraphicsSystem.h"
#include "vxr/RetainedRenderer.h"

#include <algorithm>
#include <unordered_map>

namespace {
// Releasing names a form by kind, while realizing and binding use type bits: kind 2 is bit 8 and
// kind 3 is bit 16.
constexpr int kKindOf8 = 2;
constexpr int kKindOf16 = 3;
constexpr std::uint32_t kType8 = 8;
constexpr std::uint32_t kType16 = 16;
constexpr int kQueryMade = 1;
constexpr int kQueryComplete = 2;
constexpr int kStateHolds = 2;
constexpr int kStateNot = 1;

/// Made on first use and never destroyed: nodes may end during exit.
template <class T> PKeBlockPool<sizeof(T), alignof(T)>& PoolOf() {
    static auto* pool = new PKeBlockPool<sizeof(T), alignof(T)>();
    return *pool;
}
// The pool's blocks fit exactly one `T`; a larger derived class asks for another size and goes to
// the global heap.
template <class T> void* PoolAllocate(std::size_t size) {
    return size == sizeof(T) ? PoolOf<T>().Allocate() : ::operator new(size);
}
// Must make the same size test as `PoolAllocate`, or a block would go back to the wrong allocator.
template <class T> void PoolFree(void* block, std::size_t size) {
    if (size == sizeof(T))
        PoolOf<T>().Free(block);
    else
        ::operator delete(block);
}
} // namespace

void* VXRBridgeNode::operator new(std::size_t size) { return PoolAllocate<VXRBridgeNode>(size); }
void VXRBridgeNode::operator delete(void* block, std::size_t size) { PoolFree<VXRBridgeNode>(block, size); }
void* VXRRetainedSceneNode::operator new(std::size_t size) { return PoolAllocate<VXRRetainedSceneNode>(size); }
void VXRRetainedSceneNode::operator delete(void* block, std::size_t size) {
    PoolFree<VXRRetainedSceneNode>(block, size);
}

VXRRetainedSceneNode::VXRRetainedSceneNode(TNxCompiledSceneNode* compiled) : m_compiled(compiled) {
    SetSpatialDBBridgeNode(new VXRBridgeNode(this));
}

namespace {
using DerivedMap = std::unordered_map<const VXRRetainedSceneNode*, std::vector<VXRRetainedSceneNode::Derived>>;
/// Made on first use and never destroyed: nodes may end during exit.
DerivedMap& DerivedRecordsOfAll() {
    static auto* records = new DerivedMap();
    return *records;
}
} // namespace

// The records must go with the node: the pool can reuse its address, and `MakeDerivedRecords`
// would then hand the old records to the new node.
VXRRetainedSceneNode::~VXRRetainedSceneNode() {
    VXRGraphicsSystem::ForgetRetainedNode(this);
    if (m_hasDerived)
        DerivedRecordsOfAll().erase(this);
}

VXRRetainedRenderer* VXRRetainedSceneNode::Collector() const { return VXRRetainedRenderer::ByNumber(m_collector); }

// Only the renderer's number is stored, in one byte; 0 makes `Collector` answer null.
void VXRRetainedSceneNode::SetCollected(VXRRetainedRenderer* renderer, std::uint32_t slot) {
    m_collector = renderer ? renderer->Number() : 0;
    m_slot = slot;
}

std::vector<VXRRetainedSceneNode::Derived>* VXRRetainedSceneNode::DerivedRecords() const {
    if (!m_hasDerived)
        return nullptr;
    const auto it = DerivedRecordsOfAll().find(this);
    return it == DerivedRecordsOfAll().end() ? nullptr : &it->second;
}

std::vector<VXRRetainedSceneNode::Derived>& VXRRetainedSceneNode::MakeDerivedRecords() {
    m_hasDerived = 1;
    return DerivedRecordsOfAll()[this];
}

// Pointers from `DerivedRecords` or `Find` are invalid once this has erased the entry.
void VXRRetainedSceneNode::DropDerivedRecordsIfEmpty() {
    if (const std::vector<Derived>* records = DerivedRecords(); records && records->empty()) {
        DerivedRecordsOfAll().erase(this);
        m_hasDerived = 0;
    }
}

// The arguments play no part; one hiding attribute is enough to refuse, whatever the others say.
bool VXRRetainedSceneNode::QualifyForRender(TNxRenderContext*, TNxRenderParams::ERetainedRenderingType, int) {
    if (!IsVisible())
        return false;
    for (std::size_t i = 0; i < AttributeCount(); ++i) {
        const auto* visibility = dynamic_cast<const TNxRetainedNodeVisiblityAttr*>(AttributeAt(i));
        if (visibility && !visibility->IsVisible())
            return false;
    }
    return true;
}

BqGeMatrix3d VXRBridgeNode::Transform() const {
    TNxCompiledSceneNode* compiled = m_owner ? m_owner->CompiledNode() : nullptr;
    return compiled ? compiled->GetTransform() : BqGeMatrix3d::kIdentity;
}

// Null is matched here as a set of its own, not as every set. The result points into a vector, so
// it holds only until a record is added or erased.
VXRRetainedSceneNode::Derived* VXRRetainedSceneNode::Find(const PKeCountedObj* set) {
    std::vector<Derived>* records = DerivedRecords();
    if (!records)
        return nullptr;
    const auto it = std::find_if(records->begin(), records->end(), [set](const Derived& d) { return d.set == set; });
    return it == records->end() ? nullptr : &*it;
}

const VXRRetainedSceneNode::Derived* VXRRetainedSceneNode::Find(const PKeCountedObj* set) const {
    return const_cast<VXRRetainedSceneNode*>(this)->Find(set);
}

bool VXRRetainedSceneNode::HasContent() const { return m_compiled && m_compiled->SceneNode().HasTarget(); }

bool VXRRetainedSceneNode::QualifyDerivedNode(int, std::uint32_t, const PKeCountedObj*) {
    return IsVisible() && HasContent();
}

// Example: a record with types 24 released with kind 2 keeps 16 and stays; releasing kind 3 next
// leaves 0 and the record goes. Another kind gives type 0, which clears nothing.
void VXRRetainedSceneNode::ReleaseDerivedNode(int kind, const PKeCountedObj* selectionSet) {
    const std::uint32_t type = kind == kKindOf8 ? kType8 : kind == kKindOf16 ? kType16 : 0;
    if (std::vector<Derived>* records = DerivedRecords()) {
        for (Derived& d : *records)
            if (!selectionSet || d.set == selectionSet)
                d.types &= ~type;
        std::erase_if(*records, [](const Derived& d) { return d.types == 0; });
        DropDerivedRecordsIfEmpty();
    }
    // The base is told even when this node had no record for the set.
    TNxRetainedSceneNode::ReleaseDerivedNode(kind, selectionSet);
}

bool VXRRetainedSceneNode::RealizeDerivedNode(const TNxDerivedNodeRealizationContext& context,
                                              const PKeCountedObj* selectionSet) {
    // Exactly one type is accepted per call; a combined value such as 24 is refused.
    const std::uint32_t type = context.RetainedRenderingType();
    if (!HasContent() || (type != kType8 && type != kType16))
        return false;
    Derived* d = Find(selectionSet);
    if (!d) {
        d = &MakeDerivedRecords().emplace_back(Derived{selectionSet});
    }
    // Types add up over calls, 8 and then 16 giving 24. The bound flag belongs to the whole
    // record, so realizing a second type also unbinds the first.
    d->types |= type;
    d->entityId = context.EntityID();
    // A newly made form must be bound again before it is drawn.
    d->bound = false;
    return true;
}

void VXRRetainedSceneNode::BindToDrawTarget(QGxDrawTarget* target, std::uint32_t typeMask,
                                            const PKeCountedObj* selectionSet) {
    Derived* d = Find(selectionSet);
    // One shared bit is enough: a mask of 24 binds a record that has only type 8.
    if (!d || !(d->types & typeMask))
        return;
    d->target = target;
    d->bound = true;
}

// Answers 0 without a record, 1 when the queried state does not hold and 2 when it does. Just
// after realizing, query 1 gives 2 and query 2 gives 1; after binding to a null target, query 2
// gives 2 but query 3 still gives 1.
int VXRRetainedSceneNode::DerivedState(const PKeCountedObj* selectionSet, int query) const {
    const Derived* d = Find(selectionSet);
    if (!d)
        return 0;
    const bool holds = query == kQueryMade ? d->types != 0 : query == kQueryComplete ? d->bound : d->bound && d->target;
    return holds ? kStateHolds : kStateNot;
}

// Drops whole records whatever types they hold, where `ReleaseDerivedNode` clears one type at a
// time.
void VXRRetainedSceneNode::ResetDerivedNode(const PKeCountedObj* selectionSet) {
    if (std::vector<Derived>* records = DerivedRecords()) {
        std::erase_if(*records, [selectionSet](const Derived& d) { return !selectionSet || d.set == selectionSet; });
        DropDerivedRecordsIfEmpty();
    }
    TNxRetainedSceneNode::ResetDerivedNode(selectionSet);
}

std::uint32_t VXRRetainedSceneNode::DerivedTypes(const PKeCountedObj* selectionSet) const {
    const Derived* d = Find(selectionSet);
    return d ? d->types : 0;
}

// Realizing again leaves the old target in the record, but it is not reported until the next
// binding.
QGxDrawTarget* VXRRetainedSceneNode::BoundTarget(const PKeCountedObj* selectionSet) const {
    const Derived* d = Find(selectionSet);
    return d && d->bound ? d->target : nullptr;
}
