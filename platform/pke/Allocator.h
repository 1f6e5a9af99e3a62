#pragma once

#include "pke/Segment.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

/// A container allocator whose storage lies in the segment of the place the allocator itself lives:
/// a member container allocates in its owner's segment (also while the owner is constructed), a local
/// one in the transient segment. A copy made outside segment memory (a container's temporaries) keeps
/// its source's segment. It never travels with the container's contents: assignment, move and swap
/// keep each container's own segment.
/// What a container makes a place from whose bytes are written right after (`PKeAppendUnset`).
struct PKeUnset {
    /// Only for code of the container that an append at the end never runs.
    template <class T> operator T() const { return T(); }
};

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

    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    /// A place whose bytes are written right after, left unwritten: a value that needs no constructor is made
    /// without one; any other (trivially copyable) value begins its life as the copy writes its bytes.
    template <class U> void construct(U* p, PKeUnset) noexcept {
        static_assert(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>);
        if constexpr (std::is_trivially_default_constructible_v<U>)
            ::new (static_cast<void*>(p)) U;
    }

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

/// `n` places of a container, counted, each made from `PKeUnset`: the range `PKeAppendUnset` appends.
struct PKeUnsetPlaces {
    using iterator_category = std::random_access_iterator_tag;
    using value_type = PKeUnset;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = PKeUnset;
    PKeUnset operator*() const { return {}; }
    PKeUnsetPlaces& operator++() {
        ++at;
        return *this;
    }
    PKeUnsetPlaces operator++(int) {
        PKeUnsetPlaces old = *this;
        ++at;
        return old;
    }
    PKeUnsetPlaces& operator--() {
        --at;
        return *this;
    }
    PKeUnsetPlaces& operator+=(std::ptrdiff_t n) {
        at += n;
        return *this;
    }
    friend std::ptrdiff_t operator-(PKeUnsetPlaces a, PKeUnsetPlaces b) { return a.at - b.at; }
    friend bool operator==(PKeUnsetPlaces a, PKeUnsetPlaces b) { return a.at == b.at; }
    std::ptrdiff_t at = 0;
};

/// Appends `n` trivially copyable values to `v` without writing them, and answers where they begin: for a copy
/// of their bytes that follows at once (a zero-fill first would be a pass over memory of its own).
template <class E> E* PKeAppendUnset(std::vector<E, PKeAllocator<E>>& v, std::size_t n) {
    const std::size_t old = v.size();
    v.insert(v.end(), PKeUnsetPlaces{0}, PKeUnsetPlaces{static_cast<std::ptrdiff_t>(n)});
    return v.data() + old;
}
