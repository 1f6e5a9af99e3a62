#pragma once

#include "pke/Allocator.h"
#include "pke/VMeta.h"
#include "wbx/Result.h"

#include <cstdint>
#include <utility>
#include <vector>

class PKeCloneCommander;
class PKeMetaContext;
class PKeStream;
class QGxMarkerSource;
class QGxMarkerStyle;

/// The table from marker keys to the marker styles that the graphics factory's marker source made for
/// them. Transient: it is filled again by its users.
class TNxMarkerStyleManager : public PKeAuxDataPtr {
public:
    enum EAddResult : std::int32_t { eSame = 0, eAdded = 1 };

    /// `source` is not owned.
    explicit TNxMarkerStyleManager(QGxMarkerSource* source);
    /// Load path of the persistence runtime.
    explicit TNxMarkerStyleManager(const PKeStream*);

    /// Makes a style for a new key; `eSame` without asking the source for a key that is present.
    EAddResult AddStyle(std::int64_t key);
    QGxMarkerStyle* GetStyle(std::int64_t key) const;
    /// Removes the key's entry and gives its style back to the source; false when absent.
    bool RemoveStyle(std::int64_t key);
    QGxMarkerSource* GetSource() const { return m_source; }

    // Stored form: the source pointer; the entries are made again by their users.
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    WBxResult Clone(TNxMarkerStyleManager* copy, PKeCloneCommander* commander) const;
    std::size_t GetCount() const { return m_entries.size(); }

private:
    QGxMarkerSource* m_source = nullptr;
    std::vector<std::pair<std::int64_t, std::uint64_t>, PKeAllocator<std::pair<std::int64_t, std::uint64_t>>> m_entries;
};

PKeMetaType* _InitMeta(const TNxMarkerStyleManager*);
PKeMetaType* _GetMeta(const TNxMarkerStyleManager*);
