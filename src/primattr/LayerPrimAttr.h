#pragma once

#include "jp/LayerStyle.h"
#include "jp/StyleRef.h"
#include "primattr/ColorMaterialAttrs.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/VisibilityAttrs.h"
#include "qg/LogicalContext.h"

#include <cstdint>

class TNxLayerPrimAttr;

/// Puts geometry on a layer of the document's style library. While in force it translates the layer style
/// into five attributes of its own (visibility, printable, selectable, colour, line style), refreshed from
/// the style at every application and given this attribute's priority, or the highest priority for a
/// hidden layer that enforces its visibility. An aspect mask chooses which of the five take part.
///
/// The attribute itself always reports priority 0, so a layer replaces any layer in force; its stored
/// priority is the sub-attributes'.
class TNxLayerPrimAttr : public TNxPrimitiveAttr {
public:
    /// Layer aspects (bits 0 to 7 of the aspect word).
    enum EAspects : std::uint32_t { eVisibility = 1, eColor = 2, eLineStyle = 4, eSelectable = 8, ePrintable = 16 };
    /// Bits 8 to 11 of the aspect word: the line-style aspects (`TNxLineStylePrimAttr::EAspects`).
    static constexpr std::uint32_t kLineStyleAspectShift = 8;
    static constexpr std::uint32_t kLineStyleAspectMask = 15;
    /// The priority of an enforced hidden (or unprinted, or unselectable) layer.
    static constexpr int kEnforcedPriority = 0x7fffffff;

    explicit TNxLayerPrimAttr(int priority = 1, float scale = 1.0f);
    TNxLayerPrimAttr(const PKeRef<JPxLayerStyle>& style, int priority, float scale = 1.0f);
    /// Load path: the sub-attributes are made by the load or the clone.
    explicit TNxLayerPrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    /// Copies share the source's sub-attributes and take a use of the style of their own.
    TNxLayerPrimAttr(const TNxLayerPrimAttr& other);
    TNxLayerPrimAttr& operator=(const TNxLayerPrimAttr& other);
    ~TNxLayerPrimAttr() override;

    PKeRef<JPxLayerStyle> GetStyle() const { return m_rLayerStyle.Get(); }
    void SetStyle(const PKeRef<JPxLayerStyle>& style) { m_rLayerStyle = style; }
    /// Bits 0 to 7 of the aspect word.
    std::uint32_t GetAspects() const { return m_aspects & 0xFFu; }
    /// Replaces bits 0 to 7; the line-style aspects stay.
    void SetAspects(std::uint32_t aspects) { m_aspects = (m_aspects & ~0xFFu) | (aspects & 0xFFu); }
    std::uint32_t GetLineStyleAspects() const { return (m_aspects >> kLineStyleAspectShift) & kLineStyleAspectMask; }
    /// Keeps bits 0 to 7, clears bits 8 to 31 and sets the line-style aspects.
    void SetLineStyleAspects(std::uint32_t aspects) {
        m_aspects = (m_aspects & 0xFFu) | ((aspects & kLineStyleAspectMask) << kLineStyleAspectShift);
    }
    /// The whole aspect word as stored.
    std::uint32_t GetAspectWord() const { return m_aspects; }
    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }
    bool GetUseZeltVisibility() const { return m_bUseZeltVisibility; }
    void SetUseZeltVisibility(bool on) { m_bUseZeltVisibility = on; }

    /// The style's flags where the layer has a style and the aspect is set; true otherwise. Picking follows
    /// the layer's visible flag.
    bool IsVisible() const;
    bool IsPrintable() const;
    bool IsSelectable() const;

    /// Always 0: see the class comment.
    int GetPriority() const override { return 0; }
    /// The priority given to the sub-attributes.
    int GetStoredPriority() const { return TNxPrimitiveAttr::GetPriority(); }

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    EPrimitiveAttrType GetPrimitiveType() const override { return TNxPrimitiveAttrType::eLayer; }
    /// Same style object, aspect word, scale (a NaN scale is never equal) and flag.
    bool operator==(TNxPrimitiveAttr& other) override;
    void AddToDump(CStringArray& lines) const override;
    void Dump_Name(std::vector<WBxString16>& names) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;
    void AddToXML(TNxXMLContext* context) const override;
    PKeMetaType* GetMeta() const override;

    /// The sub-attributes as last applied; null before they are made.
    TNxVisibilityPrimAttr* GetVisibilityAttr() const { return m_visibility.Get(); }
    TNxPrintablePrimAttr* GetPrintableAttr() const { return m_printable.Get(); }
    TNxSelectablePrimAttr* GetSelectableAttr() const { return m_selectable.Get(); }
    TNxLineStylePrimAttr* GetLineStyleAttr() const { return m_lineStyle.Get(); }
    TNxColorMaterialPrimAttr* GetColorAttr() const { return m_color.Get(); }

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    void FixPtrsMigrate(PKeMetaContext& context) { FixPtrs(context); }
    WBxResult PostRestore(PKeMetaContext& context);
    WBxResult PostRestoreMigrate(PKeMetaContext& context);
    WBxResult Clone(TNxLayerPrimAttr* clone, PKeCloneCommander* commander) const;
    WBxResult PostClone(TNxLayerPrimAttr* source, PKeCloneCommander* commander);

private:
    /// Makes the five sub-attributes anew in this attribute's segment.
    void CreateSubAttrs();
    /// Counts this attribute as a user of its style after a load.
    void CountStyleAfterRestore();
    bool Has(std::uint32_t aspect) const { return (m_aspects & aspect) != 0; }
    /// The sub-attributes that an application to `target` accepts, as a word of `kApplied…` bits.
    std::uint64_t AppliedParts(QGxDrawTarget* target) const;
    /// Gives the sub-attributes that `parts` names this layer's priorities and the style's values.
    void RefreshSubAttrs(std::uint64_t parts, const JPxLayerStyle& style);
    int SubPriority(bool shown) const {
        return (!shown && m_bUseZeltVisibility) ? kEnforcedPriority : GetStoredPriority();
    }

    JPxStyleRef<JPxLayerStyle> m_rLayerStyle;
    std::uint32_t m_aspects = 0xFFFFFFFFu;
    float m_scale = 1.0f;
    SmartPtr<TNxVisibilityPrimAttr> m_visibility;
    SmartPtr<TNxPrintablePrimAttr> m_printable;
    SmartPtr<TNxSelectablePrimAttr> m_selectable;
    SmartPtr<TNxLineStylePrimAttr> m_lineStyle;
    SmartPtr<TNxColorMaterialPrimAttr> m_color;
    bool m_bUseZeltVisibility = false;
};

/// Names the layer being drawn to the draw target: "<Layer>" and the layer style's name.
class TNxLayerLogicalContext : public QGxLogicalContext {
public:
    /// `layer` is not owned.
    explicit TNxLayerLogicalContext(const TNxLayerPrimAttr* layer) : m_layer(layer) {}
    WBxString16 GetName() const override;
    void* GetData() const override { return nullptr; }
    std::int32_t GetKind() const override { return 3; }
    const TNxLayerPrimAttr* GetLayer() const { return m_layer; }

private:
    const TNxLayerPrimAttr* m_layer = nullptr;
};

TNX_PRIMATTR_META(TNxLayerPrimAttr);
