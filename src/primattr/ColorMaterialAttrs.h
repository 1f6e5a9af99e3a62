/*
 * Declares the attributes that decide the colour, material and transparency of what is drawn. The
 * colour-scheme class derives from the plain one and replaces its getters and OnApply, so stored
 * values give way to scheme colours looked up when asked for. The transparency override stands
 * apart: it holds an alpha that those two read from the context while applying themselves. A
 * stream constructor passes the stream to the base only; the members keep their initialisers until
 * Fields hands them to a reader.
 */
#pragma once

#include "primattr/PrimitiveAttr.h"
#include "qg/Color.h"
#include "qg/Material.h"

/// A plain colour or a full material, chosen by the use-colour flag. Base of the colour-scheme and
/// rendering-style attributes, all of kind 2.
class TNxColorMaterialPrimAttr : public TNxPrimitiveAttr {
public:
    // Colour mode with all components 0, that is, fully transparent black, until SetColor or
    // SetMaterial is called.
    explicit TNxColorMaterialPrimAttr(int priority = 1) : TNxPrimitiveAttr(priority) {}
    explicit TNxColorMaterialPrimAttr(const QGxColor& color, int priority = 1)
        : TNxPrimitiveAttr(priority), m_color(color), m_bUseColor(true) {}
    explicit TNxColorMaterialPrimAttr(const QGxMaterial& material, int priority = 1)
        : TNxPrimitiveAttr(priority), m_material(material), m_bUseColor(false) {}
    explicit TNxColorMaterialPrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxColorMaterialPrimAttr(const TNxColorMaterialPrimAttr&) = default;
    TNxColorMaterialPrimAttr& operator=(const TNxColorMaterialPrimAttr&) = default;

    // The scheme class's OnApply asks this method, but OnApply, the dumps and the getters of this
    // class read m_bUseColor itself, so an override would not reach them.
    virtual bool UseColor() const { return m_bUseColor; }
    /// The colour; all 0 for a material.
    virtual QGxColor GetColor() const;
    /// The material; the default material for a colour.
    virtual QGxMaterial GetMaterial() const;
    // The stored material stays as it was; GetMaterial hides it in colour mode, but
    // Dump_Attributes and Fields still see it.
    void SetColor(const QGxColor& color) {
        m_color = color;
        m_bUseColor = true;
    }
    void SetMaterial(const QGxMaterial& material) {
        m_material = material;
        m_bUseColor = false;
    }

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    EPrimitiveAttrType GetPrimitiveType() const override { return TNxPrimitiveAttrType::eColorMaterial; }
    /// Any two kind-2 attributes with the same colour and material are equal.
    bool operator==(TNxPrimitiveAttr& other) override;
    void AddToDump(CStringArray& lines) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    void AddToXML(TNxXMLContext* context) const override;
    PKeMetaType* GetMeta() const override;

    // Members are visited in this order, and the scheme class lists only its own, so the Fields of
    // both have to be run for a whole scheme object.
    template <class Io> void Fields(Io& io) { io(m_color, m_material, m_bUseColor); }
    TNX_PRIMATTR_STORED(TNxColorMaterialPrimAttr);

protected:
    // Gives the member whatever the flag says, where GetColor may be overridden or return
    // transparent black.
    const QGxColor& StoredColor() const { return m_color; }

private:
    QGxColor m_color{0.0f, 0.0f, 0.0f, 0.0f};
    QGxMaterial m_material{};
    bool m_bUseColor = true;
};

/// A colour or material whose colours come from the current colour scheme at every draw.
class TNxColorSchemeColorMaterialPrimAttr : public TNxColorMaterialPrimAttr {
public:
    /// The colours of a colour scheme, by the name of the scheme's getter.
    enum EColorSchemeColorItem : std::int32_t {
        eNoColorItem = 0,
// The enumerators come from the same list as the lookup tables in the source file, so a new entry
// there extends all of them; kLastItem must then be raised too.
#define TNX_CS_ITEM(value, name, color) eGet##name = value,
#include "primattr/ColorSchemeItems.inc"
#undef TNX_CS_ITEM
    };
    static constexpr std::int32_t kLastItem = 74;

    // The colour is only stored: GetColor and OnApply take the item's colour, and with
    // eNoColorItem that is transparent black, not the colour passed in.
    TNxColorSchemeColorMaterialPrimAttr(const QGxColor& color, EColorSchemeColorItem item, int priority = 1)
        : TNxColorMaterialPrimAttr(color, priority), m_colorItem(item) {}
    // Each item replaces one colour of the material; eNoColorItem keeps the material's own.
    // m_colorItem stays eNoColorItem, so GetColor gives transparent black.
    TNxColorSchemeColorMaterialPrimAttr(const QGxMaterial& material, EColorSchemeColorItem ambient,
                                        EColorSchemeColorItem diffuse, EColorSchemeColorItem emissive,
                                        EColorSchemeColorItem specular, int priority = 1)
        : TNxColorMaterialPrimAttr(material, priority), m_ambientItem(ambient), m_diffuseItem(diffuse),
          m_emissiveItem(emissive), m_specularItem(specular) {}
    explicit TNxColorSchemeColorMaterialPrimAttr(EColorSchemeColorItem item = eNoColorItem, int priority = 1)
        : TNxColorMaterialPrimAttr(priority), m_colorItem(item) {}
    explicit TNxColorSchemeColorMaterialPrimAttr(const PKeStream* s) : TNxColorMaterialPrimAttr(s) {}
    TNxColorSchemeColorMaterialPrimAttr(const TNxColorSchemeColorMaterialPrimAttr&) = default;
    TNxColorSchemeColorMaterialPrimAttr& operator=(const TNxColorSchemeColorMaterialPrimAttr&) = default;

    /// The current scheme's colour of the item; all 0 outside 1 to 74.
    static QGxColor GetColorSchemeItemColor(std::int32_t item);
    // Ignores the use-colour flag, unlike the base.
    QGxColor GetColor() const override;
    QGxMaterial GetMaterial() const override;

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void AddToDump(CStringArray& lines) const override;
    PKeMetaType* GetMeta() const override;

    template <class Io> void Fields(Io& io) {
        io(m_colorItem, m_ambientItem, m_diffuseItem, m_emissiveItem, m_specularItem);
    }
    TNX_PRIMATTR_STORED(TNxColorSchemeColorMaterialPrimAttr);

private:
    EColorSchemeColorItem m_colorItem = eNoColorItem;
    EColorSchemeColorItem m_ambientItem = eNoColorItem;
    EColorSchemeColorItem m_diffuseItem = eNoColorItem;
    EColorSchemeColorItem m_emissiveItem = eNoColorItem;
    EColorSchemeColorItem m_specularItem = eNoColorItem;
};

/// An alpha, absolute or relative, that the kind-2 attributes fold into what they apply.
class TNxTransparencyOverridePrimAttr : public TNxPrimitiveAttr {
public:
    explicit TNxTransparencyOverridePrimAttr(int priority = 1) : TNxPrimitiveAttr(priority) {}
    TNxTransparencyOverridePrimAttr(float alpha, bool relative, int priority = 1)
        : TNxPrimitiveAttr(priority), m_alpha(alpha), m_relative(relative) {}
    explicit TNxTransparencyOverridePrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxTransparencyOverridePrimAttr(const TNxTransparencyOverridePrimAttr&) = default;
    TNxTransparencyOverridePrimAttr& operator=(const TNxTransparencyOverridePrimAttr&) = default;

    // The getters are virtual, but OverrideAlpha, the comparison and the dumps read the members,
    // so overriding a getter changes only what its callers see.
    virtual float GetAlpha() const { return m_alpha; }
    virtual bool GetRelative() const { return m_relative; }
    // Takes the value unchecked. An absolute -0.5, for example, reaches
    // TNxColorMaterialPrimAttr::OnApply as a negative alpha and so means half the opacity in
    // force.
    virtual void SetAlpha(float alpha) { m_alpha = alpha; }
    virtual void SetRelative(bool relative) { m_relative = relative; }
    /// The override applied to one alpha.
    float OverrideAlpha(float alpha) const;
    /// Overrides the colour's alpha and the material's diffuse alpha.
    void ApplyTransparencyOverride(QGxColor& color, QGxMaterial& material) const;

    // The class has no OnApply of its own that would push state, so there is nothing here to undo.
    // It has to be on the context before the attribute it should affect is applied.
    void OnUnApply(QGxDrawTarget*, TNxPrimAttrCtx*) override {}
    EPrimitiveAttrType GetPrimitiveType() const override { return TNxPrimitiveAttrType::eTransparencyOverride; }
    bool operator==(TNxPrimitiveAttr& other) override;
    void AddToDump(CStringArray& lines) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    void AddToXML(TNxXMLContext* context) const override;
    PKeMetaType* GetMeta() const override;

    template <class Io> void Fields(Io& io) { io(m_alpha, m_relative); }
    TNX_PRIMATTR_STORED(TNxTransparencyOverridePrimAttr);

private:
    float m_alpha = 0.5f;
    bool m_relative = false;
};

/// Obsolete: holds a back-face material that is never drawn. Only loading stored documents makes one.
class TNxBackfaceMaterialPrimAttr : public TNxPrimitiveAttr {
public:
    // m_material is default-made here and has no setter; its value arrives through Fields or a
    // copy.
    explicit TNxBackfaceMaterialPrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxBackfaceMaterialPrimAttr(const TNxBackfaceMaterialPrimAttr&) = default;
    TNxBackfaceMaterialPrimAttr& operator=(const TNxBackfaceMaterialPrimAttr&) = default;

    QGxMaterial GetBackfaceMaterial() const { return m_material; }

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    EPrimitiveAttrType GetPrimitiveType() const override { return TNxPrimitiveAttrType::eBackfaceMaterial; }
    bool operator==(TNxPrimitiveAttr& other) override;
    void AddToDump(CStringArray& lines) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;

    template <class Io> void Fields(Io& io) { io(m_material); }
    TNX_PRIMATTR_STORED(TNxBackfaceMaterialPrimAttr);

private:
    QGxMaterial m_material{};
};

TNX_PRIMATTR_META(TNxColorMaterialPrimAttr);
TNX_PRIMATTR_META(TNxColorSchemeColorMaterialPrimAttr);
TNX_PRIMATTR_META(TNxTransparencyOverridePrimAttr);
TNX_PRIMATTR_META(TNxBackfaceMaterialPrimAttr);
