#pragma once

// Turns a stream the current classes wrote into one an older writer would have written: the own fields of
// the first object's class level are replaced, and the class table says which version stored them.

#include "pke/MetaType.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace StreamSplice {

using Bytes = std::vector<std::uint8_t>;

template <class... V> Bytes Pack(V... values) {
    Bytes out;
    (
        [&] {
            const auto* p = reinterpret_cast<const std::uint8_t*>(&values);
            out.insert(out.end(), p, p + sizeof values);
        }(),
        ...);
    return out;
}
inline Bytes Join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline std::uint32_t U32(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

/// Where object `index` of the stream starts (its class index).
inline std::size_t ObjectAt(const Bytes& stream, int index) {
    std::size_t at = 40;
    for (int i = 0; i < index; ++i)
        at += 4 + 4 + U32(stream, at + 4);
    return at;
}

/// Where the own fields of level `depth` (0: its class, 1: its parent, ...) of object `object` begin, for a
/// level that has a stored parent.
inline std::size_t OwnFieldsAt(const Bytes& stream, int depth, int object = 0) {
    const std::size_t at = ObjectAt(stream, object) + 4 + 4 * static_cast<std::size_t>(depth);
    return at + 4 + 4 + U32(stream, at + 4);
}

/// The checksum of an edited stream made right again, so that a reader looks past it.
inline void Rehash(Bytes& bytes) {
    const std::size_t body = bytes.size() - 8;
    const std::uint64_t hash = XXH3_64bits(bytes.data(), body);
    std::memcpy(bytes.data() + body, &hash, 8);
}

/// The own fields of level `depth` (0: its class, 1: its parent, ...) of object `object`.
inline Bytes OwnFields(const Bytes& stream, int depth, int object = 0) {
    const std::size_t at = ObjectAt(stream, object) + 4 + 4 * static_cast<std::size_t>(depth);
    const std::size_t end = at + 4 + U32(stream, at);
    const std::size_t ownBegin = at + 4 + 4 + U32(stream, at + 4);
    return Bytes(stream.begin() + static_cast<std::ptrdiff_t>(ownBegin),
                 stream.begin() + static_cast<std::ptrdiff_t>(end));
}

/// Replaces the bytes from `begin` to `end` inside object `object`'s record by `bytes`, and fixes the lengths
/// of the levels 0 to `depth` of that record and the stream's offsets.
inline Bytes Replace(const Bytes& stream, int object, int depth, std::size_t begin, std::size_t end,
                     const Bytes& bytes) {
    const std::size_t start = ObjectAt(stream, object);
    Bytes out(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(begin));
    out = Join(out, bytes);
    out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(end), stream.end());
    const auto delta = static_cast<std::int64_t>(bytes.size()) - static_cast<std::int64_t>(end - begin);
    for (int d = 0; d <= depth; ++d) {
        const std::size_t lengthAt = start + 4 + 4 * static_cast<std::size_t>(d);
        const auto length = static_cast<std::uint32_t>(U32(out, lengthAt) + delta);
        std::memcpy(out.data() + lengthAt, &length, 4);
    }
    for (std::size_t offsetAt : {16u, 24u, 32u}) {
        std::uint64_t offset = 0;
        std::memcpy(&offset, out.data() + offsetAt, 8);
        if (offset != 0) {
            offset = static_cast<std::uint64_t>(static_cast<std::int64_t>(offset) + delta);
            std::memcpy(out.data() + offsetAt, &offset, 8);
        }
    }
    return out;
}

/// Replaces the own fields of level `depth` of object `object` and fixes every length and offset above.
inline Bytes Splice(const Bytes& stream, int depth, const Bytes& own, int object = 0) {
    const std::size_t at = ObjectAt(stream, object) + 4 + 4 * static_cast<std::size_t>(depth);
    return Replace(stream, object, depth, OwnFieldsAt(stream, depth, object), at + 4 + U32(stream, at), own);
}

/// Replaces the whole level record of object `object`'s class (its parent's level included) by `level`.
inline Bytes SpliceLevel(const Bytes& stream, const Bytes& level, int object = 0) {
    const std::size_t at = ObjectAt(stream, object) + 4;
    return Replace(stream, object, 0, at + 4, at + 4 + U32(stream, at), level);
}

/// Marks the class table's entry of `meta` as stored at `version` and rehashes; false without the entry.
inline bool StoreAsVersion(Bytes& bytes, const PKeMetaType* meta, std::uint16_t version) {
    const WBxGUID g = meta->GetClassGUID();
    Bytes guid = Pack(g.Data1, g.Data2, g.Data3);
    guid.insert(guid.end(), std::begin(g.Data4), std::end(g.Data4));
    const auto it = std::search(bytes.begin(), bytes.end(), guid.begin(), guid.end());
    if (it == bytes.end())
        return false;
    std::memcpy(&*it + 16, &version, 2);
    Rehash(bytes);
    return true;
}

} // namespace StreamSplice
