/*
 * Builds a stream in two growing buffers, one for object records and one for the class table, and
 * joins them behind a 40-byte header when finished. `Class` returns the index that `Object` and
 * later `Class` calls refer to. An object is its class index followed by levels, each opened with
 * `Begin`, filled by the typed writers and closed with `End`; close them all before `Finish`, or
 * their lengths stay zero.
 */
#pragma once

// Writes object streams by hand, as an older writer would have: the tests use it for stored versions
// the current classes no longer write, and for streams that no writer would produce.

#include "pke/MetaType.h"
#include "wbx/String16.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class RawStream {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    /// A class table entry (parents and members must be entered first).
    std::uint32_t Class(const PKeMetaType* meta, std::uint16_t version, std::uint32_t parent,
                        std::vector<std::uint32_t> embedded = {}) {
        return Class(meta->GetClassGUID(), version, parent, std::move(embedded), meta->GetName());
    }
    std::uint32_t Class(const WBxGUID& g, std::uint16_t version, std::uint32_t parent,
                        std::vector<std::uint32_t> embedded, const WBxString16& name) {
        Put(m_classes, g.Data1);
        Put(m_classes, g.Data2);
        Put(m_classes, g.Data3);
        m_classes.insert(m_classes.end(), g.Data4.begin(), g.Data4.end());
        Put(m_classes, version);
        Put(m_classes, parent);
        Put(m_classes, static_cast<std::uint16_t>(embedded.size()));
        for (std::uint32_t e : embedded)
            Put(m_classes, e);
        PutString(m_classes, name);
        // Indices count from 0 in the order of entry, so the first class entered is 0.
        return m_classCount++;
    }

    void Object(std::uint32_t classIndex) {
        ++m_objectCount;
        U32(classIndex);
    }
    /// A class level: its bytes follow until `End`.
    void Begin() {
        // Keeps an offset, not a pointer, because `m_body` may reallocate before `End` fills in
        // the zero written here.
        m_open.push_back(m_body.size());
        U32(0);
    }
    // Closes the innermost open level, so there must be one. The length leaves out its own four
    // bytes: a level begun at offset 4 holding a U32 and an F64 ends at 20 and gets 20 - 4 - 4 =
    // 12. An inner level's length word counts towards the outer level.
    void End() {
        const std::size_t at = m_open.back();
        m_open.pop_back();
        const auto length = static_cast<std::uint32_t>(m_body.size() - at - 4);
        std::memcpy(m_body.data() + at, &length, 4);
    }
    void U32(std::uint32_t v) { Put(m_body, v); }
    void I32(std::int32_t v) { Put(m_body, v); }
    void U16(std::uint16_t v) { Put(m_body, v); }
    void U8(std::uint8_t v) { Put(m_body, v); }
    void F32(float v) { Put(m_body, v); }
    void F64(double v) { Put(m_body, v); }
    void Str(const WBxString16& s) { PutString(m_body, s); }

    std::vector<std::uint8_t> Finish() const {
        std::vector<std::uint8_t> out(40, 0);
        out.insert(out.end(), m_body.begin(), m_body.end());
        // Offsets count from the start of the stream, header included: a 20-byte body puts the
        // class table at 60.
        const std::uint64_t classOffset = out.size();
        out.insert(out.end(), m_classes.begin(), m_classes.end());
        const std::uint64_t trailer = out.size();
        const std::uint32_t magic = 0x53454B50u;
        const std::uint16_t format = 1, flags = 0;
        std::memcpy(out.data(), &magic, 4);
        std::memcpy(out.data() + 4, &format, 2);
        std::memcpy(out.data() + 6, &flags, 2);
        std::memcpy(out.data() + 8, &m_objectCount, 4);
        std::memcpy(out.data() + 12, &m_classCount, 4);
        std::memcpy(out.data() + 16, &classOffset, 8);
        const std::uint64_t none = 0;
        std::memcpy(out.data() + 24, &none, 8);
        std::memcpy(out.data() + 32, &trailer, 8);
        // Makes room for the checksum, which would otherwise overwrite the end of the class table.
        // The hash covers the header too, so it comes after every header field.
        out.resize(out.size() + 8);
        RepairChecksum(out);
        return out;
    }

    /// Recomputes the trailing checksum after a test changed bytes before it.
    static void RepairChecksum(std::vector<std::uint8_t>& bytes);

private:
    // The argument's type decides how many bytes are stored, hence the casts at the callers. Bytes
    // go in as they lie in memory, without padding.
    template <class T> static void Put(std::vector<std::uint8_t>& to, T v) {
        const auto at = to.size();
        to.resize(at + sizeof v);
        std::memcpy(to.data() + at, &v, sizeof v);
    }
    // The length counts UTF-16 units, not bytes, and no terminator follows: "ab" takes 4 + 2 * 2 =
    // 8 bytes.
    static void PutString(std::vector<std::uint8_t>& to, const WBxString16& s) {
        const std::u16string units = s.ToUtf16();
        Put(to, static_cast<std::uint32_t>(units.size()));
        for (char16_t c : units)
            Put(to, static_cast<std::uint16_t>(c));
    }

    std::vector<std::uint8_t> m_body;
    std::vector<std::uint8_t> m_classes;
    // Offsets in `m_body` of the length words still to be filled, innermost last.
    std::vector<std::size_t> m_open;
    std::uint32_t m_objectCount = 0;
    std::uint32_t m_classCount = 0;
};
