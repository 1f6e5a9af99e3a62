#pragma once

#include "pke/Clone.h"
#include "pke/MetaType.h"
#include "pke/Segment.h"
#include "pke/Stream.h"
#include "pke/VMeta.h"

#include <cstdint>
#include <initializer_list>
#include <new>
#include <type_traits>

/// The four 32-bit words of a class GUID, as the class tables write them (little-endian bytes).
struct PKeGUIDWords {
    std::uint32_t w0 = 0, w1 = 0, w2 = 0, w3 = 0;
    WBxGUID ToGUID() const {
        WBxGUID g;
        g.Data1 = w0;
        g.Data2 = static_cast<std::uint16_t>(w1 & 0xFFFF);
        g.Data3 = static_cast<std::uint16_t>(w1 >> 16);
        for (int i = 0; i < 4; ++i) {
            g.Data4[i] = static_cast<std::uint8_t>(w2 >> (8 * i));
            g.Data4[4 + i] = static_cast<std::uint8_t>(w3 >> (8 * i));
        }
        return g;
    }
};

namespace PKeMetaDetail {
// The class that declares a member: found from the member pointer's type, so an inherited member is
// told apart from the class's own.
template <class C, class R, class... A> C OwnerOf(R (C::*)(A...));
template <class C, class R, class... A> C OwnerOf(R (C::*)(A...) const);

template <class T>
concept OwnSave = requires {
    requires std::is_same_v<decltype(OwnerOf(&T::Save)), T>;
};
template <class T>
concept OwnLoad = requires {
    requires std::is_same_v<decltype(OwnerOf(&T::Load)), T>;
};
template <class T>
concept OwnLoadMigrate = requires {
    requires std::is_same_v<decltype(OwnerOf(&T::LoadMigrate)), T>;
};
template <class T>
concept OwnFixPtrs = requires {
    requires std::is_same_v<decltype(OwnerOf(&T::FixPtrs)), T>;
};
template <class T>
concept OwnFixPtrsMigrate = requires {
    requires std::is_same_v<decltype(OwnerOf(&T::FixPtrsMigrate)), T>;
};
template <class T>
concept OwnPostRestore = requires {
    requires std::is_same_v<decltype(OwnerOf(&T::PostRestore)), T>;
};
template <class T>
concept OwnPostRestoreMigrate = requires {
    requires std::is_same_v<decltype(OwnerOf(&T::PostRestoreMigrate)), T>;
};
template <class T>
concept OwnClone = requires(const T& s, T* t, PKeCloneCommander* c) {
    { s.Clone(t, c) } -> std::same_as<WBxResult>;
};
template <class T>
concept OwnPostClone = requires(T& t, T* s, PKeCloneCommander* c) {
    { t.PostClone(s, c) } -> std::same_as<WBxResult>;
};
template <class T>
concept StoresNothing = requires {
    requires T::kStoresNothing;
};
template <class T>
concept LoadConstructible = std::is_constructible_v<T, const PKeStream*>;
/// A class without a persistence base keeps its auxiliary data in a `PKeAuxDataPtr` member that
/// `AuxDataPtr()` answers.
template <class T>
concept OwnAuxData = !std::is_base_of_v<PKeVMeta, T> && requires(T & t) {
    { t.AuxDataPtr() } -> std::same_as<PKeAuxDataPtr&>;
};
} // namespace PKeMetaDetail

/// The object `T` passes to meta operations: its `PKeVMeta` part, or itself for plain classes.
template <class T> void* PKeCanonical(const T* object) {
    if constexpr (std::is_base_of_v<PKeVMeta, T>)
        return const_cast<PKeVMeta*>(static_cast<const PKeVMeta*>(object));
    else
        return const_cast<T*>(object);
}

/// The meta type of class `T`. The operations turn the canonical `void*` back into a `T*`.
///
/// `T`'s stored form is given by members that `T` declares itself (inherited ones do not count):
/// `Save(PKeStream&) const`, `Load(PKeStream&)`, `LoadMigrate(PKeStream&)`, `FixPtrs(PKeMetaContext&)`,
/// `FixPtrsMigrate`, `PostRestore(PKeMetaContext&)`, `PostRestoreMigrate`, `Clone(T*,
/// PKeCloneCommander*) const`, `PostClone(T* source, PKeCloneCommander*)`, and for a class without a
/// persistence base `PKeAuxDataPtr& AuxDataPtr()`, where its auxiliary data lives. A missing one passes to
/// the base part only; a missing migrating member reads as the current one. `static constexpr bool
/// kStoresNothing = true` makes a class store nothing at all, not even its base part. The load
/// constructor `T(const PKeStream*)` makes `Construct` available; a class without one is abstract.
template <class T> class PKeMeta : public PKeMetaType {
public:
    inline static PKeMetaType* c_pTheOnlyOne = nullptr;
    static PKeMetaType* Get() { return c_pTheOnlyOne; }

    static T* Cast(void* object) {
        if constexpr (std::is_base_of_v<PKeVMeta, T>)
            return static_cast<T*>(static_cast<PKeVMeta*>(object));
        else
            return static_cast<T*>(object);
    }
    static const T* Cast(const void* object) { return Cast(const_cast<void*>(object)); }

    /// Builds and registers the persistent meta of `T` once; later calls return it.
    template <class Parent>
    static PKeMetaType* InitPersistent(const wchar_t* name, std::uint16_t version, std::uint32_t flags,
                                       PKeGUIDWords guid, const WBxGUID* library,
                                       std::initializer_list<PKeMetaType* (*)()> embedded) {
        static PKeMetaType* meta = [&]() -> PKeMetaType* {
            PKeMetaType* parent = nullptr;
            if constexpr (!std::is_void_v<Parent>)
                parent = _InitMeta(static_cast<const Parent*>(nullptr));
            auto* m =
                new PKeMeta<T>(name, static_cast<std::uint32_t>(sizeof(T)), library, nullptr, version, flags, 0, parent,
                               static_cast<std::uint16_t>(embedded.size()), parent ? 1 : 0, true, nullptr, nullptr);
            m->SetClassGUID(guid.ToGUID());
            m->SetEntries(false);
            std::uint16_t slot = 0;
            for (auto getter : embedded)
                m->SetEmbeddedMT(slot++, getter());
            m->Register();
            c_pTheOnlyOne = m;
            return m;
        }();
        return meta;
    }

    /// Builds and registers the transient meta of `T` once.
    template <class Parent> static PKeMetaType* InitTransient(const wchar_t* name, std::uint32_t flags) {
        static PKeMetaType* meta = [&]() -> PKeMetaType* {
            PKeMetaType* parent = nullptr;
            if constexpr (!std::is_void_v<Parent>)
                parent = _InitMeta(static_cast<const Parent*>(nullptr));
            auto* m = new PKeMeta<T>(name, static_cast<std::uint32_t>(sizeof(T)), flags, parent);
            m->Register();
            c_pTheOnlyOne = m;
            return m;
        }();
        return meta;
    }

    PKeMetaType* CurrentInst() override { return c_pTheOnlyOne ? c_pTheOnlyOne : this; }

    PKeMetaType* MigrateInst(std::uint16_t storedVersion, std::uint16_t count) override {
        if (IsTransient())
            return nullptr;
        auto* copy = new (count ? count - 1u : 0u, true) PKeMeta<T>(*this, count);
        copy->SetEntries(true);
        copy->SetVersionForMigration(storedVersion);
        return copy;
    }

    void* Construct(PKeSegment* segment) override {
        if constexpr (PKeMetaDetail::LoadConstructible<T> && !std::is_abstract_v<T>) {
            if (IsTransient())
                return nullptr;
            T* object = nullptr;
            if constexpr (std::is_base_of_v<PKeVMeta, T>) {
                object = new (c_pTheOnlyOne, segment) T(static_cast<const PKeStream*>(nullptr));
            } else {
                void* block = ::operator new(sizeof(T), c_pTheOnlyOne, segment);
                try {
                    object = ::new (block) T(static_cast<const PKeStream*>(nullptr));
                } catch (...) {
                    PKeSegment::Free(block);
                    throw;
                }
            }
            return PKeCanonical(object);
        } else {
            (void)segment;
            return nullptr;
        }
    }

    void* Construct(PKeSegment* segment, std::uint32_t count) override {
        if constexpr (PKeMetaDetail::LoadConstructible<T> && !std::is_abstract_v<T>) {
            if (count == 0 || IsTransient())
                return nullptr;
            if constexpr (std::is_base_of_v<PKeVMeta, T>) {
                if (count == 1)
                    return Construct(segment);
                // Objects with an identity die singly: the block goes with the last of them.
                PKeSegment* home = segment ? segment : PKe::TransientSegment(0);
                auto* block = static_cast<T*>(home->AllocateAdjacent(sizeof(T), count));
                for (std::uint32_t i = count; i-- > 0;)
                    ::new (block + i) T(static_cast<const PKeStream*>(nullptr));
                return PKeCanonical(block);
            } else {
                auto* block = static_cast<T*>(::operator new (std::size_t{count} * sizeof(T), c_pTheOnlyOne, segment));
                for (std::uint32_t i = count; i-- > 0;)
                    ::new (block + i) T(static_cast<const PKeStream*>(nullptr));
                return block;
            }
        } else {
            (void)segment, (void)count;
            return nullptr;
        }
    }

    bool CanConstruct() const override {
        return PKeMetaDetail::LoadConstructible<T> && !std::is_abstract_v<T> && !IsTransient();
    }

    void SeedPtrs(void* object, PKeAddrMap& map, std::uint32_t index) override { map.Add(object, index); }

    void Save(void* object, PKeStream& stream) override {
        if constexpr (PKeMetaDetail::StoresNothing<T>) {
            (void)object, (void)stream;
        } else if constexpr (PKeMetaDetail::OwnSave<T>) {
            Cast(object)->Save(stream);
        } else {
            if (PKeMetaType* base = stream.GetMetaContext()->GetBaseMT())
                base->_Save(object, stream);
        }
    }

    WBxResult Clone(const void* source, void* clone, PKeCloneCommander* commander) override {
        if constexpr (PKeMetaDetail::OwnClone<T>) {
            return Cast(source)->Clone(Cast(clone), commander);
        } else {
            PKeMetaType* base = commander->GetMetaContext().GetBaseMT();
            if constexpr (!std::is_base_of_v<PKeVMeta, T> && std::is_copy_assignable_v<T>) {
                // A plain embedded value without a clone of its own is copied whole.
                if (!base && (GetFlags() & kEmbeddedValue) != 0) {
                    *Cast(clone) = *Cast(source);
                    return {};
                }
            }
            return base ? base->_Clone(source, clone, commander) : WBxResult();
        }
    }

    WBxResult PostClone(void* clone, void* source, PKeCloneCommander* commander) override {
        if constexpr (PKeMetaDetail::OwnPostClone<T>) {
            return Cast(clone)->PostClone(Cast(source), commander);
        } else {
            PKeMetaType* base = commander->GetMetaContext().GetBaseMT();
            return base ? base->_PostClone(clone, source, commander) : WBxResult();
        }
    }

    void SetObAuxData(void* object, PKeAuxData* data) override {
        if constexpr (PKeMetaDetail::OwnAuxData<T>)
            Cast(object)->AuxDataPtr() = data;
        else
            PKeMetaType::SetObAuxData(object, data);
    }
    PKeAuxData* GetObAuxData(void* object) override {
        if constexpr (PKeMetaDetail::OwnAuxData<T>)
            return Cast(object)->AuxDataPtr().Get();
        else
            return PKeMetaType::GetObAuxData(object);
    }

    PKeVMeta* AsVMeta(void* object) const override {
        if constexpr (std::is_base_of_v<PKeVMeta, T>)
            return static_cast<PKeVMeta*>(object);
        else
            return nullptr;
    }

    void Destroy(void* object) override {
        if constexpr (std::is_base_of_v<PKeVMeta, T>) {
            delete static_cast<PKeVMeta*>(object);
        } else {
            Cast(object)->~T();
            PKeSegment::Free(object);
        }
    }

    using PKeMetaType::PKeMetaType;

private:
    template <class> friend class PKeMeta;
    PKeMeta(const PKeMeta& other, std::uint16_t count) : PKeMetaType(other, count) {}

    static void BaseLoad(void* object, PKeStream& stream) {
        if (PKeMetaType* base = stream.GetMetaContext()->GetBaseMT())
            base->_Load(object, stream);
    }
    static void BaseFix(void* object, PKeMetaContext& context) {
        if (PKeMetaType* base = context.GetBaseMT())
            base->_vFixPtrs(object, context);
    }
    static WBxResult BaseRestore(void* object, PKeMetaContext& context) {
        PKeMetaType* base = context.GetBaseMT();
        return base ? base->_vPostRestore(object, context) : WBxResult();
    }

    void SetEntries(bool migrating) {
        using namespace PKeMetaDetail;
        if (IsTransient())
            return;
        if constexpr (StoresNothing<T>)
            m_load = [](void*, PKeStream&) {};
        else if constexpr (OwnLoadMigrate<T>)
            m_load = migrating ? [](void* o, PKeStream& s) { Cast(o)->LoadMigrate(s); } : LoadEntry();
        else
            m_load = LoadEntry();
        if constexpr (OwnFixPtrsMigrate<T>)
            m_fixPtrs = migrating ? [](void* o, PKeMetaContext& c) { Cast(o)->FixPtrsMigrate(c); } : FixEntry();
        else
            m_fixPtrs = FixEntry();
        if constexpr (OwnPostRestoreMigrate<T>)
            m_postRestore =
                migrating ? [](void* o, PKeMetaContext& c) { return Cast(o)->PostRestoreMigrate(c); } : RestoreEntry();
        else
            m_postRestore = RestoreEntry();
    }
    static LoadFn LoadEntry() {
        if constexpr (PKeMetaDetail::OwnLoad<T>)
            return [](void* o, PKeStream& s) { Cast(o)->Load(s); };
        else
            return &BaseLoad;
    }
    static FixPtrsFn FixEntry() {
        if constexpr (PKeMetaDetail::OwnFixPtrs<T>)
            return [](void* o, PKeMetaContext& c) { Cast(o)->FixPtrs(c); };
        else
            return &BaseFix;
    }
    static PostRestoreFn RestoreEntry() {
        if constexpr (PKeMetaDetail::OwnPostRestore<T>)
            return [](void* o, PKeMetaContext& c) { return Cast(o)->PostRestore(c); };
        else
            return &BaseRestore;
    }
};

/// The registered meta of `T` (the nearest registered base's answers through `GetMeta`).
template <class T>
requires(!std::is_void_v<T>) PKeMetaType* _GetMeta(const T*) { return PKeMeta<T>::Get(); }

// ---- the base part, for a class's own members ----

/// Saves, loads, fixes, restores or clones the base part of `self` through the context's base meta. The
/// result of a restore or clone of the base part is the first failure of the whole: an override passes
/// it on (`[[nodiscard]]`; a result cast to void is a fault).
template <class T> void PKeSaveBase(const T* self, PKeStream& stream) {
    if (PKeMetaType* base = stream.GetMetaContext()->GetBaseMT())
        base->_Save(PKeCanonical(self), stream);
}
template <class T> void PKeLoadBase(T* self, PKeStream& stream) {
    if (PKeMetaType* base = stream.GetMetaContext()->GetBaseMT())
        base->_Load(PKeCanonical(self), stream);
}
template <class T> void PKeFixBase(T* self, PKeMetaContext& context) {
    if (PKeMetaType* base = context.GetBaseMT())
        base->_vFixPtrs(PKeCanonical(self), context);
}
template <class T> [[nodiscard]] WBxResult PKeRestoreBase(T* self, PKeMetaContext& context) {
    PKeMetaType* base = context.GetBaseMT();
    return base ? base->_vPostRestore(PKeCanonical(self), context) : WBxResult();
}
template <class T> [[nodiscard]] WBxResult PKeCloneBase(const T* source, T* clone, PKeCloneCommander* commander) {
    PKeMetaType* base = commander->GetMetaContext().GetBaseMT();
    return base ? base->_Clone(PKeCanonical(source), PKeCanonical(clone), commander) : WBxResult();
}
template <class T> [[nodiscard]] WBxResult PKePostCloneBase(T* clone, const T* source, PKeCloneCommander* commander) {
    PKeMetaType* base = commander->GetMetaContext().GetBaseMT();
    return base ? base->_PostClone(PKeCanonical(clone), PKeCanonical(source), commander) : WBxResult();
}
