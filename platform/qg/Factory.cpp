/*
 * Makes graphics factories by name from one process-wide table that maps a name to the callbacks
 * of its kind. Registration and lookup share the table under one lock, and a found kind is copied
 * out, so its callbacks run unlocked and may use the table themselves. A new factory keeps its own
 * copy of the kind and calls it when asked for a draw target; its other products do not depend on
 * the kind.
 */
#include "qg/Factory.h"

#include "qg/Display.h"
#include "qg/DrawTarget.h"
#include "qg/FontManager.h"
#include "qg/Image.h"
#include "qg/ImageStyle.h"
#include "qg/OffScreen.h"

#include <map>
#include <mutex>
#include <set>

namespace {
const WBxString16 kGdi = L"GDI";
const WBxString16 kPreferredHardware = L"D3D11";

struct KindTable {
    std::mutex m_lock;
    std::map<std::wstring, QGxFactoryKind> m_kinds;
    std::set<std::wstring> m_failing;
};

// Made on first use and never destroyed: registrations run from static initialisers of any library.
KindTable& Kinds() {
    static KindTable* table = new KindTable;
    return *table;
}

// Upper case makes names case-insensitive: "d3d11" and "D3D11" reach the same entry.
std::wstring Key(const WBxString16& name) {
    WBxString16 upper = name;
    upper.MakeUpper();
    return upper.c_str();
}

// Takes the table's lock, which is not recursive, so the caller must not hold it. `kind` is
// unchanged when the name is not found.
bool Lookup(const WBxString16& name, QGxFactoryKind& kind) {
    KindTable& t = Kinds();
    const std::lock_guard guard(t.m_lock);
    const auto it = t.m_kinds.find(Key(name));
    if (it == t.m_kinds.end())
        return false;
    kind = it->second;
    return true;
}

bool Available(const QGxFactoryKind& kind) { return kind.m_makeTarget && (!kind.m_available || kind.m_available()); }
} // namespace

// The lifetime pointer has an empty deleter because it does not own the factory: it exists so that
// weak pointers expire with it. Locking one does not keep the factory alive.
QGxFactory::QGxFactory(WBxString16 name, QGxFactoryKind kind)
    : m_name(std::move(name)), m_kind(std::move(kind)), m_lifetime(this, [](QGxFactory*) {}) {}

QGxFactory::~QGxFactory() = default;

std::unique_ptr<QGxDrawTarget> QGxFactory::CreateDrawTarget() {
    if (m_kind.m_makeTarget)
        if (std::unique_ptr<QGxDrawTarget> target = m_kind.m_makeTarget(*this))
            return target;
    // Reached when the kind has no callback or its callback gave null; only "GDI" then has a
    // fallback.
    if (Key(m_name) == Key(kGdi))
        return std::make_unique<QGxDrawTarget>(this);
    return nullptr;
}

std::unique_ptr<QGxDisplay> QGxFactory::CreateDisplay() { return std::make_unique<QGxDisplay>(); }
std::unique_ptr<QGxOffScreen> QGxFactory::CreateOffScreen() { return std::make_unique<QGxOffScreen>(); }
std::unique_ptr<QGxImage> QGxFactory::CreateImage() { return std::make_unique<QGxImage>(); }
std::unique_ptr<QGxFontManager> QGxFactory::CreateFontManager() { return std::make_unique<QGxGenericFontManager>(); }
std::unique_ptr<QGxMarkerSource> QGxFactory::CreateMarkerSource() { return std::make_unique<QGxMarkerSource>(); }
std::unique_ptr<QGxTextureSource> QGxFactory::CreateTextureSource() { return std::make_unique<QGxTextureSource>(); }
std::int32_t QGxFactory::GetFaceUsedEffectType() { return 0; }

std::unique_ptr<QGxFactory> QGxFactoryFactory::CreateFactory(const WBxString16& name) {
    const std::wstring key = Key(name);
    // Handled before the failing set is read, which is why "GDI" cannot be made to fail.
    if (key == Key(kGdi)) {
        // The software kind draws with whatever can draw here, else with the base target.
        QGxFactoryKind kind;
        if (!Lookup(kGdi, kind) || !Available(kind))
            if (!Lookup(kPreferredHardware, kind) || !Available(kind))
                kind = {};
        // The name stays "GDI" even when the kind is the hardware one, so `CreateDrawTarget` can
        // still fall back to the base target.
        return std::make_unique<QGxFactory>(kGdi, std::move(kind));
    }
    {
        // This scope must end before `Lookup`, which takes the same lock.
        KindTable& t = Kinds();
        const std::lock_guard guard(t.m_lock);
        if (t.m_failing.count(key))
            return nullptr;
    }
    QGxFactoryKind kind;
    if (!Lookup(name, kind) || !Available(kind))
        return nullptr;
    return std::make_unique<QGxFactory>(name, std::move(kind));
}

void QGxFactoryFactory::RegisterKind(const WBxString16& name, QGxFactoryKind kind) {
    KindTable& t = Kinds();
    const std::lock_guard guard(t.m_lock);
    // Factories already made keep their copy of a replaced kind.
    t.m_kinds[Key(name)] = std::move(kind);
}

void QGxFactoryFactory::SetKindFails(const WBxString16& name, bool fail) {
    KindTable& t = Kinds();
    const std::lock_guard guard(t.m_lock);
    if (fail)
        t.m_failing.insert(Key(name));
    else
        t.m_failing.erase(Key(name));
}
