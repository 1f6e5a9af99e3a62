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
    const FWxStyle* target = style.GetTarget();
    if (!target) {
        out = nullptr;
        return false;
    }
    if (PKe::DatabaseOf(clone) == PKe::DatabaseOf(target))
        return true;
    // Another document: the clone refers to a copy of the style made there. A copy that puts its clones
    // where this one lives makes the style's copy too, once, so that every reference it copies to that
    // style refers to the same copy.
    PKeSegment* there = PKe::SegmentOf(clone);
    if (commander && commander->Destination() == there) {
        out = PKeRef<FWxStyle>(PKeRefBase(commander->CloneTarget(target, PKeCloneCommander::Follow::kFollow)));
        return false;
    }
    PKeCloneCommander copier(there);
    out = PKeRef<FWxStyle>(PKeRefBase(copier.Run(static_cast<const PKeVMeta*>(target))));
    return false;
}

void JPxStyleUtil::CloneStyleReference(const PKeVMeta* source, const PKeVMeta* clone, const JPxStyleRefBase& from,
                                       JPxStyleRefBase& to, PKeCloneCommander* commander) {
    PKeRef<FWxStyle> out;
    if (CloneStyleReference(source, clone, from.StoredRef(), out, commander))
        to.CloneStored(from, commander, PKeCloneCommander::Follow::kKeep);
    else
        to.SetUncounted(out);
}
