// Stored forms and meta types of the texture, dynamic texture and decal attributes.

#include "displaylist/core/DisplayListItem.h"
#include "persistence/MetaTypes.h"
#include "persistence/MigrationPackets.h"
#include "pke/Clone.h"
#include "pke/Containers.h"
#include "pke/Meta.h"
#include "pke/Stowage.h"
#include "pke/Stream.h"
#include "primattr/DecalTexturePrimAttr.h"
#include "primattr/TextureAttrs.h"
#include "scene/nodes/SceneNode.h"

namespace {
constexpr std::uint32_t kCounted = 0xF08;

// With no meta type the answer is 0xFFFF, which lies outside the range 1 to 3 tested by the
// decal's migration, so such data is read as the base part alone.
std::uint16_t StoredVersion(const PKeMetaContext& context) {
    return context.GetMT() ? context.GetMT()->GetRevID() : 0xFFFF;
}
} // namespace

PKeMetaType* _InitMeta(const TNxTexturePrimAttr*) {
    return PKeMeta<TNxTexturePrimAttr>::InitPersistent<TNxPrimitiveAttr>(
        L"TNxTexturePrimAttr", 1, kCounted, {1932785773u, 2109936084u, 2379284496u, 3037350592u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxDynamicTexturePrimAttr*) {
    return PKeMeta<TNxDynamicTexturePrimAttr>::InitPersistent<TNxTexturePrimAttr>(
        L"TNxDynamicTexturePrimAttr", 2, kCounted, {434744209u, 1574965718u, 2388131856u, 3037350592u},
        GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxDecalTexturePrimAttr*) {
    return PKeMeta<TNxDecalTexturePrimAttr>::InitPersistent<TNxDynamicTexturePrimAttr>(
        L"TNxDecalTexturePrimAttr", 4, kCounted, {3150549879u, 1590038998u, 2388131856u, 3037350592u}, GetLibraryGUID(),
        {});
}
// The pointer only selects the overload and is never followed, which is why a null of the right
// type is enough.
PKeMetaType* _GetMeta(const TNxTexturePrimAttr*) { return _InitMeta(static_cast<const TNxTexturePrimAttr*>(nullptr)); }
PKeMetaType* _GetMeta(const TNxDynamicTexturePrimAttr*) {
    return _InitMeta(static_cast<const TNxDynamicTexturePrimAttr*>(nullptr));
}
PKeMetaType* _GetMeta(const TNxDecalTexturePrimAttr*) {
    return _InitMeta(static_cast<const TNxDecalTexturePrimAttr*>(nullptr));
}
// The overload is picked from the static type of `this`, so each class needs its own GetMeta; an
// inherited one would report the base class's meta type.
PKeMetaType* TNxTexturePrimAttr::GetMeta() const { return _GetMeta(this); }
PKeMetaType* TNxDynamicTexturePrimAttr::GetMeta() const { return _GetMeta(this); }
PKeMetaType* TNxDecalTexturePrimAttr::GetMeta() const { return _GetMeta(this); }

// ---- Texture ----

void TNxTexturePrimAttr::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    s.Write(static_cast<std::uint32_t>(m_textureID));
    s.Write(static_cast<std::uint32_t>(m_styleID));
    // The flag tells the reader whether a matrix comes next. The coordinate set follows the
    // optional matrix, so a reader that skips the flag or the matrix would take the wrong bytes
    // for the set.
    s.Write(m_pTransform != nullptr);
    if (m_pTransform)
        PKeSaveData(GetTransform(), s);
    s.Write(static_cast<std::uint32_t>(m_texcoordSet));
}

namespace {
// Reads the part that the current and the older form have in common, up to the optional matrix.
// The coordinate set is left to the caller, as only Load finds one in the stream. Without a stored
// matrix the caller gets the identity.
void LoadTextureFields(PKeStream& s, std::int32_t& textureID, std::int32_t& styleID, BqGeMatrix3d& transform) {
    std::uint32_t id = 0, style = 0;
    s.Read(id);
    s.Read(style);
    textureID = static_cast<std::int32_t>(id);
    styleID = static_cast<std::int32_t>(style);
    bool hasTransform = false;
    s.Read(hasTransform);
    transform = BqGeMatrix3d::kIdentity;
    if (hasTransform)
        PKeLoadData(transform, s);
}
} // namespace

void TNxTexturePrimAttr::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    FreeTransform();
    BqGeMatrix3d transform;
    LoadTextureFields(s, m_textureID, m_styleID, transform);
    SetTransform(transform);
    std::uint32_t set = 0;
    s.Read(set);
    m_texcoordSet = static_cast<std::int32_t>(set);
}

void TNxTexturePrimAttr::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    FreeTransform();
    BqGeMatrix3d transform;
    LoadTextureFields(s, m_textureID, m_styleID, transform);
    SetTransform(transform);
    // The older form has no coordinate set at this level, so nothing is read and the first set is
    // used.
    m_texcoordSet = 0;
}

WBxResult TNxTexturePrimAttr::Clone(TNxTexturePrimAttr* clone, PKeCloneCommander* c) const {
    WBxResult r = PKeCloneBase(this, clone, c);
    clone->m_textureID = m_textureID;
    clone->m_styleID = m_styleID;
    clone->m_texcoordSet = m_texcoordSet;
    // The copy is left without a transform here; PostClone sets it from the source, and only if
    // the base part's PostClone succeeded.
    clone->FreeTransform();
    return r;
}

WBxResult TNxTexturePrimAttr::PostClone(TNxTexturePrimAttr* source, PKeCloneCommander* c) {
    WBxResult r = PKePostCloneBase(this, source, c);
    if (r.IsOk())
        SetTransform(source->GetTransform()); // a matrix of its own
    return r;
}

// ---- Dynamic texture ----

void TNxDynamicTexturePrimAttr::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    // Only a reference to the lead goes into the stream. It comes back as m_storedLead in Load and
    // becomes a counted pointer in FixPtrs.
    s._WriteHelper(static_cast<const PKeVMeta*>(m_spLeadPrimAttr.Get()));
}

void TNxDynamicTexturePrimAttr::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    // Has to follow the base part, which has just read a stored texture id: that id is discarded
    // and the attribute starts with -1.
    SetTextureID(-1);
    m_storedLead = nullptr;
    s.Read(m_storedLead);
}

void TNxDynamicTexturePrimAttr::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    // Revision 0 kept the coordinate set in this part. It must be read to leave the stream at the
    // start of the next part, and it is set after the base part so that it replaces the value
    // given there.
    if (s.GetMetaContext()->GetMT() && s.GetMetaContext()->GetMT()->GetRevID() == 0) {
        std::int32_t set = 0;
        s.Read(set);
        SetTexCoordSet(set);
    }
    m_spLeadPrimAttr = nullptr;
    m_storedLead = nullptr;
    SetTextureID(-1);
}

void TNxDynamicTexturePrimAttr::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    // At this point m_storedLead carries an index in pointer form and must not be followed.
    // PKeObjectAt below turns the index into the object, and the field is cleared so that the
    // index cannot be taken for an object later.
    auto* lead = static_cast<TNxDynamicTexturePrimAttr*>(m_storedLead);
    m_storedLead = nullptr;
    // An attribute cannot lead itself; a use taken and given back here could end it before any holder
    // took one.
    lead = PKeObjectAt<TNxDynamicTexturePrimAttr>(PKeFieldDetail::IndexIn(lead), context);
    if (lead == this)
        lead = nullptr;
    if (lead)
        lead->AddRef(); // one use for this holder
    // Attach takes over the use added above without adding another, so the count rises by exactly
    // one. With no lead the pointer ends up empty.
    m_spLeadPrimAttr.Attach(lead);
}

WBxResult TNxDynamicTexturePrimAttr::PostRestore(PKeMetaContext& context) {
    WBxResult r = PKeRestoreBase(this, context);
    // FixPtrs compares the lead with this object alone, so a longer loop gets past it: if A leads
    // B and B leads A, neither leads itself directly. The chain is therefore followed here. Detach
    // gives up the pointer without releasing it, which leaves the release to be done later.
    if (r.IsOk() && LeadChainMeets(this)) {
        // The load fails; the cycle is opened here so that its attributes can end. The use this one held
        // is dropped once the pass is over, as the failed load ends what it made.
        TNxReleaseAfterRestore(m_spLeadPrimAttr.Detach());
        r = WBxErrorN(1, L"A texture attribute leads itself");
    }
    if (r.IsOk())
        _PostRestore();
    return r;
}

WBxResult TNxDynamicTexturePrimAttr::PostRestoreMigrate(PKeMetaContext& context) {
    // LoadMigrate leaves the lead empty, so there is no chain to follow as PostRestore does.
    const WBxResult result = PKeRestoreBase(this, context);
    _PostRestore();
    return result;
}

WBxResult TNxDynamicTexturePrimAttr::Clone(TNxDynamicTexturePrimAttr* clone, PKeCloneCommander* c) const {
    WBxResult r = PKeCloneBase(this, clone, c);
    c->ClonePtr(m_spLeadPrimAttr, clone->m_spLeadPrimAttr);
    // The texture part's Clone writes the copy's style id straight into the field, so the copy's
    // image resource has to be told of it separately.
    clone->m_pImageResource->SetStyleID(GetStyleID());
    return r;
}

// ---- Decal ----

namespace {
// LoadMapping reads in this same order. The flag stands last, so the form without it is simply
// this one cut short.
void SaveMapping(PKeStream& s, const TNxDecalMappingData& m) {
    PKeSaveData(m.m_pointA, s);
    PKeSaveData(m.m_vectorA, s);
    PKeSaveData(m.m_matrix, s);
    PKeSaveData(m.m_pointB, s);
    PKeSaveData(m.m_vectorB, s);
    s.Write(m.m_modelWidth);
    s.Write(m.m_modelHeight);
    s.Write(m.m_flag);
}
void LoadMapping(PKeStream& s, TNxDecalMappingData& m, bool withFlag) {
    PKeLoadData(m.m_pointA, s);
    PKeLoadData(m.m_vectorA, s);
    PKeLoadData(m.m_matrix, s);
    PKeLoadData(m.m_pointB, s);
    PKeLoadData(m.m_vectorB, s);
    s.Read(m.m_modelWidth);
    s.Read(m.m_modelHeight);
    // Stands for data that has no flag; when there is one, the read below replaces it.
    m.m_flag = true;
    if (withFlag)
        s.Read(m.m_flag);
}
} // namespace

void TNxDecalTexturePrimAttr::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    SaveMapping(s, m_mappingData);
    PKeSaveField(s, m_sketchNode);
    PKeSaveVector(s, m_sketchItems);
    PKeSaveVector(s, m_imageNodes);
    s.Write(m_bTransparent);
}

void TNxDecalTexturePrimAttr::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    LoadMapping(s, m_mappingData, true);
    // The node and item references read here cannot be used until FixPtrs has resolved them.
    PKeLoadField(s, m_sketchNode);
    PKeLoadVector(s, m_sketchItems);
    PKeLoadVector(s, m_imageNodes);
    s.Read(m_bTransparent);
}

void TNxDecalTexturePrimAttr::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    const std::uint16_t stored = StoredVersion(*s.GetMetaContext());
    // Every field gets its default first, because a stored version outside 1 to 3 reads nothing
    // more in this part.
    m_mappingData = TNxDecalMappingData();
    m_sketchNode = nullptr;
    m_sketchItems.clear();
    m_imageNodes.clear();
    m_bTransparent = false;
    // The form grew by one value at a time: version 1 has the mapping without its flag and the
    // references, version 2 adds the mapping flag, and version 3 adds the transparency at the end.
    if (stored >= 1 && stored <= 3) {
        LoadMapping(s, m_mappingData, stored >= 2);
        PKeLoadField(s, m_sketchNode);
        PKeLoadVector(s, m_sketchItems);
        PKeLoadVector(s, m_imageNodes);
        if (stored == 3)
            s.Read(m_bTransparent);
    }
    // Set after the base part so that it replaces whatever style id was stored.
    SetStyleID(TNxTextureStyleIds::kDecal);
}

void TNxDecalTexturePrimAttr::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    PKeFixRef(m_sketchNode, context);
    PKeFixVector(m_sketchItems, context);
    PKeFixVector(m_imageNodes, context);
}

void TNxDecalTexturePrimAttr::FixPtrsMigrate(PKeMetaContext& context) {
    const std::uint16_t stored = StoredVersion(context);
    PKeFixBase(this, context);
    // Must be the same range as in LoadMigrate: only those versions read references, and for the
    // others the fields were emptied and hold nothing to resolve.
    if (stored >= 1 && stored <= 3) {
        PKeFixRef(m_sketchNode, context);
        PKeFixVector(m_sketchItems, context);
        PKeFixVector(m_imageNodes, context);
    }
}

WBxResult TNxDecalTexturePrimAttr::Clone(TNxDecalTexturePrimAttr* clone, PKeCloneCommander* c) const {
    WBxResult r = PKeCloneBase(this, clone, c);
    clone->m_mappingData = m_mappingData;
    // The sketch and the image nodes are the scene's: a copy takes their clones when the copy makes
    // them, and the same nodes otherwise.
    c->CloneRef(m_sketchNode, clone->m_sketchNode, PKeCloneCommander::Follow::kKeep);
    PKeCloneVector(m_sketchItems, clone->m_sketchItems, c, PKeCloneCommander::Follow::kKeep);
    PKeCloneVector(m_imageNodes, clone->m_imageNodes, c, PKeCloneCommander::Follow::kKeep);
    clone->m_bTransparent = m_bTransparent;
    return r;
}

// Goes from base to derived, as each class names the one before it as its base.
void TNxRegisterTextureAttrMetaTypes() {
    _InitMeta(static_cast<const TNxTexturePrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxDynamicTexturePrimAttr*>(nullptr));
    _InitMeta(static_cast<const TNxDecalTexturePrimAttr*>(nullptr));
}
