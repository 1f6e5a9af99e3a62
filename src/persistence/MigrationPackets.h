#pragma once

#include "pke/Meta.h"
#include "pke/Migration.h"
#include "pke/Segment.h"
#include "pke/SmartPtr.h"
#include "primattr/PrimitiveAttr.h"

/// Drops one use of an attribute that a migration takes out of the scene. The last use is dropped only
/// once the restore pass is over, so the attribute stays readable until then; a use taken meanwhile
/// keeps it alive.
void TNxReleaseAfterRestore(TNxPrimitiveAttr* attr);

/// Replaces an old 3D-annotation attribute by an attribute of its base class. Keyed by the old attribute,
/// it makes the one replacement that every stack holding the old attribute takes; its end copies the old
/// attribute's final values into the replacement and lets the old attribute go.
template <class Old, class New> class TNxMigrate3DAttributePacket : public PKeMigrationPacket {
public:
    explicit TNxMigrate3DAttributePacket(Old* old) : PKeMigrationPacket(old), m_old(old) {
        m_old->AddRef();
        m_pNew = new (PKeMeta<New>::Get(), static_cast<const void*>(old)) New(static_cast<const New&>(*old));
    }
    ~TNxMigrate3DAttributePacket() override {
        static_cast<New&>(*m_pNew) = static_cast<const New&>(*m_old);
        TNxReleaseAfterRestore(m_old);
    }

    New* GetNew() const { return m_pNew.Get(); }
    /// The packet of the old attribute, made when there is none yet.
    static TNxMigrate3DAttributePacket* Of(Old* old) {
        auto* packet = FindMigrationPacket<TNxMigrate3DAttributePacket>(PKeMigrationPacket::GetManager(), old);
        return packet ? packet : new TNxMigrate3DAttributePacket(old);
    }

private:
    Old* m_old = nullptr; ///< holds one use while the packet lives
    SmartPtr<New> m_pNew;
};
