#pragma once

#include "wbx/String16.h"

#include <cstdint>
#include <functional>
#include <memory>

class QGxDisplay;
class QGxDrawTarget;
class QGxFactory;
class QGxFontManager;
class QGxImage;
class QGxMarkerSource;
class QGxOffScreen;
class QGxTextureSource;

/// One kind of graphics factory, known by its name ("D3D11", "D3D10", "GDI").
struct QGxFactoryKind {
    /// Whether the kind can draw on this machine; a kind that cannot makes no factory.
    std::function<bool()> m_available;
    /// A new draw target of this kind, or null when it cannot be made after all.
    std::function<std::unique_ptr<QGxDrawTarget>(QGxFactory&)> m_makeTarget;
};

/// Makes the draw targets, displays, images and style sources of one graphics kind. Everything it makes
/// is owned by the caller and outlives the factory.
class QGxFactory {
public:
    QGxFactory(WBxString16 name, QGxFactoryKind kind);
    virtual ~QGxFactory();
    QGxFactory(const QGxFactory&) = delete;
    QGxFactory& operator=(const QGxFactory&) = delete;

    const WBxString16& GetName() const { return m_name; }
    /// A new draw target: the kind's own, or for "GDI" where no kind can draw, the base target that maps,
    /// bounds and picks but makes no pixels. Null only for a kind whose target cannot be made.
    virtual std::unique_ptr<QGxDrawTarget> CreateDrawTarget();
    virtual std::unique_ptr<QGxDisplay> CreateDisplay();
    /// A display in memory, to be initialised for a size before a target attaches to it.
    virtual std::unique_ptr<QGxOffScreen> CreateOffScreen();
    /// A new empty, writable image.
    virtual std::unique_ptr<QGxImage> CreateImage();
    /// Each caller (each scene manager) makes a font manager, marker source and texture source of its own.
    virtual std::unique_ptr<QGxFontManager> CreateFontManager();
    virtual std::unique_ptr<QGxMarkerSource> CreateMarkerSource();
    virtual std::unique_ptr<QGxTextureSource> CreateTextureSource();
    /// The face effect the graphics system uses; 0 for none.
    static std::int32_t GetFaceUsedEffectType();

    /// Expires when the factory is destroyed; draw targets hold it to answer `GetFactory`.
    std::weak_ptr<QGxFactory> GetLifetime() const { return m_lifetime; }

private:
    WBxString16 m_name;
    QGxFactoryKind m_kind;
    std::shared_ptr<QGxFactory> m_lifetime;
};

/// Makes graphics factories by name from the table of kinds.
class QGxFactoryFactory {
public:
    /// The factory of the named kind, or null when the kind is unknown, cannot draw here or is made to
    /// fail. "GDI" never fails.
    std::unique_ptr<QGxFactory> CreateFactory(const WBxString16& name);

    /// Adds or replaces a kind. Safe from static initialisers: the table is made on first use.
    static void RegisterKind(const WBxString16& name, QGxFactoryKind kind);
    /// Makes every `CreateFactory` of the name fail (or stop failing). "GDI" cannot be made to fail.
    static void SetKindFails(const WBxString16& name, bool fail);
};

/// Registers a factory kind when the library holding it is loaded.
struct QGxFactoryRegistration {
    QGxFactoryRegistration(const wchar_t* name, QGxFactoryKind kind) {
        QGxFactoryFactory::RegisterKind(name, std::move(kind));
    }
};
