/*
 * Stores, loads, migrates and clones the nodes of the scene graph: the common node, the group with
 * its children and the instance with its matrix and root reference. A load runs in steps: Load
 * reads values and object indices, FixPtrs turns the indices into references, and PostRestore
 * hooks up the observers and refuses a graph that contains itself. Older instance records take the
 * migrating variants, which pass the old reference along in a packet. Cloning has two steps, Clone
 * for the data and PostClone for counts and observers, since those belong to the new node and are
 * not copied.
 */
#include "persistence/SceneNodePersistence.h"

#include "pke/Clone.h"
#include "pke/Containers.h"
#include "pke/Meta.h"
#include "pke/Notifier.h"
#include "pke/Persist.h"
#include "pke/Stowage.h"
#include "pke/Stream.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/nodes/GroupNode.h"
#include "scene/nodes/InstanceNode.h"

#include <list>
#include <unordered_set>

namespace {
// The one child event a group listens for. PostRestore and PostClone both subscribe with it, so
// restored and cloned groups react alike.
constexpr PKeEventSet kChildEvents = PKeEventSet::Of({TNxSceneNode::kNodeDestroyed});

/// Whether the loaded scene graph comes back to `node`'s walk. The nodes found free of cycles are kept
/// for the rest of the load, so that the load checks each node once.
WBxResult RefuseCycle(const TNxSceneNode* node) {
    // Only the address of this variable matters: it is the key under which the load keeps its set
    // of verified nodes.
    static const char kVerified = 0;
    auto* verified = PKe::LoadScratch<std::unordered_set<std::uint64_t>>(&kVerified);
    std::unordered_set<std::uint64_t> alone;
    // Without a scratch set the check still works on the local one, but its findings are lost on
    // return and the next node starts afresh.
    if (TNxSceneNode::LeadsIntoCycle(node, verified ? *verified : alone))
        return WBxErrorN(1, L"The scene graph contains itself");
    return {};
}
} // namespace

// ---- scene node ----

void TNxSceneNode::Save(PKeStream& stream) const {
    PKeSaveBase(this, stream);
    stream.Write(m_flags);
    stream._WriteHelper(static_cast<const PKeVMeta*>(m_attributeStack.Get()));
    stream.Write(m_compilable);
}

void TNxSceneNode::Load(PKeStream& stream) {
    PKeLoadBase(this, stream);
    stream.Read(m_flags);
    void* stack = nullptr;
    stream.Read(stack);
    // Kept as a number until FixPtrs, since the attribute stack may not be loaded yet.
    m_loadedStackIndex = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(stack));
    stream.Read(m_compilable);
}

void TNxSceneNode::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    m_attributeStack = PKeObjectAt<TNxAttributeStack>(m_loadedStackIndex, context);
    // The index has a meaning only between Load and FixPtrs, so it is cleared once used; Clone
    // does not copy it either.
    m_loadedStackIndex = 0;
}

WBxResult TNxSceneNode::Clone(TNxSceneNode* clone, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, clone, commander);
    clone->m_flags = m_flags;
    commander->ClonePtr(m_attributeStack, clone->m_attributeStack);
    clone->m_compilable = m_compilable;
    return result;
}

// ---- group ----

void TNxGroupNode::Save(PKeStream& stream) const {
    PKeSaveBase(this, stream);
    // The stored form is a list, while m_children is indexed like an array elsewhere, so the
    // references are copied into a list of base references for writing.
    const std::list<PKeRefBase> children(m_children.begin(), m_children.end());
    PKeSaveList(stream, children);
}

void TNxGroupNode::Load(PKeStream& stream) {
    PKeLoadBase(this, stream);
    PKeTypeCode kind; // any kind code is read as a list
    stream.Read(kind);
    std::uint32_t count = 0;
    stream.Read(count);
    PKeLoadList(stream, m_children, count);
    m_occurrences.clear(); // counted once the children are fixed up
}

// Load accepts any kind code for the container, so it reads the older form as well.
void TNxGroupNode::LoadMigrate(PKeStream& stream) { Load(stream); }

void TNxGroupNode::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    m_occurrences.clear();
    m_occurrences.reserve(m_children.size());
    for (auto& child : m_children) {
        // The reference must be resolved before it serves as a key, or the count would be filed
        // under the unresolved form. Children A, B, A give A a count of 2 and B a count of 1.
        PKeFixRef(child, context);
        ++m_occurrences[child];
    }
}

WBxResult TNxGroupNode::PostRestore(PKeMetaContext& context) {
    const WBxResult result = PKeRestoreBase(this, context);
    m_occurrenceTree = nullptr;
    m_childObserver.SetSceneNode(this);
    // FixPtrs has counted the null children too, so the counts are rebuilt when any are removed.
    if (std::erase_if(m_children, [](const PKeRef<TNxSceneNode>& child) { return child.IsNull(); }) != 0)
        RebuildCounts();
    // The observer was given its group just before, so an event can find its way back. A reference
    // that is not null but yields no node is skipped.
    for (const auto& child : m_children)
        if (TNxSceneNode* node = child.GetTarget())
            PKeNotifier::NotifyOnEventTo(node, kChildEvents, &m_childObserver, PKeNotifier::eAtScopeEnd);
    return result.IsOk() ? RefuseCycle(this) : result;
}

WBxResult TNxGroupNode::Clone(TNxGroupNode* clone, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, clone, commander);
    // Makes one null reference per child first, so that each can be filled at the index of its
    // source. The counts wait for PostClone.
    clone->m_children.assign(m_children.size(), PKeRef<TNxSceneNode>());
    for (std::size_t i = 0; i < m_children.size(); ++i)
        commander->CloneRef(m_children[i], clone->m_children[i]);
    return result;
}

WBxResult TNxGroupNode::PostClone(TNxGroupNode* source, PKeCloneCommander* commander) {
    const WBxResult result = PKePostCloneBase(this, source, commander);
    m_occurrenceTree = nullptr;
    m_childObserver.SetSceneNode(this);
    // Counts are keyed by the clone's own children, so those of the source cannot be taken over.
    RebuildCounts();
    for (const auto& child : m_children)
        if (TNxSceneNode* node = child.GetTarget())
            PKeNotifier::NotifyOnEventTo(node, kChildEvents, &m_childObserver, PKeNotifier::eAtScopeEnd);
    return result;
}

// ---- instance ----

void TNxInstanceNode::Save(PKeStream& stream) const {
    PKeSaveBase(this, stream);
    PKeSaveData(m_matrix, stream);
    // The root reference is written as its UFRxRef part, behind a marker naming that type. The
    // const cast is there only because _Save takes a pointer to non-const.
    PKeMetaType* meta = _GetMeta(static_cast<const UFRxRef*>(nullptr));
    stream.WriteMemberMarker(meta);
    meta->_Save(const_cast<UFRxRef*>(static_cast<const UFRxRef*>(&m_rootRef)), stream);
}

void TNxInstanceNode::Load(PKeStream& stream) {
    PKeLoadBase(this, stream);
    // The owner is set before the reference is read, and m_observing is reset so that
    // UpdateObservation later starts from an unobserved state.
    m_rootRef.SetOwnerNode(this);
    m_observing = false;
    PKeLoadData(m_matrix, stream);
    PKeMetaType* meta = _GetMeta(static_cast<const UFRxRef*>(nullptr));
    stream.ReadMemberMarker(meta);
    // If no meta type remains after the marker, the root reference is not read and only its owner
    // is set.
    if (meta)
        meta->_Load(static_cast<UFRxRef*>(&m_rootRef), stream);
}

void TNxInstanceNode::LoadMigrate(PKeStream& stream) {
    PKeLoadBase(this, stream);
    const PKeMetaType* mt = stream.GetMetaContext()->GetMT();
    const std::uint16_t version = mt ? mt->GetRevID() : 0;
    m_observing = false;
    m_rootRef.SetOwnerNode(this);
    // The packet is made for any older version, but only version 0 puts a reference in it.
    // PostRestoreMigrate deletes it in either case.
    auto* packet = new (static_cast<PKeMetaType*>(nullptr), PKe::TransientSegment(0)) TNxInstanceNodePacket(this);
    if (version == 0) {
        PKeLoadData(m_matrix, stream);
        stream.Read(packet->m_oldInstanced);
    }
}

void TNxInstanceNode::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    m_rootRef.FixPtrs(context);
}

void TNxInstanceNode::FixPtrsMigrate(PKeMetaContext& context) {
    PKeFixBase(this, context);
    auto* packet = FindMigrationPacket<TNxInstanceNodePacket>(PKeMigrationPacket::GetManager(), this);
    const PKeMetaType* mt = context.GetMT();
    if (!packet || !mt || mt->GetRevID() != 0)
        return;
    PKeFixRef(packet->m_oldInstanced, context);
    // Three outcomes for version 0: when instancing, the old reference is handed over for a
    // delayed instance; when occurrencing with a target that is missing or in another database,
    // the root reference is left alone; otherwise it points straight at the old node.
    if (IsUFRxInstancing()) {
        m_rootRef.MigrateWithDelayedInstance(PKeRef<PKeIDed>(packet->m_oldInstanced));
        return;
    }
    if (IsUFRxOccurrencing() &&
        (!packet->m_oldInstanced.HasTarget() || PKe::DatabaseOf(packet->m_oldInstanced) != PKe::DatabaseOf(this)))
        return;
    m_rootRef.SetTargetNode(packet->m_oldInstanced);
}

WBxResult TNxInstanceNode::PostRestore(PKeMetaContext& context) {
    const WBxResult result = PKeRestoreBase(this, context);
    // The observer has to know its node before UpdateObservation can register it.
    m_observer.SetSceneNode(this);
    UpdateObservation();
    return result.IsOk() ? RefuseCycle(this) : result;
}

WBxResult TNxInstanceNode::PostRestoreMigrate(PKeMetaContext& context) {
    const WBxResult result = PKeRestoreBase(this, context);
    m_observer.SetSceneNode(this);
    UpdateObservation();
    auto* packet = FindMigrationPacket<TNxInstanceNodePacket>(PKeMigrationPacket::GetManager(), this);
    const PKeMetaType* mt = context.GetMT();
    if (mt && mt->GetRevID() == 0) {
        // For version 0 an object may be named whose instance is still to come. The migrator then
        // waits for it and passes the instance to this node through its Instance method.
        PKeRef<PKeIDed> later = GetLaterObjectForUFRxMigration();
        if (later.IsNotNull())
            new TNxInstanceNodeMigrator(this, later); // the occurrence model disposes of it
    }
    delete packet;
    return result.IsOk() ? RefuseCycle(this) : result;
}

WBxResult TNxInstanceNode::Clone(TNxInstanceNode* clone, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, clone, commander);
    PKeCloneData(m_matrix, clone->m_matrix);
    clone->m_rootRef.SetOwnerNode(clone);
    // The qualified call picks UFRxRef's own Clone, not one of a derived class. Its outcome goes
    // to the commander through Fail and is not part of the returned result.
    commander->Fail(clone->m_rootRef.UFRxRef::Clone(m_rootRef, commander, 2));
    return result;
}

WBxResult TNxInstanceNode::PostClone(TNxInstanceNode* source, PKeCloneCommander* commander) {
    const WBxResult result = PKePostCloneBase(this, source, commander);
    m_observer.SetSceneNode(this);
    UpdateObservation();
    return result;
}

void TNxInstanceNodeMigrator::Instance(UFRxInstance* instance) {
    // Without a node there is nothing to migrate, and the instance is ignored.
    if (m_node)
        m_node->MigrateRefToUFRx(instance);
}
