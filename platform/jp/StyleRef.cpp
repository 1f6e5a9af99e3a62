#include "jp/StyleRef.h"

#include "pke/Clone.h"
#include "pke/Segment.h"

JPxStyleRefBase::~JPxStyleRefBase() {
    if (FWxStyle* style = m_ref.GetTarget())
        style->ReleaseUse(this);
}

bool JPxStyleRefBase::IsCached() const {
    const FWxStyle* style = m_ref.IsLoaded() ? m_ref.GetTarget() : nullptr;
    return style && style->IsCached();
}

void JPxStyleRefBase::Copy(const PKeRef<FWxStyle>& style) {
    m_ref = style;
    if (FWxStyle* s = m_ref.GetTarget())
        s->AddUse(this);
}

void JPxStyleRefBase::Assign(const PKeRef<FWxStyle>& style) {
    if (style == m_ref)
        return;
    JPxStyleUtil::ReferenceCount(this, m_ref, nullptr);
    Copy(style);
}

void JPxStyleUtil::ReferenceCount(const void* owner, const PKeRef<FWxStyle>& previous, const PKeRef<FWxStyle>& next) {
    if (FWxStyle* p = previous.GetTarget())
        p->ReleaseUse(owner);
    if (FWxStyle* n = next.GetTarget())
        n->AddUse(owner);
}

bool JPxStyleUtil::CloneStyleReference(const PKeVMeta* source, const PKeVMeta* clone, const PKeRef<FWxStyle>& style,
                                       PKeRef<FWxStyle>& out, PKeCloneCommander* commander) {
    (void)source;
    (void)commander;
    const FWxStyle* target = style.GetTarget();
    if (!target) {
        out = nullptr;
        return false;
    }
    if (PKe::DatabaseOf(clone) == PKe::DatabaseOf(target))
        return true;
    // Another document: the clone refers to a copy of the style made there.
    PKeCloneCommander copier(PKe::SegmentOf(clone));
    out = PKeRef<FWxStyle>(PKeRefBase(copier.Run(static_cast<const PKeVMeta*>(target))));
    return false;
}
