/*
 * Keeps geometry data sets of six kinds in named containers, and the containers in a collection.
 * Both levels hold handles whose targets may have died, so lookups and dumps test the target
 * first. Taking a set out runs through one path: the entry leaves the vector, the set is released
 * from the items that use it and emptied, and only then is it deleted if asked. Destroying the
 * collection deletes each container, whose destructor in turn sends its sets down that path.
 */
#include "graphics/client/GraphicsDataSets.h"

#include "displaylist/data/DataSets.h"
#include "displaylist/data/ImageSet.h"
#include "pke/Dump.h"

#include <algorithm>

namespace {

/// The set's own id and the kind under which it leaves its items; false for a kind the container does
/// not hold.
bool Describe(PKeIDed* object, std::int32_t& id, EDataSetType& kind, bool& image) {
    // A null object fails every cast below and ends in false, so callers may pass the target of a
    // dead handle. On false, id and kind keep the values the caller gave them.
    image = false;
    if (auto* set = dynamic_cast<TNxCoordinateSet*>(object)) {
        id = set->GetId(), kind = eCoordinateDataSet;
    } else if (auto* set = dynamic_cast<TNxNormalSet*>(object)) {
        id = set->GetId(), kind = eNormalDataSet;
    } else if (auto* set = dynamic_cast<TNxColorSet*>(object)) {
        id = set->GetId(), kind = eColorDataSet;
    } else if (auto* set = dynamic_cast<TNxIndexSet*>(object)) {
        id = set->GetId(), kind = eIndexDataSet;
    } else if (auto* set = dynamic_cast<TNxTexCoordSet*>(object)) {
        id = set->GetId(), kind = eTexCoordDataSet;
    } else if (auto* set = dynamic_cast<TNxImageSet*>(object)) {
        // An image set has no kind of its own here, so the separate flag is what tells Detach to
        // treat it differently.
        id = set->GetId(), kind = eOtherDataSet, image = true;
    } else {
        return false;
    }
    return true;
}

/// Lets the set go from every item that uses it and empties it.
void Detach(PKeIDed* object) {
    std::int32_t id = 0;
    EDataSetType kind = eOtherDataSet;
    bool image = false;
    if (!Describe(object, id, kind, image))
        return;
    if (image) {
        // Meshes hold image sets through handles: they see a deleted set as gone.
        static_cast<TNxImageSet*>(object)->Clear();
        return;
    }
    // The cast is unchecked and relies on Describe having recognised the object and on image sets
    // having returned above.
    auto* set = static_cast<TNxDataSet*>(object);
    // Items let go before the set is emptied, so none is left using a set without data. Only an
    // index set passes itself along; the other kinds pass null.
    set->RemoveAllSceneNode(kind, kind == eIndexDataSet ? set : nullptr);
    if (auto* s = dynamic_cast<TNxCoordinateSet*>(object))
        s->Clear();
    else if (auto* s = dynamic_cast<TNxNormalSet*>(object))
        s->Clear();
    else if (auto* s = dynamic_cast<TNxColorSet*>(object))
        s->Clear();
    else if (auto* s = dynamic_cast<TNxIndexSet*>(object))
        s->Clear();
    else if (auto* s = dynamic_cast<TNxTexCoordSet*>(object))
        s->Clear();
}

} // namespace

// ---- Data sets ----

TNxGraphicsDataSets::~TNxGraphicsDataSets() { RemoveAll(true); }

PKeMetaType* TNxGraphicsDataSets::GetMeta() const { return _GetMeta(this); }

void TNxGraphicsDataSets::Dump_Attributes(PKeDumpAttrs& attrs) const {
    PKeIDed::Dump_Attributes(attrs);
    attrs.AddAttr(L"Id", m_id);
    attrs.AddAttr(L"Size", Size());
}

void TNxGraphicsDataSets::Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const {
    PKeIDed::Dump_Children(type, label, children);
    // Other child types add nothing here, and dead handles are skipped, so fewer children than
    // Size() may be listed.
    if (type == eOwnedChildren)
        for (const auto& set : m_sets)
            if (PKeIDed* s = set.GetTarget())
                children.push_back(s);
}

// Neither the id nor the handle is checked for duplicates; a later set with an id already present
// can be reached by position but not by GetById.
void TNxGraphicsDataSets::Add(PKeRef<PKeIDed> set) { m_sets.push_back(std::move(set)); }

PKeRef<PKeIDed> TNxGraphicsDataSets::Get(std::int32_t i) const {
    // With three sets, 1 gives m_sets[0] and 3 gives m_sets[2], while 0, 4 and negative values
    // give null. A dead entry inside the range is returned as it stands.
    return i >= 1 && i <= Size() ? m_sets[static_cast<std::size_t>(i - 1)] : PKeRef<PKeIDed>();
}

PKeRef<PKeIDed> TNxGraphicsDataSets::GetById(std::int32_t id) const {
    for (const auto& set : m_sets) {
        std::int32_t own = 0;
        EDataSetType kind = eOtherDataSet;
        bool image = false;
        // Ids are compared across kinds: if a coordinate set and a normal set both have id 5, the
        // one added first is found. Dead entries and unsupported objects are passed over.
        if (Describe(set.GetTarget(), own, kind, image) && own == id)
            return set;
    }
    return {};
}

void TNxGraphicsDataSets::Remove(std::uint32_t id, bool destroy) {
    // The id goes back to signed for the comparison, so 0xFFFFFFFF looks for a set with id -1.
    const PKeRef<PKeIDed> found = GetById(static_cast<std::int32_t>(id));
    if (found.GetTarget())
        RemoveOne(found, destroy);
}

void TNxGraphicsDataSets::RemoveAll(bool destroy) {
    while (!m_sets.empty()) {
        // Copied, because RemoveOne erases the entry and goes on using the handle. Each pass drops
        // one entry, dead ones directly, so the loop ends.
        const PKeRef<PKeIDed> front = m_sets.front();
        if (front.GetTarget())
            RemoveOne(front, destroy);
        else
            m_sets.erase(m_sets.begin());
    }
}

// The set argument is read again after the erase, so it must not refer to an element of m_sets;
// both callers pass a local copy.
void TNxGraphicsDataSets::RemoveOne(const PKeRef<PKeIDed>& set, bool destroy) {
    const auto found = std::find(m_sets.begin(), m_sets.end(), set);
    if (found == m_sets.end())
        return;
    // Erased first, so the container no longer lists the set while it is being detached and
    // deleted.
    m_sets.erase(found);
    PKeIDed* object = set.GetTarget();
    if (!object)
        return;
    // Happens with or without destroy: a set that is kept comes out emptied, and deleting it is no
    // longer this container's task.
    Detach(object);
    if (destroy)
        delete object;
}

// ---- Collection ----

TNxGraphicsDataSetsCollection::~TNxGraphicsDataSetsCollection() {
    while (!m_sets.empty()) {
        const PKeRef<TNxGraphicsDataSets> front = m_sets.front();
        // The entry goes before its container is deleted, so the collection never lists one that
        // is being torn down. Deleting a null target is harmless.
        m_sets.erase(m_sets.begin());
        delete front.GetTarget();
    }
}

PKeMetaType* TNxGraphicsDataSetsCollection::GetMeta() const { return _GetMeta(this); }

void TNxGraphicsDataSetsCollection::Dump_Children(ChildrenType type, WBxString16& label,
                                                  std::vector<IDumpObj*>& children) const {
    PKeIDed::Dump_Children(type, label, children);
    if (type == eOwnedChildren)
        for (const auto& sets : m_sets)
            if (TNxGraphicsDataSets* s = sets.GetTarget())
                children.push_back(s);
}

void TNxGraphicsDataSetsCollection::Add(PKeRef<TNxGraphicsDataSets> sets) { m_sets.push_back(std::move(sets)); }

PKeRef<TNxGraphicsDataSets> TNxGraphicsDataSetsCollection::Get(std::int32_t i) const {
    if (i < 1 || i > Size())
        return {};
    const PKeRef<TNxGraphicsDataSets>& sets = m_sets[static_cast<std::size_t>(i - 1)];
    // A dead entry gives a null handle, unlike the container's Get, which returns the handle
    // unchanged.
    return sets.GetTarget() ? sets : PKeRef<TNxGraphicsDataSets>();
}

PKeRef<TNxGraphicsDataSets> TNxGraphicsDataSetsCollection::Get(const WBxString16& name) const {
    for (const auto& sets : m_sets)
        if (const TNxGraphicsDataSets* s = sets.GetTarget(); s && s->GetId().CompareNoCase(name) == 0)
            return sets;
    return {};
}

void TNxGraphicsDataSetsCollection::Remove(const WBxString16& name, bool destroy) {
    for (auto it = m_sets.begin(); it != m_sets.end(); ++it) {
        const TNxGraphicsDataSets* s = it->GetTarget();
        if (s && s->GetId().CompareNoCase(name) == 0) {
            // The handle is copied because the erase invalidates the iterator; returning right
            // after also keeps the loop from advancing it. Without destroy the container keeps all
            // its sets, since only the collection's entry is removed.
            const PKeRef<TNxGraphicsDataSets> found = *it;
            m_sets.erase(it);
            if (destroy)
                delete found.GetTarget();
            return;
        }
    }
}

const WBxGUID& TNxGraphicsDataSetsCollection::RootGraphicsDataSetsCollGuid() {
    // Built on the first call and shared from then on, so the returned reference stays valid.
    static const WBxGUID root = [] {
        WBxGUID g;
        g.Data1 = 0xBCB21242u;
        g.Data2 = 0x4935u;
        g.Data3 = 0x1A3Eu;
        const unsigned char tail[8] = {0x74, 0xDA, 0x30, 0xAA, 0x40, 0xDC, 0x24, 0x24};
        std::copy(std::begin(tail), std::end(tail), g.Data4.begin());
        return g;
    }();
    return root;
}
