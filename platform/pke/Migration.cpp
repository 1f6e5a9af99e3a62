/*
 * Keeps two process-wide collections, the migration packets entered under a key and the segment
 * migrators, which their constructors fill and their destructors empty. Both are created on first
 * use and never destroyed, so static objects can reach them at start-up and exit.
 */
#include "pke/Migration.h"

#include "pke/Segment.h"

#include <algorithm>

// Multimap iterators survive other insertions and removals, so the destructor can erase exactly
// this packet even when several share its key.
PKeMigrationPacket::PKeMigrationPacket(const void* key) : m_key(key) { m_entry = GetManager()->emplace(key, this); }

PKeMigrationPacket::~PKeMigrationPacket() { GetManager()->erase(m_entry); }

PKeMigrationPacket::PKeMigrationPacketManager* PKeMigrationPacket::GetManager() {
    static auto* manager = new PKeMigrationPacketManager(); // reached from destructors at exit
    return manager;
}

void* PKeMigrationPacket::operator new(std::size_t bytes) { return PKe::TransientSegment(0)->Allocate(bytes); }
// Both forms of new take segment memory, since every delete here returns the block through
// `PKeSegment::Free`.
void* PKeMigrationPacket::operator new(std::size_t bytes, PKeMetaType*, PKeSegment* segment) {
    return (segment ? segment : PKe::TransientSegment(0))->Allocate(bytes);
}
void PKeMigrationPacket::operator delete(void* block) { PKeSegment::Free(block); }
void PKeMigrationPacket::operator delete(void* block, PKeMetaType*, PKeSegment*) { PKeSegment::Free(block); }

namespace {
std::vector<PKeSegmentMigrator*>& Migrators() {
    static auto* all = new std::vector<PKeSegmentMigrator*>();
    return *all;
}
} // namespace

PKeSegmentMigrator::PKeSegmentMigrator(const wchar_t* name) : m_name(name ? name : L"") { Migrators().push_back(this); }

PKeSegmentMigrator::~PKeSegmentMigrator() { std::erase(Migrators(), this); }

const std::vector<PKeSegmentMigrator*>& PKeSegmentMigrator::All() { return Migrators(); }

PKeSegmentMigrator* PKeSegmentMigrator::Find(const WBxString16& name) {
    // Names are not checked for duplicates; the migrator constructed first is found.
    for (PKeSegmentMigrator* m : Migrators()) {
        if (m->GetName() == name)
            return m;
    }
    return nullptr;
}
