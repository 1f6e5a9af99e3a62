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
class QGxTextureSource;
class QGxTextureStyle;

/// The table from texture style ids to the texture styles that the graphics factory's texture source made
/// for them. Transient: it is filled again by its users.
class TNxTextureStyleManager : public PKeAuxDataPtr {
public:
    enum EAddResult : std::int32_t { eSame = 0, eAdded = 1 };

    /// `source` is not owned.
    explicit TNxTextureStyleManager(QGxTextureSource* source);
    /// Load path of the persistence runtime.
    explicit TNxTextureStyleManager(const PKeStream*);

    /// Makes a style for a new id; `eSame` without asking the source for an id that is present.
    EAddResult AddStyle(std::int32_t id);
    QGxTextureStyle* GetStyle(std::int32_t id) const;
    QGxTextureSource* GetSource() const { return m_source; }

    // Stored form: the source pointer; the entries are made again by their users.
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    WBxResult Clone(TNxTextureStyleManager* copy, PKeCloneCommander* commander) const;

private:
    QGxTextureSource* m_source = nullptr;
    std::vector<std::pair<std::int32_t, std::uint32_t>, PKeAllocator<std::pair<std::int32_t, std::uint32_t>>> m_entries;
};

PKeMetaType* _InitMeta(const TNxTextureStyleManager*);
PKeMetaType* _GetMeta(const TNxTextureStyleManager*);
