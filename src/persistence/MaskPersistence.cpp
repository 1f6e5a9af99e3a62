// Stored forms and meta types of the mask list and the stencil windows it embeds.

#include "displaylist/core/DisplayListMask.h"
#include "persistence/MetaTypes.h"
#include "pke/Clone.h"
#include "pke/Containers.h"
#include "pke/Meta.h"
#include "pke/Segment.h"
#include "pke/Stowage.h"
#include "pke/Stream.h"

namespace {
// A function without parameters, so that the row of the mask list can pass its address as the
// getter of the embedded value.
PKeMetaType* StencilWindowsMeta() { return _InitMeta(static_cast<const TNxStencilWindows*>(nullptr)); }

// The revision comes from the meta type that the stream's context holds at the moment. Without a
// meta type it is 0, which LoadMigrate treats as the oldest layout.
std::uint16_t StoredVersion(PKeStream& s) {
    const PKeMetaType* mt = s.GetMetaContext()->GetMT();
    return mt ? mt->GetRevID() : 0;
}

/// A stencil windows value as untyped data in `segment`.
TNxStencilWindows* NewWindowsIn(PKeSegment* segment) {
    // Two steps: raw storage from the given segment with no meta type, then the constructor run on
    // that storage.
    void* block = ::operator new(sizeof(TNxStencilWindows), static_cast<PKeMetaType*>(nullptr), segment);
    return ::new (block) TNxStencilWindows();
}
} // namespace

PKeMetaType* _InitMeta(const TNxStencilWindows*) {
    // The base is void: a stencil windows value has no stored base part, so its Save and Load
    // start directly with the fields.
    return PKeMeta<TNxStencilWindows>::InitPersistent<void>(
        L"TNxStencilWindows", 1, 0x200, {91407593u, 1780499399u, 2912750778u, 2259210682u}, GetLibraryGUID(), {});
}
PKeMetaType* _GetMeta(const TNxStencilWindows*) { return StencilWindowsMeta(); }

PKeMetaType* _InitMeta(const TNxDisplayListMask*) {
    return PKeMeta<TNxDisplayListMask>::InitPersistent<TNxDisplayList>(
        L"TNxDisplayListMask", 1, 0xF18, {2812194001u, 3263238609u, 2325938272u, 2966318004u}, GetLibraryGUID(),
        {&StencilWindowsMeta});
}
PKeMetaType* _GetMeta(const TNxDisplayListMask*) { return _InitMeta(static_cast<const TNxDisplayListMask*>(nullptr)); }

// ---- Stencil windows ----

void TNxStencilWindows::Save(PKeStream& s) const {
    PKeSaveVector(s, m_cachedOutBox);
    PKeSaveVector(s, m_cachedConn);
    // The bits are written one by one after their count: true, false, true becomes 3, true, false,
    // true.
    s.Write(static_cast<std::uint32_t>(m_windowBits.size()));
    for (bool bit : m_windowBits)
        s.Write(bit);
    s.Write(m_flags);
    s.Write(m_textGap);
    PKeSaveVector(s, m_masks);
}

void TNxStencilWindows::Load(PKeStream& s) {
    PKeLoadVector(s, m_cachedOutBox);
    PKeLoadVector(s, m_cachedConn);
    std::uint32_t bits = 0;
    s.Read(bits);
    m_windowBits.clear();
    // The count reserves nothing. The vector grows as bits are read, and a stream failure ends the
    // loop whatever the count says.
    for (std::uint32_t i = 0; i < bits && s.IsOk(); ++i) {
        bool bit = false;
        s.Read(bit);
        m_windowBits.push_back(bit);
    }
    s.Read(m_flags);
    s.Read(m_textGap);
    PKeLoadVector(s, m_masks);
}

void TNxStencilWindows::LoadMigrate(PKeStream& s) {
    // Only revision 0 is converted; for another one nothing is read and the value stays as it is.
    if (StoredVersion(s) != 0)
        return;
    PKeLoadVector(s, m_cachedOutBox);
    PKeLoadVector(s, m_cachedConn);
    std::uint32_t bits = 0;
    s.Read(bits);
    m_windowBits.clear();
    for (std::uint32_t i = 0; i < bits && s.IsOk(); ++i) {
        bool bit = false;
        s.Read(bit);
        m_windowBits.push_back(bit);
    }
    s.Read(m_flags);
    s.Read(m_textGap);
    // Revision 0 has the same fields up to the text gap but no masks, so old ones are cleared
    // instead of read.
    m_masks.clear();
}

void TNxStencilWindows::FixPtrs(PKeMetaContext& context) { PKeFixVector(m_masks, context); }

WBxResult TNxStencilWindows::Clone(TNxStencilWindows* copy, PKeCloneCommander* commander) const {
    copy->m_cachedOutBox.assign(m_cachedOutBox.begin(), m_cachedOutBox.end());
    // The transformed box is neither stored nor copied; the copy starts with an empty one.
    copy->m_transformedOutBox.clear();
    copy->m_cachedConn.assign(m_cachedConn.begin(), m_cachedConn.end());
    copy->m_windowBits.assign(m_windowBits.begin(), m_windowBits.end());
    copy->m_flags = m_flags;
    copy->m_textGap = m_textGap;
    PKeCloneVector(m_masks, copy->m_masks, commander, PKeCloneCommander::Follow::kKeep);
    return {};
}

// ---- Mask list ----

void TNxDisplayListMask::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    s.Write(m_mask);
    s.Write(m_stencilWindows != nullptr);
    if (m_stencilWindows)
        PKeSaveMember(s, *m_stencilWindows);
}

void TNxDisplayListMask::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    s.Read(m_mask);
    bool hasWindows = false;
    s.Read(hasWindows);
    // Old windows are freed even if the record has none. After a failed read the flag means
    // nothing, so the stream is tested before anything is allocated.
    FreeStencilWindows();
    if (hasWindows && s.IsOk()) {
        // The windows are placed in the segment of the mask list that points to them.
        m_stencilWindows = NewWindowsIn(PKe::SegmentOf(this));
        PKeLoadMember(s, *m_stencilWindows);
    }
}

void TNxDisplayListMask::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    FreeStencilWindows();
    // Revision 0 ends with the mask value and has no windows, hence the free above. Another
    // revision reads the base part only.
    if (StoredVersion(s) == 0)
        s.Read(m_mask);
}

void TNxDisplayListMask::FixPtrs(PKeMetaContext& context) {
    PKeFixBase(this, context);
    if (m_stencilWindows) {
        // The windows are an embedded value without a fix-up of their own in the context, so the
        // list calls it through their meta type. The offset moves on only if there are windows,
        // just as Save writes them only then.
        PKeMetaType* meta = PKeFieldDetail::MemberMeta<TNxStencilWindows>(context);
        meta->_vFixPtrs(m_stencilWindows, context);
        context.IncrementEmbeddedOffset();
    }
}

WBxResult TNxDisplayListMask::Clone(TNxDisplayListMask* copy, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, copy, commander);
    copy->m_mask = m_mask;
    copy->FreeStencilWindows();
    if (m_stencilWindows) {
        copy->m_stencilWindows = NewWindowsIn(PKe::SegmentOf(copy));
        PKeMetaContext& ctx = commander->GetMetaContext();
        PKeMetaType* meta = PKeFieldDetail::MemberMeta<TNxStencilWindows>(ctx);
        // A failure while cloning the windows is reported to the commander; the returned result is
        // still that of the base step.
        commander->Fail(meta->_Clone(m_stencilWindows, copy->m_stencilWindows, commander));
        ctx.IncrementEmbeddedOffset();
    }
    return result;
}

void TNxRegisterMaskMetaTypes() {
    _InitMeta(static_cast<const TNxStencilWindows*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListMask*>(nullptr));
}
