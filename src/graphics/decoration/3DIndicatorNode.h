#pragma once

#include "bqge/Matrix3d.h"
#include "bqge/Vector3d.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "qg/Color.h"

#include <array>

class TNx3DIndicatorLabelsNode;

/// The small triad of coloured axes that a view shows in a corner: per axis a cone tip and a line, drawn at
/// a fixed screen size in front of everything, with "X", "Y" and "Z" labels while the display preferences
/// ask for them. Transient: it builds its own list and is never stored.
class TNx3DIndicatorNode : public TNxDisplayListNode {
public:
    /// `size` is the triad's screen extent. Builds the list.
    explicit TNx3DIndicatorNode(float size);

    PKeMetaType* GetMeta() const override;
    /// Adds or removes the labels as the preferences now ask, then draws.
    void Render(TNxRenderContext* context) override;
    /// The placement given to `SetMatrix`, whatever the context.
    const BqGeMatrix3d& Matrix(TNxSceneContext* context) override;
    /// Posts event 2, so that a compiled tree places the node again.
    void SetMatrix(const BqGeMatrix3d& matrix) {
        m_matrix = matrix;
        NotifyChanges(kMatrixChanged);
    }
    /// Empties the list and its attributes and builds them again; the axes are dimmed to 70% while the
    /// labels are shown.
    void BuildDisplayList();

    const BqGeVector3d& Axis(int index) const { return m_axes[static_cast<std::size_t>(index)]; }
    float Size() const { return m_size; }
    /// The axis colours at full strength: red, green, blue.
    static const std::array<QGxColor, 3>& AxisColors();

protected:
    friend class TNx3DIndicatorLabelsNode;
    /// Whether the display preferences show the indicator.
    virtual bool IsEnabled() const;

private:
    std::array<BqGeVector3d, 3> m_axes{BqGeVector3d::kXAxis, BqGeVector3d::kYAxis, BqGeVector3d::kZAxis};
    BqGeMatrix3d m_matrix{};
    float m_size = 0.0f;
};

/// The axis labels of an indicator, its only child while they are shown.
class TNx3DIndicatorLabelsNode : public TNxDisplayListNode {
public:
    /// `indicator` owns this node as its child.
    explicit TNx3DIndicatorLabelsNode(TNx3DIndicatorNode* indicator);

    PKeMetaType* GetMeta() const override;
    /// Draws only while the labels preference is on and the indicator is enabled.
    void Render(TNxRenderContext* context) override;

private:
    TNx3DIndicatorNode* m_indicator = nullptr; ///< not counted: the indicator owns this node
};

PKeMetaType* _InitMeta(const TNx3DIndicatorNode*);
PKeMetaType* _GetMeta(const TNx3DIndicatorNode*);
PKeMetaType* _InitMeta(const TNx3DIndicatorLabelsNode*);
PKeMetaType* _GetMeta(const TNx3DIndicatorLabelsNode*);
