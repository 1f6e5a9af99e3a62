/*
 * Gathers data sets per document and later adds the nodes that draw them as their users.
 * AddPendingObject queues a set in the map entry of its document; Initialize walks that document's
 * scene, matches sets by identity through AddUsers and empties the queue. Queuing another object
 * reopens the entry, so Initialize has to run again after it. A callback registered with each
 * queued object undoes the queuing when the load fails.
 */
#include "graphics/CustomNodeMapMgr.h"

#include "displaylist/core/DisplayList.h"
#include "displaylist/items/IndexedMesh.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "graphics/client/CustomGraphicsGroupDLNode.h"
#include "pke/HostServices.h"
#include "pke/Persist.h"
#include "scene/DocumentServices.h"
#include "scene/nodes/GroupNode.h"
#include "wbx/InterfaceIds.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace {

// Goes by the C++ class, derived classes included, and not by the node type number.
bool IsCustomGraphicsNode(TNxSceneNode* node) { return dynamic_cast<TNxCustomGraphicsGroupDLNode*>(node) != nullptr; }

/// Makes `node` a user of every pending set that an indexed mesh directly in its list uses, once per use.
void AddUsers(TNxDisplayListNode* node, const std::vector<PKeRef<PKeIDed>>& pending) {
    TNxDisplayList* list = node->GetDisplayList().GetTarget();
    if (!list)
        return;
    std::vector<TNxDisplayListItem*> items;
    for (std::size_t i = 0; i < list->Size(); ++i)
        if (TNxDisplayListItem* item = list->ItemAt(i))
            items.push_back(item);
    PKeRef<TNxSceneNode> user(node);
    for (TNxDisplayListItem* item : items) {
        auto* mesh = dynamic_cast<TNxDisplayListIndexedMesh*>(item);
        if (!mesh)
            continue;
        // A mesh may lack some of these sets, hence the null test below. A pending set that fills
        // two of the roles adds the node twice.
        TNxDataSet* sets[] = {mesh->GetCoordinateIndexSet(), mesh->GetCoordinateSet(), mesh->GetNormalSet(),
                              mesh->GetNormalIndexSet(),     mesh->GetTexCoordSet(),   mesh->GetTexCoordIndexSet(),
                              mesh->GetColorSet(),           mesh->GetColorIndexSet()};
        for (const PKeRef<PKeIDed>& object : pending) {
            const PKeIDed* target = object.GetTarget();
            // The handle of a dead object has no target, so there is nothing to match.
            if (!target)
                continue;
            for (TNxDataSet* set : sets)
                if (set && static_cast<const PKeIDed*>(set) == target)
                    set->AddSceneNode(user);
        }
    }
}

} // namespace

TNxCustomNodeMapMgr& TNxCustomNodeMapMgr::Get() {
    // Never destroyed: the handles it holds must not outlive the object runtime at exit.
    static TNxCustomNodeMapMgr* manager = new TNxCustomNodeMapMgr();
    return *manager;
}

void TNxCustomNodeMapMgr::AddPendingObject(PKeIDed* object) {
    if (!object)
        return;
    IFxInterfaceSet* services = PKe::InterfaceSet(object);
    IFxDocument* document = services ? services->Query<IFxDocument>(WBxGuidForIFxDocument()) : nullptr;
    // Must be asked before the subscript below, which creates a missing entry. The rollback uses
    // it to decide whether the entry itself has to go.
    const bool existed = m_entries.count(document) != 0;
    Entry& entry = m_entries[document];
    const bool wasInitialized = entry.initialized;
    entry.pending.emplace_back(object);
    entry.initialized = false;
    // A set of a load that fails leaves the document's entry as it was.
    PKe::OnLoadFailure([this, document, existed, wasInitialized, queued = PKeRef<PKeIDed>(object)] {
        // Looks the entry up again instead of keeping a reference, because Close may have erased
        // it in the meantime.
        const auto found = m_entries.find(document);
        if (found == m_entries.end())
            return;
        std::vector<PKeRef<PKeIDed>>& pending = found->second.pending;
        const auto last = std::find(pending.rbegin(), pending.rend(), queued);
        if (last == pending.rend())
            return;
        // Removes the latest queuing of the object: in A, B, A the last A goes. The step past
        // `last` is needed because the base of a reverse iterator points one element after it.
        pending.erase(std::next(last).base());
        // An entry made by this queuing vanishes with its last object. An older one gets its flag
        // back once nothing is pending; while objects remain it must stay open for them.
        if (!existed && pending.empty())
            m_entries.erase(found);
        else if (pending.empty())
            found->second.initialized = wasInitialized;
    });
}

// A document without an entry does not gain one. Without a root node there is no walk, yet the
// entry still ends up initialised and empty.
void TNxCustomNodeMapMgr::Initialize(IFxDocument* document) {
    if (!document)
        return;
    TNxSceneNode* root = document->GetRootSceneNode();
    const auto found = m_entries.find(document);
    if (found == m_entries.end())
        return;
    Entry& entry = found->second;
    // Depth first in child order; a node shared by several groups is visited once.
    std::vector<TNxSceneNode*> stack;
    std::set<const TNxSceneNode*> visited;
    if (root)
        stack.push_back(root);
    while (!stack.empty() && !entry.initialized && !entry.pending.empty()) {
        TNxSceneNode* node = stack.back();
        stack.pop_back();
        if (!visited.insert(node).second)
            continue;
        // Tested before the group cast, so the walk does not descend into a custom-graphics node.
        if (IsCustomGraphicsNode(node)) {
            AddUsers(static_cast<TNxDisplayListNode*>(node), entry.pending);
            continue;
        }
        auto* group = dynamic_cast<TNxGroupNode*>(node);
        if (!group)
            continue;
        // Pushed in reverse, so that the first child is popped first: 1, 2, 3 go on as 3, 2, 1.
        // Children that are not group nodes are left out.
        const auto& children = group->GetChildren();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            if (auto* g = dynamic_cast<TNxGroupNode*>(child->GetTarget()))
                stack.push_back(g);
    }
    entry.initialized = true;
    // Objects that no visited mesh used are dropped too, so a later call does not look for them
    // again.
    entry.pending.clear();
}

void TNxCustomNodeMapMgr::Close(IFxDocument* document) { m_entries.erase(document); }

// Returns a copy, which later queuing or clearing does not change. An unknown document gives an
// empty list and no new entry.
std::vector<PKeRef<PKeIDed>> TNxCustomNodeMapMgr::GetPendingObjects(IFxDocument* document) const {
    const auto found = m_entries.find(document);
    return found == m_entries.end() ? std::vector<PKeRef<PKeIDed>>() : found->second.pending;
}

bool TNxCustomNodeMapMgr::IsInitialized(IFxDocument* document) const {
    const auto found = m_entries.find(document);
    return found != m_entries.end() && found->second.initialized;
}
