#include "pke/Segment.h"

#include "pke/Clone.h"
#include "pke/CountedObj.h"
#include "pke/Database.h"
#include "pke/Ref.h"
#include "pke/VMeta.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#if defined(__SANITIZE_ADDRESS__)
#define PKE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PKE_ASAN 1
#endif
#endif
#ifdef PKE_ASAN
#include <sanitizer/asan_interface.h>
#define PKE_POISON(p, n) __asan_poison_memory_region((p), (n))
#define PKE_UNPOISON(p, n) __asan_unpoison_memory_region((p), (n))
#else
#define PKE_POISON(p, n) ((void)(p), (void)(n))
#define PKE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr std::size_t kPageShift = 16;
constexpr std::size_t kPageSize = std::size_t{1} << kPageShift;
constexpr std::size_t kGranule = 16;
constexpr std::size_t kSmallLimit = 4096;
constexpr std::size_t kClassCount = kSmallLimit / kGranule;
constexpr std::size_t kLeafBits = 16;
constexpr std::size_t kTopBits = 47 - kPageShift - kLeafBits;

/// What the page table knows of a page: the segment, and the block size of a small page or the page
/// count of a large block (stored on its first page, shared by all of its pages).
struct PageInfo {
    PKeSegment* segment = nullptr;
    void* base = nullptr;
    std::uint32_t blockSize = 0; ///< small pages: the size class in bytes; 0 for a large block
    std::uint32_t pages = 1;     ///< large blocks: pages spanned
    std::size_t bytes = 0;       ///< large blocks: bytes handed out
};

/// Two-level table from page number to page info. Leaves are made on demand and never freed.
class PageTable {
public:
    PageInfo* Find(const void* address) const {
        const std::uintptr_t page = reinterpret_cast<std::uintptr_t>(address) >> kPageShift;
        const std::uintptr_t top = page >> kLeafBits;
        if (top >= m_top.size())
            return nullptr;
        PageInfo* const* leaf = m_top[top];
        return leaf ? leaf[page & ((std::uintptr_t{1} << kLeafBits) - 1)] : nullptr;
    }
    void Set(const void* address, PageInfo* info) {
        const std::uintptr_t page = reinterpret_cast<std::uintptr_t>(address) >> kPageShift;
        const std::uintptr_t top = page >> kLeafBits;
        if (top >= m_top.size())
            std::abort(); // outside the user address space this table covers
        PageInfo**& leaf = m_top[top];
        if (!leaf) {
            leaf = static_cast<PageInfo**>(std::calloc(std::size_t{1} << kLeafBits, sizeof(PageInfo*)));
            if (!leaf)
                throw std::bad_alloc();
        }
        leaf[page & ((std::uintptr_t{1} << kLeafBits) - 1)] = info;
    }

private:
    std::array<PageInfo**, std::size_t{1} << kTopBits> m_top{};
};

PageTable& Pages() {
    static PageTable* table = new PageTable(); // used by destructors at exit: never destroyed
    return *table;
}

struct FreeBlock {
    FreeBlock* next = nullptr;
};

/// A block of adjacent objects: how many of them are still alive, and the size of each.
struct AdjacentBlock {
    std::uint32_t live = 0;
    std::size_t bytes = 0;
};

/// The start of the block that holds `address`.
void* BlockStart(const PageInfo& info, void* address) {
    if (info.blockSize == 0)
        return info.base;
    const auto offset =
        static_cast<std::size_t>(static_cast<unsigned char*>(address) - static_cast<unsigned char*>(info.base));
    return static_cast<unsigned char*>(info.base) + offset / info.blockSize * info.blockSize;
}

} // namespace

struct PKeSegment::Impl {
    std::array<FreeBlock*, kClassCount> freeLists{};
    std::vector<PageInfo*> pages;                            ///< small pages and the first page of large blocks
    std::unordered_map<const void*, AdjacentBlock> adjacent; ///< by block start
};

PKeSegment::PKeSegment(PKeDatabase* database, std::uint32_t flags)
    : m_database(database), m_flags(flags), m_impl(std::make_unique<Impl>()) {}

PKeSegment::~PKeSegment() { End(0); }

void* PKeSegment::Allocate(std::size_t bytes) {
    if (bytes == 0)
        bytes = 1;
    Impl& impl = *m_impl;
    if (bytes <= kSmallLimit) {
        const std::size_t cls = (bytes + kGranule - 1) / kGranule - 1;
        const std::size_t size = (cls + 1) * kGranule;
        FreeBlock* block = impl.freeLists[cls];
        if (!block) {
            void* page = std::aligned_alloc(kPageSize, kPageSize);
            if (!page)
                throw std::bad_alloc();
            auto* info = new PageInfo{this, page, static_cast<std::uint32_t>(size), 1, 0};
            Pages().Set(page, info);
            impl.pages.push_back(info);
            // Thread the page's blocks onto the free list, first block first.
            const std::size_t count = kPageSize / size;
            auto* bytesOf = static_cast<unsigned char*>(page);
            for (std::size_t i = count; i-- > 0;) {
                auto* b = reinterpret_cast<FreeBlock*>(bytesOf + i * size);
                b->next = impl.freeLists[cls];
                impl.freeLists[cls] = b;
            }
            PKE_POISON(page, kPageSize);
            block = impl.freeLists[cls];
        }
        PKE_UNPOISON(block, size);
        impl.freeLists[cls] = block->next;
        m_bytesInUse += size;
        return block;
    }
    const std::size_t pages = (bytes + kPageSize - 1) / kPageSize;
    void* base = std::aligned_alloc(kPageSize, pages * kPageSize);
    if (!base)
        throw std::bad_alloc();
    auto* info = new PageInfo{this, base, 0, static_cast<std::uint32_t>(pages), bytes};
    for (std::size_t i = 0; i < pages; ++i)
        Pages().Set(static_cast<unsigned char*>(base) + i * kPageSize, info);
    impl.pages.push_back(info);
    m_bytesInUse += bytes;
    return base;
}

void* PKeSegment::AllocateAdjacent(std::size_t bytes, std::uint32_t count) {
    void* block = Allocate(bytes * std::max<std::uint32_t>(count, 1));
    m_impl->adjacent[block] = AdjacentBlock{std::max<std::uint32_t>(count, 1), bytes};
    return block;
}

void PKeSegment::Free(void* block) {
    if (!block)
        return;
    PageInfo* info = Pages().Find(block);
    if (!info)
        std::abort(); // not segment memory: freeing it here would corrupt the heap
    PKeSegment* segment = info->segment;
    Impl& impl = *segment->m_impl;
    if (!impl.adjacent.empty()) {
        void* start = BlockStart(*info, block);
        if (auto it = impl.adjacent.find(start); it != impl.adjacent.end()) {
            PKE_POISON(block, it->second.bytes);
            if (--it->second.live > 0)
                return;
            PKE_UNPOISON(start, it->second.bytes);
            impl.adjacent.erase(it);
            block = start;
        }
    }
    if (info->blockSize != 0) {
        const std::size_t cls = info->blockSize / kGranule - 1;
        auto* b = static_cast<FreeBlock*>(block);
        b->next = impl.freeLists[cls];
        impl.freeLists[cls] = b;
        PKE_POISON(block, info->blockSize);
        segment->m_bytesInUse -= info->blockSize;
        return;
    }
    for (std::uint32_t i = 0; i < info->pages; ++i)
        Pages().Set(static_cast<unsigned char*>(info->base) + i * kPageSize, nullptr);
    segment->m_bytesInUse -= info->bytes;
    auto& pages = impl.pages;
    for (std::size_t i = pages.size(); i-- > 0;) {
        if (pages[i] == info) {
            pages[i] = pages.back();
            pages.pop_back();
            break;
        }
    }
    std::free(info->base);
    delete info;
}

void PKeSegment::Abandon(PKeVMeta* object) {
    if (object)
        object->Abandon();
}

void PKeSegment::Enlist(PKeVMeta* object) {
    object->m_segment = this;
    object->m_prev = m_last;
    object->m_next = nullptr;
    (m_last ? m_last->m_next : m_first) = object;
    m_last = object;
    ++m_objectCount;
}

void PKeSegment::Delist(PKeVMeta* object) {
    (object->m_prev ? object->m_prev->m_next : m_first) = object->m_next;
    (object->m_next ? object->m_next->m_prev : m_last) = object->m_prev;
    object->m_prev = object->m_next = nullptr;
    object->m_segment = nullptr;
    --m_objectCount;
}

std::vector<PKeVMeta*> PKeSegment::Objects() const {
    std::vector<PKeVMeta*> out;
    out.reserve(m_objectCount);
    for (PKeVMeta* o = m_first; o; o = o->m_next)
        out.push_back(o);
    return out;
}

void PKeSegment::AddTerminator(PKeTerminator* terminator) {
    if (terminator)
        m_terminators.push_back(terminator);
}

void PKeSegment::RemoveTerminator(PKeTerminator* terminator) { std::erase(m_terminators, terminator); }

void PKeSegment::End(std::uint32_t reason) {
    if (m_ending)
        return;
    m_ending = true;
    // Terminators first, while every object is still there; each may add or remove others.
    while (!m_terminators.empty()) {
        PKeTerminator* t = m_terminators.front();
        m_terminators.erase(m_terminators.begin());
        t->Terminate(reason);
        delete t;
    }
    // Objects that nobody counts, one at a time. A destructor may delete others of the segment, so
    // each is reached through a handle, which knows when it died: one pass, whatever the order.
    std::vector<PKeRefBase> plain;
    plain.reserve(m_objectCount);
    for (PKeVMeta* o = m_first; o; o = o->m_next) {
        if (!dynamic_cast<PKeCountedObj*>(o))
            plain.emplace_back(o);
    }
    for (PKeRefBase& r : plain) {
        if (PKeVMeta* o = r.GetLoadedTarget())
            delete o;
    }
    plain.clear();
    // Counted objects: first those nobody holds any more (each takes what only it held along). What is
    // left is held only inside cycles, which no order of deletion can undo safely: those objects are
    // abandoned (their handles die and the deletion listener hears of them, but their destructors do
    // not run) and their memory goes with the pages.
    std::vector<PKeRefBase> counted;
    for (PKeVMeta* o = m_first; o; o = o->m_next)
        counted.emplace_back(o);
    PKeDeleteUnheld(counted);
    for (PKeVMeta* o = m_first; o;) {
        PKeVMeta* next = o->m_next;
        if (auto* c = dynamic_cast<PKeCountedObj*>(o); c && c->GetUseCount() != 0)
            o->Abandon();
        o = next;
    }
    while (m_first)
        delete m_first; // anything a destructor made meanwhile
    if (m_impl) {
        for (PageInfo* info : m_impl->pages) {
            for (std::uint32_t i = 0; i < info->pages; ++i)
                Pages().Set(static_cast<unsigned char*>(info->base) + i * kPageSize, nullptr);
            PKE_UNPOISON(info->base, std::size_t{info->pages} * kPageSize);
            std::free(info->base);
            delete info;
        }
        m_impl->pages.clear();
        m_impl->freeLists.fill(nullptr);
        m_impl->adjacent.clear();
    }
    m_bytesInUse = 0;
    m_ending = false;
}

void* PKeTerminator::operator new(std::size_t bytes, PKeMetaType*, PKeSegment* segment) {
    return (segment ? segment : PKe::TransientSegment())->Allocate(bytes);
}
void PKeTerminator::operator delete(void* block, PKeMetaType*, PKeSegment*) { PKeSegment::Free(block); }
void PKeTerminator::operator delete(void* block) { PKeSegment::Free(block); }

PKeSegment* PKeSegment::HomeOfAddress(std::uintptr_t address) {
    const PageInfo* info = Pages().Find(reinterpret_cast<const void*>(address));
    return info ? info->segment : nullptr;
}

namespace PKe {

PKeSegment* SegmentOf(const void* address) {
    if (const PageInfo* info = Pages().Find(address))
        return info->segment;
    return TransientSegment(0);
}

PKeSegment* SegmentOf(const PKeRefBase& ref) {
    const PKeIRef* r = ref.GetIRef();
    if (!r)
        return nullptr;
    if (r->state == PKeIRef::State::kLoaded)
        return r->target ? SegmentOf(r->target) : nullptr;
    if (r->state == PKeIRef::State::kUnloaded && r->database)
        return r->database->GetSegment();
    return nullptr;
}

PKeSegment* TransientSegment(std::uint32_t which) {
    static PKeSegment* segments[2] = {new PKeSegment(nullptr, PKeSegment::kTransient),
                                      new PKeSegment(nullptr, PKeSegment::kTransient)};
    return segments[which == 1 ? 1 : 0];
}

PKeSegment* TransientDocSegmentOf(PKeDatabase* database) {
    return database ? database->GetTransientSegment() : TransientSegment(0);
}

PKeDatabase* DatabaseOf(const void* address) {
    if (const PageInfo* info = Pages().Find(address))
        return info->segment->GetDatabase();
    return nullptr;
}

PKeDatabase* DatabaseOf(const PKeRefBase& ref) {
    const PKeIRef* r = ref.GetIRef();
    if (!r)
        return nullptr;
    if (r->state == PKeIRef::State::kUnloaded)
        return r->database;
    return r->target ? DatabaseOf(r->target) : nullptr;
}

} // namespace PKe

void* operator new(std::size_t bytes, PKeMetaType*, PKeSegment* segment) {
    return (segment ? segment : PKe::TransientSegment())->Allocate(bytes);
}
void* operator new(std::size_t bytes, PKeMetaType*, const void* owner) {
    return PKe::SegmentOf(owner)->Allocate(bytes);
}
void operator delete(void* block, PKeMetaType*, PKeSegment*) noexcept { PKeSegment::Free(block); }
void operator delete(void* block, PKeMetaType*, const void*) noexcept { PKeSegment::Free(block); }
