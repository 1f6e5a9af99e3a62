#include "pke/Clone.h"

#include "pke/Segment.h"
#include "pke/VMeta.h"

void PKeDeleteUnheld(std::vector<PKeRefBase>& objects) {
    for (bool progress = true; progress;) {
        progress = false;
        for (PKeRefBase& r : objects) {
            PKeVMeta* o = r.GetLoadedTarget();
            if (!o)
                continue;
            auto* counted = dynamic_cast<PKeCountedObj*>(o);
            if (counted && counted->GetUseCount() != 0)
                continue;
            delete o;
            progress = true;
        }
    }
}

void PKeDeleteMade(std::vector<PKeRefBase>& objects) {
    PKeDeleteUnheld(objects);
    // What is left is held only inside cycles of counted objects. Deleting one of them while another still
    // holds it would have that holder release it after its end; holding each first keeps every count
    // above zero while they all let go, and dropping those holds then ends each one.
    std::vector<SmartPtr<PKeCountedObj>> held;
    for (PKeRefBase& r : objects) {
        if (auto* counted = dynamic_cast<PKeCountedObj*>(r.GetLoadedTarget()))
            held.emplace_back(counted);
    }
    for (const SmartPtr<PKeCountedObj>& c : held)
        c->ReleaseHeld();
    held.clear();
}

PKeCloneCommander::PKeCloneCommander(PKeSegment* destination) : m_destination(destination) {}

PKeCloneCommander::~PKeCloneCommander() = default;

PKeVMeta* PKeCloneCommander::CloneOf(const PKeVMeta* source) const {
    auto it = m_clones.find(source);
    return it == m_clones.end() ? nullptr : it->second;
}

std::vector<PKeVMeta*> PKeCloneCommander::Clones() const {
    std::vector<PKeVMeta*> out;
    out.reserve(m_made.size());
    for (const Pending& p : m_made)
        out.push_back(p.clone);
    return out;
}

PKeVMeta* PKeCloneCommander::CloneTarget(const PKeVMeta* source, Follow follow) {
    if (!source)
        return nullptr;
    if (PKeVMeta* done = CloneOf(source))
        return done;
    if (follow == Follow::kKeep)
        return const_cast<PKeVMeta*>(source);
    PKeMetaType* meta = source->GetMeta();
    if (!meta || source->IsTransient() || !meta->CloneEnabled(source))
        return nullptr;
    PKeSegment* segment = m_destination ? m_destination : PKe::SegmentOf(source);
    void* made = meta->Construct(segment);
    PKeVMeta* clone = made ? meta->AsVMeta(made) : nullptr;
    if (!clone) {
        if (made)
            meta->Destroy(made);
        return nullptr;
    }
    m_clones.emplace(source, clone);
    m_made.push_back(Pending{source, clone, meta});
    return clone;
}

void PKeCloneCommander::CloneRef(const PKeRefBase& source, PKeRefBase& target, Follow follow) {
    const PKeVMeta* s = source.GetLoadedTarget();
    if (!s) {
        target = source; // null, dead or unloaded: the clone holds the same handle
        return;
    }
    PKeVMeta* c = CloneTarget(s, follow);
    if (follow == Follow::kKeep && c == s)
        m_kept.push_back(Kept{&target, s});
    target = c ? PKeRefBase(c) : (follow == Follow::kKeep ? source : PKeRefBase());
}

PKeVMeta* PKeCloneCommander::Run(const PKeVMeta* source) {
    m_result = WBxResult();
    // Clones of earlier runs stay shared with this one, but only this run's are completed or undone.
    const std::size_t first = m_made.size();
    PKeVMeta* root = CloneTarget(source, Follow::kFollow);
    if (!root)
        return nullptr;
    // Every Clone first, breadth-first over what they follow.
    while (m_nextToClone < m_made.size()) {
        const Pending p = m_made[m_nextToClone++];
        m_result.Merge(p.meta->_Clone(p.source, p.clone, this));
    }
    // References that were kept take the clone of their target where the copy made one later.
    for (const Kept& k : m_kept) {
        if (PKeVMeta* c = CloneOf(k.source))
            *k.slot = PKeRefBase(c);
    }
    m_kept.clear();
    if (m_result.IsOk()) {
        for (std::size_t i = first; i < m_made.size(); ++i) {
            const Pending& p = m_made[i];
            m_result.Merge(p.meta->_PostClone(p.clone, const_cast<PKeVMeta*>(p.source), this));
        }
    }
    if (!m_result.IsOk()) {
        // Nothing of a failed copy stays. Holders were made before what they follow, so deleting
        // unheld clones in creation order lets each counted clone go with its last holder.
        std::vector<PKeRefBase> made;
        made.reserve(m_made.size() - first);
        for (std::size_t i = first; i < m_made.size(); ++i) {
            made.emplace_back(m_made[i].clone);
            m_clones.erase(m_made[i].source);
        }
        PKeDeleteMade(made);
        m_made.resize(first);
        m_nextToClone = first;
        return nullptr;
    }
    return root;
}

WBxResult PKeMetaType::_Clone(const void* source, void* clone, PKeCloneCommander* commander) {
    PKeMetaContext& ctx = commander->GetMetaContext();
    ctx.Push(ctx.FrameFor(this));
    WBxResult result = Clone(source, clone, commander);
    ctx.Pop();
    return result;
}

WBxResult PKeMetaType::_PostClone(void* clone, void* source, PKeCloneCommander* commander) {
    PKeMetaContext& ctx = commander->GetMetaContext();
    ctx.Push(ctx.FrameFor(this));
    WBxResult result = PostClone(clone, source, commander);
    ctx.Pop();
    return result;
}
