#pragma once

#include "pke/Allocator.h"
#include "pke/IDed.h"
#include "qg/TextStyle.h"
#include "wbx/Result.h"

#include <cstdint>
#include <vector>

class PKeCloneCommander;
class PKeMetaContext;
class PKeStream;
class QGxDrawTarget;
class QGxFontManager;
class QGxTextStyle;
class TNxXMLContext;

/// The template of a text style table's entry: every change made through it (a setter, an assignment) moves
/// the text styles' revision (`TNxTextStyleManager::Revision`), so that what keeps the boxes of text follows
/// an entry written through a reference kept from a lookup, however long after the lookup. A change made
/// through a plain `QGxTextStyleTemplate` reference to it is not seen.
class TNxTextStyleEntryTemplate : public QGxTextStyleTemplate {
public:
    TNxTextStyleEntryTemplate() = default;
    TNxTextStyleEntryTemplate(const QGxTextStyleTemplate& style) : QGxTextStyleTemplate(style) {}
    TNxTextStyleEntryTemplate(const TNxTextStyleEntryTemplate& other) = default;
    TNxTextStyleEntryTemplate& operator=(const QGxTextStyleTemplate& style);
    TNxTextStyleEntryTemplate& operator=(const TNxTextStyleEntryTemplate& other);

    void SetHeight(float height);
    void SetFontWeight(std::int32_t weight);
    void SetEscapement(std::int32_t escapement);
    void SetOrientation(std::int32_t orientation);
    void SetFontStyle(std::int32_t style);
    void SetImplementation(EImplementation implementation);
    void SetFaceName(const WBxString16& name);
    void SetSpacing(float spacing);
    void SetScaleFactor(float factor);
};

/// One entry of a text style table: the id items store, the template that defines the style, and its
/// binding in the current font manager (-1 when not bound; never stored).
class TNxTextStyleMapItem : public PKeAuxDataPtr {
public:
    TNxTextStyleMapItem() = default;
    /// Load path of the persistence runtime.
    explicit TNxTextStyleMapItem(const PKeStream*) {}
    TNxTextStyleMapItem(std::int32_t id, const QGxTextStyleTemplate& style, std::int32_t binding)
        : m_id(id), m_template(style), m_binding(binding) {}

    std::int32_t m_id = -1;
    TNxTextStyleEntryTemplate m_template;
    std::int32_t m_binding = -1;

    // Stored form: the id, then the template; the binding is made again on use.
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    /// A clone is the whole entry.
    WBxResult Clone(TNxTextStyleMapItem* copy, PKeCloneCommander* commander) const;
};

/// The table from the small text style ids that items and attributes store to the live text styles of
/// the current font manager (the scene manager's). Equal templates share an id through `Find`. Lookups
/// are linear; a two-entry cache serves a drawing loop that asks for the same styles again and again.
///
/// Host user-interface thread only.
class TNxTextStyleManager : public PKeIDed {
public:
    enum EAddResult : std::int32_t { eSame = 0, eAdded = 1, eReplaced = 2 };
    using Entries = std::vector<TNxTextStyleMapItem, PKeAllocator<TNxTextStyleMapItem>>;
    using iterator = Entries::iterator;
    using const_iterator = Entries::const_iterator;

    TNxTextStyleManager();
    /// Load path of the persistence runtime.
    explicit TNxTextStyleManager(const PKeStream*);
    ~TNxTextStyleManager() override;
    PKeMetaType* GetMeta() const override;

    /// Adds the entry, or replaces the template of an existing id (rebinding it); `eSame` when the stored
    /// template, height and spacing are all equal already.
    virtual EAddResult AddStyle(std::int32_t id, const QGxTextStyleTemplate& style);
    /// The live style of the id (its height and spacing those of the template), or null. Rebinds every
    /// entry first when the font manager's generation changed.
    virtual QGxTextStyle* GetStyle(std::int32_t id);
    virtual bool GetStyleTemplate(std::int32_t id, QGxTextStyleTemplate& out);
    /// The largest id plus 1; 1 when no id is positive.
    virtual std::int32_t GetAvailableId(bool unused = false) const;
    /// A "textstylemanager" element with one "textstyle" per id that yields a style, in id order; only a
    /// reference when the table was written before.
    virtual void AddToXML(TNxXMLContext* context);
    /// Removes the entry; later entries keep their order.
    bool DeleteStyle(std::int32_t id);
    /// Whether an entry matches the template as `Find` does; its id goes to `id` when given.
    bool Exists(const QGxTextStyleTemplate& style, std::int32_t* id) const;
    /// The entry whose template equals `style` but for a height within 0.0005 (the closest; one within
    /// 1e-5 at once), else `end()`. The forms that let the caller write the entry move `Revision` when they
    /// find one, and so does every later change of the entry's template made through it (also one kept
    /// across frames); a reader that writes nothing asks a const table.
    const_iterator Find(const QGxTextStyleTemplate& style) const;
    iterator Find(const QGxTextStyleTemplate& style);
    const_iterator Find(std::int32_t id) const;
    iterator Find(std::int32_t id);
    const_iterator end() const { return m_entries.end(); }
    iterator end() { return m_entries.end(); }
    const Entries& GetEntries() const { return m_entries; }

    void ForgetBindings();
    void UpdateBindings();

    // Stored form: the base part, then the entries.
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    /// Binds every loaded entry to the current font manager.
    void FixPtrs(PKeMetaContext& context);
    /// The entries and the generation are copied; the clone's lookup cache starts empty.
    WBxResult Clone(TNxTextStyleManager* copy, PKeCloneCommander* commander) const;

    /// Moves whenever the styles of any table may have changed: a table made, loaded or ended, a style
    /// added, replaced or deleted, an entry handed out for writing, the bindings made again. Whatever keeps
    /// the boxes of text compares it. Reading it costs one load.
    static std::uint64_t Revision();
    static void StylesChanged();

    /// The scene manager's current font manager, or null.
    static QGxFontManager* GetFontManager();
    QGxDrawTarget* GetDrawTarget() const;
    void RegisterDrawTarget(QGxDrawTarget* target);
    void UnregisterDrawTarget(QGxDrawTarget* target);

private:
    static constexpr std::ptrdiff_t kNoEntry = -1;
    std::ptrdiff_t Lookup(std::int32_t id) const;
    void ResetCache() const { m_recent = m_previous = kNoEntry; }
    QGxTextStyle* Produce(TNxTextStyleMapItem& entry);
    void Rebind();

    Entries m_entries;
    std::uint32_t m_generation = 0;
    // Positions of the most recent and the previous hit.
    mutable std::ptrdiff_t m_recent = kNoEntry;
    mutable std::ptrdiff_t m_previous = kNoEntry;
};

PKeMetaType* _InitMeta(const TNxTextStyleMapItem*);
PKeMetaType* _GetMeta(const TNxTextStyleMapItem*);
PKeMetaType* _InitMeta(const TNxTextStyleManager*);
PKeMetaType* _GetMeta(const TNxTextStyleManager*);
