#include "pke/Ref.h"

#include "pke/MetaType.h"

namespace {
std::uint64_t g_nextIdentity = 1;
}

PKeIRef* PKeIRef::Make(PKeVMeta* target) {
    auto* r = new PKeIRef;
    r->target = target;
    r->identity = g_nextIdentity++;
    r->holders = 1; // the live object
    return r;
}

void PKeIRef::Free(PKeIRef* record) { delete record; }

PKeVMeta* PKeIRef::Resolve() {
    switch (state) {
    case State::kLoaded: return target;
    case State::kDead: return nullptr;
    case State::kUnloaded: return PKeUnloadedResolver() ? PKeUnloadedResolver()(*this) : nullptr;
    }
    return nullptr;
}

void PKeRefBase::SetTargetIndex(std::uint32_t index) {
    ReleaseWord();
    m_word = (static_cast<std::uintptr_t>(index) << 1) | 1u;
}

namespace {
PKeIRef::Resolver g_resolver = nullptr;
}

PKeIRef::Resolver& PKeUnloadedResolverSlot() { return g_resolver; }
PKeIRef::Resolver PKeUnloadedResolver() { return g_resolver; }

namespace PKeRefDetail {
bool MetaDerives(const PKeMetaType* base, const PKeMetaType* derived) { return base && base->IsMetaBaseOf(derived); }
} // namespace PKeRefDetail
