#pragma once

#include "pke/CountedObj.h"
#include "pke/Migration.h"
#include "pke/SmartPtr.h"

#include <vector>

class PKeSegment;

/// What the framework's layer fix-up gathers while an old document loads: the layer attributes stored
/// before layers were kept on the objects' style attributes. The migrator that allocates this context
/// (under the key of the layer attribute's meta type) moves their layers once every object is restored.
class JPxFixLayerInObjectStyleAttributeMigratorContext : public PKeSegmentMigrationContextPKeRef {
public:
    using PKeSegmentMigrationContextPKeRef::PKeSegmentMigrationContextPKeRef;

    /// The segment of the load in progress that `object` is restored into; null outside a restore.
    static PKeSegment* GetLastSegment(const void* object);
    /// Holds a use of the attribute for as long as the context lives.
    void Add_TNxLayerPrimAttr(PKeCountedObj* attribute);
    const std::vector<SmartPtr<PKeCountedObj>>& GetLayerAttributes() const { return m_layers; }

private:
    std::vector<SmartPtr<PKeCountedObj>> m_layers;
};
