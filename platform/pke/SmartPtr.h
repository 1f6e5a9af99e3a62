#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

/// Owning pointer to a counted object: holds one use of it.
template <class T> class SmartPtr {
public:
    SmartPtr() = default;
    SmartPtr(std::nullptr_t) {}
    SmartPtr(T* object) : m_p(object) {
        if (m_p)
            m_p->AddRef();
    }
    SmartPtr(const SmartPtr& other) : SmartPtr(other.m_p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SmartPtr(const SmartPtr<U>& other) : SmartPtr(other.Get()) {}
    SmartPtr(SmartPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~SmartPtr() {
        if (m_p)
            m_p->Release();
    }
    SmartPtr& operator=(SmartPtr other) noexcept {
        std::swap(m_p, other.m_p);
        return *this;
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    operator T*() const { return m_p; }
    /// Gives up the use without releasing it.
    T* Detach() { return std::exchange(m_p, nullptr); }
    /// Takes over a use that the caller already holds.
    void Attach(T* object) {
        SmartPtr old;
        old.m_p = std::exchange(m_p, object);
    }

private:
    T* m_p = nullptr;
};
