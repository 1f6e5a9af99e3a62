#pragma once

#include "pke/VMeta.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

class PKeDatabase;
class PKeMetaType;
PKeMetaType* _GetMeta(const void*);

/// The shared record of every handle to one object. It outlives the object while handles remain, so a
/// handle knows that its target died. Internal to the runtime.
struct PKeIRef {
    enum class State : std::uint8_t { kLoaded, kDead, kUnloaded };
    PKeVMeta* target = nullptr; ///< the live object (also during its destructors)
    std::uint64_t identity = 0; ///< unique, never reused, orders handles
    std::uint32_t holders = 0;  ///< handles plus one for the live object
    State state = State::kLoaded;
    PKeDatabase* database = nullptr; ///< for an unloaded target: where to find it
    std::uint32_t storedIndex = 0;   ///< for an unloaded target: its index in that database

    static PKeIRef* Make(PKeVMeta* target);
    void Retain() { ++holders; }
    void Release() {
        if (--holders == 0)
            Free(this);
    }
    static void Free(PKeIRef* record);
    /// Loads an unloaded target; null when it cannot be loaded.
    PKeVMeta* Resolve();
    /// Loads the database of an unloaded record and answers its target (installed by the loader).
    using Resolver = PKeVMeta* (*)(PKeIRef& record);
};
PKeIRef::Resolver& PKeUnloadedResolverSlot();
PKeIRef::Resolver PKeUnloadedResolver();

/// A weak handle to a runtime object: null, dead (its target was deleted), unloaded (the target's
/// database is not in memory), loaded, or a stored object index (between reading a segment and fixing
/// its pointers). Copies equal each other even after the target died; handles order by identity.
class PKeRefBase {
public:
    PKeRefBase() = default;
    PKeRefBase(std::nullptr_t) {}
    PKeRefBase(const PKeVMeta* target) : m_word(Word(target)) { RetainWord(); }
    PKeRefBase(const PKeRefBase& other) : m_word(other.m_word) { RetainWord(); }
    PKeRefBase(PKeRefBase&& other) noexcept : m_word(other.m_word) { other.m_word = 0; }
    ~PKeRefBase() { ReleaseWord(); }
    PKeRefBase& operator=(const PKeRefBase& other) {
        if (other.m_word != m_word) {
            PKeRefBase copy(other);
            Swap(copy);
        }
        return *this;
    }
    PKeRefBase& operator=(PKeRefBase&& other) noexcept {
        if (this != &other) {
            ReleaseWord();
            m_word = other.m_word;
            other.m_word = 0;
        }
        return *this;
    }
    PKeRefBase& operator=(const PKeVMeta* target) { return *this = PKeRefBase(target); }
    PKeRefBase& operator=(std::nullptr_t) {
        ReleaseWord();
        m_word = 0;
        return *this;
    }

    bool IsNull() const { return m_word == 0; }
    bool IsNotNull() const { return m_word != 0; }
    /// A loaded live target, or an unloaded one that can be loaded.
    bool HasTarget() const {
        const PKeIRef* r = Record();
        if (!r)
            return false;
        return r->state == PKeIRef::State::kLoaded ? r->target != nullptr : r->state == PKeIRef::State::kUnloaded;
    }
    /// The target is live in memory.
    bool IsLoaded() const {
        const PKeIRef* r = Record();
        return r && r->state == PKeIRef::State::kLoaded && r->target;
    }
    /// The handle holds a stored object index.
    bool IsIndex() const { return (m_word & 1u) != 0; }
    std::uint32_t GetTargetIndex() const { return IsIndex() ? static_cast<std::uint32_t>(m_word >> 1) : 0; }
    void SetTargetIndex(std::uint32_t index);
    /// The target; loads an unloaded one. Null for null, dead and index handles. Inline for a loaded target:
    /// walks resolve a handle per child.
    PKeVMeta* GetTarget() const {
        PKeIRef* r = Record();
        if (!r)
            return nullptr;
        return r->state == PKeIRef::State::kLoaded ? r->target : r->Resolve();
    }
    /// The loaded target without loading anything.
    PKeVMeta* GetLoadedTarget() const {
        const PKeIRef* r = Record();
        return r && r->state == PKeIRef::State::kLoaded ? r->target : nullptr;
    }
    PKeIRef* GetIRef() const { return Record(); }
    /// The identity of the target (0 for null and index handles).
    std::uint64_t Identity() const {
        const PKeIRef* r = Record();
        return r ? r->identity : 0;
    }

    friend bool operator==(const PKeRefBase& a, const PKeRefBase& b) { return a.m_word == b.m_word; }
    friend bool operator!=(const PKeRefBase& a, const PKeRefBase& b) { return a.m_word != b.m_word; }
    friend bool operator<(const PKeRefBase& a, const PKeRefBase& b) { return a.Key() < b.Key(); }

    void Swap(PKeRefBase& other) noexcept { std::swap(m_word, other.m_word); }
    std::size_t Hash() const { return std::hash<std::uintptr_t>()(m_word); }

private:
    static std::uintptr_t Word(const PKeVMeta* target) {
        return target ? reinterpret_cast<std::uintptr_t>(target->GetIRef()) : 0;
    }
    PKeIRef* Record() const { return (m_word & 1u) ? nullptr : reinterpret_cast<PKeIRef*>(m_word); }
    void RetainWord() {
        if (PKeIRef* r = Record())
            r->Retain();
    }
    void ReleaseWord() {
        if (PKeIRef* r = Record())
            r->Release();
    }
    /// Null first, then stored indices, then targets by identity.
    std::pair<std::uint64_t, std::uint64_t> Key() const {
        if (m_word == 0)
            return {0, 0};
        if (IsIndex())
            return {1, m_word >> 1};
        return {2, Record()->identity};
    }

    std::uintptr_t m_word = 0; ///< record address, or (index << 1) | 1
};

template <class T> class PKeRef;

namespace PKeRefDetail {
bool MetaDerives(const PKeMetaType* base, const PKeMetaType* derived);
template <class T> T* Downcast(PKeVMeta* object) {
    if constexpr (std::is_same_v<T, PKeVMeta>)
        return object;
    else
        return static_cast<T*>(object);
}
} // namespace PKeRefDetail

/// A typed weak handle. `T` derives from `PKeVMeta`. Never owns.
template <class T> class PKeRef : public PKeRefBase {
public:
    PKeRef() = default;
    PKeRef(std::nullptr_t) {}
    PKeRef(const T* target) : PKeRefBase(static_cast<const PKeVMeta*>(target)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    PKeRef(const PKeRef<U>& other) : PKeRefBase(other) {}
    /// Unchecked: the caller knows the target is a `T` (use `PKeRefCast` otherwise).
    explicit PKeRef(const PKeRefBase& other) : PKeRefBase(other) {}
    PKeRef& operator=(const T* target) {
        PKeRefBase::operator=(static_cast<const PKeVMeta*>(target));
        return *this;
    }
    PKeRef& operator=(std::nullptr_t) {
        PKeRefBase::operator=(nullptr);
        return *this;
    }

    T* GetTarget() const {
        PKeVMeta* t = PKeRefBase::GetTarget();
        return t ? PKeRefDetail::Downcast<T>(t) : nullptr;
    }
    T* operator->() const { return GetTarget(); }
    T& operator*() const { return *GetTarget(); }
};

/// The handle as a `PKeRef<T>` when its target's meta derives from `T`'s meta, else null. The meta of
/// `T` is `_GetMeta(const T*)`. The cast is by meta, so it holds while the target is destroyed.
template <class T> PKeRef<T> PKeRefCast(const PKeRefBase& ref) {
    PKeVMeta* target = ref.GetTarget();
    if (!target)
        return {};
    const PKeMetaType* wanted = _GetMeta(static_cast<const T*>(nullptr));
    if (!wanted || !PKeRefDetail::MetaDerives(wanted, target->GetMeta()))
        return {};
    return PKeRef<T>(ref);
}

namespace std {
template <> struct hash<PKeRefBase> {
    size_t operator()(const PKeRefBase& r) const { return r.Hash(); }
};
template <class T> struct hash<PKeRef<T>> {
    size_t operator()(const PKeRef<T>& r) const { return r.Hash(); }
};
} // namespace std
