#pragma once

#include "pke/Allocator.h"
#include "pke/IDed.h"
#include "pke/Ref.h"
#include "wbx/GUID.h"
#include "wbx/Result.h"
#include "wbx/String16.h"

#include <cstdint>
#include <vector>

class CString;
class PKeCloneCommander;
class PKeMetaContext;
class PKeStream;

/// A named container of the geometry data sets that client items share: coordinate, normal, colour,
/// index, texture-coordinate and image sets. The container owns its sets.
class TNxGraphicsDataSets : public PKeIDed {
public:
    using SetVector = std::vector<PKeRef<PKeIDed>, PKeAllocator<PKeRef<PKeIDed>>>;

    TNxGraphicsDataSets() = default;
    explicit TNxGraphicsDataSets(const PKeStream*) {}
    TNxGraphicsDataSets(const TNxGraphicsDataSets&) = delete;
    TNxGraphicsDataSets& operator=(const TNxGraphicsDataSets&) = delete;
    /// Removes and deletes every set.
    ~TNxGraphicsDataSets() override;

    PKeMetaType* GetMeta() const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;

    void Add(PKeRef<PKeIDed> set);
    /// 1-based; null out of range.
    PKeRef<PKeIDed> Get(std::int32_t i) const;
    /// The first set whose own id is `id`; null when none.
    PKeRef<PKeIDed> GetById(std::int32_t id) const;
    /// Takes the first set whose id is `id` out: it leaves the items that use it and is emptied; with
    /// `destroy` it is deleted. Nothing when none matches.
    void Remove(std::uint32_t id, bool destroy);
    /// Removes every set as `Remove` does, front first.
    void RemoveAll(bool destroy);
    void SetId(const WBxString16& id) { m_id = id; }
    WBxString16 GetId() const { return m_id; }
    std::int32_t Size() const { return static_cast<std::int32_t>(m_sets.size()); }
    const SetVector& Sets() const { return m_sets; }

    // Stored form.
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    void FixPtrsMigrate(PKeMetaContext& context);
    WBxResult Clone(TNxGraphicsDataSets* clone, PKeCloneCommander* commander) const;

private:
    void RemoveOne(const PKeRef<PKeIDed>& set, bool destroy);

    SetVector m_sets{};
    WBxString16 m_id{};
};

/// The list of a document's data-set containers; it owns them. A document's root collection is known by
/// `RootGraphicsDataSetsCollGuid`.
class TNxGraphicsDataSetsCollection : public PKeIDed {
public:
    using Vector = std::vector<PKeRef<TNxGraphicsDataSets>, PKeAllocator<PKeRef<TNxGraphicsDataSets>>>;

    TNxGraphicsDataSetsCollection() = default;
    explicit TNxGraphicsDataSetsCollection(const PKeStream*) {}
    TNxGraphicsDataSetsCollection(const TNxGraphicsDataSetsCollection&) = delete;
    TNxGraphicsDataSetsCollection& operator=(const TNxGraphicsDataSetsCollection&) = delete;
    /// Deletes every container, front first.
    ~TNxGraphicsDataSetsCollection() override;

    PKeMetaType* GetMeta() const override;
    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;

    void Add(PKeRef<TNxGraphicsDataSets> sets);
    /// 1-based; null out of range or for a dead entry.
    PKeRef<TNxGraphicsDataSets> Get(std::int32_t i) const;
    /// The first container of that name, ignoring case.
    PKeRef<TNxGraphicsDataSets> Get(const WBxString16& name) const;
    /// Takes the first container of that name (ignoring case) out; with `destroy` it is deleted.
    void Remove(const WBxString16& name, bool destroy);
    std::int32_t Size() const { return static_cast<std::int32_t>(m_sets.size()); }
    /// {BCB21242-4935-1A3E-74DA-30AA40DC2424}
    static const WBxGUID& RootGraphicsDataSetsCollGuid();

    // Stored form.
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    void FixPtrsMigrate(PKeMetaContext& context);
    WBxResult PostRestore(PKeMetaContext& context);
    WBxResult PostRestoreMigrate(PKeMetaContext& context);
    WBxResult Clone(TNxGraphicsDataSetsCollection* clone, PKeCloneCommander* commander) const;

private:
    Vector m_sets{};
};

PKeMetaType* _InitMeta(const TNxGraphicsDataSets*);
PKeMetaType* _GetMeta(const TNxGraphicsDataSets*);
PKeMetaType* _InitMeta(const TNxGraphicsDataSetsCollection*);
PKeMetaType* _GetMeta(const TNxGraphicsDataSetsCollection*);
