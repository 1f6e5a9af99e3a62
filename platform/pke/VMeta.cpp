#include "pke/VMeta.h"

#include "pke/MetaType.h"
#include "pke/Ref.h"
#include "pke/Segment.h"

#include <typeinfo>

namespace {
PKe::DeletionListener g_deletionListener = nullptr;
}

PKeVMeta::PKeVMeta() {
    if (PKeSegment* home = PKeSegment::HomeOf(this))
        home->Enlist(this);
}

PKeVMeta::PKeVMeta(const PKeVMeta&) : PKeVMeta() {}

PKeVMeta::~PKeVMeta() { Abandon(); }

void PKeVMeta::Abandon() {
    if (g_deletionListener)
        g_deletionListener(*this);
    delete m_aux;
    m_aux = nullptr;
    if (m_iref) {
        m_iref->target = nullptr;
        m_iref->state = PKeIRef::State::kDead;
        m_iref->Release();
        m_iref = nullptr;
    }
    if (m_segment)
        m_segment->Delist(this);
}

PKeMetaType* PKeVMeta::GetMeta() const { return _GetMeta(static_cast<const PKeVMeta*>(this)); }

void PKeVMeta::SetTransient(bool transient) {
    if (transient)
        m_state |= kTransientObject;
    else
        m_state &= ~kTransientObject;
}

void PKeVMeta::SetObAuxData(PKeAuxData* data) {
    if (data != m_aux) {
        delete m_aux;
        m_aux = data;
    }
}

PKeIRef* PKeVMeta::MakeIRef() const {
    m_iref = PKeIRef::Make(const_cast<PKeVMeta*>(this));
    return m_iref;
}

bool PKeVMeta::AttachIRef(PKeIRef* record) {
    if (m_iref || !record)
        return false;
    m_iref = record;
    record->target = this;
    record->state = PKeIRef::State::kLoaded;
    return true;
}

std::uint64_t PKeVMeta::GetIdentity() const { return GetIRef()->identity; }

void* PKeVMeta::operator new(std::size_t bytes) { return PKe::TransientSegment(0)->Allocate(bytes); }
void* PKeVMeta::operator new(std::size_t bytes, PKeMetaType*, PKeSegment* segment) {
    return (segment ? segment : PKe::TransientSegment(0))->Allocate(bytes);
}
void* PKeVMeta::operator new(std::size_t bytes, PKeMetaType*, const void* owner) {
    return PKe::SegmentOf(owner)->Allocate(bytes);
}
void PKeVMeta::operator delete(void* block) { PKeSegment::Free(block); }
void PKeVMeta::operator delete(void* block, PKeMetaType*, PKeSegment*) { PKeSegment::Free(block); }
void PKeVMeta::operator delete(void* block, PKeMetaType*, const void*) { PKeSegment::Free(block); }

namespace PKe {
void SetDeletionListener(DeletionListener listener) { g_deletionListener = listener; }
DeletionListener GetDeletionListener() { return g_deletionListener; }
} // namespace PKe

void PKeVMeta::Dump_Name(std::vector<WBxString16>& names) const {
    IDumpObj::Dump_Name(names);
    if (const PKeMetaType* meta = GetMeta())
        names.push_back(meta->GetName());
    else
        names.push_back(WBxString16::FromUtf8(typeid(*this).name()));
}
