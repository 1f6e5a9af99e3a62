#pragma once

#include "pke/Segment.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

/// A container allocator whose storage lies in the segment of the place the allocator itself lives:
/// a member container allocates in its owner's segment (also while the owner is constructed), a local
/// one in the transient segment. A copy made outside segment memory (a container's temporaries) keeps
/// its source's segment. It never travels with the container's contents: assignment, move and swap
/// keep each container's own segment.
template <class T> class PKeAllocator {
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::false_type;
    using propagate_on_container_swap = std::false_type;
    using is_always_equal = std::false_type;
    template <class U> struct rebind { using other = PKeAllocator<U>; };

    PKeAllocator() noexcept : m_segment(Home(PKe::TransientSegment())) {}
    PKeAllocator(const PKeAllocator& other) noexcept : m_segment(Home(other.GetSegment())) {}
    template <class U> PKeAllocator(const PKeAllocator<U>& other) noexcept : m_segment(Home(other.GetSegment())) {}
    /// Explicitly bound to `segment` (for a container that is about to move into place).
    explicit PKeAllocator(PKeSegment* segment) noexcept : m_segment(segment) {}
    PKeAllocator& operator=(const PKeAllocator&) noexcept { return *this; }

    PKeAllocator select_on_container_copy_construction() const noexcept { return *this; }

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(m_segment->Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { PKeSegment::Free(p); }

    PKeSegment* GetSegment() const { return m_segment; }

    template <class U> friend bool operator==(const PKeAllocator& a, const PKeAllocator<U>& b) {
        return a.GetSegment() == b.GetSegment();
    }
    template <class U> friend bool operator!=(const PKeAllocator& a, const PKeAllocator<U>& b) { return !(a == b); }

private:
    PKeSegment* Home(PKeSegment* fallback) const noexcept {
        // By address only: the allocator is not yet initialised when this runs.
        PKeSegment* home = PKeSegment::HomeOfAddress(reinterpret_cast<std::uintptr_t>(this));
        return home ? home : fallback;
    }
    PKeSegment* m_segment = nullptr;
};
