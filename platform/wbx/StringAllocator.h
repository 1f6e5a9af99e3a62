#pragma once

#include <cstddef>
#include <new>

/// The allocator of the library's string storage (text-conversion streams use it). Plain heap storage,
/// stateless: any two compare equal.
template <class T> struct WBxStringAllocator {
    using value_type = T;

    WBxStringAllocator() noexcept = default;
    template <class U> WBxStringAllocator(const WBxStringAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p); }

    template <class U> friend bool operator==(const WBxStringAllocator&, const WBxStringAllocator<U>&) noexcept {
        return true;
    }
};
