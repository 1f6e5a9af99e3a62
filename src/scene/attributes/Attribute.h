#pragma once

#include "pke/Allocator.h"
#include "pke/CountedObj.h"
#include "pke/SmartPtr.h"
#include "pke/VMeta.h"
#include "scene/traversal/ScenePath.h"
#include "wbx/Result.h"

#include <atomic>
#include <cstdint>
#include <typeinfo>
#include <vector>

class CStringArray;
class PKeCloneCommander;
class PKeMetaContext;
class PKeStream;
class TNxAttributeStack;
class TNxXMLContext;

/// The priority of a scene attribute. The larger magnitude wins; on equal magnitudes a negative priority on
/// either side lets the attribute met later in a scan win. Stored inside every attribute as an embedded value.
class TNxAttributePriority : public PKeAuxDataPtr {
public:
    TNxAttributePriority(std::int32_t priority = 0) : m_priority(priority) {}
    TNxAttributePriority(const TNxAttributePriority& other) = default;
    TNxAttributePriority& operator=(const TNxAttributePriority& other) = default;

    std::int32_t GetPriority() const { return m_priority; }
    /// Compares the priorities only.
    bool operator==(const TNxAttributePriority& other) const { return m_priority == other.m_priority; }

    /// Whether `a` wins over `b` in a scan that meets `a` after `b`. The magnitude of -2147483648 stays
    /// negative, so that priority ranks below every other.
    static bool Outranks(const TNxAttributePriority& a, const TNxAttributePriority& b);
    /// The start value of a search: every candidate outranks it.
    static constexpr std::int32_t kLowest = INT32_MIN;

    // Stored form.
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult Clone(TNxAttributePriority* clone, PKeCloneCommander* commander) const;

private:
    std::int32_t m_priority = 0;
};

/// Base of every scene attribute, and of the attribute stack: a counted object that a node contributes to
/// itself and to the occurrences below it. Which attribute of a kind is in force is decided by priority; a
/// doc-specific attribute applies only at the top of a walk.
class TNxAttribute : public PKeCountedObj {
public:
    using PathVector = std::vector<TNxScenePath, PKeAllocator<TNxScenePath>>;

    TNxAttribute() = default;
    TNxAttribute(const TNxAttribute& other);
    /// For loading: the stored values are read by the loader.
    explicit TNxAttribute(const PKeStream*) {}
    TNxAttribute& operator=(const TNxAttribute& other);
    ~TNxAttribute() override;
    /// Priority ints and doc-specific flags; the dynamic types are not compared.
    bool operator==(const TNxAttribute& other) const;
    bool operator!=(const TNxAttribute& other) const { return !(*this == other); }

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;

    virtual TNxAttributePriority GetPriority() const;
    virtual void SetPriority(const TNxAttributePriority& priority);
    /// Takes the other's priority and doc-specific flag unless this attribute's priority outranks it.
    virtual void Merge(const TNxAttribute& other);
    /// The run-time type of the most derived class.
    virtual const std::type_info& GetTypeId() const;
    /// The occurrence the attribute is bound to, relative to its holder; null for a plain attribute.
    virtual const TNxScenePath* GetOccurrencePath() const;
    /// Occurrences, relative to the holder, below which the attribute does not apply.
    virtual PathVector GetExceptionPaths() const;
    virtual void InvalidatePaths() const;
    /// Pushes this attribute on `stack`.
    virtual void AddTo(SmartPtr<TNxAttributeStack> stack);
    virtual void SetDocSpecific(bool docSpecific);
    virtual bool IsDocSpecific() const;
    virtual bool IsVisibilityAttr() const;
    virtual bool IsSelectabilityAttr() const;
    virtual bool IsSlicingAttr() const;
    virtual bool IsEditTargetAttr() const;
    virtual bool IsLightWeightSceneAttr() const;
    virtual bool IsLightWeightVisibilityAttr() const;
    virtual void AddToDump(CStringArray& lines) const;
    virtual void AddToXML(TNxXMLContext* context) const;
    virtual std::uint32_t GetInclusionFilter() const;
    virtual std::uint32_t GetExclusionFilter() const;
    virtual bool IsAlwaysRelevant() const;
    virtual bool HasBadPendingPathTarget() const;
    virtual bool HasBadExceptionPathTarget() const;

    /// Moves, to a number from one process-wide counter, with every change of what the attribute says (its
    /// priority, flags, paths and values): what is derived from a scene's attributes compares it with the
    /// newest revision it saw. Not stored; 0 until the first change.
    std::uint64_t Revision() const { return m_revision; }
    /// The newest revision of the attribute and of the attributes it holds (a stack's entries, a design
    /// view's cached stacks). Costs a visit of what it holds.
    virtual std::uint64_t NewestRevision() const;
    /// The newest revision given to any attribute so far. Reading it costs one load.
    static std::uint64_t LatestRevision() { return s_latestRevision.load(std::memory_order_relaxed); }

    // Stored form.
    template <class Io> void Fields(Io& io);
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    WBxResult Clone(TNxAttribute* clone, PKeCloneCommander* commander) const;
    void SeedPtrs(PKeAddrMap& map, std::uint32_t index);

protected:
    /// For every change of what the attribute says: gives it a new revision.
    void Changed() { m_revision = s_latestRevision.fetch_add(1, std::memory_order_relaxed) + 1; }

private:
    TNxAttributePriority m_priority{};
    bool m_docSpecific = false;
    std::uint64_t m_revision = 0; ///< not stored, not copied

    static inline std::atomic<std::uint64_t> s_latestRevision{0};
};

PKeMetaType* _InitMeta(const TNxAttributePriority*);
PKeMetaType* _GetMeta(const TNxAttributePriority*);
PKeMetaType* _InitMeta(const TNxAttribute*);
PKeMetaType* _GetMeta(const TNxAttribute*);
