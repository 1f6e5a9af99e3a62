/*
 * Maps ids to text style templates and binds each template to a style of the scene's font manager.
 * Asking for a style first renews the bindings if the font manager has moved to a new generation,
 * then finds the entry and applies its height and spacing to the bound style. Changes to
 * templates, entries or bindings raise a revision counter shared by all managers, so that a user
 * can tell when something it derived from the styles may be out of date.
 */
#include "appearance/styles/TextStyleManager.h"

#include "graphics/DataUtil.h"
#include "pke/Meta.h"
#include "qg/FontManager.h"
#include "scene/SceneManager.h"

#include <atomic>
#include <cmath>

namespace {

constexpr std::size_t kReservedEntries = 8;
constexpr double kExactHeight = 1e-5;
// Heights closer than this still match in Find, but only if no entry lies within the exact limit
// above.
constexpr double kCloseHeight = 0.0005;
// Larger than any distance that Find accepts, so the first close entry always replaces it.
constexpr double kNoCandidate = 100000.0;

/// Equal but for the height.
bool SameButHeight(const QGxTextStyleTemplate& a, const QGxTextStyleTemplate& b) {
    // The copy of `b` takes the height of `a`, so a difference in height cannot affect the
    // comparison. Neither argument is changed.
    QGxTextStyleTemplate c = b;
    c.SetHeight(a.GetHeight());
    return a == c;
}

// -1 stands for no binding and is what an entry gets while there is no font manager.
std::int32_t Bind(QGxFontManager* fonts, const QGxTextStyleTemplate& style) { return fonts ? fonts->Bind(style) : -1; }

// One counter for the whole process. Relaxed order is enough to count, but it does not make other
// data written before the change visible to another thread.
std::atomic<std::uint64_t> g_stylesRevision{0};

} // namespace

// The assignments and setters of an entry's template forward to the base class and then raise the
// revision. A write through a base class reference to a setter that is not virtual would not be
// counted.
TNxTextStyleEntryTemplate& TNxTextStyleEntryTemplate::operator=(const QGxTextStyleTemplate& style) {
    QGxTextStyleTemplate::operator=(style);
    TNxTextStyleManager::StylesChanged();
    return *this;
}

// Goes through the overload above, so that copying one entry template to another is counted as
// well.
TNxTextStyleEntryTemplate& TNxTextStyleEntryTemplate::operator=(const TNxTextStyleEntryTemplate& other) {
    return *this = static_cast<const QGxTextStyleTemplate&>(other);
}

void TNxTextStyleEntryTemplate::SetHeight(float height) {
    QGxTextStyleTemplate::SetHeight(height);
    TNxTextStyleManager::StylesChanged();
}

void TNxTextStyleEntryTemplate::SetFontWeight(std::int32_t weight) {
    QGxTextStyleTemplate::SetFontWeight(weight);
    TNxTextStyleManager::StylesChanged();
}

void TNxTextStyleEntryTemplate::SetEscapement(std::int32_t escapement) {
    QGxTextStyleTemplate::SetEscapement(escapement);
    TNxTextStyleManager::StylesChanged();
}

void TNxTextStyleEntryTemplate::SetOrientation(std::int32_t orientation) {
    QGxTextStyleTemplate::SetOrientation(orientation);
    TNxTextStyleManager::StylesChanged();
}

void TNxTextStyleEntryTemplate::SetFontStyle(std::int32_t style) {
    QGxTextStyleTemplate::SetFontStyle(style);
    TNxTextStyleManager::StylesChanged();
}

void TNxTextStyleEntryTemplate::SetImplementation(EImplementation implementation) {
    QGxTextStyleTemplate::SetImplementation(implementation);
    TNxTextStyleManager::StylesChanged();
}

void TNxTextStyleEntryTemplate::SetFaceName(const WBxString16& name) {
    QGxTextStyleTemplate::SetFaceName(name);
    TNxTextStyleManager::StylesChanged();
}

void TNxTextStyleEntryTemplate::SetSpacing(float spacing) {
    QGxTextStyleTemplate::SetSpacing(spacing);
    TNxTextStyleManager::StylesChanged();
}

void TNxTextStyleEntryTemplate::SetScaleFactor(float factor) {
    QGxTextStyleTemplate::SetScaleFactor(factor);
    TNxTextStyleManager::StylesChanged();
}

// Meant to be compared with a value read earlier. A different number means that some manager has
// reported a change, not that this one has.
std::uint64_t TNxTextStyleManager::Revision() { return g_stylesRevision.load(std::memory_order_relaxed); }

void TNxTextStyleManager::StylesChanged() { g_stylesRevision.fetch_add(1, std::memory_order_relaxed); }

TNxTextStyleManager::TNxTextStyleManager() {
    m_entries.reserve(kReservedEntries);
    StylesChanged();
}

TNxTextStyleManager::TNxTextStyleManager(const PKeStream*) { StylesChanged(); }

// The end of a manager counts as a change too, since its entries go with it.
TNxTextStyleManager::~TNxTextStyleManager() { StylesChanged(); }

PKeMetaType* TNxTextStyleManager::GetMeta() const {
    PKeMetaType* meta = PKeMeta<TNxTextStyleManager>::Get();
    return meta ? meta : PKeIDed::GetMeta();
}

// Null without a scene manager, so callers test the result before using it.
QGxFontManager* TNxTextStyleManager::GetFontManager() {
    TNxSceneManager* manager = TNxDataUtil::GetSceneManager();
    return manager ? manager->GetFontManager() : nullptr;
}

// Tries the two remembered positions before it searches the list. A position counts only if it is
// in range and still holds the id, so an outdated one costs a search but gives no wrong entry. A
// hit leaves the two positions as they are.
std::ptrdiff_t TNxTextStyleManager::Lookup(std::int32_t id) const {
    const auto size = static_cast<std::ptrdiff_t>(m_entries.size());
    for (std::ptrdiff_t cached : {m_recent, m_previous})
        if (cached >= 0 && cached < size && m_entries[static_cast<std::size_t>(cached)].m_id == id)
            return cached;
    for (std::ptrdiff_t i = 0; i < size; ++i) {
        if (m_entries[static_cast<std::size_t>(i)].m_id == id) {
            m_previous = m_recent;
            m_recent = i;
            return i;
        }
    }
    return kNoEntry;
}

TNxTextStyleManager::EAddResult TNxTextStyleManager::AddStyle(std::int32_t id, const QGxTextStyleTemplate& style) {
    EAddResult result = eAdded;
    const std::ptrdiff_t at = Lookup(id);
    if (at != kNoEntry) {
        TNxTextStyleMapItem& entry = m_entries[static_cast<std::size_t>(at)];
        // Height and spacing are compared on their own besides the template, so a change in either
        // replaces the entry and binds it again.
        if (entry.m_template == style && entry.m_template.GetHeight() == style.GetHeight() &&
            entry.m_template.GetSpacing() == style.GetSpacing()) {
            result = eSame;
        } else {
            entry.m_template = style;
            entry.m_binding = Bind(GetFontManager(), style);
            result = eReplaced;
        }
    } else {
        // The list may move its storage here, so entry pointers and iterators taken earlier must
        // not be used afterwards.
        m_entries.emplace_back(id, style, Bind(GetFontManager(), style));
    }
    ResetCache();
    if (result != eSame)
        StylesChanged();
    return result;
}

void TNxTextStyleManager::Rebind() {
    QGxFontManager* fonts = GetFontManager();
    // Equal generations mean that the bindings are still current, and the method costs only this
    // comparison. Otherwise every entry is bound again before the new generation is noted.
    if (!fonts || fonts->GetGeneration() == m_generation)
        return;
    for (TNxTextStyleMapItem& entry : m_entries)
        entry.m_binding = fonts->Bind(entry.m_template);
    m_generation = fonts->GetGeneration();
    StylesChanged();
}

QGxTextStyle* TNxTextStyleManager::Produce(TNxTextStyleMapItem& entry) {
    QGxFontManager* fonts = GetFontManager();
    if (!fonts)
        return nullptr;
    QGxTextStyle* style = fonts->GetStyle(entry.m_binding);
    // A binding that yields no style is renewed once from the template. If the new one yields none
    // either, the caller gets null.
    if (!style) {
        entry.m_binding = fonts->Bind(entry.m_template);
        style = fonts->GetStyle(entry.m_binding);
        if (!style)
            return nullptr;
    }
    // Height and spacing are applied on every call, so the returned style has the entry's present
    // values. Bitmap styles do not get the height set here.
    if (entry.m_template.GetImplementation() != QGxTextStyleTemplate::kBitmap)
        style->SetHeight(entry.m_template.GetHeight());
    style->SetSpacing(entry.m_template.GetSpacing());
    return style;
}

QGxTextStyle* TNxTextStyleManager::GetStyle(std::int32_t id) {
    // Must come before Produce, which would otherwise use a binding from an earlier generation of
    // the font manager.
    Rebind();
    const std::ptrdiff_t at = Lookup(id);
    return at == kNoEntry ? nullptr : Produce(m_entries[static_cast<std::size_t>(at)]);
}

// Copies the template without touching the bindings, so it works without a font manager. `out` is
// unchanged when the id is absent.
bool TNxTextStyleManager::GetStyleTemplate(std::int32_t id, QGxTextStyleTemplate& out) {
    const std::ptrdiff_t at = Lookup(id);
    if (at == kNoEntry)
        return false;
    out = m_entries[static_cast<std::size_t>(at)].m_template;
    return true;
}

// One more than the largest id: 3 and 7 give 8, and an empty list gives 1. Gaps are not filled,
// and the argument has no effect.
std::int32_t TNxTextStyleManager::GetAvailableId(bool) const {
    std::int32_t largest = 0;
    for (const TNxTextStyleMapItem& entry : m_entries)
        largest = std::max(largest, entry.m_id);
    return largest + 1;
}

bool TNxTextStyleManager::DeleteStyle(std::int32_t id) {
    const std::ptrdiff_t at = Lookup(id);
    if (at != kNoEntry) {
        m_entries.erase(m_entries.begin() + at);
        StylesChanged();
    }
    // Erasing moves later entries forward, so remembered positions may now belong to other
    // entries.
    ResetCache();
    return at != kNoEntry;
}

bool TNxTextStyleManager::Exists(const QGxTextStyleTemplate& style, std::int32_t* id) const {
    const auto found = Find(style);
    if (found == m_entries.end())
        return false;
    if (id)
        *id = found->m_id;
    return true;
}

// Returns the first entry within the exact limit at once, or else the nearest one within the close
// limit. For a height of 12, entries at 12.0003 and 12.0001 give the second, as 0.0001 is the
// smaller distance. At equal distances the earlier entry stays.
TNxTextStyleManager::const_iterator TNxTextStyleManager::Find(const QGxTextStyleTemplate& style) const {
    const_iterator best = m_entries.end();
    double bestDistance = kNoCandidate;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (!SameButHeight(it->m_template, style) || it->m_template.GetSpacing() != style.GetSpacing())
            continue;
        const double distance = std::fabs(static_cast<float>(it->m_template.GetHeight() - style.GetHeight()));
        if (distance < kExactHeight)
            return it;
        if (distance < kCloseHeight && distance < bestDistance) {
            best = it;
            bestDistance = distance;
        }
    }
    return best;
}

TNxTextStyleManager::iterator TNxTextStyleManager::Find(const QGxTextStyleTemplate& style) {
    // Runs the const search and turns its result into a writable iterator by way of its distance
    // from the start. A failed search gives the end iterator here too.
    const iterator found = m_entries.begin() + (std::as_const(*this).Find(style) - m_entries.cbegin());
    if (found != m_entries.end())
        StylesChanged(); // the caller may write the entry
    return found;
}

TNxTextStyleManager::const_iterator TNxTextStyleManager::Find(std::int32_t id) const {
    const std::ptrdiff_t at = Lookup(id);
    return at == kNoEntry ? m_entries.end() : m_entries.begin() + at;
}

TNxTextStyleManager::iterator TNxTextStyleManager::Find(std::int32_t id) {
    const std::ptrdiff_t at = Lookup(id);
    if (at == kNoEntry)
        return m_entries.end();
    StylesChanged(); // the caller may write the entry
    return m_entries.begin() + at;
}

// Drops the numbers without asking the font manager; Produce binds an entry again when its binding
// yields no style.
void TNxTextStyleManager::ForgetBindings() {
    for (TNxTextStyleMapItem& entry : m_entries)
        entry.m_binding = -1;
    StylesChanged();
}

// Binds every entry again whatever the generation, while Rebind does so only after a change.
// Without a font manager all bindings become -1.
void TNxTextStyleManager::UpdateBindings() {
    QGxFontManager* fonts = GetFontManager();
    for (TNxTextStyleMapItem& entry : m_entries)
        entry.m_binding = Bind(fonts, entry.m_template);
    StylesChanged();
}

QGxDrawTarget* TNxTextStyleManager::GetDrawTarget() const {
    QGxFontManager* fonts = GetFontManager();
    return fonts ? fonts->GetDrawTarget() : nullptr;
}

// Without a font manager the call has no effect, and the target is not kept for later.
void TNxTextStyleManager::RegisterDrawTarget(QGxDrawTarget* target) {
    if (QGxFontManager* fonts = GetFontManager())
        fonts->RegisterDrawTarget(target);
}

void TNxTextStyleManager::UnregisterDrawTarget(QGxDrawTarget* target) {
    if (QGxFontManager* fonts = GetFontManager())
        fonts->UnregisterDrawTarget(target);
}
