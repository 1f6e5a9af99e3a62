#pragma once

#include "graphics/SpatialDBBridge.h"
#include "qg/Vector3f.h"

#include <cstdint>
#include <vector>

/// Draws the boxes of an occurrence tree's spatial index that a walk meets, on the draw target the walk's
/// record carries, and counts the group and data entries it meets. Used by
/// `TNxOccurrenceTree::DrawSpatialDB`.
class TNxOccurrenceTreeDebugTraverser : public TNxSpatialDBBridgeTraverser {
public:
    TNxOccurrenceTreeDebugTraverser();

    /// Outlines and/or fills the entry's box, counts it and goes on.
    int TraverseDataCallback(CRTreeTraverseContext& record) override;
    /// Outlines the group's box, counts it and descends.
    int TraverseGroupCallback(CRTreeTraverseContext& record) override;

    void SetSwitches(bool groups, bool dataOutlines, bool dataSolids) {
        m_drawGroups = groups;
        m_drawDataOutlines = dataOutlines;
        m_drawDataSolids = dataSolids;
    }
    int GroupCount() const { return m_groupCount; }
    int DataCount() const { return m_dataCount; }

private:
    void DrawOutline(CRTreeTraverseContext& record);
    void DrawSolid(CRTreeTraverseContext& record);

    std::vector<BqGePoint3d> m_points;
    std::vector<std::uint32_t> m_indices;
    std::vector<QGxVector3f> m_normals;
    int m_groupCount = 0;
    int m_dataCount = 0;
    bool m_drawGroups = true;
    bool m_drawDataOutlines = true;
    bool m_drawDataSolids = false;
};
