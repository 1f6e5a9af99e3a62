#pragma once

#include "jp/Style.h"
#include "qg/Color.h"
#include "qg/LineStyle.h"

class PKeCloneCommander;
class PKeStream;

/// A layer of a document's style library: whether its geometry is shown (and picked) and printed, and
/// the colour and line style it is drawn with.
class JPxLayerStyle : public FWxStyle {
public:
    explicit JPxLayerStyle(const WBxString16& name = {}, std::int32_t editFlag = eEditable)
        : FWxStyle(name, editFlag) {}
    explicit JPxLayerStyle(const PKeStream* s) : FWxStyle(s) {}
    PKeMetaType* GetMeta() const override;

    FWxStyle& operator=(const FWxStyle& other) override;
    bool operator==(const FWxStyle& other) const override;

    bool Visible() const { return m_visible; }
    void SetVisible(bool on) { m_visible = on; }
    bool Printable() const { return m_printable; }
    void SetPrintable(bool on) { m_printable = on; }
    const QGxColor& Color() const { return m_color; }
    void SetColor(const QGxColor& color) { m_color = color; }
    const QGxLineStyle& LineStyle() const { return m_lineStyle; }
    void SetLineStyle(const QGxLineStyle& style) { m_lineStyle = style; }
    /// The line style's parts as the layer's editors show them: its width, its pattern
    /// (`QGxLineStyle::EPattern`), its pattern scale and whether the pattern scales with the width.
    double LineThickness() const { return static_cast<double>(m_lineStyle.GetWidth()); }
    std::uint32_t LinePattern() const { return static_cast<std::uint32_t>(m_lineStyle.GetPattern()); }
    double LineTypeScale() const { return static_cast<double>(m_lineStyle.GetScale()); }
    bool ScaleByLineWeight() const { return m_lineStyle.IsScalePatternByWidth(); }

    std::string GetInternalStylesCollectionName() const override { return JPxLayerCollectionName(); }

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult Clone(JPxLayerStyle* clone, PKeCloneCommander* commander) const;

private:
    static std::string JPxLayerCollectionName();

    bool m_visible = true;
    bool m_printable = true;
    QGxColor m_color{0.0f, 0.0f, 0.0f, 1.0f};
    QGxLineStyle m_lineStyle{};
};

PKeMetaType* _InitMeta(const JPxLayerStyle*);
PKeMetaType* _GetMeta(const JPxLayerStyle*);
