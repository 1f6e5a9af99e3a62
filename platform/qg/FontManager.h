#pragma once

#include "qg/TextStyle.h"

#include <cstdint>
#include <memory>
#include <vector>

class QGxDrawTarget;

/// A font entry a font manager hands out as current: its platform font handle (null for fonts drawn by
/// the library itself) and its binding.
struct QGxFontEntry {
    void* m_handle = nullptr;
    std::int32_t m_binding = -1;
};

/// Binds text style templates to fonts and keeps the live text styles. Binding is idempotent: an equal
/// template gets the same binding. The generation is non-zero, unique across all font managers, and
/// changes whenever earlier bindings may no longer hold.
class QGxFontManager {
public:
    QGxFontManager();
    virtual ~QGxFontManager();
    QGxFontManager(const QGxFontManager&) = delete;
    QGxFontManager& operator=(const QGxFontManager&) = delete;

    /// The binding of the template: 0 or more.
    virtual std::int32_t Bind(const QGxTextStyleTemplate& style);
    /// The live style of a binding, or null for an unknown binding. Styles stay valid after `Reset` and
    /// after the manager is destroyed (their `GetFontManager` is then null), so that targets holding
    /// them survive it.
    virtual QGxTextStyle* GetStyle(std::int32_t binding);
    std::uint32_t GetGeneration() const { return m_generation; }
    /// Forgets every binding; the generation changes.
    void Reset();
    /// The most recently bound style's entry.
    virtual const QGxFontEntry* GetCurrentFontEntry() const;

    /// The target text is measured on; the last registered one, or null.
    QGxDrawTarget* GetDrawTarget() const;
    void RegisterDrawTarget(QGxDrawTarget* target);
    void UnregisterDrawTarget(QGxDrawTarget* target);

    /// Undo and redo may change what styles mean: the generation changes, bindings stay.
    virtual void OnUndoRedo();

private:
    static std::uint32_t NextGeneration();
    /// Hands the styles over to the process, which keeps them after the manager is gone.
    void Retire();
    std::vector<std::unique_ptr<QGxTextStyle>> m_styles;
    std::vector<QGxDrawTarget*> m_targets;
    std::uint32_t m_generation = 0;
    QGxFontEntry m_current;
};

/// The font manager of the library's own font engine.
class QGxGenericFontManager : public QGxFontManager {
public:
    /// The generic manager a style came from, or null.
    static QGxGenericFontManager* GetFromTextStyle(const QGxTextStyle* style);
};

/// A font manager that the host installs over the generic one to measure with the platform's fonts.
class QGxGdiFontManager : public QGxGenericFontManager {};
