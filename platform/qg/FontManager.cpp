/*
 * Numbers text styles by their position in a list, so a binding is an index and an equal template
 * finds its old one. `Reset` and destruction move the styles to a process-wide list, which keeps
 * pointers to them valid. A caller that stores bindings must compare generations, because
 * numbering restarts at 0 after `Reset`.
 */
#include "qg/FontManager.h"

#include <algorithm>
#include <atomic>
#include <mutex>

std::uint32_t QGxFontManager::NextGeneration() {
    static std::atomic<std::uint32_t> next{1};
    std::uint32_t g = next.fetch_add(1);
    if (g == 0)
        g = next.fetch_add(1); // never 0, also after wrapping
    return g;
}

namespace {
// Styles outlive the manager that made them: draw targets and their saved states may still point at
// them. They are kept here, made on first use and never destroyed, and forget their manager.
std::vector<std::unique_ptr<QGxTextStyle>>& Retired() {
    static auto* retired = new std::vector<std::unique_ptr<QGxTextStyle>>;
    return *retired;
}
std::mutex& RetiredLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
} // namespace

// Moving the owning pointers leaves each style at its address. The lock is needed because managers
// on different threads share the retired list.
void QGxFontManager::Retire() {
    const std::lock_guard guard(RetiredLock());
    for (std::unique_ptr<QGxTextStyle>& style : m_styles) {
        style->m_manager = nullptr;
        Retired().push_back(std::move(style));
    }
    // The moved-from entries are null, and `Bind` would dereference them if they stayed.
    m_styles.clear();
}

QGxFontManager::QGxFontManager() : m_generation(NextGeneration()) {}

QGxFontManager::~QGxFontManager() { Retire(); }

// Binding templates A, B and A again gives 0, 1 and 0; a repeat also makes that style the current
// one.
std::int32_t QGxFontManager::Bind(const QGxTextStyleTemplate& style) {
    for (std::size_t i = 0; i < m_styles.size(); ++i) {
        if (static_cast<const QGxTextStyleTemplate&>(*m_styles[i]) == style) {
            m_current.m_binding = static_cast<std::int32_t>(i);
            return m_current.m_binding;
        }
    }
    m_styles.push_back(std::make_unique<QGxTextStyle>(style, this));
    m_current.m_binding = static_cast<std::int32_t>(m_styles.size() - 1);
    return m_current.m_binding;
}

QGxTextStyle* QGxFontManager::GetStyle(std::int32_t binding) {
    if (binding < 0 || static_cast<std::size_t>(binding) >= m_styles.size())
        return nullptr;
    return m_styles[static_cast<std::size_t>(binding)].get();
}

void QGxFontManager::Reset() {
    Retire();
    // The binding returns to -1, so there is no current entry until the next `Bind`.
    m_current = {};
    m_generation = NextGeneration();
}

const QGxFontEntry* QGxFontManager::GetCurrentFontEntry() const {
    return m_current.m_binding >= 0 ? &m_current : nullptr;
}

QGxDrawTarget* QGxFontManager::GetDrawTarget() const { return m_targets.empty() ? nullptr : m_targets.back(); }

// A repeated registration keeps its place: after A, B, A the measuring target is B, and A takes
// over once B is unregistered.
void QGxFontManager::RegisterDrawTarget(QGxDrawTarget* target) {
    if (target && std::find(m_targets.begin(), m_targets.end(), target) == m_targets.end())
        m_targets.push_back(target);
}

void QGxFontManager::UnregisterDrawTarget(QGxDrawTarget* target) { std::erase(m_targets, target); }

void QGxFontManager::OnUndoRedo() { m_generation = NextGeneration(); }

// A retired style has no manager, and the cast of null gives null.
QGxGenericFontManager* QGxGenericFontManager::GetFromTextStyle(const QGxTextStyle* style) {
    return style ? dynamic_cast<QGxGenericFontManager*>(style->GetFontManager()) : nullptr;
}
