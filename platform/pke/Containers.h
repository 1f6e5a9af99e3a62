#pragma once

#include "pke/Clone.h"
#include "pke/CountedObj.h"
#include "pke/Meta.h"
#include "pke/Stream.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <map>
#include <type_traits>
#include <vector>

// Stored fields and containers. Every kind of field has one Save, Load, Fix and Clone here, so a class
// names each stored field once (see `PKeFieldSaver` below).

/// Geometry and graphics values that have `PKeSaveData`/`PKeLoadData` of their own. A value whose
/// bytes are its stored form specialises `PKeBlockValue` so that arrays of it move as one block.
template <class T> struct PKeBlockValue : std::false_type {};

namespace PKeFieldDetail {
template <class T>
concept Number = std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::int32_t> ||
    std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::uint8_t> ||
    std::is_same_v<T, bool> || std::is_same_v<T, float> || std::is_same_v<T, double>;
template <class T>
concept Enum = std::is_enum_v<T>;
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<PKeRef<T>> : std::true_type {};
template <> struct IsRef<PKeRefBase> : std::true_type {};
template <class T>
concept Ref = IsRef<T>::value;
template <class T>
concept ObjectPtr = std::is_pointer_v<T> && std::is_base_of_v<PKeVMeta, std::remove_cv_t<std::remove_pointer_t<T>>>;
template <class T>
concept Value = requires(const T& v, T& m, PKeStream& s) {
    PKeSaveData(v, s);
    PKeLoadData(m, s);
};
/// A value member with a meta of its own: it has its own Save and Load and no persistence base.
template <class T>
concept Embedded =
    !Value<T> && !std::is_pointer_v<T> && !std::is_base_of_v<PKeVMeta, T> && requires(const T& c, T& m, PKeStream& s) {
    c.Save(s);
    m.Load(s);
};

template <class T> PKeMetaType* MetaOf() { return _GetMeta(static_cast<const T*>(nullptr)); }
/// The meta of an embedded member of type `M`: the context's embedded meta (which, in a load, reads
/// the version the stream stored), unless that belongs to another class; then `M`'s own.
template <class M> PKeMetaType* MemberMeta(const PKeMetaContext& ctx) {
    PKeMetaType* own = MetaOf<M>();
    PKeMetaType* embedded = ctx.GetEmbeddedMT();
    if (embedded && own && embedded->CurrentInst() != own)
        return own;
    return embedded ? embedded : own;
}
template <class T> std::uint32_t IndexIn(const T* pointer) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}
/// The least bytes one stored element takes, to bound a stored count.
template <class E> constexpr std::size_t MinBytes() {
    if constexpr (PKeBlockValue<E>::value)
        return sizeof(E);
    else if constexpr (Number<E>)
        return sizeof(E) >= 4 ? 4 : sizeof(E);
    else if constexpr (Ref<E> || ObjectPtr<E> || Embedded<E>)
        return 4;
    else
        return 1;
}
} // namespace PKeFieldDetail

// ---- single fields ----

inline void PKeSaveField(PKeStream& s, const WBxString16& v) { s.Write(v); }
inline void PKeLoadField(PKeStream& s, WBxString16& v) { s.Read(v); }
template <PKeFieldDetail::Number T> void PKeSaveField(PKeStream& s, const T& v) { s.Write(v); }
template <PKeFieldDetail::Number T> void PKeLoadField(PKeStream& s, T& v) { s.Read(v); }
/// Enumerations are stored as 32-bit values.
template <PKeFieldDetail::Enum T> void PKeSaveField(PKeStream& s, const T& v) { s.Write(static_cast<std::int32_t>(v)); }
template <PKeFieldDetail::Enum T> void PKeLoadField(PKeStream& s, T& v) {
    std::int32_t raw = 0;
    s.Read(raw);
    v = static_cast<T>(raw);
}
template <PKeFieldDetail::Ref T> void PKeSaveField(PKeStream& s, const T& v) {
    s.Write(static_cast<const PKeRefBase&>(v));
}
template <PKeFieldDetail::Ref T> void PKeLoadField(PKeStream& s, T& v) { s.Read(static_cast<PKeRefBase&>(v)); }
template <PKeFieldDetail::ObjectPtr T> void PKeSaveField(PKeStream& s, const T& v) {
    s._WriteHelper(static_cast<const PKeVMeta*>(v));
}
template <PKeFieldDetail::ObjectPtr T> void PKeLoadField(PKeStream& s, T& v) {
    void* raw = nullptr;
    s.Read(raw);
    v = static_cast<T>(raw); // an index until fix-up
}
template <PKeFieldDetail::Value T> void PKeSaveField(PKeStream& s, const T& v) { PKeSaveData(v, s); }
template <PKeFieldDetail::Value T> void PKeLoadField(PKeStream& s, T& v) { PKeLoadData(v, s); }

/// An embedded value member: a member marker, then the member's own meta.
template <class M> void PKeSaveMember(PKeStream& s, const M& member) {
    PKeMetaContext* ctx = s.GetMetaContext();
    PKeMetaType* own = PKeFieldDetail::MetaOf<M>();
    PKeMetaType* meta = PKeFieldDetail::MemberMeta<M>(*ctx);
    s.WriteMemberMarker(own);
    if (meta)
        meta->_Save(PKeCanonical(&member), s);
    ctx->IncrementEmbeddedOffset();
}
template <class M> void PKeLoadMember(PKeStream& s, M& member) {
    PKeMetaContext* ctx = s.GetMetaContext();
    PKeMetaType* meta = PKeFieldDetail::MemberMeta<M>(*ctx);
    s.ReadMemberMarker(meta);
    if (meta && s.IsOk())
        meta->_Load(PKeCanonical(&member), s);
    ctx->IncrementEmbeddedOffset();
}
template <PKeFieldDetail::Embedded T> void PKeSaveField(PKeStream& s, const T& v) { PKeSaveMember(s, v); }
template <PKeFieldDetail::Embedded T> void PKeLoadField(PKeStream& s, T& v) { PKeLoadMember(s, v); }

/// The object a stored index names, when it is a `T` (`T`'s registered meta or one derived from it), or,
/// for a holder whose objects are of one of several classes, a `C` of one of the classes `C...` (each a
/// `T`). Null for index 0; an index out of range or of another class answers null and fails the load.
/// Every fix-up below comes through here, so that a stored index becomes an object of the class its
/// holder expects.
template <class T, class... C> T* PKeObjectAt(std::uint32_t index, PKeMetaContext& ctx) {
    using PKeFieldDetail::MetaOf;
    const PKeMetaType* meta = nullptr;
    if constexpr (sizeof...(C) == 0) {
        meta = MetaOf<T>();
    } else {
        static_assert((std::is_base_of_v<T, C> && ...));
        const PKeMetaType* stored = ctx.GetAddrVector().MetaAt(index);
        const auto consider = [&](const PKeMetaType* candidate) {
            if (!meta && candidate && candidate->IsMetaBaseOf(stored))
                meta = candidate;
        };
        (consider(MetaOf<C>()), ...);
    }
    PKeVMeta* object = ctx.GetAddrVector().Object(index, meta);
    return object ? PKeRefDetail::Downcast<T>(object) : nullptr;
}

/// Fix-up of a reference: a stored index becomes the object there, checked against `T`'s class.
template <class T> void PKeFixRef(PKeRef<T>& ref, PKeMetaContext& ctx) {
    if (!ref.IsIndex())
        return;
    ref = PKeObjectAt<T>(ref.GetTargetIndex(), ctx);
}
/// An untyped handle has no class to check its target against: a stored reference is a `PKeRef<T>`.
void PKeFixRef(PKeRefBase& ref, PKeMetaContext& ctx) = delete;

/// Fix-up of an owning reference: as `PKeFixRef` (of one of the classes `C...` when given), and the
/// target must not be `owner` itself, an object that another reference of the load already owns, or one
/// of `owner`'s own owners; such a reference becomes null and fails the load, since destroying the owner
/// would destroy its target twice.
template <class... C, class T, class O> void PKeFixOwnedRef(PKeRef<T>& ref, const O* owner, PKeMetaContext& ctx) {
    if (!ref.IsIndex())
        return;
    const std::uint32_t index = ref.GetTargetIndex();
    T* target = PKeObjectAt<T, C...>(index, ctx);
    ref = target && ctx.GetAddrVector().ClaimOwned(index, PKeCanonical(owner)) ? target : nullptr;
}
template <class... C, class T, class A, class O>
void PKeFixOwnedVector(std::vector<PKeRef<T>, A>& v, const O* owner, PKeMetaContext& ctx) {
    for (PKeRef<T>& e : v)
        PKeFixOwnedRef<C...>(e, owner, ctx);
}

/// Fix-up of a reference to the object that owns its holder `owned` (the list that destroys an item): as
/// `PKeFixRef`, entered as that owner's claim, so that the same checks as `PKeFixOwnedRef` make one owner
/// for each object and no ring of owners; a refused reference becomes null and fails the load.
template <class T, class O> void PKeFixOwnerRef(PKeRef<T>& ref, const O* owned, PKeMetaContext& ctx) {
    if (!ref.IsIndex())
        return;
    const std::uint32_t index = ref.GetTargetIndex();
    T* target = PKeObjectAt<T>(index, ctx);
    ref = target && ctx.GetAddrVector().ClaimOwner(index, PKeCanonical(owned)) ? target : nullptr;
}

/// Fix-up of an object pointer; a counted target takes one use for this holder.
template <class T> void PKeFixPtr(T*& pointer, PKeMetaContext& ctx) {
    pointer = PKeObjectAt<T>(PKeFieldDetail::IndexIn(pointer), ctx);
    if constexpr (std::is_base_of_v<PKeCountedObj, T>) {
        if (pointer)
            pointer->AddRef();
    }
}

// ---- vectors ----

template <class E, class A> void PKeSaveVector(PKeStream& s, const std::vector<E, A>& v) {
    using namespace PKeFieldDetail;
    s.Write(PKeTypeCode::kVector);
    const auto count = static_cast<std::uint32_t>(v.size());
    s.Write(count);
    if (count == 0) {
        if constexpr (Embedded<E>)
            s.GetMetaContext()->IncrementEmbeddedOffset();
        return;
    }
    s.Write(static_cast<std::uint32_t>(v.capacity()));
    if constexpr (ObjectPtr<E> || Value<E>) {
        s.Write(PKeTypeCode{PKeTypeCode::kNoElementMeta});
        if constexpr (PKeBlockValue<E>::value)
            s.WriteBytes(v.data(), v.size() * sizeof(E));
        else
            for (const E& e : v)
                PKeSaveField(s, e);
    } else if constexpr (Embedded<E>) {
        PKeMetaContext* ctx = s.GetMetaContext();
        PKeMetaType* meta = MemberMeta<E>(*ctx);
        s.WriteElementMarker(MetaOf<E>());
        for (const E& e : v)
            meta->_Save(PKeCanonical(&e), s);
        ctx->IncrementEmbeddedOffset(); // the whole vector is one embedded member
    } else {
        s.WriteElementMarker(_GetMeta(static_cast<const void*>(nullptr)));
        if constexpr (Number<E> && sizeof(E) == 4)
            s.WriteBytes(v.data(), v.size() * 4);
        else
            for (const E& e : v)
                PKeSaveField(s, e);
    }
}

/// The rest of a stored vector after the caller read its kind code and count.
template <class E, class A> void PKeLoadVector(PKeStream& s, std::vector<E, A>& v, std::uint32_t count) {
    using namespace PKeFieldDetail;
    v.clear();
    if (count == 0) {
        if constexpr (Embedded<E>)
            s.GetMetaContext()->IncrementEmbeddedOffset();
        return;
    }
    const PKeIRefAllocDisable noRecords(s.GetStreamSegment());
    std::uint32_t capacity = 0;
    s.Read(capacity);
    count = s.CheckCount(count, MinBytes<E>() + 0);
    if (!s.IsOk())
        return;
    capacity = s.CapHint(capacity, count, sizeof(E));
    if (v.capacity() < capacity)
        v.reserve(capacity);
    PKeTypeCode code;
    s.Read(code);
    if constexpr ((std::is_same_v<E, std::uint32_t> || std::is_same_v<E, std::int32_t>)&&!Embedded<E> &&
                  !ObjectPtr<E> && !Value<E>) {
        // Numbers go from the input behind the vector's end in runs, with no pass that zero-fills them.
        s.ReadElementMarker(code);
        if (const std::uint8_t* stored = s.ReadInPlace(std::size_t{count} * sizeof(E)); stored && s.IsOk())
            PKeAppendStored(v, stored, count);
        if (!s.IsOk())
            v.clear();
        return;
    }
    v.resize(count);
    if constexpr (ObjectPtr<E> || Value<E>) {
        if constexpr (PKeBlockValue<E>::value)
            s.ReadBytes(v.data(), v.size() * sizeof(E));
        else
            for (E& e : v)
                PKeLoadField(s, e);
    } else if constexpr (Embedded<E>) {
        PKeMetaContext* ctx = s.GetMetaContext();
        PKeMetaType* meta = s.ReadElementMarker(code);
        if (meta && meta->CurrentInst() != MetaOf<E>()) {
            s.Fail(WBxErrorN(PKeStreamError::kBadMarker, L"vector elements of an unexpected class"));
            meta = nullptr;
        }
        for (E& e : v) {
            if (!s.IsOk() || !meta)
                break;
            meta->_Load(PKeCanonical(&e), s);
        }
        ctx->IncrementEmbeddedOffset(); // the whole vector is one embedded member
    } else {
        s.ReadElementMarker(code);
        if constexpr (std::is_same_v<E, std::uint32_t> || std::is_same_v<E, std::int32_t>)
            s.Read(v.data(), count);
        else
            for (E& e : v)
                PKeLoadField(s, e);
    }
    if (!s.IsOk())
        v.clear();
}

/// Reads the kind code and count, then the vector.
template <class E, class A> void PKeLoadVector(PKeStream& s, std::vector<E, A>& v) {
    PKeTypeCode kind;
    s.Read(kind); // not compared: a stream with another kind code is read as a vector
    std::uint32_t count = 0;
    s.Read(count);
    PKeLoadVector(s, v, count);
}

template <class E, class A> void PKeFixVector(std::vector<E, A>& v, PKeMetaContext& ctx) {
    using namespace PKeFieldDetail;
    if constexpr (Ref<E>) {
        for (E& e : v)
            PKeFixRef(e, ctx);
    } else if constexpr (ObjectPtr<E>) {
        for (E& e : v)
            PKeFixPtr(e, ctx);
    } else if constexpr (Embedded<E>) {
        PKeMetaType* meta = MemberMeta<E>(ctx);
        for (E& e : v)
            meta->_vFixPtrs(PKeCanonical(&e), ctx);
        ctx.IncrementEmbeddedOffset(); // the whole vector is one embedded member
    }
}

/// The reference instances of the vector reader and fix-up.
template <class T, class A> void PKeLoadRefVector(PKeStream& s, std::vector<PKeRef<T>, A>& v, std::uint32_t count) {
    PKeLoadVector(s, v, count);
}
template <class T, class A> void PKeFixRefVector(std::vector<PKeRef<T>, A>& v, PKeMetaContext& ctx) {
    PKeFixVector(v, ctx);
}

template <class E, class A>
void PKeCloneVector(const std::vector<E, A>& source, std::vector<E, A>& target, PKeCloneCommander* cmd,
                    PKeCloneCommander::Follow follow = PKeCloneCommander::Follow::kFollow) {
    using namespace PKeFieldDetail;
    target.clear();
    if (target.capacity() < source.capacity())
        target.reserve(source.capacity());
    if constexpr (Ref<E>) {
        target.resize(source.size());
        for (std::size_t i = 0; i < source.size(); ++i)
            cmd->CloneRef(source[i], target[i], follow);
    } else if constexpr (ObjectPtr<E>) {
        target.resize(source.size());
        for (std::size_t i = 0; i < source.size(); ++i)
            cmd->ClonePtr(source[i], target[i]);
    } else if constexpr (Embedded<E>) {
        PKeMetaContext& ctx = cmd->GetMetaContext();
        PKeMetaType* meta = MemberMeta<E>(ctx);
        target.resize(source.size());
        for (std::size_t i = 0; i < source.size(); ++i)
            cmd->Fail(meta->_Clone(PKeCanonical(&source[i]), PKeCanonical(&target[i]), cmd));
        ctx.IncrementEmbeddedOffset(); // the whole vector is one embedded member
    } else {
        target.assign(source.begin(), source.end());
    }
}

// ---- lists of references (no capacity is stored) ----

template <class E, class A> void PKeSaveList(PKeStream& s, const std::list<E, A>& l) {
    s.Write(PKeTypeCode::kList);
    s.Write(static_cast<std::uint32_t>(l.size()));
    if (l.empty())
        return;
    s.WriteElementMarker(_GetMeta(static_cast<const void*>(nullptr)));
    for (const E& e : l)
        s.Write(static_cast<const PKeRefBase&>(e));
}
/// The references of a stored list after the caller read its kind code and count, into a list or a
/// vector of handles.
template <class Sequence> void PKeLoadList(PKeStream& s, Sequence& l, std::uint32_t count) {
    static_assert(std::is_base_of_v<PKeRefBase, typename Sequence::value_type>);
    l.clear();
    if (count == 0)
        return;
    const PKeIRefAllocDisable noRecords(s.GetStreamSegment());
    count = s.CheckCount(count, 4);
    if constexpr (requires { l.reserve(count); })
        l.reserve(count);
    PKeTypeCode code;
    s.Read(code);
    s.ReadElementMarker(code);
    for (std::uint32_t i = 0; i < count && s.IsOk(); ++i) {
        l.emplace_back();
        s.Read(static_cast<PKeRefBase&>(l.back()));
    }
}

// ---- maps from references to counts (no capacity is stored) ----

template <class K, class C, class A> void PKeSaveRefMap(PKeStream& s, const std::map<K, std::int32_t, C, A>& m) {
    s.Write(PKeTypeCode::kSetOrMap);
    s.Write(static_cast<std::uint32_t>(m.size()));
    if (m.empty())
        return;
    s.WriteElementMarker(_GetMeta(static_cast<const void*>(nullptr)));
    s.WriteElementMarker(_GetMeta(static_cast<const void*>(nullptr)));
    for (const auto& [key, value] : m) {
        s.Write(static_cast<const PKeRefBase&>(key));
        s.Write(value);
    }
}
/// The stored pairs after the caller read the kind code and the count. Keys hold stored indices: the
/// owner enters the pairs into its ordered map in its fix-up (`PKeFixRefPairs`), once they are resolved.
template <class K, class A>
void PKeLoadRefPairs(PKeStream& s, std::vector<std::pair<K, std::int32_t>, A>& pairs, std::uint32_t count) {
    pairs.clear();
    if (count == 0)
        return;
    const PKeIRefAllocDisable noRecords(s.GetStreamSegment());
    count = s.CheckCount(count, 8);
    PKeTypeCode code;
    s.Read(code);
    s.ReadElementMarker(code);
    s.Read(code);
    s.ReadElementMarker(code);
    if (!s.IsOk())
        return;
    pairs.resize(count);
    for (auto& [key, value] : pairs) {
        s.Read(static_cast<PKeRefBase&>(key));
        s.Read(value);
    }
    if (!s.IsOk())
        pairs.clear();
}
/// Resolves the keys and moves the pairs into `map`; a key that resolves to null is dropped.
template <class K, class C, class MA, class A>
void PKeFixRefPairs(std::vector<std::pair<K, std::int32_t>, A>& pairs, std::map<K, std::int32_t, C, MA>& map,
                    PKeMetaContext& ctx) {
    for (auto& [key, value] : pairs) {
        PKeFixRef(key, ctx);
        if (key.IsNotNull())
            map[key] += value;
    }
    pairs.clear();
}

// ---- one name per field ----

/// Marks a reference that a copy does not follow: it takes its target's clone if the copy makes one,
/// else keeps its target. Saving, loading and fix-up treat it as the reference it wraps.
template <class R> struct PKeKeepRef { R& ref; };
template <class R> PKeKeepRef<R> PKeKeep(R& ref) { return PKeKeepRef<R>{ref}; }

namespace PKeFieldDetail {
template <class F> struct Unwrap {
    static F& Get(F& f) { return f; }
    static constexpr bool kKept = false;
};
template <class R> struct Unwrap<PKeKeepRef<R>> {
    static R& Get(PKeKeepRef<R>& f) { return f.ref; }
    static constexpr bool kKept = true;
};
template <class F>
concept Container = requires(F& f) {
    f.capacity();
    f.data();
};
} // namespace PKeFieldDetail

/// The field visitors a class's `template <class Io> void Fields(Io& io) { io(m_a, m_b); }` is called
/// with: save, load, fix-up and clone treat every field alike, so they cannot drift apart.
struct PKeFieldSaver {
    PKeStream& stream;
    template <class... F> void operator()(F&&... fields) {
        (One(PKeFieldDetail::Unwrap<std::remove_cvref_t<F>>::Get(fields)), ...);
    }
    template <class F> void One(const F& f) {
        if constexpr (PKeFieldDetail::Container<F>)
            PKeSaveVector(stream, f);
        else
            PKeSaveField(stream, f);
    }
};
struct PKeFieldLoader {
    PKeStream& stream;
    template <class... F> void operator()(F&&... fields) {
        (One(PKeFieldDetail::Unwrap<std::remove_cvref_t<F>>::Get(fields)), ...);
    }
    template <class F> void One(F& f) {
        if constexpr (PKeFieldDetail::Container<F>)
            PKeLoadVector(stream, f);
        else
            PKeLoadField(stream, f);
    }
};
struct PKeFieldFixer {
    PKeMetaContext& context;
    template <class... F> void operator()(F&&... fields) {
        (One(PKeFieldDetail::Unwrap<std::remove_cvref_t<F>>::Get(fields)), ...);
    }
    template <class F> void One(F& f) {
        using namespace PKeFieldDetail;
        if constexpr (Container<F>)
            PKeFixVector(f, context);
        else if constexpr (Ref<F>)
            PKeFixRef(f, context);
        else if constexpr (ObjectPtr<F>)
            PKeFixPtr(f, context);
        else if constexpr (Embedded<F>) {
            PKeMetaType* meta = MemberMeta<F>(context);
            meta->_vFixPtrs(PKeCanonical(&f), context);
            context.IncrementEmbeddedOffset();
        }
    }
};
/// Runs over the clone's fields and finds each source field at the same offset in the source.
template <class T> struct PKeFieldCloner {
    const T* source = nullptr;
    T* target = nullptr;
    PKeCloneCommander* commander = nullptr;
    template <class... F> void operator()(F&&... fields) {
        (One(PKeFieldDetail::Unwrap<std::remove_cvref_t<F>>::Get(fields),
             PKeFieldDetail::Unwrap<std::remove_cvref_t<F>>::kKept),
         ...);
    }
    template <class F> const F& From(const F& f) const {
        const auto offset = reinterpret_cast<const char*>(&f) - reinterpret_cast<const char*>(target);
        return *reinterpret_cast<const F*>(reinterpret_cast<const char*>(source) + offset);
    }
    template <class F> void One(F& f, bool kept) {
        using namespace PKeFieldDetail;
        const auto follow = kept ? PKeCloneCommander::Follow::kKeep : PKeCloneCommander::Follow::kFollow;
        const F& s = From(f);
        if constexpr (Container<F>)
            PKeCloneVector(s, f, commander, follow);
        else if constexpr (Ref<F>)
            commander->CloneRef(s, f, follow);
        else if constexpr (ObjectPtr<F>)
            commander->ClonePtr(s, f);
        else if constexpr (Embedded<F>) {
            PKeMetaContext& ctx = commander->GetMetaContext();
            PKeMetaType* meta = MemberMeta<F>(ctx);
            commander->Fail(meta->_Clone(PKeCanonical(&s), PKeCanonical(&f), commander));
            ctx.IncrementEmbeddedOffset();
        } else
            f = s;
    }
};

/// A class's members in one line each: the base part, then the fields its `Fields` names.
template <class T> void PKeSaveFields(const T* self, PKeStream& s) {
    PKeSaveBase(self, s);
    PKeFieldSaver io{s};
    const_cast<T*>(self)->Fields(io);
}
template <class T> void PKeLoadFields(T* self, PKeStream& s) {
    PKeLoadBase(self, s);
    PKeFieldLoader io{s};
    self->Fields(io);
}
template <class T> void PKeFixFields(T* self, PKeMetaContext& c) {
    PKeFixBase(self, c);
    PKeFieldFixer io{c};
    self->Fields(io);
}
/// Clones the base part and the fields; the first failure is returned.
template <class T> [[nodiscard]] WBxResult PKeCloneFields(const T* source, T* target, PKeCloneCommander* cmd) {
    WBxResult r = PKeCloneBase(source, target, cmd);
    PKeFieldCloner<T> io{source, target, cmd};
    target->Fields(io);
    return r;
}
