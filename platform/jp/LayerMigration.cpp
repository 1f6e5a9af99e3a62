#include "jp/LayerMigration.h"

#include "pke/Segment.h"

PKeSegment* JPxFixLayerInObjectStyleAttributeMigratorContext::GetLastSegment(const void* object) {
    return object && PKe::InRestorePass() ? PKe::SegmentOf(object) : nullptr;
}

void JPxFixLayerInObjectStyleAttributeMigratorContext::Add_TNxLayerPrimAttr(PKeCountedObj* attribute) {
    if (attribute)
        m_layers.emplace_back(attribute);
}
