// Stored forms and meta types of the mesh items.

#include "appearance/preferences/DebugPreferences.h"
#include "bqge/Point2d.h"
#include "bqge/Vector3d.h"
#include "displaylist/items/EnhancedMesh.h"
#include "displaylist/items/IndexedMesh.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/items/MeshSilhouettes.h"
#include "persistence/MetaTypes.h"
#include "pke/Clone.h"
#include "pke/Containers.h"
#include "pke/Meta.h"
#include "pke/Stowage.h"
#include "pke/Stream.h"
#include "qg/ValueMetas.h"

// ---- Meta types, a row per class ----

PKeMetaType* _InitMeta(const TNxDisplayListIndexedMesh*) {
    return PKeMeta<TNxDisplayListIndexedMesh>::InitPersistent<TNxDisplayListItem>(
        L"TNxDisplayListIndexedMesh", 1, 0xF18, {3790301276u, 2483556820u, 2381971472u, 3041377272u}, GetLibraryGUID(),
        {});
}
PKeMetaType* _InitMeta(const TNxDisplayListMesh*) {
    // Revisions 0 to 4 are read by LoadMigrate, which branches on the number. The getters name the
    // embedded types for points, normals and texture coordinates.
    return PKeMeta<TNxDisplayListMesh>::InitPersistent<TNxDisplayListItem>(
        L"TNxDisplayListMesh", 5, 0xF18, {2812194002u, 3263238609u, 2325938272u, 2966318004u}, GetLibraryGUID(),
        {[] { return _GetMeta(static_cast<const QGxPoint3f*>(nullptr)); },
         [] { return _GetMeta(static_cast<const QGxVector3f*>(nullptr)); },
         [] { return _GetMeta(static_cast<const QGxTexCoord2*>(nullptr)); }});
}
PKeMetaType* _InitMeta(const TNxDisplayListEnhancedMesh*) {
    return PKeMeta<TNxDisplayListEnhancedMesh>::InitPersistent<TNxDisplayListMesh>(
        L"TNxDisplayListEnhancedMesh", 3, 0xF18, {3617248243u, 3668920181u, 2335877132u, 3228126347u}, GetLibraryGUID(),
        {});
}

PKeMetaType* _InitMeta(const TNxDisplayListMeshSilhouettes*) {
    return PKeMeta<TNxDisplayListMeshSilhouettes>::InitPersistent<PKeIDed>(
        L"TNxDisplayListMeshSilhouettes", 1, 0xF18, {1580048257u, 2608009682u, 2541853692u, 156269656u},
        GetLibraryGUID(), {});
}

PKeMetaType* _GetMeta(const TNxDisplayListMeshSilhouettes*) {
    return _InitMeta(static_cast<const TNxDisplayListMeshSilhouettes*>(nullptr));
}
PKeMetaType* TNxDisplayListMeshSilhouettes::GetMeta() const { return _GetMeta(this); }
PKeMetaType* _GetMeta(const TNxDisplayListIndexedMesh*) {
    return _InitMeta(static_cast<const TNxDisplayListIndexedMesh*>(nullptr));
}
PKeMetaType* TNxDisplayListIndexedMesh::GetMeta() const { return _GetMeta(this); }
PKeMetaType* _GetMeta(const TNxDisplayListMesh*) { return _InitMeta(static_cast<const TNxDisplayListMesh*>(nullptr)); }
PKeMetaType* _GetMeta(const TNxDisplayListEnhancedMesh*) {
    return _InitMeta(static_cast<const TNxDisplayListEnhancedMesh*>(nullptr));
}
PKeMetaType* TNxDisplayListMesh::GetMeta() const { return _GetMeta(this); }

void TNxRegisterMeshMetaTypes() {
    _InitMeta(static_cast<const TNxDisplayListIndexedMesh*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListMesh*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListEnhancedMesh*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListMeshSilhouettes*>(nullptr));
}

namespace {

// Gives the revision that the LoadMigrate methods below branch on, or 0 when the context has no
// meta type.
std::uint16_t StoredVersion(PKeStream& s) {
    const PKeMetaType* mt = s.GetMetaContext()->GetMT();
    return mt ? mt->GetRevID() : 0;
}

} // namespace

// ---- Mesh ----

void TNxDisplayListMesh::Save(PKeStream& s) const {
    // Under multi-segment saving the proxy lives in another segment: the mesh lets go of it.
    if (TNxDebugPreferences::GetUseMultiSeg() && GetModelProxy())
        const_cast<TNxDisplayListMesh*>(this)->SetModelProxy(nullptr);
    // The item part writes the model proxy, so the proxy has to be dropped before this call. The
    // change is made to the mesh itself despite the const: after such a save it has no proxy.
    PKeSaveBase(this, s);
    TexCoordVector persistent{};
    // Transient texture coordinate sets must not reach the record. The persistent ones are
    // gathered in a local vector, and m_TexCoords keeps all its sets.
    if (m_NumTransientTexCoordSets > 0) {
        std::vector<QGxTexCoord2> coords;
        GetPersistentTextureCoordinates(coords);
        persistent.assign(coords.begin(), coords.end());
    }
    PKeFieldSaver io{s};
    // StoredFields serves saving and loading alike, which keeps the two orders equal. It is not
    // const for that reason, hence the cast.
    auto* self = const_cast<TNxDisplayListMesh*>(this);
    // Both choices are vectors of the same type, so the expression refers to one of them without
    // copying it.
    self->StoredFields(io, m_NumTransientTexCoordSets > 0 ? persistent : self->m_TexCoords);
}

void TNxDisplayListMesh::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    PKeFieldLoader io{s};
    StoredFields(io, m_TexCoords);
    // What was stored is persistent by definition, so no transient sets are counted. The caches
    // are reset because they belong to the data held before the load.
    m_NumTransientTexCoordSets = 0;
    ResetCaches();
}

void TNxDisplayListMesh::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    const std::uint16_t version = StoredVersion(s);
    PKeLoadVector(s, m_Points);
    PKeLoadVector(s, m_Connectivity);
    // Revisions 0 and 1 hold normals as doubles and no texture coordinates, 2 adds texture
    // coordinates as doubles, 3 has normals as floats but texture coordinates still as doubles,
    // and 4 has floats for both.
    if (version <= 3) {
        if (version == 3) {
            PKeLoadVector(s, m_Normals);
        } else {
            // The double normals go through a local vector and are narrowed to float one at a
            // time; values beyond float precision are rounded.
            std::vector<BqGeVector3d> normals;
            PKeLoadVector(s, normals);
            m_Normals.clear();
            m_Normals.reserve(normals.size());
            for (const BqGeVector3d& n : normals)
                m_Normals.emplace_back(static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z));
        }
        if (version >= 2) {
            std::vector<BqGePoint2d> coords;
            PKeLoadVector(s, coords);
            m_TexCoords.clear();
            m_TexCoords.reserve(coords.size());
            for (const BqGePoint2d& t : coords)
                m_TexCoords.emplace_back(static_cast<float>(t.x), static_cast<float>(t.y));
        }
    } else {
        PKeLoadVector(s, m_Normals);
        PKeLoadVector(s, m_TexCoords);
    }
    // From here the layout is the same for the migrated revisions, except for the silhouettes at
    // the end of revision 0.
    s.Read(m_Style);
    PKeLoadVector(s, m_MultiplePrimLen);
    void* silhouettes = nullptr;
    if (version == 0)
        s.Read(silhouettes); // that version's silhouettes object, with its edges; resolved at fix-up
    // The scales are not in these records, so they are set to zero rather than left from before.
    m_TexCoordScaleU = 0.0f;
    m_TexCoordScaleV = 0.0f;
    m_NumTransientTexCoordSets = 0;
    ResetCaches();
    // Cleared first, so only a revision 0 record that names silhouettes leaves a target. The
    // pointer read above holds an index, which is why it is cast to a number and not followed.
    m_pSilhouettes = PKeRef<TNxDisplayListMeshSilhouettes>();
    if (version == 0 && silhouettes)
        m_pSilhouettes.SetTargetIndex(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(silhouettes)));
}

void TNxDisplayListMesh::FixPtrsMigrate(PKeMetaContext& context) {
    PKeFixBase(this, context);
    // The mesh destroys its silhouettes, and they read its points: they are its own and belong to it.
    PKeFixOwnedRef(m_pSilhouettes, this, context);
    // The back link can be set only after the reference is resolved. The silhouettes depend on
    // this call, since their own fix-up discards the stored mesh. Without silhouettes there is
    // nothing to link.
    if (TNxDisplayListMeshSilhouettes* silhouettes = m_pSilhouettes.GetTarget())
        silhouettes->SetMesh(this);
}

WBxResult TNxDisplayListMesh::Clone(TNxDisplayListMesh* copy, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, copy, commander);
    CopyMeshData(*copy);
    // The copy has its own id vector, empty if the source has none, so it is never null after
    // cloning.
    copy->m_pIds = std::make_unique<IdVector>();
    if (m_pIds)
        copy->m_pIds->assign(m_pIds->begin(), m_pIds->end());
    // The geometry resource is not shared with the source; the copy starts without one.
    copy->m_pGeometryResource.reset();
    return result;
}

// ---- Silhouettes ----

void TNxDisplayListMeshSilhouettes::LoadMigrate(PKeStream& s) {
    // Version 0 kept the full edges and the mesh they belong to.
    PKeLoadBase(this, s);
    // This is still an index. It is kept until FixPtrsMigrate and must not be followed as a mesh.
    s.Read(m_storedMesh);
    std::int32_t count = 0;
    s.Read(count);
    m_LegacyEdges.clear();
    // A negative count reads no edges, and a stream failure stops the loop early.
    for (std::int32_t i = 0; i < count && s.IsOk(); ++i) {
        // An edge is two signed vertex numbers followed by two normals. They become unsigned in
        // memory, so a stored -1 turns into 4294967295.
        std::int32_t a = 0, b = 0;
        FullEdgeRecord edge;
        s.Read(a);
        s.Read(b);
        PKeLoadMember(s, edge.n1);
        PKeLoadMember(s, edge.n2);
        edge.a = static_cast<std::uint32_t>(a);
        edge.b = static_cast<std::uint32_t>(b);
        m_LegacyEdges.push_back(edge);
    }
}

void TNxDisplayListMeshSilhouettes::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context); // the mesh that holds them, if any, sets itself in its own fix-up
}

void TNxDisplayListMeshSilhouettes::FixPtrsMigrate(PKeMetaContext& context) {
    PKeFixBase(this, context);
    // The mesh they belong to is the mesh that holds them, which says so in its own fix-up: a stored mesh
    // that is another would be read after it is gone.
    PKeObjectAt<TNxDisplayListMesh>(PKeFieldDetail::IndexIn(m_storedMesh), context);
    // Cleared because it holds the stored index, not an address. The link in use is the one the
    // mesh sets through SetMesh.
    m_storedMesh = nullptr;
}

// ---- Enhanced mesh ----

void TNxDisplayListEnhancedMesh::Save(PKeStream& s) const { PKeSaveFields(this, s); }
void TNxDisplayListEnhancedMesh::Load(PKeStream& s) { PKeLoadFields(this, s); }

void TNxDisplayListEnhancedMesh::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    const std::uint16_t version = StoredVersion(s);
    if (version == 0) {
        // Revision 0 holds full vectors where the class now keeps packed words. The flags lie
        // between normals and curvatures, so the three reads must stay in this order.
        NormalVector normals{}, curvatures{};
        PKeLoadVector(s, normals);
        PKeLoadVector(s, m_EdgeFlags);
        PKeLoadVector(s, curvatures);
        m_EdgeNormals.clear();
        // Normals and curvatures are packed differently: PackNormal here, PackUV for the
        // curvatures below.
        for (const QGxVector3f& n : normals)
            m_EdgeNormals.push_back(PackNormal(n));
        m_InternalCurvatures.clear();
        for (const QGxVector3f& c : curvatures)
            m_InternalCurvatures.push_back(PackUV(c));
        return;
    }
    // Later revisions already have the present field order with packed words, so the normal field
    // list reads them. Only the meaning of the words has to be converted afterwards.
    PKeFieldLoader io{s};
    Fields(io);
    // Revision 1 normals use an older packing and are unpacked and packed again. Those of revision
    // 2 are already in the present form and stay untouched.
    if (version == 1)
        for (std::uint32_t& w : m_EdgeNormals)
            w = PackNormal(UnpackNormalVersion1(w));
    // Curvatures need converting for both revisions: they were packed as normals, in the old way
    // for 1 and the present way for 2, and now use PackUV.
    for (std::uint32_t& w : m_InternalCurvatures)
        w = PackUV(version == 1 ? UnpackNormalVersion1(w) : UnpackNormal(w));
}

WBxResult TNxDisplayListEnhancedMesh::Clone(TNxDisplayListEnhancedMesh* copy, PKeCloneCommander* commander) const {
    return PKeCloneFields(this, copy, commander);
}

// ---- Indexed mesh ----

void TNxDisplayListIndexedMesh::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    // Save, Load and FixPtrs all go through ForEachSlot, so they meet the slots in the same order.
    // It hands out changeable references, hence the cast, though saving changes nothing.
    const_cast<TNxDisplayListIndexedMesh*>(this)->ForEachSlot(
        [&](auto*& slot, EDataSetType) { s._WriteHelper(static_cast<const PKeVMeta*>(slot)); });
    s.Write(static_cast<std::int32_t>(m_meshStyle));
    PKeSaveVector(s, m_stripLengths);
    s.Write(static_cast<std::int32_t>(m_normalBinding));
    s.Write(static_cast<std::int32_t>(m_colorBinding));
}

void TNxDisplayListIndexedMesh::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    // The slots have different pointer types; the decltype gives each its own type for the cast.
    // Until FixPtrs runs they hold indices and must not be followed.
    ForEachSlot([&](auto*& slot, EDataSetType) {
        void* stored = nullptr;
        s.Read(stored);
        slot = static_cast<std::remove_reference_t<decltype(slot)>>(stored);
    });
    s.Read(m_meshStyle);
    PKeLoadVector(s, m_stripLengths);
    std::int32_t normal = 0, color = 0;
    s.Read(normal);
    s.Read(color);
    m_normalBinding = static_cast<QGxDrawTarget::ENormalBinding>(normal);
    m_colorBinding = static_cast<QGxDrawTarget::EColorBinding>(color);
    // Neither value is in the record. No image is selected after a load, and the pre-check flag
    // goes back to 1.
    m_imageIndex = -1;
    m_bPreCheck = 1;
}

void TNxDisplayListIndexedMesh::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    // Version 0 stored eight pointers to data sets of an older kind, which are not read back.
    for (int i = 0; i < 8; ++i) {
        // Read only to move the stream past the old pointers.
        void* dropped = nullptr;
        s.Read(dropped);
    }
    // With empty slots and no strip lengths, a mesh from revision 0 comes back without geometry,
    // as triangles with one overall color and normals per vertex.
    ForEachSlot([](auto*& slot, EDataSetType) { slot = nullptr; });
    m_meshStyle = QGxDrawTarget::eTriangles;
    m_colorBinding = QGxDrawTarget::eOverallColor;
    m_normalBinding = QGxDrawTarget::ePerVertexNormals;
    m_stripLengths.clear();
    m_imageIndex = -1;
    m_bPreCheck = 1;
}

void TNxDisplayListIndexedMesh::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    ForEachSlot([&](auto*& slot, EDataSetType) { PKeFixPtr(slot, context); });
}

WBxResult TNxDisplayListIndexedMesh::Clone(TNxDisplayListIndexedMesh* copy, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, copy, commander);
    // The sets are listed by hand here instead of through ForEachSlot, so a new slot needs its own
    // line or the copy will not receive it.
    commander->ClonePtr(m_pCoordSet, copy->m_pCoordSet);
    commander->ClonePtr(m_pCoordIndexSet, copy->m_pCoordIndexSet);
    commander->ClonePtr(m_pNormalSet, copy->m_pNormalSet);
    commander->ClonePtr(m_pNormalIndexSet, copy->m_pNormalIndexSet);
    commander->ClonePtr(m_pColorSet, copy->m_pColorSet);
    commander->ClonePtr(m_pColorIndexSet, copy->m_pColorIndexSet);
    commander->ClonePtr(m_pTexCoordSet, copy->m_pTexCoordSet);
    commander->ClonePtr(m_pTexCoordIndexSet, copy->m_pTexCoordIndexSet);
    copy->m_meshStyle = m_meshStyle;
    copy->m_stripLengths.assign(m_stripLengths.begin(), m_stripLengths.end());
    copy->m_normalBinding = m_normalBinding;
    copy->m_colorBinding = m_colorBinding;
    copy->m_pImageSet = m_pImageSet; // shared with the source
    // The index still fits because the copy uses the same image set.
    copy->m_imageIndex = m_imageIndex;
    // Set to 1 as after a load, whatever the source holds.
    copy->m_bPreCheck = 1;
    return result;
}
