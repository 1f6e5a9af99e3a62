#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define PKE_POOL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define PKE_POOL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define PKE_POOL_POISON(address, size) ((void)(address), (void)(size))
#define PKE_POOL_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

/// What the block pools of the process hold: the bytes of the chunks they took from the heap, and the bytes
/// of the blocks in use. A measure of memory counts the blocks in use, not the chunks (a chunk filled and
/// emptied by an earlier user is reused without growing the heap).
struct PKeBlockPoolBytes {
    std::atomic<std::size_t> chunks = 0;
    std::atomic<std::size_t> inUse = 0;
};
PKeBlockPoolBytes& PKeBlockPoolTotals();

/// Blocks of one size for many small objects of one kind: each costs its own size, without the heap's
/// header, and freed blocks are reused first. Memory goes back only when the pool ends. Not thread-safe.
/// Under AddressSanitizer a free block is poisoned, so that a freed object is seen as freed.
template <std::size_t Size, std::size_t Align = alignof(std::max_align_t)> class PKeBlockPool {
public:
    PKeBlockPool() = default;
    PKeBlockPool(const PKeBlockPool&) = delete;
    PKeBlockPool& operator=(const PKeBlockPool&) = delete;
    ~PKeBlockPool() {
        for (auto& chunk : m_chunks)
            PKE_POOL_UNPOISON(chunk.get(), sizeof(Slot) * kChunk);
        PKeBlockPoolTotals().chunks.fetch_sub(sizeof(Slot) * kChunk * m_chunks.size(), std::memory_order_relaxed);
    }

    void* Allocate() {
        if (!m_free) {
            m_chunks.push_back(std::make_unique<Slot[]>(kChunk));
            PKeBlockPoolTotals().chunks.fetch_add(sizeof(Slot) * kChunk, std::memory_order_relaxed);
            for (std::size_t i = kChunk; i-- > 0;)
                Push(&m_chunks.back()[i]);
        }
        Slot* slot = m_free;
        PKE_POOL_UNPOISON(slot, sizeof(Slot));
        m_free = slot->next;
        PKeBlockPoolTotals().inUse.fetch_add(sizeof(Slot), std::memory_order_relaxed);
        return slot->bytes;
    }
    void Free(void* block) {
        if (!block)
            return;
        PKeBlockPoolTotals().inUse.fetch_sub(sizeof(Slot), std::memory_order_relaxed);
        Push(static_cast<Slot*>(block));
    }

private:
    union Slot {
        Slot* next;
        alignas(Align) unsigned char bytes[Size];
    };
    static constexpr std::size_t kChunk = 1024;
    void Push(Slot* slot) {
        slot->next = m_free;
        m_free = slot;
        PKE_POOL_POISON(slot, sizeof(Slot));
    }

    std::vector<std::unique_ptr<Slot[]>> m_chunks;
    Slot* m_free = nullptr;
};
