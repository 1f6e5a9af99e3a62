/*
 * Encodes values, object references and class records for one segment and decodes them again, with
 * pointers held on the stream as object indices. Each class level is a length-prefixed record:
 * _Load and _Save push a frame on the meta context, run the level's function and pop the frame
 * again. After reading, the address vector turns indices into objects checked against the expected
 * class and keeps track of ownership. The first failure sticks to the stream, is merged into the
 * context and makes later reads yield zeros.
 */
#include "pke/Stream.h"

#include "pke/Database.h"
#include "pke/Segment.h"
#include "pke/VMeta.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {
// Class index 5 is written as 0x40000005: the top four bits give the kind, the low 28 the index.
// The untyped marker has the same top bits, so it must be compared as a whole before the mask is
// applied.
constexpr std::uint32_t kUntypedMarker = 0x4FFFFFFFu;
constexpr std::uint32_t kMetaMarker = 0x40000000u;
constexpr std::uint32_t kMarkerMask = 0xF0000000u;
} // namespace

// ---- address vector and map ----

void PKeAddrVector::Reset(std::uint32_t count, PKeStream* owner) {
    // Indices start at 1 and slot 0 stands for null, so a count of 3 makes slots 0 to 3 and Size()
    // answers 4.
    m_addresses.assign(std::size_t{count} + 1, nullptr);
    m_metas.assign(std::size_t{count} + 1, nullptr);
    m_owner = owner;
    m_blank = false;
    m_owned.clear();
    m_ownershipParent.clear();
    m_indexOf.clear();
}

void PKeAddrVector::Set(std::uint32_t index, void* address, PKeMetaType* meta) {
    if (index < m_addresses.size()) {
        m_addresses[index] = address;
        m_metas[index] = meta;
    }
}

void PKeAddrVector::FailLoad(const wchar_t* what) const {
    if (m_owner)
        m_owner->Fail(WBxErrorN(PKeStreamError::kBadIndex, what));
}

void* PKeAddrVector::Address(std::uint32_t index) const {
    // The blank test comes first, so clearing stored indices after a failed load reports no
    // further range errors.
    if (m_blank || index == 0)
        return nullptr;
    if (index >= m_addresses.size()) {
        FailLoad(L"object index out of range");
        return nullptr;
    }
    return m_addresses[index];
}

PKeMetaType* PKeAddrVector::MetaAt(std::uint32_t index) const {
    if (m_blank || index == 0 || index >= m_metas.size())
        return nullptr;
    return m_metas[index];
}

PKeVMeta* PKeAddrVector::Object(std::uint32_t index, const PKeMetaType* meta) const {
    void* address = Address(index);
    if (!address)
        return nullptr;
    PKeMetaType* stored = MetaAt(index);
    if (!meta || !stored || !meta->IsMetaBaseOf(stored)) {
        if (m_owner)
            m_owner->Fail(WBxErrorN(PKeStreamError::kBadClass, L"object index of the wrong class"));
        return nullptr;
    }
    return stored->AsVMeta(address);
}

std::uint32_t PKeAddrVector::IndexOf(const void* address) {
    // The reverse table is built on the first lookup and kept until Reset, so the Set calls have
    // to come before the first ownership claim. If two indices share an address the lower one
    // stays, because emplace does not overwrite.
    if (m_indexOf.empty()) {
        m_indexOf.reserve(m_addresses.size());
        for (std::uint32_t i = 1; i < m_addresses.size(); ++i)
            if (m_addresses[i])
                m_indexOf.emplace(m_addresses[i], i);
    }
    const auto it = m_indexOf.find(address);
    return it == m_indexOf.end() ? 0 : it->second;
}

std::uint32_t PKeAddrVector::OwnershipRoot(std::uint32_t index) {
    // With links 5 to 3 to 1, the first loop finds root 1; the second points 5 straight at 1 and
    // stops at 3, which already does. A root is its own parent, which ends the first loop.
    std::uint32_t root = index;
    while (m_ownershipParent[root] != root)
        root = m_ownershipParent[root];
    while (m_ownershipParent[index] != root) // path compression
        index = std::exchange(m_ownershipParent[index], root);
    return root;
}

bool PKeAddrVector::ClaimOwned(std::uint32_t index, const void* owner) {
    if (m_blank || index == 0 || index >= m_addresses.size())
        return false;
    if (m_owned.empty()) {
        m_owned.assign(m_addresses.size(), false);
        m_ownershipParent.resize(m_addresses.size());
        for (std::uint32_t i = 0; i < m_ownershipParent.size(); ++i)
            m_ownershipParent[i] = i;
    }
    if (m_addresses[index] == owner) {
        FailLoad(L"an object that owns itself");
        return false;
    }
    if (m_owned[index]) {
        FailLoad(L"an object with two owners");
        return false;
    }
    // The owning links form trees whose roots have no owner, and the object claimed is the root of its
    // own: the new link closes a cycle exactly when the owner already lies in that tree.
    const std::uint32_t ownerIndex = IndexOf(owner);
    // An owner unknown to this load gets no link, yet the object is still marked owned, so a
    // second claim on it fails. Once 1 owns 2, the parent of 2 is 1; a claim that 2 owns 1 then
    // finds root 1 on both sides and is refused.
    if (ownerIndex != 0) {
        const std::uint32_t ownerRoot = OwnershipRoot(ownerIndex);
        if (ownerRoot == OwnershipRoot(index)) {
            FailLoad(L"an object that owns one of its owners");
            return false;
        }
        m_ownershipParent[index] = ownerRoot;
    }
    m_owned[index] = true;
    return true;
}

bool PKeAddrVector::ClaimOwner(std::uint32_t ownerIndex, const void* owned) {
    if (m_blank || ownerIndex == 0 || ownerIndex >= m_addresses.size())
        return false;
    const std::uint32_t index = IndexOf(owned);
    // An address this load does not know leaves nothing to record, which counts as success.
    return index == 0 || ClaimOwned(index, m_addresses[ownerIndex]);
}

void PKeAddrMap::Add(const void* address, std::uint32_t index) { m_map.emplace(address, index); }

std::uint32_t PKeAddrMap::Find(const void* address) const {
    auto it = m_map.find(address);
    return it == m_map.end() ? 0 : it->second;
}

// ---- meta context ----

PKeMetaType* PKeMetaContext::GetEmbeddedMT() const {
    if (m_frames.empty())
        return nullptr;
    const Frame& f = m_frames.back();
    if (f.embedded)
        return f.offset < f.embedded->size() ? (*f.embedded)[f.offset] : nullptr;
    return f.mt ? f.mt->GetEmbeddedMT(f.offset) : nullptr;
}

PKeMetaContext::Frame PKeMetaContext::FrameFor(PKeMetaType* mt) const {
    return Frame{mt, mt ? mt->GetParent() : nullptr, nullptr, 0};
}

void PKeMetaContext::Fail(const WBxResult& failure) {
    // The stream merges its failure straight into this context's result, not through this method,
    // so the two do not call each other in a loop.
    m_result.Merge(failure);
    if (m_stream)
        m_stream->Fail(failure);
}

// ---- writing ----

void PKeBaseStream::Write(const WBxString16& v) {
    const std::u16string units = v.ToUtf16();
    const auto count = static_cast<std::uint32_t>(units.size());
    Write(count);
    Put(units.data(), units.size() * 2);
}

void PKeStream::Write(const PKeRefBase& ref) {
    const PKeVMeta* target = ref.GetLoadedTarget();
    if (!target && m_io && ref.HasTarget()) {
        // An unloaded target lies in a document that is not in memory: the stream could not bring it back.
        if (const PKeDatabase* other = PKe::DatabaseOf(ref); other && (!m_segment || other != m_segment->GetDatabase()))
            Fail(WBxErrorN(
                PKeStreamError::kForeignObject,
                WBxString16(std::wstring(L"an unloaded object of the document ") + other->GetName().c_str())));
    }
    Write(std::uint32_t{m_io ? m_io->IndexOf(target, false) : 0u});
}

void PKeStream::_WriteHelper(const PKeVMeta* object) { Write(std::uint32_t{m_io ? m_io->IndexOf(object, true) : 0u}); }

void PKeStream::_WriteHelper(const void* data) { Write(std::uint32_t{m_io ? m_io->IndexOfData(data) : 0u}); }

void PKeStream::WriteMemberMarker(PKeMetaType* memberMeta) {
    Write(std::uint32_t{memberMeta && m_io ? m_io->ClassIndexOf(memberMeta->CurrentInst()) : 0u});
}

void PKeStream::WriteElementMarker(PKeMetaType* elementMeta) {
    if (!elementMeta || elementMeta == _GetMeta(static_cast<const void*>(nullptr)) || !m_io) {
        Write(PKeTypeCode{kUntypedMarker});
        return;
    }
    Write(PKeTypeCode{kMetaMarker | m_io->ClassIndexOf(elementMeta->CurrentInst())});
}

// ---- reading ----

void PKeStream::Fail(const WBxResult& failure) {
    if (!m_failed) {
        m_failed = true;
        // Result and flag have to agree: a failure that is not an error is replaced by kBadValue,
        // otherwise IsOk() would answer true on a stream that yields only zeros.
        m_result = failure.IsError() ? failure : WBxErrorN(PKeStreamError::kBadValue, L"stream failed");
        if (m_context)
            m_context->m_result.Merge(m_result);
    }
}

void PKeStream::Short(void* data, std::size_t bytes) {
    std::memset(data, 0, bytes);
    FailTruncated();
}

void PKeStream::FailTruncated() { Fail(WBxErrorN(PKeStreamError::kTruncated, L"the stream ends inside a record")); }

void PKeStream::Read(bool& v) {
    std::uint8_t b = 0;
    Get(&b, 1);
    v = b != 0;
}

void PKeStream::Read(WBxString16& v) {
    std::uint32_t count = 0;
    Read(count);
    // The count is checked before memory is set aside: a stored 0xFFFFFFFF with 10 bytes left
    // becomes 0 and fails the stream.
    count = CheckCount(count, 2);
    std::u16string units(count, u'\0');
    Get(units.data(), std::size_t{count} * 2);
    v = IsOk() ? WBxString16::FromUtf16(units) : WBxString16();
}

std::uint32_t PKeStream::ReadIndex() {
    std::uint32_t index = 0;
    Read(index);
    if (index != 0 && (!m_io || index > m_io->ObjectCount())) {
        Fail(WBxErrorN(PKeStreamError::kBadIndex, L"object index out of range"));
        return 0;
    }
    return index;
}

void PKeStream::Read(PKeRefBase& ref) {
    const std::uint32_t index = ReadIndex();
    if (index)
        ref.SetTargetIndex(index);
    else
        ref = nullptr;
}

void PKeStream::Read(PKeRefBase* first, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i)
        Read(first[i]);
}

void PKeStream::Read(void*& pointer) { pointer = reinterpret_cast<void*>(static_cast<std::uintptr_t>(ReadIndex())); }

void PKeStream::Read(void** first, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i)
        Read(first[i]);
}

std::uint32_t PKeStream::CheckCount(std::uint32_t count, std::size_t elementBytes) {
    if (elementBytes == 0)
        elementBytes = 1;
    // Dividing avoids the overflow that count times size could cause. With 100 bytes left and
    // 8-byte elements, 12 passes and 13 fails.
    if (count > BytesLeft() / elementBytes) {
        Fail(WBxErrorN(PKeStreamError::kBadCount, L"a stored count exceeds the stream"));
        return 0;
    }
    return count;
}

std::uint32_t PKeStream::CapHint(std::uint32_t capacity, std::uint32_t count, std::size_t) const {
    // The limit is twice the count or the count plus 64, whichever is larger: count 10 with a
    // stored capacity of 1000 gives 74, and with a stored capacity of 5 gives 10. The 64-bit sums
    // keep a large count from wrapping.
    const std::uint64_t cap = std::max<std::uint64_t>(std::uint64_t{count} * 2, std::uint64_t{count} + 64);
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(count, std::min<std::uint64_t>(capacity, cap)));
}

void PKeStream::ReadMemberMarker(PKeMetaType*& memberMeta) {
    std::uint32_t classIndex = 0;
    Read(classIndex);
    if (!IsOk())
        return;
    PKeMetaType* stored = m_io ? m_io->ReaderMetaOfClass(classIndex) : nullptr;
    // A null memberMeta accepts any class the stream can name. Otherwise the classes are compared
    // through CurrentInst(), so that a meta carrying an older stored version still matches.
    if (!stored || (memberMeta && memberMeta->CurrentInst() != stored->CurrentInst())) {
        Fail(WBxErrorN(PKeStreamError::kBadMarker, L"an embedded member of an unexpected class"));
        return;
    }
    memberMeta = stored;
}

PKeMetaType* PKeStream::ReadElementMarker(const PKeTypeCode& code) {
    if (!IsOk())
        return nullptr;
    if (code.value == kUntypedMarker)
        return _GetMeta(static_cast<const void*>(nullptr));
    PKeMetaType* meta = nullptr;
    if ((code.value & kMarkerMask) == kMetaMarker && m_io)
        meta = m_io->ReaderMetaOfClass(code.value & ~kMarkerMask);
    if (!meta)
        Fail(WBxErrorN(PKeStreamError::kBadMarker, L"an element marker that names no stored class"));
    return meta;
}

std::size_t PKeStream::PushLimit(std::size_t end) {
    const std::size_t previous = m_limit;
    // A refused limit leaves the old one in place and still answers it, so the caller can pair
    // this with PopLimit either way.
    if (end > m_limit || end < m_pos) {
        Fail(WBxErrorN(PKeStreamError::kOverrun, L"a record runs past its container"));
        return previous;
    }
    m_limit = end;
    return previous;
}

void PKeStream::PopLimit(std::size_t previous, std::size_t end) {
    // Moves to the record's end even if the level's function read less, so the next record starts
    // in the right place. After a failure only the limit is restored.
    if (!m_failed && end <= previous)
        m_pos = end;
    m_limit = previous;
}

void PKeStream::Seek(std::size_t position) {
    if (position > m_size) {
        Fail(WBxErrorN(PKeStreamError::kTruncated, L"a position past the end of the stream"));
        return;
    }
    m_pos = position;
}

// ---- running one level of a meta on an object ----

void PKeMetaType::_Load(void* object, PKeStream& stream) {
    PKeMetaContext* ctx = stream.GetMetaContext();
    std::uint32_t length = 0;
    stream.Read(length);
    if (!stream.IsOk())
        return;
    if (length > stream.BytesLeft()) {
        stream.Fail(WBxErrorN(PKeStreamError::kOverrun, L"a class record runs past its object"));
        return;
    }
    // Position() is already past the four length bytes: a record at 100 with length 20 is read
    // from 104 and ends at 124.
    const std::size_t end = stream.Position() + length;
    const std::size_t previous = stream.PushLimit(end);
    ctx->Push(ctx->FrameFor(this));
    if (m_load)
        m_load(object, stream);
    ctx->Pop();
    stream.PopLimit(previous, end);
}

void PKeMetaType::_Save(void* object, PKeStream& stream) {
    PKeMetaContext* ctx = stream.GetMetaContext();
    // The length is unknown until the level is saved, so a zero holds its place. A record begun at
    // 100 and ending at 124 is patched with 124 - 100 - 4 = 20.
    const std::size_t at = stream.Tell();
    stream.Write(std::uint32_t{0});
    ctx->Push(ctx->FrameFor(this));
    Save(object, stream);
    ctx->Pop();
    stream.Patch(at, static_cast<std::uint32_t>(stream.Tell() - at - 4));
}

void PKeMetaType::_vFixPtrs(void* object, PKeMetaContext& context) {
    // The frame lets the function ask the context about its own level; without the matching pop
    // the enclosing level would see the wrong metas.
    context.Push(context.FrameFor(this));
    if (m_fixPtrs)
        m_fixPtrs(object, context);
    context.Pop();
}

WBxResult PKeMetaType::_vPostRestore(void* object, PKeMetaContext& context) {
    context.Push(context.FrameFor(this));
    WBxResult result = m_postRestore ? m_postRestore(object, context) : WBxResult();
    context.Pop();
    return result;
}
