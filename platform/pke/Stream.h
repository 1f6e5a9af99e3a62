#pragma once

#include "pke/Allocator.h"
#include "pke/BulkCopy.h"
#include "pke/MetaType.h"
#include "pke/Ref.h"
#include "wbx/Result.h"
#include "wbx/String16.h"

#include <algorithm>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <unordered_map>
#include <vector>

class PKeSegment;
class PKeVMeta;
class PKeStream;

/// A 32-bit type code on a stream: container kinds and element markers.
struct PKeTypeCode {
    static constexpr std::uint32_t kUnread = 0x80000000u;
    static constexpr std::uint32_t kVector = 0x30000002u;
    static constexpr std::uint32_t kList = 0x30000003u;
    static constexpr std::uint32_t kSetOrMap = 0x30000006u;
    static constexpr std::uint32_t kNoElementMeta = 0x10000000u;
    std::uint32_t value = kUnread;
};

namespace PKe {
class LoadSession;
}

/// Stored object index to loaded object: the canonical address and the registered meta of each object
/// read with the segments of one load. Index 0 is null. An index out of range fails the load.
///
/// A stored index becomes an object only through `Object`, checked against the class its holder expects
/// (`PKeObjectAt<T>` and the fix-ups of Containers.h are its typed forms); nothing hands out the object of
/// an index unchecked.
class PKeAddrVector {
public:
    /// The object at `index` when it is of `meta`'s class or derives from it. Null for 0 and for an
    /// object that could not be made; null, failing the load, for an index out of range, an object of
    /// another class, and when there is no class to check against (`meta` null).
    PKeVMeta* Object(std::uint32_t index, const PKeMetaType* meta) const;
    /// The registered meta of the object at `index` (null where the address is null).
    PKeMetaType* MetaAt(std::uint32_t index) const;
    /// Enters `owner` (a loaded object's canonical address) as the one owner of the object at `index`.
    /// False, failing the load, when that object is `owner` itself, already has an owner in this load,
    /// or owns `owner` (directly or through the objects that own it): destroying either would then
    /// destroy it twice.
    bool ClaimOwned(std::uint32_t index, const void* owner);
    /// The same claim made from the owned side: the object at `ownerIndex` owns `owned` (a loaded object's
    /// canonical address), as a display-list item's list does. True when `owned` is no object of this load.
    bool ClaimOwner(std::uint32_t ownerIndex, const void* owned);
    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_addresses.size()); }

    // Runtime side.
    void Reset(std::uint32_t count, PKeStream* owner);
    void Set(std::uint32_t index, void* address, PKeMetaType* meta);
    /// Every lookup answers null from now on (used to clear stored indices after a failed load).
    void Blank() { m_blank = true; }

private:
    friend class PKe::LoadSession;
    /// The canonical address at `index`, whatever its class; for the runtime's own bookkeeping only.
    void* Address(std::uint32_t index) const;
    void FailLoad(const wchar_t* what) const;
    std::uint32_t IndexOf(const void* address);
    std::uint32_t OwnershipRoot(std::uint32_t index);

    std::vector<void*> m_addresses;
    std::vector<PKeMetaType*> m_metas;
    PKeStream* m_owner = nullptr;
    bool m_blank = false;
    // Ownership claims (`ClaimOwned`), made on first use: which objects have an owner, a union-find
    // forest over the owning links, and the index of each address.
    std::vector<bool> m_owned;
    std::vector<std::uint32_t> m_ownershipParent;
    std::unordered_map<const void*, std::uint32_t> m_indexOf;
};

/// Object to index, for saving and cloning.
class PKeAddrMap {
public:
    void Add(const void* address, std::uint32_t index);
    /// 0 when absent.
    std::uint32_t Find(const void* address) const;
    std::size_t Size() const { return m_map.size(); }
    void Clear() { m_map.clear(); }
    void Reserve(std::size_t count) { m_map.reserve(count); }

private:
    std::unordered_map<const void*, std::uint32_t> m_map;
};

/// The runtime's state of one object in hand while it is loaded, saved, fixed, restored or cloned: the
/// meta of the level in hand (for an older stored version, the copy carrying that version), its base
/// meta (as stored), and the embedded member meta at the current offset.
class PKeMetaContext {
public:
    PKeMetaType* GetMT() const { return m_frames.empty() ? nullptr : m_frames.back().mt; }
    PKeMetaType* GetBaseMT() const { return m_frames.empty() ? nullptr : m_frames.back().base; }
    /// The embedded member meta at the current offset, or null when there is none.
    PKeMetaType* GetEmbeddedMT() const;
    void IncrementEmbeddedOffset() {
        if (!m_frames.empty())
            ++m_frames.back().offset;
    }
    void DecrementEmbeddedOffset() {
        if (!m_frames.empty() && m_frames.back().offset > 0)
            --m_frames.back().offset;
    }
    PKeAddrVector& GetAddrVector() { return *m_addresses; }
    const PKeAddrVector& GetAddrVector() const { return *m_addresses; }
    PKeCloneCommander* GetCommander() const { return m_commander; }

    /// Records a failure of the operation in hand (the first one counts).
    void Fail(const WBxResult& failure);
    bool IsOk() const { return m_result.IsOk(); }
    const WBxResult& Result() const { return m_result; }

    // Runtime side.
    struct Frame {
        PKeMetaType* mt = nullptr;
        PKeMetaType* base = nullptr;
        const std::vector<PKeMetaType*>* embedded = nullptr; ///< null: the meta's own table
        std::uint16_t offset = 0;
    };
    void Push(const Frame& frame) { m_frames.push_back(frame); }
    void Pop() { m_frames.pop_back(); }
    /// Resolves the base and embedded metas of `mt` as this context's streams stored them.
    virtual Frame FrameFor(PKeMetaType* mt) const;
    PKeMetaContext() = default;
    PKeMetaContext(const PKeMetaContext&) = delete;
    PKeMetaContext& operator=(const PKeMetaContext&) = delete;
    virtual ~PKeMetaContext() = default;

protected:
    friend class PKeStream;
    friend class PKeCloneCommander;
    std::vector<Frame> m_frames;
    PKeAddrVector m_ownAddresses;
    PKeAddrVector* m_addresses = &m_ownAddresses;
    PKeStream* m_stream = nullptr;
    PKeCloneCommander* m_commander = nullptr;
    WBxResult m_result;
};

/// The writing half of a stream: little-endian values appended to a byte buffer.
class PKeBaseStream {
public:
    void Write(const std::uint32_t& v) { Put(&v, 4); }
    void Write(const std::int32_t& v) { Put(&v, 4); }
    void Write(const std::uint16_t& v) { Put(&v, 2); }
    void Write(const std::int16_t& v) { Put(&v, 2); }
    void Write(const std::uint8_t& v) { Put(&v, 1); }
    void Write(const bool& v) {
        const std::uint8_t b = v ? 1 : 0;
        Put(&b, 1);
    }
    void Write(const float& v) { Put(&v, 4); }
    void Write(const double& v) { Put(&v, 8); }
    /// UTF-16 code units with a 32-bit count.
    void Write(const WBxString16& v);
    void Write(const PKeTypeCode& v) { Put(&v.value, 4); }
    /// Raw bytes, for arrays of plain values (the caller stores the count).
    void WriteBytes(const void* data, std::size_t bytes) { Put(data, bytes); }

    std::size_t Tell() const { return m_out.size(); }
    const std::vector<std::uint8_t>& Bytes() const { return m_out; }
    std::vector<std::uint8_t>& MutableBytes() { return m_out; }
    /// Overwrites a 32-bit value written earlier at `position`.
    void Patch(std::size_t position, std::uint32_t value) { std::memcpy(m_out.data() + position, &value, 4); }

protected:
    void Put(const void* data, std::size_t bytes) {
        const std::size_t at = m_out.size();
        if (m_out.capacity() - at < bytes)
            Grow(bytes);
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_out.insert(m_out.end(), p, p + bytes);
    }
    /// Room for `bytes` more: doubling, and for a large block exactly that block plus some headroom,
    /// so a block is copied once.
    void Grow(std::size_t bytes) {
        const std::size_t need = m_out.size() + bytes;
        std::size_t want = m_out.capacity() * 2;
        if (want < need)
            want = need + need / 8 + 4096;
        m_out.reserve(want);
    }
    std::vector<std::uint8_t> m_out;
};

static_assert(std::endian::native == std::endian::little, "the stream format is little-endian");

/// A stream over one save or one load of a segment. Reads never fail at the call: a failed read (short
/// stream, bad index, bad marker) leaves the value at its default, makes the stream's error sticky,
/// and every later read yields defaults; the load as a whole then fails with that error.
class PKeStream : public PKeBaseStream {
public:
    enum class Mode : std::uint8_t { kWrite, kRead };

    using PKeBaseStream::Write;
    /// A reference: the target's object index, 0 for null or a target outside what is being saved.
    void Write(const PKeRefBase& ref);
    /// A pointer to a persistent object: its index; a counted target joins the save when first met.
    void _WriteHelper(const PKeVMeta* object);
    /// A pointer to plain data: its index when the address was seeded, else 0.
    void _WriteHelper(const void* data);

    void Read(std::uint32_t& v) { Get(&v, 4); }
    void Read(std::int32_t& v) { Get(&v, 4); }
    void Read(std::uint16_t& v) { Get(&v, 2); }
    void Read(std::int16_t& v) { Get(&v, 2); }
    void Read(std::uint8_t& v) { Get(&v, 1); }
    void Read(bool& v);
    void Read(float& v) { Get(&v, 4); }
    void Read(double& v) { Get(&v, 8); }
    void Read(WBxString16& v);
    void Read(PKeTypeCode& v) { Get(&v.value, 4); }
    /// A reference: left holding the stored index until fix-up.
    void Read(PKeRefBase& ref);
    void Read(PKeRefBase* first, std::uint32_t count);
    /// A pointer: the stored index in the pointer's low 32 bits until fix-up.
    void Read(void*& pointer);
    void Read(void** first, std::uint32_t count);
    void Read(std::uint32_t* first, std::uint32_t count) { GetArray(first, count); }
    void Read(std::int32_t* first, std::uint32_t count) { GetArray(first, count); }
    /// Raw bytes, for arrays of plain values.
    void ReadBytes(void* data, std::size_t bytes) { Get(data, bytes); }
    /// The next `bytes` bytes of the input in place, read past; null, failing the stream, when fewer are
    /// left. Valid while the input is: a reader copies out of it what it keeps.
    const std::uint8_t* ReadInPlace(std::size_t bytes) {
        if (m_limit - m_pos < bytes || m_failed) {
            FailTruncated();
            return nullptr;
        }
        const std::uint8_t* at = m_in + m_pos;
        m_pos += bytes;
        return at;
    }

    /// A stored count of elements of `elementBytes` each: fails the stream when the bytes left cannot
    /// hold that many, and answers 0 then.
    std::uint32_t CheckCount(std::uint32_t count, std::size_t elementBytes);
    /// A stored capacity, as a hint: never more than the bytes left allow, nor below `count`.
    std::uint32_t CapHint(std::uint32_t capacity, std::uint32_t count, std::size_t elementBytes) const;

    /// Embedded member and container element markers.
    void WriteMemberMarker(PKeMetaType* memberMeta);
    /// Reads a member marker; replaces `memberMeta` by the meta the stream stored the member under.
    void ReadMemberMarker(PKeMetaType*& memberMeta);
    void WriteElementMarker(PKeMetaType* elementMeta);
    /// The element meta named by a marker read as a type code (the untyped meta for plain data).
    PKeMetaType* ReadElementMarker(const PKeTypeCode& code);

    PKeMetaContext* GetMetaContext() const { return m_context; }
    /// The segment being loaded or saved.
    PKeSegment* GetStreamSegment() const { return m_segment; }

    Mode GetMode() const { return m_mode; }
    bool IsOk() const { return m_result.IsOk(); }
    const WBxResult& Result() const { return m_result; }
    /// Makes the stream fail (the first failure counts); later reads yield defaults.
    void Fail(const WBxResult& failure);
    std::size_t BytesLeft() const { return m_failed ? 0 : m_limit - m_pos; }
    std::size_t Position() const { return m_pos; }

    // Runtime side.
    PKeStream(Mode mode, PKeMetaContext* context, PKeSegment* segment)
        : m_mode(mode), m_context(context), m_segment(segment) {}
    void SetInput(const std::uint8_t* data, std::size_t size) {
        m_in = data;
        m_pos = 0;
        m_limit = size;
        m_size = size;
    }
    /// Reading within a record: `end` is absolute; answers the previous limit.
    std::size_t PushLimit(std::size_t end);
    void PopLimit(std::size_t previous, std::size_t end);
    void Seek(std::size_t position);

    /// Hooks the loader and saver fill in.
    struct Io {
        virtual ~Io() = default;
        virtual std::uint32_t IndexOf(const PKeVMeta* object, bool counted) = 0;
        virtual std::uint32_t IndexOfData(const void* data) = 0;
        virtual std::uint32_t ClassIndexOf(PKeMetaType* meta) = 0;
        virtual PKeMetaType* ReaderMetaOfClass(std::uint32_t classIndex) = 0;
        virtual std::uint32_t ObjectCount() const = 0;
    };
    void SetIo(Io* io) { m_io = io; }

private:
    void Get(void* data, std::size_t bytes) {
        if (m_limit - m_pos < bytes || m_failed) {
            Short(data, bytes);
            return;
        }
        std::memcpy(data, m_in + m_pos, bytes);
        m_pos += bytes;
    }
    template <class T> void GetArray(T* first, std::uint32_t count) {
        if (count == 0)
            return;
        if ((m_limit - m_pos) / sizeof(T) < count || m_failed) {
            Short(first, std::size_t{count} * sizeof(T));
            return;
        }
        Get(first, std::size_t{count} * sizeof(T));
    }
    void Short(void* data, std::size_t bytes);
    void FailTruncated();
    std::uint32_t ReadIndex();

    Mode m_mode = Mode::kWrite;
    PKeMetaContext* m_context = nullptr;
    PKeSegment* m_segment = nullptr;
    Io* m_io = nullptr;
    const std::uint8_t* m_in = nullptr;
    std::size_t m_pos = 0;
    std::size_t m_limit = 0;
    std::size_t m_size = 0;
    bool m_failed = false;
    WBxResult m_result;
};

/// Bytes of one run of a stored array on its way from a stream's input to a vector through a buffer: small
/// enough to stay in the nearest cache.
constexpr std::size_t kPKeStoredRunBytes = 16 * 1024;

/// Appends to `v` the `n` values that lie back to back from `values` (bytes read from a stream's input, or a
/// buffer that holds them) in one copy into places made without being written, past the caches when
/// `pastCaches` (a run of an array too large to stay in them; `PKe::StreamingCopy`). Values of a vector of
/// another allocator are zero-filled first.
template <class E, class A>
void PKeAppendCopied(std::vector<E, A>& v, const void* values, std::size_t n, bool pastCaches) {
    static_assert(std::is_trivially_copyable_v<E>);
    E* places = nullptr;
    if constexpr (std::is_same_v<A, PKeAllocator<E>>) {
        places = PKeAppendUnset(v, n);
    } else {
        v.resize(v.size() + n);
        places = v.data() + v.size() - n;
    }
    if (pastCaches)
        PKe::StreamingCopy(static_cast<void*>(places), values, n * sizeof(E));
    else
        std::memcpy(static_cast<void*>(places), values, n * sizeof(E));
}

/// Appends to `v` the `count` values that lie back to back from `stored` in a stream's input
/// (`PKeStream::ReadInPlace` gives the bytes): past the caches for a large array.
template <class E, class A> void PKeAppendStored(std::vector<E, A>& v, const std::uint8_t* stored, std::size_t count) {
    PKeAppendCopied(v, stored, count, count * sizeof(E) >= PKe::kPastCachesBytes);
}

/// While it lives, reading references allocates no reference records in the segment (references
/// read from a stream hold indices and need none, so this only marks the scope).
class PKeIRefAllocDisable {
public:
    explicit PKeIRefAllocDisable(PKeSegment* segment) : m_segment(segment) {}
    PKeIRefAllocDisable(const PKeIRefAllocDisable&) = delete;
    PKeIRefAllocDisable& operator=(const PKeIRefAllocDisable&) = delete;
    PKeSegment* GetSegment() const { return m_segment; }

private:
    PKeSegment* m_segment = nullptr;
};

/// Result codes of stream loads.
namespace PKeStreamError {
constexpr std::uint32_t kTruncated = 0x50000001;
constexpr std::uint32_t kBadIndex = 0x50000002;
constexpr std::uint32_t kBadClass = 0x50000003;
constexpr std::uint32_t kUnknownClass = 0x50000004;
constexpr std::uint32_t kNewerClass = 0x50000005;
constexpr std::uint32_t kAbstractClass = 0x50000006;
constexpr std::uint32_t kBadHeader = 0x50000007;
constexpr std::uint32_t kChecksum = 0x50000008;
constexpr std::uint32_t kBadCount = 0x50000009;
constexpr std::uint32_t kBadMarker = 0x5000000A;
constexpr std::uint32_t kBadValue = 0x5000000B;
constexpr std::uint32_t kFile = 0x5000000C;
constexpr std::uint32_t kOverrun = 0x5000000D;
/// A save met a reference to an object of another document, which a stream cannot hold.
constexpr std::uint32_t kForeignObject = 0x5000000E;
} // namespace PKeStreamError
