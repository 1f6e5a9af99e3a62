/*
 * Binds an attribute to one occurrence and lists occurrences it does not apply to, both kept as
 * stored path objects behind plain references. The references do not delete what they point at, so
 * paths are made, copied and deleted explicitly here, in the attribute's own segment. Readers go
 * through PathOf and ask the stored path for its current scene path, which is empty when it does
 * not resolve. The transient flag belongs to the attribute and is passed on to its paths, so the
 * two have to be kept in step.
 */
#include "scene/attributes/OccSpecAttribute.h"

#include "pke/Database.h"
#include "pke/Dump.h"
#include "pke/Segment.h"
#include "scene/nodes/SceneNode.h"
#include "scene/paths/PersistentScenePath.h"
#include "win/String.h"
#include "xmlexport/XMLContext.h"

namespace {
// Leaves `ref` pointing at the deleted object, so the caller has to null or drop it. A reference
// without a loaded target is passed over.
void DeletePath(const PKeRef<TNxPersistentScenePath>& ref) {
    if (PKeVMeta* path = ref.GetLoadedTarget())
        delete path;
}

TNxPersistentScenePath* PathOf(const PKeRef<TNxPersistentScenePath>& ref) {
    PKeVMeta* target = ref.GetLoadedTarget();
    return target ? static_cast<TNxPersistentScenePath*>(target) : nullptr;
}

/// The dump block of one stored path.
void DumpPath(CStringArray& lines, const wchar_t* title, const TNxPersistentScenePath& path) {
    const TNxScenePath& scenePath = path.ScenePath(false);
    // A path that gives no nodes is reduced to two lines, the title and its state; "has target"
    // then means that the reference is there but does not resolve.
    if (scenePath.Empty()) {
        lines.Add(title);
        lines.Add(path.IsNull() ? L"(null)" : path.HasTarget() ? L"(has target)" : L"(no target)");
        return;
    }
    bool first = true;
    for (const PKeRef<TNxSceneNode>& ref : scenePath.Nodes()) {
        lines.Add(first ? title : L"    ...");
        first = false;
        CString line;
        if (TNxSceneNode* node = static_cast<TNxSceneNode*>(ref.GetLoadedTarget())) {
            CString name;
            TNxSceneNodeUtil::GetPointerClassName(node, name);
            line.Format(L"%s @ 0x%08lx", name, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(node)));
        } else if (ref.HasTarget()) {
            PKeDatabase* database = PKe::DatabaseOf(ref);
            line.Format(L"Unloaded Ref to %s", database ? database->GetName() : WBxString16(L"?"));
        } else {
            line = L"Bad Ref (no target)";
        }
        lines.Add(line);
    }
}

WBxString16 NodeDumpName(const PKeRef<TNxSceneNode>& ref) {
    TNxSceneNode* node = ref.GetTarget();
    return node ? node->Dump_SceneName() : WBxString16(L"[NULL]");
}
} // namespace

TNxOccSpecAttribute::TNxOccSpecAttribute() = default;

TNxOccSpecAttribute::TNxOccSpecAttribute(const PKeStream* stream) : TNxAttribute(stream) {}

TNxOccSpecAttribute::TNxOccSpecAttribute(const TNxOccSpecAttribute& other) : TNxAttribute(other) {
    CopyPathsFrom(other);
}

TNxOccSpecAttribute& TNxOccSpecAttribute::operator=(const TNxOccSpecAttribute& other) {
    if (this == &other)
        return *this;
    TNxAttribute::operator=(other);
    // The old paths go first: CopyPathsFrom overwrites the pending reference without deleting its
    // target and appends to the exception paths. On self-assignment this would destroy the source,
    // hence the test above.
    DestroyPending();
    ClearExceptionPaths();
    CopyPathsFrom(other);
    return *this;
}

TNxOccSpecAttribute::~TNxOccSpecAttribute() {
    DestroyPending();
    ClearExceptionPaths();
}

void TNxOccSpecAttribute::CopyPathsFrom(const TNxOccSpecAttribute& other) {
    // Must come first, as MakePath gives the new paths this object's flag.
    m_transient = other.m_transient;
    if (const TNxPersistentScenePath* pending = other.GetPersistentOccurrencePath())
        m_pendingPath = MakePath(pending);
    for (const PKeRef<TNxPersistentScenePath>& ref : other.m_exceptionPaths) {
        // Null references are dropped, so indices can shift: with the second of three missing, the
        // third becomes index 1 in the copy.
        if (const TNxPersistentScenePath* path = PathOf(ref))
            m_exceptionPaths.push_back(MakePath(path));
    }
}

TNxPersistentScenePath* TNxOccSpecAttribute::MakePath(const TNxPersistentScenePath* copyOf) const {
    PKeSegment* segment = PKe::SegmentOf(this);
    PKeMetaType* meta = _GetMeta(static_cast<const TNxPersistentScenePath*>(nullptr));
    TNxPersistentScenePath* path =
        copyOf ? new (meta, segment) TNxPersistentScenePath(*copyOf) : new (meta, segment) TNxPersistentScenePath();
    path->SetTransient(m_transient);
    return path;
}

void TNxOccSpecAttribute::DestroyPending() {
    DeletePath(m_pendingPath);
    // Without this the next DestroyPending, at the latest in the destructor, would delete the same
    // path again.
    m_pendingPath = nullptr;
}

// Paths are compared by what they resolve to now, not by the stored references, and the transient
// flag is left out.
bool TNxOccSpecAttribute::operator==(const TNxOccSpecAttribute& other) const {
    if (!TNxAttribute::operator==(other))
        return false;
    if (*GetOccurrencePath() != *other.GetOccurrencePath())
        return false;
    if (GetExceptionPaths().size() != other.GetExceptionPaths().size())
        return false;
    for (std::size_t i = 0; i < m_exceptionPaths.size(); ++i) {
        const TNxPersistentScenePath* mine = PathOf(m_exceptionPaths[i]);
        const TNxPersistentScenePath* theirs = other.GetPersistentExceptionPath(i);
        if (!theirs)
            return false;
        const TNxScenePath& a = mine ? mine->ScenePath(false) : TNxScenePath::EmptyPath();
        if (a != theirs->ScenePath(false))
            return false;
    }
    return true;
}

void TNxOccSpecAttribute::Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const {
    TNxAttribute::Dump_Children(type, label, children);
    auto nodeOf = [](const PKeRef<TNxSceneNode>& ref) -> IDumpObj* {
        return static_cast<IDumpObj*>(static_cast<PKeVMeta*>(ref.GetTarget()));
    };
    if (type == eReferencedChildren) {
        label = L"PendingPath";
        if (const TNxPersistentScenePath* pending = GetPersistentOccurrencePath())
            for (const PKeRef<TNxSceneNode>& ref : pending->ScenePath(false).Nodes())
                children.push_back(nodeOf(ref));
    } else if (type == 2) {
        label = L"ExceptionPaths";
        const PathVector paths = GetExceptionPaths();
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // A null child separates the paths: one path of nodes a and b followed by one of node
            // c gives a, b, null, c.
            if (i > 0)
                children.push_back(nullptr);
            for (const PKeRef<TNxSceneNode>& ref : paths[i].Nodes())
                children.push_back(nodeOf(ref));
        }
    }
}

void TNxOccSpecAttribute::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxAttribute::Dump_Attributes(attrs);
    if (const TNxPersistentScenePath* pending = GetPersistentOccurrencePath())
        for (const PKeRef<TNxSceneNode>& ref : pending->ScenePath(false).Nodes())
            attrs.AddAttr(L"PendingPath", NodeDumpName(ref));
    for (const TNxScenePath& path : GetExceptionPaths())
        for (const PKeRef<TNxSceneNode>& ref : path.Nodes())
            attrs.AddAttr(L"ExceptionPath", NodeDumpName(ref));
    attrs.AddAttrBool(L"Transient", m_transient);
}

// The caller does not own the result and should not keep it across a change of the pending path,
// which may delete the stored path behind it.
const TNxScenePath* TNxOccSpecAttribute::GetOccurrencePath() const {
    const TNxPersistentScenePath* pending = GetPersistentOccurrencePath();
    return pending ? &pending->ScenePath(false) : &TNxScenePath::EmptyPath();
}

// Positions here are not stored indices: counting from 0, with stored path 1 of three unresolved,
// result 1 is stored path 2. GetPersistentExceptionPath takes the stored index.
TNxAttribute::PathVector TNxOccSpecAttribute::GetExceptionPaths() const {
    PathVector paths;
    paths.reserve(m_exceptionPaths.size());
    for (const PKeRef<TNxPersistentScenePath>& ref : m_exceptionPaths) {
        const TNxPersistentScenePath* path = PathOf(ref);
        if (!path)
            continue;
        const TNxScenePath& scenePath = path->ScenePath(false);
        if (!scenePath.Empty())
            paths.push_back(scenePath);
    }
    return paths;
}

// Works on the stored paths instead of GetExceptionPaths, so unresolved ones are listed too, with
// their state.
void TNxOccSpecAttribute::AddPathsToDump(CStringArray& lines) const {
    if (const TNxPersistentScenePath* pending = GetPersistentOccurrencePath())
        DumpPath(lines, L"occurrence pending path", *pending);
    for (const PKeRef<TNxPersistentScenePath>& ref : m_exceptionPaths)
        if (const TNxPersistentScenePath* path = PathOf(ref))
            DumpPath(lines, L"occurrence except path", *path);
}

void TNxOccSpecAttribute::AddToDump(CStringArray& lines) const {
    TNxAttribute::AddToDump(lines);
    AddPathsToDump(lines);
}

void TNxOccSpecAttribute::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kAttr);
    node[TNxXMLKeys::kTypeAttr] = L"TNxOccSpecAttribute";
    context->nextIsBase();
    TNxAttribute::AddToXML(context);
    const TNxPersistentScenePath* pending = GetPersistentOccurrencePath();
    // An unresolved pending path is left out entirely; a resolved one becomes its nodes' class
    // names in path order, joined by commas.
    if (pending && !GetOccurrencePath()->Empty()) {
        TNxXMLContext::XMLNode member = context->makeNewNode(TNxXMLKeys::kMember);
        member[TNxXMLKeys::kName] = L"m_pPendingPath";
        WBxString16 text;
        for (const PKeRef<TNxSceneNode>& ref : GetOccurrencePath()->Nodes()) {
            if (!text.IsEmpty())
                text += L", ";
            CString name;
            TNxSceneNodeUtil::GetPointerClassName(static_cast<PKeVMeta*>(ref.GetTarget()), name);
            text += WBxString16(name.GetString());
        }
        member.setText(text);
    }
}

bool TNxOccSpecAttribute::HasBadPendingPathTarget() const {
    const TNxPersistentScenePath* pending = GetPersistentOccurrencePath();
    if (!pending || pending->IsNull())
        return false;
    if (!pending->HasTarget())
        return true;
    // A reference whose occurrence cannot be reached now (its instance suppressed or removed, its target moved
    // out of the part) names no occurrence: the empty path it answers must not widen the attribute from that
    // occurrence to the holder's whole subtree.
    return pending->ScenePath(false).Empty() && !pending->HasValidPath();
}

// Asks only whether a target exists. An exception path that has one but does not resolve is not
// reported, and GetExceptionPaths leaves it out.
bool TNxOccSpecAttribute::HasBadExceptionPathTarget() const {
    for (const PKeRef<TNxPersistentScenePath>& ref : m_exceptionPaths) {
        const TNxPersistentScenePath* path = PathOf(ref);
        if (path && !path->IsNull() && !path->HasTarget())
            return true;
    }
    return false;
}

// Takes a revision in every case, even if there was no path to remove. An existing path object is
// reused, so a pointer from GetPersistentOccurrencePath survives a change to another valid path.
void TNxOccSpecAttribute::SetPendingPath(const TNxScenePath& path) {
    Changed();
    if (!path.IsValid()) {
        DestroyPending();
        return;
    }
    TNxPersistentScenePath* pending = GetPersistentOccurrencePath();
    if (!pending) {
        pending = MakePath(nullptr);
        m_pendingPath = pending;
    }
    pending->SetTransient(m_transient);
    *pending = path;
}

// Duplicates are not looked for: the same path added twice is stored twice, and
// RemoveExceptionPath then takes off one.
void TNxOccSpecAttribute::AddExceptionPath(const TNxScenePath& path) {
    if (!path.IsValid())
        return;
    PKeMetaType* meta = _GetMeta(static_cast<const TNxPersistentScenePath*>(nullptr));
    m_exceptionPaths.push_back(new (meta, PKe::SegmentOf(this)) TNxPersistentScenePath(path, m_transient));
    Changed();
}

void TNxOccSpecAttribute::AddExceptionPaths(const PathVector& paths) {
    for (const TNxScenePath& path : paths)
        AddExceptionPath(path);
}

void TNxOccSpecAttribute::RemoveExceptionPath(const TNxScenePath& path) {
    if (!path.IsValid())
        return;
    for (auto it = m_exceptionPaths.begin(); it != m_exceptionPaths.end(); ++it) {
        const TNxPersistentScenePath* stored = PathOf(*it);
        if (!stored)
            continue;
        const TNxScenePath& scenePath = stored->ScenePath(false);
        // An unresolved path cannot match, so it stays in the list until ClearExceptionPaths.
        if (!scenePath.Empty() && scenePath == path) {
            // Copied because erase ends the life of `*it`. The list is closed up before the path
            // is deleted, and the loop has to stop here since `it` is no longer valid.
            const PKeRef<TNxPersistentScenePath> removed = *it;
            m_exceptionPaths.erase(it);
            DeletePath(removed);
            Changed();
            return;
        }
    }
}

// The swap empties the list before a path is deleted, so code run by the deletes finds no dangling
// references in it. `paths` still counts the references afterwards, which is how the change is
// noticed.
void TNxOccSpecAttribute::ClearExceptionPaths() {
    StoredPaths paths;
    paths.swap(m_exceptionPaths);
    for (const PKeRef<TNxPersistentScenePath>& ref : paths)
        DeletePath(ref);
    if (!paths.empty())
        Changed();
}

// Takes no revision itself: which paths are stored stays the same.
void TNxOccSpecAttribute::InvalidatePaths() {
    if (TNxPersistentScenePath* pending = GetPersistentOccurrencePath())
        pending->Invalidate();
    for (const PKeRef<TNxPersistentScenePath>& ref : m_exceptionPaths)
        if (TNxPersistentScenePath* path = PathOf(ref))
            path->Invalidate();
}

bool TNxOccSpecAttribute::SkipInLWG() const { return false; }

TNxPersistentScenePath* TNxOccSpecAttribute::GetPersistentOccurrencePath() const { return PathOf(m_pendingPath); }

// Null can mean an index past the end or a reference without a loaded target, so a loop up to the
// count must still test each result.
TNxPersistentScenePath* TNxOccSpecAttribute::GetPersistentExceptionPath(std::size_t index) const {
    return index < m_exceptionPaths.size() ? PathOf(m_exceptionPaths[index]) : nullptr;
}

UFRxOccurrence* TNxOccSpecAttribute::GetUFRxOccurrence() const {
    const TNxPersistentScenePath* pending = GetPersistentOccurrencePath();
    return pending ? pending->Occurrence() : nullptr;
}

bool TNxOccSpecAttribute::IsLocal() const {
    const TNxPersistentScenePath* pending = GetPersistentOccurrencePath();
    return !pending || pending->IsLocal();
}

// New paths take the flag from the member when they are made; those already stored have to be told
// one by one. Changed is not called here.
void TNxOccSpecAttribute::SetTransient(bool transient) {
    m_transient = transient;
    if (TNxPersistentScenePath* pending = GetPersistentOccurrencePath())
        pending->SetTransient(transient);
    for (const PKeRef<TNxPersistentScenePath>& ref : m_exceptionPaths)
        if (TNxPersistentScenePath* path = PathOf(ref))
            path->SetTransient(transient);
}
