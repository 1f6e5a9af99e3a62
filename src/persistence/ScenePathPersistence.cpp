// Stored form of the stored scene path and the migration of its older forms.

#include "pke/Containers.h"
#include "pke/Meta.h"
#include "pke/Migration.h"
#include "pke/Segment.h"
#include "pke/ufr/Ref.h"
#include "scene/nodes/SceneNode.h"
#include "scene/paths/PersistentScenePath.h"

namespace {
void SaveNodes(PKeStream& stream, const TNxScenePath& path) { PKeSaveVector(stream, path.Nodes()); }

void LoadNodes(PKeStream& stream, TNxScenePath& path) {
    TNxScenePath::NodeVector nodes;
    PKeLoadVector(stream, nodes);
    path.Clear();
    path.Reserve(nodes.size());
    for (const PKeRef<TNxSceneNode>& node : nodes)
        path.Push(node);
}

void FixNodes(PKeMetaContext& context, TNxScenePath& path) {
    TNxScenePath fixed;
    fixed.Reserve(path.Size());
    for (std::size_t i = 0; i < path.Size(); ++i) {
        PKeRef<TNxSceneNode> node = path[i];
        PKeFixRef(node, context);
        fixed.Push(node);
    }
    path = fixed;
}

// Runs the migrator's registration when the library loads.
[[maybe_unused]] const auto& kMigrator = TNxNonLocalPersistentScenePathToUFRxMigrator::Get();
} // namespace

void TNxPersistentScenePath::Save(PKeStream& stream) const {
    if (m_transient && UFRxRef::IsNull() && !_IsLocal(m_path)) {
        // A transient path builds no reference, but a stream holds nodes of other documents only through one.
        const TNxPersistentScenePath stored(m_path);
        if (!stored.UFRxRef::IsNull()) {
            stored.Save(stream);
            return;
        }
    }
    const bool local = StoresLocalForm();
    stream.Write(local);
    if (local)
        SaveNodes(stream, m_path);
    else
        PKeSaveMember(stream, static_cast<const UFRxRef&>(*this));
}

void TNxPersistentScenePath::Load(PKeStream& stream) {
    m_storedVersion = kVersion;
    SetSource();
    bool local = false;
    stream.Read(local);
    if (local) {
        LoadNodes(stream, m_path);
        m_valid = m_current = m_local = true;
        m_transient = false;
        return;
    }
    PKeLoadMember(stream, static_cast<UFRxRef&>(*this));
    m_valid = m_current = m_local = m_transient = false;
}

void TNxPersistentScenePath::LoadMigrate(PKeStream& stream) {
    const PKeMetaType* meta = stream.GetMetaContext()->GetMT();
    m_storedVersion = meta ? meta->GetRevID() : 0;
    SetSource();
    m_valid = m_current = m_local = m_transient = false;
    if (m_storedVersion == 0)
        LoadNodes(stream, m_path);
    else if (m_storedVersion == 1)
        PKeLoadMember(stream, static_cast<UFRxRef&>(*this));
}

void TNxPersistentScenePath::FixPtrs(PKeMetaContext& context) {
    if (m_local)
        FixNodes(context, m_path);
    else
        UFRxRef::FixPtrs(context);
}

void TNxPersistentScenePath::FixPtrsMigrate(PKeMetaContext& context) {
    // An attribute of an older version calls this for the path it embeds, whatever version that path has.
    if (m_storedVersion == kVersion)
        FixPtrs(context);
    else if (m_storedVersion == 0)
        FixNodes(context, m_path);
    else if (m_storedVersion == 1)
        UFRxRef::FixPtrs(context);
}

WBxResult TNxPersistentScenePath::PostRestore(PKeMetaContext&) { return {}; }

WBxResult TNxPersistentScenePath::PostRestoreMigrate(PKeMetaContext&) {
    if (m_storedVersion != 0)
        return {};
    if (IsOldScenePathLocal()) {
        MigrateFromScenePath();
        return {};
    }
    PKeSegment* segment = PKe::SegmentOf(static_cast<const PKeVMeta*>(this));
    auto& migrator = TNxNonLocalPersistentScenePathToUFRxMigrator::Get();
    auto* context = dynamic_cast<TNxNonLocalPersistentScenePathContext*>(
        segment ? PKe::SegmentMigrationContext(segment, migrator.ContextKey(), false) : nullptr);
    if (context)
        context->Add(this);
    // Without a context the path stays in its old form and is converted on first use.
    return {};
}

WBxResult TNxPersistentScenePath::Clone(TNxPersistentScenePath* clone, PKeCloneCommander* commander) const {
    clone->SetSource();
    clone->m_valid = m_valid;
    clone->m_transient = m_transient;
    clone->m_local = m_local;
    if (StoresLocalForm() || m_transient) {
        // Nodes inside the copy take their clones; the others stay the source's.
        TNxScenePath::NodeVector nodes;
        PKeCloneVector(m_path.Nodes(), nodes, commander, PKeCloneCommander::Follow::kKeep);
        clone->m_path.Clear();
        for (const PKeRef<TNxSceneNode>& node : nodes)
            clone->m_path.Push(node);
        // A path that had nodes but no reference builds its reference on first use.
        clone->m_current = m_local || m_transient;
        return {};
    }
    WBxResult result = clone->UFRxRef::Clone(*this, commander, 2);
    clone->m_current = false;
    return result;
}

// ---- segment migration ----

TNxNonLocalPersistentScenePathToUFRxMigrator::TNxNonLocalPersistentScenePathToUFRxMigrator()
    : PKeSegmentMigrator(L"TNxNonLocalPersistentScenePathToUFRxMigrator") {}

TNxNonLocalPersistentScenePathToUFRxMigrator& TNxNonLocalPersistentScenePathToUFRxMigrator::Get() {
    static auto* migrator = new TNxNonLocalPersistentScenePathToUFRxMigrator(); // registered for the process
    return *migrator;
}

const void* TNxNonLocalPersistentScenePathToUFRxMigrator::ContextKey() const {
    return _GetMeta(static_cast<const TNxPersistentScenePath*>(nullptr));
}

WBxResult TNxNonLocalPersistentScenePathToUFRxMigrator::Migrate(PKeSegmentMigrationContext* context) {
    auto* paths = dynamic_cast<TNxNonLocalPersistentScenePathContext*>(context);
    if (!paths)
        return {};
    for (const PKeRef<PKeVMeta>& ref : paths->Paths())
        if (PKeVMeta* object = ref.GetLoadedTarget())
            static_cast<TNxPersistentScenePath*>(object)->MigrateFromScenePath();
    return {};
}

PKeSegmentMigrationContext* TNxNonLocalPersistentScenePathToUFRxMigrator::AllocateContext(PKeSegment* segment) {
    return new TNxNonLocalPersistentScenePathContext(segment);
}
