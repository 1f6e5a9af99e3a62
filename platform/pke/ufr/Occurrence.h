#pragma once

#include "wbx/String16.h"

#include <cstdint>
#include <vector>

class UFRxInstance;
class UFRxRep;

/// A chain of live instances: the first placed in a top representation, each next one in the
/// representation that the previous one instances.
class UFRxActiveOccPath {
public:
    UFRxActiveOccPath() = default;
    explicit UFRxActiveOccPath(std::vector<UFRxInstance*> instances) : m_instances(std::move(instances)) {}

    void Append(UFRxInstance* instance) { m_instances.push_back(instance); }
    void Clear() { m_instances.clear(); }
    bool IsEmpty() const { return m_instances.empty(); }
    std::size_t Count() const { return m_instances.size(); }
    UFRxInstance* operator[](std::size_t i) const { return m_instances[i]; }
    const std::vector<UFRxInstance*>& Instances() const { return m_instances; }
    bool Contains(const UFRxInstance* instance) const;
    friend bool operator==(const UFRxActiveOccPath&, const UFRxActiveOccPath&) = default;

private:
    std::vector<UFRxInstance*> m_instances{};
};

/// The stored form of a chain: the name of the top representation's database and the ids of the
/// instances, which survive saving.
class UFRxPassiveOccPath {
public:
    UFRxPassiveOccPath() = default;
    UFRxPassiveOccPath(WBxString16 topName, std::vector<std::uint32_t> instanceIds)
        : m_topName(std::move(topName)), m_ids(std::move(instanceIds)) {}
    /// The passive form of a live chain that starts in `top`.
    static UFRxPassiveOccPath Of(const UFRxRep* top, const UFRxActiveOccPath& path);

    const WBxString16& TopName() const { return m_topName; }
    const std::vector<std::uint32_t>& InstanceIds() const { return m_ids; }
    bool IsEmpty() const { return m_topName.IsEmpty() && m_ids.empty(); }
    /// A text that names the chain and no other: the top name's length, ":", the name, then "|" and
    /// each id in decimal.
    WBxString16 MakePassiveKey() const;
    friend bool operator==(const UFRxPassiveOccPath&, const UFRxPassiveOccPath&) = default;

private:
    WBxString16 m_topName{};
    std::vector<std::uint32_t> m_ids{};
};

/// One occurrence of a representation in an assembly: a chain of instances from a top representation.
///
/// Occurrences are interned by their passive chain and live for the process, so a pointer to one never
/// dangles; the live instances are looked up when asked for, from the databases open at that time.
class UFRxOccurrence {
public:
    /// What `ActiveOccPath` found.
    enum EStatus : std::int32_t {
        eBroken = 0,          ///< an instance of the chain no longer exists
        eActive = 1,          ///< every instance found, every representation open
        eActiveTop = 2,       ///< the empty chain: the top representation itself, which is open
        eLeafNotOpen = 3,     ///< every instance found; the last one's representation is not open
        ePathNotOpen = 4,     ///< the top or an inner representation is not open
        eSuppressedOnPath = 5 ///< every instance found and open, but one is suppressed
    };

    /// The occurrence of a chain; made on first use when `make`, else null when not made yet.
    static UFRxOccurrence* Intern(const UFRxPassiveOccPath& path, bool make = true);

    const UFRxPassiveOccPath& PassivePath() const { return m_path; }
    /// Fills `path` with the live instances found from the top (a prefix of the chain when it stops).
    EStatus ActiveOccPath(UFRxActiveOccPath& path) const;
    /// The representation the chain ends in: that of the last instance, or the top for an empty chain;
    /// null when it is not open.
    UFRxRep* Rep() const;
    UFRxRep* TopRep() const;
    /// The chain runs through `instance`, or starts in or reaches `rep`.
    bool Contains(const UFRxInstance* instance) const;
    bool Reaches(const UFRxRep* rep) const;

    explicit UFRxOccurrence(UFRxPassiveOccPath path) : m_path(std::move(path)) {}

private:
    UFRxPassiveOccPath m_path{};
};

/// The place a reference is targeted from: an occurrence (null for a target in the reference's own
/// representation).
class UFRxRefContext {
public:
    UFRxRefContext() = default;
    explicit UFRxRefContext(UFRxOccurrence* occurrence) : m_occurrence(occurrence) {}
    virtual ~UFRxRefContext() = default;
    virtual UFRxOccurrence* GetOccurrence() const { return m_occurrence; }

private:
    UFRxOccurrence* m_occurrence = nullptr;
};
