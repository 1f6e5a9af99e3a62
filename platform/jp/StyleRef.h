#pragma once

#include "jp/Style.h"
#include "pke/Clone.h"
#include "pke/Containers.h"
#include "pke/Ref.h"

class PKeVMeta;

/// A reference to a style that counts as one of the style's users while it refers to it: copies,
/// assignments and destruction keep the count. A load or a clone sets the reference without counting
/// (`SetUncounted`); the restore or post-clone of its holder counts it (`FWxStyle::IncrementUseCountAfterReset`,
/// `JPxStyleUtil::ReferenceCount`), with this reference as the owner.
class JPxStyleRefBase {
public:
    JPxStyleRefBase() = default;
    JPxStyleRefBase(const JPxStyleRefBase&) = delete;
    JPxStyleRefBase& operator=(const JPxStyleRefBase&) = delete;
    virtual ~JPxStyleRefBase();

    virtual bool IsNotNull() const { return m_ref.IsNotNull(); }
    virtual bool HasTarget() const { return m_ref.GetTarget() != nullptr; }
    virtual bool IsCached() const;
    virtual PKeRef<FWxStyle> GetStyleRef() const { return m_ref; }

    /// Refers to `style` and takes a use of it (the previous style is not released: see `Assign`).
    void Copy(const PKeRef<FWxStyle>& style);
    /// Releases the style referred to and refers to `style`, taking a use of it.
    void Assign(const PKeRef<FWxStyle>& style);
    /// Refers to `style` without counting; see the class comment.
    void SetUncounted(const PKeRef<FWxStyle>& style) { m_ref = style; }
    /// The stored handle, for the holder's stored form: written as it is, read back by `LoadStored` and
    /// turned into the style by the typed fix-up of `JPxStyleRef<T>::FixStored`.
    const PKeRef<FWxStyle>& StoredRef() const { return m_ref; }
    /// Reads the stored handle: an object index until the holder's fix-up.
    void LoadStored(PKeStream& stream) { stream.Read(static_cast<PKeRefBase&>(m_ref)); }
    /// The clone's handle becomes what the commander makes of `source`'s (uncounted, as a load sets it).
    void CloneStored(const JPxStyleRefBase& source, PKeCloneCommander* commander,
                     PKeCloneCommander::Follow follow = PKeCloneCommander::Follow::kFollow) {
        commander->CloneRef(source.m_ref, m_ref, follow);
    }

protected:
    PKeRef<FWxStyle> m_ref;
};

template <class T> class JPxStyleRef : public JPxStyleRefBase {
public:
    JPxStyleRef() = default;
    explicit JPxStyleRef(const PKeRef<T>& style) { Copy(style); }
    JPxStyleRef(const JPxStyleRef& other) : JPxStyleRefBase() { Copy(other.m_ref); }
    JPxStyleRef& operator=(const JPxStyleRef& other) {
        if (this != &other)
            Assign(other.m_ref);
        return *this;
    }
    JPxStyleRef& operator=(const PKeRef<T>& style) {
        Assign(PKeRef<FWxStyle>(static_cast<const PKeRefBase&>(style)));
        return *this;
    }

    PKeRef<T> Get() const { return PKeRef<T>(static_cast<const PKeRefBase&>(m_ref)); }
    /// The holder's fix-up of the stored handle: the object of the stored index, which must be a `T`.
    void FixStored(PKeMetaContext& context) {
        if (m_ref.IsIndex())
            m_ref = PKeObjectAt<T>(m_ref.GetTargetIndex(), context);
    }
    T* GetTarget() const { return Get().GetTarget(); }
};

/// Use counting and copying of style references.
class JPxStyleUtil {
public:
    /// The owner stops using `previous` and starts using `next` (either may be null).
    static void ReferenceCount(const void* owner, const PKeRef<FWxStyle>& previous, const PKeRef<FWxStyle>& next);
    /// How a clone of `source` refers to `style`. True: clone the reference through the commander (the
    /// clone stays in the style's document). False: refer to `out`, a copy of the style made in the clone's
    /// document (null for a null style).
    static bool CloneStyleReference(const PKeVMeta* source, const PKeVMeta* clone, const PKeRef<FWxStyle>& style,
                                    PKeRef<FWxStyle>& out, PKeCloneCommander* commander);
    /// Sets `to`, held by `clone`, to what a clone of `source` refers to in place of `from`: the same style
    /// within its document (or the style's clone where the copy makes one), a copy of it in another. Uncounted:
    /// the clone's post-clone counts it.
    static void CloneStyleReference(const PKeVMeta* source, const PKeVMeta* clone, const JPxStyleRefBase& from,
                                    JPxStyleRefBase& to, PKeCloneCommander* commander);
};
