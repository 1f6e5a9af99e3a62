#pragma once

#include "bqge/Matrix3d.h"
#include "scene/nodes/SceneNode.h"

#include <cstdint>

class QGxDrawTarget;
class QGxImageProvider;

/// A scene node that shows a picture (an embedded object's, typically) as a width-by-height rectangle in its
/// model space, hanging from its origin down along -y. An image provider renders the pixels at the raster
/// size the view needs; drawing picks between the raster drawn as it is and a textured rectangle.
class TNxImageNode : public TNxSceneNode {
public:
    static constexpr std::int32_t kNodeType = 9;
    /// Node flag: the rectangle draws in front (depth range 0 to 0.05, the depth range saved too).
    static constexpr std::uint32_t kInFrontFlag = 0x10;

    explicit TNxImageNode(const PKeStream* s) : TNxSceneNode(s) {}
    TNxImageNode(const TNxImageNode&) = delete;
    TNxImageNode& operator=(const TNxImageNode&) = delete;
    /// Destroys the provider.
    ~TNxImageNode() override;

    PKeMetaType* GetMeta() const override;
    void Render(TNxRenderContext* context) override;
    void Select(TNxSelectionContextBase* context) override;
    /// The rectangle's box under the context's net transform.
    BBox BoundingBox(TNxSceneContext* context) override;
    const BqGeMatrix3d& Matrix(TNxSceneContext*) override { return m_matrix; }
    /// Never recorded into a retained list.
    void RealizeNode(TNxRealizationContext* context) override;
    ENodeType NodeType() const override { return static_cast<ENodeType>(kNodeType); }
    /// The size and the matrix are announced (events 3 and 2), so that a compiled tree boxes the node again.
    virtual void SetWidth(const double& width) {
        m_width = width;
        NotifyChanges(kContentChanged);
    }
    virtual void SetHeight(const double& height) {
        m_height = height;
        NotifyChanges(kContentChanged);
    }
    virtual void SetMatrix(const BqGeMatrix3d& matrix) {
        m_matrix = matrix;
        NotifyChanges(kMatrixChanged);
    }
    /// Whether the textured rectangle is lit with a white material.
    virtual bool GetLightingPreference() { return false; }
    /// A hit at `point` (model space); a derived node reacts.
    virtual void OnSelect(TNxSelectionContextBase* context, BqGePoint3d& point);

    /// Owned from here on; the old provider is not destroyed.
    void SetImageProvider(QGxImageProvider* provider) { m_provider = provider; }
    QGxImageProvider* GetImageProvider() const { return m_provider; }
    double GetWidth() const { return m_width; }
    double GetHeight() const { return m_height; }
    std::int32_t GetPriority() const { return m_priority; }
    void SetPriority(std::int32_t priority) { m_priority = priority; }
    /// The raster size last asked of the provider.
    double GetRequestedWidth() const { return m_requestedWidth; }
    double GetRequestedHeight() const { return m_requestedHeight; }

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult PostRestore(PKeMetaContext& context);
    WBxResult Clone(TNxImageNode* clone, PKeCloneCommander* commander) const;
    WBxResult PostClone(TNxImageNode* source, PKeCloneCommander* commander);

protected:
    TNxImageNode() = default;

private:
    void RenderOnPrinter(TNxRenderContext* context, QGxDrawTarget* target, bool& fallBack);
    void RenderOnScreen(TNxRenderContext* context, QGxDrawTarget* target, std::int32_t deviceKind);
    void Request(double width, double height);

    QGxImageProvider* m_provider = nullptr;
    double m_height = 0.0;
    double m_width = 0.0;
    std::int32_t m_priority = 0;
    BqGeMatrix3d m_matrix{};
    double m_requestedWidth = 0.0;
    double m_requestedHeight = 0.0;
};

PKeMetaType* _InitMeta(const TNxImageNode*);
PKeMetaType* _GetMeta(const TNxImageNode*);
