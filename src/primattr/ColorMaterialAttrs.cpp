/*
 * Puts a colour or a material on a draw target, either stored in the attribute or looked up in the
 * current colour scheme, and describes these attributes for dumps and XML. A draw works on local
 * copies: it resolves the colour, folds in the transparency override found on top of the context,
 * and sets transparency together with the result inside a pushed state. The override changes
 * nothing on the target itself; it acts through the attributes applied while it is on the context.
 * The back-face attribute pushes its state and sets nothing.
 */
#include "primattr/ColorMaterialAttrs.h"

#include "appearance/preferences/ColorScheme.h"
#include "appearance/preferences/ColorSchemePreferences.h"
#include "graphics/DataUtil.h"
#include "primattr/PrimAttrCtx.h"
#include "primattr/PrimAttrXML.h"
#include "qg/Device.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "xmlexport/GeometryWriters.h"
#include "xmlexport/ValueWriters.h"

#include <algorithm>
#include <cmath>

namespace {
/// Colour and material, with the texture-coordinate set saved too.
constexpr std::uint32_t kColorState = 0x180030;
constexpr std::uint32_t kColorStateOptions = QGxState::kSaveTexCoordSet;
constexpr QGxColor kTransparentBlack{0.0f, 0.0f, 0.0f, 0.0f};

template <class... A> void Line(CStringArray& lines, const wchar_t* format, const A&... args) {
    CString line;
    line.Format(format, args...);
    lines.Add(line);
}

// The cast is unchecked, so whatever is stacked under eTransparencyOverride must be a
// TNxTransparencyOverridePrimAttr. A null context means no override. The pointer is borrowed from
// the context, not owned.
const TNxTransparencyOverridePrimAttr* OverrideInForce(const TNxPrimAttrCtx* ctx) {
    return ctx ? static_cast<const TNxTransparencyOverridePrimAttr*>(
                     ctx->Top(TNxPrimitiveAttrType::eTransparencyOverride).Get())
               : nullptr;
}

// Null when there are no preferences, so a caller needs its own fallback: GetColorSchemeItemColor
// gives transparent black, while OnApply keeps the colour it has.
const FWxColorScheme* CurrentScheme() {
    FWxColorSchemePreferences* prefs = FWxColorSchemePreferences::GetColorSchemePreferences();
    return prefs ? prefs->GetCurrentScheme() : nullptr;
}

// The macro drops the value and keeps only the order, so the list must name items 1 to 74 in
// sequence: item 1 reads element 0 and item 74 element 73.
constexpr FWxColorScheme::EColor kItemColors[] = {
#define TNX_CS_ITEM(value, name, color) FWxColorScheme::color,
#include "primattr/ColorSchemeItems.inc"
#undef TNX_CS_ITEM
};
// Catches a list that grows or shrinks without kLastItem, which could let the range check in
// GetColorSchemeItemColor pass an index beyond the array. It checks the count, not the order.
static_assert(std::size(kItemColors) == TNxColorSchemeColorMaterialPrimAttr::kLastItem);

/// The names of the items the dump knows: 0 to 52.
constexpr const wchar_t* kItemNames[] = {
    L"eNoColorItem",
#define TNX_CS_ITEM(value, name, color) L"eGet" #name,
#include "primattr/ColorSchemeItems.inc"
#undef TNX_CS_ITEM
};
constexpr std::int32_t kNamedItems = 53;
} // namespace

// ---- colour and material ----

QGxColor TNxColorMaterialPrimAttr::GetColor() const { return m_bUseColor ? m_color : kTransparentBlack; }

QGxMaterial TNxColorMaterialPrimAttr::GetMaterial() const { return m_bUseColor ? QGxMaterial() : m_material; }

void TNxColorMaterialPrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    QGxColor color = m_color;
    // The marker is resolved in a local copy, so m_color keeps it and the next draw follows a
    // changed scheme.
    if (m_bUseColor && color == QGxColor::specialColor2) {
        if (const FWxColorScheme* scheme = CurrentScheme())
            color = scheme->GetZeltdraftForegroundColor();
        // Comes after the scheme so that on a printer opaque black wins, whatever the foreground
        // colour is.
        if (QGxDevice* device = target->GetDevice(); device && device->GetKind() == QGxDevice::ePrinter)
            color = QGxColor(0.0f, 0.0f, 0.0f, 1.0f);
    }
    QGxMaterial material = m_material;
    // Folded in before the sign test below: a relative override takes the absolute value, so with
    // 0.5 an alpha of -0.8 becomes 0.4 and no longer asks for a share of the inherited opacity.
    if (const TNxTransparencyOverridePrimAttr* override = OverrideInForce(ctx))
        override->ApplyTransparencyOverride(color, material);
    target->Push(kColorState, kColorStateOptions);
    const float alpha = m_bUseColor ? color.a : material.GetOpacity();
    if (alpha < 0.0f) {
        // A negative alpha asks for that fraction of the opacity in force.
        const float inherited = target->IsColorEnabled() ? target->GetColor().a : target->GetMaterial().GetOpacity();
        // With -0.5 asked and 0.8 in force this gives 0.4. The value in force has to be read
        // before SetColor or SetMaterial replaces it.
        const auto scaled = static_cast<float>(static_cast<double>(-alpha) * static_cast<double>(inherited));
        target->EnableTransparency(scaled < 1.0f);
        if (m_bUseColor) {
            color.a = scaled;
            target->SetColor(color);
        } else {
            material.SetOpacity(scaled);
            target->SetMaterial(material);
        }
        return;
    }
    target->EnableTransparency(alpha < 1.0f);
    if (m_bUseColor)
        target->SetColor(color);
    else
        target->SetMaterial(material);
}

// Compares through the virtual getters, so a scheme attribute is compared by the colours it
// resolves to now, and the result can change with the scheme.
bool TNxColorMaterialPrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxColorMaterialPrimAttr>(*this, other);
    return o && o->GetColor() == GetColor() && o->GetMaterial() == GetMaterial();
}

void TNxColorMaterialPrimAttr::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"TNxColorMaterialPrimAttr"));
    if (m_bUseColor) {
        Line(lines, L"color %6.4f %6.4f %6.4f", static_cast<double>(m_color.r), static_cast<double>(m_color.g),
             static_cast<double>(m_color.b));
    } else {
        const QGxColor& d = m_material.GetDiffuseColor();
        Line(lines, L"material, diffuse = %6.4f %6.4f %6.4f %6.4f", static_cast<double>(d.r), static_cast<double>(d.g),
             static_cast<double>(d.b), static_cast<double>(d.a));
    }
    AddBaseDumpLines(lines);
}

void TNxColorMaterialPrimAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxPrimitiveAttr::Dump_Attributes(attrs);
    TNxDumpUtil::Dump(L"Color", m_color, attrs);
    // Both members are written whatever the flag says, so a leftover of the unused one shows up
    // too.
    TNxDumpUtil::Dump(L"Material", m_material, attrs);
    attrs.AddAttrBool(L"UseColor", m_bUseColor);
}

void TNxColorMaterialPrimAttr::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kPrimAttr);
    if (!TNxBeginPrimAttrXML(context, node, this, L"TNxColorMaterialPrimAttr"))
        return;
    if (m_bUseColor)
        WriteMemberToXML(context, L"m_color", m_color);
    else
        WriteMemberToXML(context, L"m_material.GetDiffuseColor()", m_material.GetDiffuseColor());
}

// ---- colour scheme ----

QGxColor TNxColorSchemeColorMaterialPrimAttr::GetColorSchemeItemColor(std::int32_t item) {
    if (item < 1 || item > kLastItem)
        return kTransparentBlack;
    const FWxColorScheme* scheme = CurrentScheme();
    return scheme ? scheme->GetColor(kItemColors[item - 1]) : kTransparentBlack;
}

QGxColor TNxColorSchemeColorMaterialPrimAttr::GetColor() const { return GetColorSchemeItemColor(m_colorItem); }

QGxMaterial TNxColorSchemeColorMaterialPrimAttr::GetMaterial() const {
    // The qualified call reaches the base's version; an unqualified one would call itself without
    // end. In colour mode it yields the default material, on which set items are still laid. An
    // item that is set but cannot be resolved gives transparent black, not the stored colour.
    QGxMaterial material = TNxColorMaterialPrimAttr::GetMaterial();
    if (m_ambientItem != eNoColorItem)
        material.SetAmbientColor(GetColorSchemeItemColor(m_ambientItem));
    if (m_diffuseItem != eNoColorItem)
        material.SetDiffuseColor(GetColorSchemeItemColor(m_diffuseItem));
    if (m_emissiveItem != eNoColorItem)
        material.SetEmissiveColor(GetColorSchemeItemColor(m_emissiveItem));
    if (m_specularItem != eNoColorItem)
        material.SetSpecularColor(GetColorSchemeItemColor(m_specularItem));
    return material;
}

void TNxColorSchemeColorMaterialPrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    target->Push(kColorState, kColorStateOptions);
    // Both are resolved anew from the scheme, since the override takes the two together; only the
    // one chosen by UseColor reaches the target.
    QGxColor color = GetColor();
    QGxMaterial material = GetMaterial();
    if (const TNxTransparencyOverridePrimAttr* override = OverrideInForce(ctx))
        override->ApplyTransparencyOverride(color, material);
    if (UseColor()) {
        target->EnableTransparency(color.a < 1.0f);
        target->SetColor(color);
    } else {
        target->EnableTransparency(material.GetOpacity() < 1.0f);
        target->SetMaterial(material);
    }
}

void TNxColorSchemeColorMaterialPrimAttr::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"TNxColorSchemeColorMaterialPrimAttr"));
    const QGxColor c = GetColor();
    // Guards the name table, which is indexed from 0. Items 53 to 74 still resolve to a colour but
    // are printed as unknown.
    const wchar_t* name = m_colorItem >= 0 && m_colorItem < kNamedItems ? kItemNames[m_colorItem] : L"unknown";
    Line(lines, L"index %d (%s) = color %6.2f %6.2f %6.2f", static_cast<std::int32_t>(m_colorItem), name,
         static_cast<double>(c.r), static_cast<double>(c.g), static_cast<double>(c.b));
    AddBaseDumpLines(lines);
}

// ---- transparency override ----

float TNxTransparencyOverridePrimAttr::OverrideAlpha(float alpha) const {
    // With m_alpha 0.5 and relative set, 0.8 gives 0.4, -0.8 also 0.4, and 1.5 is first cut to 1
    // and gives 0.5; absolute, all three give 0.5.
    return m_relative ? std::min(std::fabs(alpha), 1.0f) * m_alpha : m_alpha;
}

void TNxTransparencyOverridePrimAttr::ApplyTransparencyOverride(QGxColor& color, QGxMaterial& material) const {
    color.a = OverrideAlpha(color.a);
    material.SetOpacity(OverrideAlpha(material.GetOpacity()));
}

bool TNxTransparencyOverridePrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxTransparencyOverridePrimAttr>(*this, other);
    return o && o->m_alpha == m_alpha && o->m_relative == m_relative;
}

void TNxTransparencyOverridePrimAttr::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"TNxTransparencyOverridePrimAttr"));
    Line(lines, L"alpha %6.4f", static_cast<double>(m_alpha));
    lines.Add(CString(m_relative ? L"Relative" : L"Absolute"));
    AddBaseDumpLines(lines);
}

void TNxTransparencyOverridePrimAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxPrimitiveAttr::Dump_Attributes(attrs);
    attrs.AddAttr(L"Alpha", static_cast<double>(m_alpha), 3);
    attrs.AddAttrBool(L"Relative", m_relative);
}

void TNxTransparencyOverridePrimAttr::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kPrimAttr);
    if (!TNxBeginPrimAttrXML(context, node, this, L"TNxTransparencyOverridePrimAttr"))
        return;
    TNxWritePrimAttrMember(context, L"m_alpha", L"float", FloatToXMLText(m_alpha));
    WBxString16 text;
    TNxWritePrimAttrMember(context, L"m_relative", L"bool", BoolToXMLString(text, m_relative));
}

// ---- back-face material ----

void TNxBackfaceMaterialPrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx*) {
    // Saves the back-face state but sets no material, so m_material has no effect on what is
    // drawn.
    target->Push(QGxState::kBackfaceMaterial, 0);
}

bool TNxBackfaceMaterialPrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxBackfaceMaterialPrimAttr>(*this, other);
    return o && o->m_material == m_material;
}

void TNxBackfaceMaterialPrimAttr::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"TNxBackfaceMaterialPrimAttr"));
    lines.Add(CString(L"(obsolete - do not use!)"));
    AddBaseDumpLines(lines);
}

void TNxBackfaceMaterialPrimAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxPrimitiveAttr::Dump_Attributes(attrs);
    TNxDumpUtil::Dump(L"Material", m_material, attrs);
}
