// Stored forms of the attributes that refer to styles of the document's style library: the colour-style
// attributes and the layer attribute. A style reference is read and cloned without counting; the
// attribute's restore or post-clone counts it, once.

#include "jp/LayerMigration.h"
#include "persistence/MetaTypes.h"
#include "pke/Clone.h"
#include "pke/Containers.h"
#include "pke/Database.h"
#include "pke/Meta.h"
#include "pke/Migration.h"
#include "pke/PreventKoppelChecks.h"
#include "pke/Segment.h"
#include "pke/Stream.h"
#include "primattr/ColorStyleAttrs.h"
#include "primattr/LayerPrimAttr.h"
#include "wbx/Host.h"

namespace {

// Moves the style references of these attributes through loading and cloning while keeping the
// styles' use counts right. On load the reference is read, then resolved in FixPtrs, and only the
// restore step counts it, because the style can't be reached earlier. On cloning, Clone fills in
// the reference and PostClone counts it. Data of older versions takes the LoadMigrate and
// PostRestoreMigrate route, which branches on the stored revision number and supplies defaults for
// fields that version did not have.
std::uint16_t StoredVersion(const PKeMetaContext& context) {
    return context.GetMT() ? context.GetMT()->GetRevID() : 0xFFFF;
}
// Without a meta context or meta type the answer is 0xFFFF. That lies above every version tested
// here, so such data skips the "version or older" repairs, while the layer's "version or newer"
// tests read all its fields.
std::uint16_t StoredVersion(const PKeStream& s) {
    const PKeMetaType* mt = s.GetMetaContext() ? s.GetMetaContext()->GetMT() : nullptr;
    return mt ? mt->GetRevID() : 0xFFFF;
}

/// Counts `owner` as a user of the style its reference leads to, when that style is loaded.
void CountAfterRestore(const JPxStyleRefBase& ref, const void* owner) {
    const PKeRef<FWxStyle> style = ref.GetStyleRef();
    // Tested before GetTarget, so a style that is not loaded is left alone and stays uncounted
    // here.
    if (!style.IsLoaded())
        return;
    if (FWxStyle* target = style.GetTarget()) {
        // The guard needs a name: it then lasts to the end of the block and covers the increment,
        // whereas an unnamed temporary would be gone before it.
        const PKePreventKoppelChecks scope;
        target->IncrementUseCountAfterReset(owner);
    }
}

/// The plain reference a clone holds: the same style within its document, a copy of it in another.
void CloneStyleRef(const PKeVMeta* source, const PKeVMeta* clone, const PKeRefBase& from, PKeRefBase& to,
                   PKeCloneCommander* commander) {
    // When CloneStyleReference returns true, the commander sets the clone's reference and this
    // local value goes unused. When it returns false, this value is the finished reference.
    PKeRef<FWxStyle> out;
    if (JPxStyleUtil::CloneStyleReference(source, clone, PKeRef<FWxStyle>(from), out, commander))
        commander->CloneRef(from, to, PKeCloneCommander::Follow::kKeep);
    else
        to = out;
}

} // namespace

// ---- the single colour style ----

void PMxColorStylePrimAttr::Save(PKeStream& s) const {
    // The stored colour-material part carries the style's current material.
    const_cast<PMxColorStylePrimAttr*>(this)->SetMaterial(GetMaterial());
    // Comes after SetMaterial, so that the base part is written with the material just fetched.
    // Saving therefore also updates the material held by this attribute.
    PKeSaveBase(this, s);
    s.Write(m_colorStyle.StoredRef());
    s.Write(m_bEnableTextureScaling);
}

void PMxColorStylePrimAttr::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    m_colorStyle.LoadStored(s);
    s.Read(m_bEnableTextureScaling);
}

void PMxColorStylePrimAttr::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    m_colorStyle.LoadStored(s);
    const std::uint16_t stored = StoredVersion(s);
    // Stands for versions that stored no flag. Version 2, for example, holds the base part and the
    // reference, so it ends with scaling on and keeps the colour and material of its base part.
    // Only version 3 reads a flag over this default.
    m_bEnableTextureScaling = true;
    if (stored == 0) {
        // For version 0 the colour and material that came with the base part are replaced.
        SetColor(QGxColor(0.0f, 0.0f, 0.0f, 0.0f));
        SetMaterial(QGxMaterial()); // clears the use-colour flag too
    } else if (stored == 3) {
        s.Read(m_bEnableTextureScaling);
    }
}

void PMxColorStylePrimAttr::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    m_colorStyle.FixStored(context);
}

// The user given is the address of the reference member, not of the attribute. PostClone passes
// the same address, so both routes name the user alike.
void PMxColorStylePrimAttr::CountStyleAfterRestore() { CountAfterRestore(m_colorStyle, &m_colorStyle); }

WBxResult PMxColorStylePrimAttr::PostRestore(PKeMetaContext& context) {
    // The style is counted whatever the base part reports; the layer's PostRestore, by contrast,
    // counts only after success.
    const WBxResult result = PKeRestoreBase(this, context);
    CountStyleAfterRestore();
    return result;
}

WBxResult PMxColorStylePrimAttr::PostRestoreMigrate(PKeMetaContext& context) {
    const WBxResult result = PKeRestoreBase(this, context);
    if (StoredVersion(context) <= 2 && m_colorStyle.IsNotNull()) {
        // Old documents could refer to styles of other documents. The reference has not been counted yet,
        // so it is dropped without releasing anything.
        const PKeSegment* styleSegment = PKe::SegmentOf(m_colorStyle.StoredRef());
        // A style without a segment yields a null database. It is then dropped if this attribute
        // lies in a database, and kept if this attribute has none either.
        const PKeDatabase* styleDatabase = styleSegment ? styleSegment->GetDatabase() : nullptr;
        if (styleDatabase != PKe::DatabaseOf(this))
            m_colorStyle.SetUncounted(nullptr);
    }
    // Has to follow the check above, or a style of another database would be counted and then
    // dropped without a release.
    CountStyleAfterRestore();
    return result;
}

WBxResult PMxColorStylePrimAttr::Clone(PMxColorStylePrimAttr* clone, PKeCloneCommander* c) const {
    WBxResult r = PKeCloneBase(this, clone, c);
    JPxStyleUtil::CloneStyleReference(this, clone, m_colorStyle, clone->m_colorStyle, c);
    clone->m_bEnableTextureScaling = m_bEnableTextureScaling;
    return r;
}

WBxResult PMxColorStylePrimAttr::PostClone(PMxColorStylePrimAttr* source, PKeCloneCommander* c) {
    const WBxResult result = PKePostCloneBase(this, source, c);
    // Counts the reference that Clone left uncounted; leaving this out would give the style one
    // user too few.
    JPxStyleUtil::ReferenceCount(&m_colorStyle, nullptr, m_colorStyle.GetStyleRef());
    return result;
}

// ---- several colour styles ----

void PMxMultiColorStylePrimAttr::Save(PKeStream& s) const {
    const_cast<PMxMultiColorStylePrimAttr*>(this)->SetMaterial(GetMaterial());
    PKeSaveBase(this, s);
    // The number is written ahead of the references, so both loops must use the same test. Three
    // entries of which one has no target are stored as 2 followed by two references, and come back
    // as a list of two.
    std::uint32_t count = 0;
    for (const auto& style : m_colorStyles)
        count += style.GetTarget() ? 1u : 0u;
    s.Write(count);
    for (const auto& style : m_colorStyles)
        if (style.GetTarget())
            s.Write(static_cast<const PKeRefBase&>(style));
}

void PMxMultiColorStylePrimAttr::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    std::uint32_t count = 0;
    s.Read(count);
    // The loop ends early once the stream fails, so the list may be shorter than the count read.
    // Entries are appended, which means the list has to be empty beforehand.
    for (std::uint32_t i = 0; i < count && s.IsOk(); ++i) {
        PKeRef<FWxRenderingStyle> style;
        s.Read(static_cast<PKeRefBase&>(style));
        m_colorStyles.push_back(style);
    }
}

void PMxMultiColorStylePrimAttr::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    for (auto& style : m_colorStyles)
        PKeFixRef(style, context);
}

WBxResult PMxMultiColorStylePrimAttr::PostRestore(PKeMetaContext& context) {
    const WBxResult result = PKeRestoreBase(this, context);
    for (const auto& style : m_colorStyles)
        if (style.IsLoaded())
            if (FWxRenderingStyle* target = style.GetTarget()) {
                const PKePreventKoppelChecks scope;
                // Made once per entry, so a style listed twice is passed twice with the same
                // owner.
                target->IncrementUseCountAfterReset(Owner());
            }
    return result;
}

WBxResult PMxMultiColorStylePrimAttr::Clone(PMxMultiColorStylePrimAttr* clone, PKeCloneCommander* c) const {
    WBxResult r = PKeCloneBase(this, clone, c);
    clone->m_colorStyles.clear();
    // Clearing first makes every entry a fresh one. The list gets its full size before the loop,
    // so each clone entry lines up with its source entry by index.
    clone->m_colorStyles.resize(m_colorStyles.size());
    for (std::size_t i = 0; i < m_colorStyles.size(); ++i)
        CloneStyleRef(this, clone, m_colorStyles[i], clone->m_colorStyles[i], c);
    return r;
}

WBxResult PMxMultiColorStylePrimAttr::PostClone(PMxMultiColorStylePrimAttr* source, PKeCloneCommander* c) {
    const WBxResult result = PKePostCloneBase(this, source, c);
    // Entries go to ReferenceCount without a test for null or loaded, unlike in PostRestore.
    for (const auto& style : m_colorStyles)
        JPxStyleUtil::ReferenceCount(Owner(), nullptr, PKeRef<FWxStyle>(static_cast<const PKeRefBase&>(style)));
    return result;
}

// ---- the layer ----

namespace {
/// Aspects that layers stored before version 4 gain on load.
constexpr std::uint32_t kMigratedAspects = 0xF0;
} // namespace

void TNxLayerPrimAttr::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    s.Write(m_rLayerStyle.StoredRef());
    s.Write(m_aspects);
    s.Write(m_scale);
    s.Write(m_bUseZeltVisibility);
}

void TNxLayerPrimAttr::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    m_rLayerStyle.LoadStored(s);
    s.Read(m_aspects);
    s.Read(m_scale);
    s.Read(m_bUseZeltVisibility);
    // Load, LoadMigrate and Clone all make this call once the layer's own fields are set, as Save
    // writes no sub-attributes among those fields.
    CreateSubAttrs();
}

void TNxLayerPrimAttr::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    const std::uint16_t stored = StoredVersion(s);
    m_rLayerStyle.LoadStored(s);
    s.Read(m_aspects);
    // The defaults fill what older versions lack. Version 0 ends after the aspects, versions 1 and
    // 2 add the scale, and version 3 adds the visibility flag. Reading a field that the version
    // lacks would take bytes belonging to whatever follows.
    m_scale = 1.0f;
    m_bUseZeltVisibility = false;
    if (stored >= 1)
        s.Read(m_scale);
    if (stored >= 3)
        s.Read(m_bUseZeltVisibility);
    CreateSubAttrs();
    // Sets bits 4 to 7 and keeps the others, so stored aspects of 0x03 become 0xF3. CreateSubAttrs
    // has already run and saw the aspects as stored.
    m_aspects |= kMigratedAspects;
}

void TNxLayerPrimAttr::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    m_rLayerStyle.FixStored(context);
}

void TNxLayerPrimAttr::CountStyleAfterRestore() { CountAfterRestore(m_rLayerStyle, &m_rLayerStyle); }

WBxResult TNxLayerPrimAttr::PostRestore(PKeMetaContext& context) {
    WBxResult r = PKeRestoreBase(this, context);
    // If the base part fails to restore, the layer style is left uncounted.
    if (r.IsOk())
        CountStyleAfterRestore();
    return r;
}

WBxResult TNxLayerPrimAttr::PostRestoreMigrate(PKeMetaContext& context) {
    const WBxResult result = PKeRestoreBase(this, context);
    // Counted once whatever the stored version: a second count would make the layer two users.
    CountStyleAfterRestore();
    // Concerns versions 0 and 1 only. The layer itself is not changed here, just added to the
    // migration context of its segment; without a segment or a context of the expected type,
    // nothing happens.
    if (StoredVersion(context) <= 1 && !WBxUtil::IsKoppel()) {
        if (PKeSegment* segment = JPxFixLayerInObjectStyleAttributeMigratorContext::GetLastSegment(this)) {
            auto* migration = dynamic_cast<JPxFixLayerInObjectStyleAttributeMigratorContext*>(
                PKe::SegmentMigrationContextPKeRef(segment, PKeMeta<TNxLayerPrimAttr>::Get(), true));
            if (migration)
                migration->Add_TNxLayerPrimAttr(this);
        }
    }
    return result;
}

WBxResult TNxLayerPrimAttr::Clone(TNxLayerPrimAttr* clone, PKeCloneCommander* c) const {
    WBxResult r = PKeCloneBase(this, clone, c);
    JPxStyleUtil::CloneStyleReference(this, clone, m_rLayerStyle, clone->m_rLayerStyle, c);
    clone->m_aspects = m_aspects;
    clone->m_scale = m_scale;
    clone->m_bUseZeltVisibility = m_bUseZeltVisibility;
    // Follows the copied fields, as in Load, and works on the clone, not on this layer.
    clone->CreateSubAttrs();
    return r;
}

WBxResult TNxLayerPrimAttr::PostClone(TNxLayerPrimAttr* source, PKeCloneCommander* c) {
    WBxResult r = PKePostCloneBase(this, source, c);
    // The count waits for a successful base step, just as in PostRestore.
    if (r.IsOk())
        JPxStyleUtil::ReferenceCount(&m_rLayerStyle, nullptr, m_rLayerStyle.GetStyleRef());
    return r;
}
