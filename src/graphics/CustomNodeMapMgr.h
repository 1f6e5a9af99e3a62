#pragma once

#include "pke/IDed.h"
#include "pke/Ref.h"

#include <map>
#include <vector>

class IFxDocument;

/// Repairs, per document, the links from geometry data sets back to the custom-graphics nodes that draw
/// them, for sets read from stored versions that did not keep those links. The loaders hand such sets in
/// as pending objects; the host initialises the document once its custom graphics are there, and closes
/// it when the document goes. Host thread only.
class TNxCustomNodeMapMgr {
public:
    /// The node type of the custom-graphics display-list nodes whose items the repair looks at
    /// (`TNxCustomGraphicsGroupDLNode`).
    static constexpr std::int32_t kCustomGraphicsNodeType = 7;

    /// Made on first use, never destroyed.
    static TNxCustomNodeMapMgr& Get();

    /// Queues `object` for the document its database's services name (null when none) and marks that
    /// document's entry not initialised. A null object does nothing. Queued during a load that then fails,
    /// it is taken out again and the entry left as it was.
    void AddPendingObject(PKeIDed* object);
    /// Walks the document's scene from its root down the group nodes: every indexed mesh directly in a
    /// custom-graphics node's list that uses a pending set makes the node a user of that set, once per
    /// use. Then the entry is initialised and its pending list empty. A null document does nothing.
    void Initialize(IFxDocument* document);
    /// Forgets the document's entry.
    void Close(IFxDocument* document);

    /// The objects queued for `document` and not yet handed to its nodes (dead ones included).
    std::vector<PKeRef<PKeIDed>> GetPendingObjects(IFxDocument* document) const;
    /// Whether `document` has an entry that `Initialize` completed since its last pending object.
    bool IsInitialized(IFxDocument* document) const;

private:
    struct Entry {
        std::vector<PKeRef<PKeIDed>> pending;
        bool initialized = false;
    };
    std::map<IFxDocument*, Entry> m_entries{};
};
