/*
 * Applying a layer copies the values of its style into sub-attributes and applies those to the
 * draw target; unapplying takes the same ones back in reverse order. OnApply records what it did
 * as a bit word in the attribute context, and OnUnApply acts on that word alone, so the two calls
 * must pair up on one context. AppliedParts picks the parts and RefreshSubAttrs fills them. Copies
 * of a layer share the sub-attribute objects, so their values belong to whichever layer refreshed
 * them last. The remaining methods compare, dump and export the attribute.
 */
#include "primattr/LayerPrimAttr.h"

#include "pke/Meta.h"
#include "pke/Segment.h"
#include "primattr/ColorStyleAttrs.h"
#include "primattr/PrimAttrCtx.h"
#include "primattr/PrimAttrXML.h"
#include "qg/Device.h"
#include "qg/DrawTarget.h"
#include "qg/DriverSettings.h"
#include "xmlexport/GeometryWriters.h"
#include "xmlexport/ValueWriters.h"

#include <cmath>

namespace {
constexpr std::int32_t kFullSupport = 2; // the graphics system is active
/// What an application did, in its word of the attribute context: the layer context, then each
/// sub-attribute it accepted.
constexpr std::uint64_t kAppliedLayer = 0x1;
// These bits are not the aspect bits, although some values coincide: eVisibility is 1 while
// kAppliedVisibility is 8, and 8 as an aspect means eSelectable. AppliedParts does the conversion,
// so never test one word with the other's constants.
constexpr std::uint64_t kAppliedColor = 0x2;
constexpr std::uint64_t kAppliedLineStyle = 0x4;
constexpr std::uint64_t kAppliedVisibility = 0x8;
constexpr std::uint64_t kAppliedPrintable = 0x10;
constexpr std::uint64_t kAppliedSelectable = 0x20;

// A null target, or a target without a device, counts as not printing.
bool PrintingDevice(QGxDrawTarget* target) {
    const QGxDevice* device = target ? target->GetDevice() : nullptr;
    return device && device->IsPrinting();
}

// Constructs the object in the given segment. The typed null pointer is never read; it only tells
// _GetMeta which type is meant.
template <class T, class... A> SmartPtr<T> MakeIn(PKeSegment* segment, A&&... args) {
    return SmartPtr<T>(new (_GetMeta(static_cast<const T*>(nullptr)), segment) T(std::forward<A>(args)...));
}

/// Layer aspects in the order of the dump's aspect text.
struct AspectName {
    std::uint32_t bit = 0;
    const wchar_t* text = nullptr;
};
// AddToDump writes visibility itself and skips that entry in its loop; the others appear in this
// order.
constexpr AspectName kDumpAspects[] = {{TNxLayerPrimAttr::eVisibility, L"visibility"},
                                       {TNxLayerPrimAttr::ePrintable, L"printable"},
                                       {TNxLayerPrimAttr::eSelectable, L"selectable"},
                                       {TNxLayerPrimAttr::eColor, L"color"},
                                       {TNxLayerPrimAttr::eLineStyle, L"linestyle"}};
// Dump_Attributes uses this table, which differs from the one above in both order and capitals, so
// the two can't be merged without changing a dump.
constexpr AspectName kAttributeAspects[] = {{TNxLayerPrimAttr::eVisibility, L"Visibility"},
                                            {TNxLayerPrimAttr::eColor, L"Color"},
                                            {TNxLayerPrimAttr::eLineStyle, L"LineStyle"},
                                            {TNxLayerPrimAttr::eSelectable, L"Selectable"},
                                            {TNxLayerPrimAttr::ePrintable, L"Printable"}};
} // namespace

// Until a style is set, OnApply records nothing and leaves the target alone. The aspect word
// starts with every bit set, so all five aspects and all four line-style bits take part.
TNxLayerPrimAttr::TNxLayerPrimAttr(int priority, float scale) : TNxPrimitiveAttr(priority), m_scale(scale) {
    CreateSubAttrs();
}

TNxLayerPrimAttr::TNxLayerPrimAttr(const PKeRef<JPxLayerStyle>& style, int priority, float scale)
    : TNxPrimitiveAttr(priority), m_rLayerStyle(style), m_scale(scale) {
    CreateSubAttrs();
}

// Because the sub-attributes are shared, applying the copy overwrites the values that the source
// put there. OnUnApply restores them when the source is the layer in force around the copy.
TNxLayerPrimAttr::TNxLayerPrimAttr(const TNxLayerPrimAttr& other)
    : TNxPrimitiveAttr(other), m_rLayerStyle(other.m_rLayerStyle), m_aspects(other.m_aspects), m_scale(other.m_scale),
      m_visibility(other.m_visibility), m_printable(other.m_printable), m_selectable(other.m_selectable),
      m_lineStyle(other.m_lineStyle), m_color(other.m_color), m_bUseZeltVisibility(other.m_bUseZeltVisibility) {}

TNxLayerPrimAttr& TNxLayerPrimAttr::operator=(const TNxLayerPrimAttr& other) {
    if (this == &other)
        return *this;
    TNxPrimitiveAttr::operator=(other);
    m_rLayerStyle = other.m_rLayerStyle;
    m_aspects = other.m_aspects;
    m_scale = other.m_scale;
    m_visibility = other.m_visibility;
    m_printable = other.m_printable;
    m_selectable = other.m_selectable;
    m_lineStyle = other.m_lineStyle;
    m_color = other.m_color;
    m_bUseZeltVisibility = other.m_bUseZeltVisibility;
    return *this;
}

// This drops only this object's hold on the sub-attributes; a copy that shares them keeps them
// alive.
TNxLayerPrimAttr::~TNxLayerPrimAttr() {
    m_visibility = nullptr;
    m_printable = nullptr;
    m_selectable = nullptr;
    m_lineStyle = nullptr;
    m_color = nullptr;
    // the style reference is released after them, by its own destructor
}

// The values and priorities given here are only starting values: RefreshSubAttrs replaces them
// before a sub-attribute is applied. The line style's client id is the exception, since no refresh
// touches it.
void TNxLayerPrimAttr::CreateSubAttrs() {
    PKeSegment* segment = PKe::SegmentOf(this);
    m_visibility = MakeIn<TNxVisibilityPrimAttr>(segment, true, 1);
    m_printable = MakeIn<TNxPrintablePrimAttr>(segment, true, 1);
    m_selectable = MakeIn<TNxSelectablePrimAttr>(segment, true, 1);
    m_lineStyle = MakeIn<TNxLineStylePrimAttr>(segment, QGxLineStyle(), 1);
    m_lineStyle->SetClientId(0);
    m_lineStyle->SetAspects(TNxLineStylePrimAttr::eAll);
    m_color = MakeIn<TNxColorMaterialPrimAttr>(segment, QGxColor(0.0f, 0.0f, 0.0f, 0.0f), 1);
}

bool TNxLayerPrimAttr::IsVisible() const {
    const JPxLayerStyle* style = m_rLayerStyle.GetTarget();
    return style && Has(eVisibility) ? style->Visible() : true;
}

bool TNxLayerPrimAttr::IsPrintable() const {
    const JPxLayerStyle* style = m_rLayerStyle.GetTarget();
    return style && Has(ePrintable) ? style->Printable() : true;
}

bool TNxLayerPrimAttr::IsSelectable() const {
    const JPxLayerStyle* style = m_rLayerStyle.GetTarget();
    return style && Has(eSelectable) ? style->Visible() : true;
}

// The layer bit is always present, so a word of 0 can only mean that nothing was applied. With the
// default aspects the result is 0x2F for a target that is not printing and 0x3F for one that is.
std::uint64_t TNxLayerPrimAttr::AppliedParts(QGxDrawTarget* target) const {
    return kAppliedLayer | (Has(eColor) ? kAppliedColor : 0) | (Has(eLineStyle) ? kAppliedLineStyle : 0) |
           (Has(eVisibility) ? kAppliedVisibility : 0) |
           (Has(ePrintable) && PrintingDevice(target) ? kAppliedPrintable : 0) |
           (Has(eSelectable) ? kAppliedSelectable : 0);
}

// `style` must be the target of m_rLayerStyle: colour and line style are read from the parameter,
// but the three flags come from IsVisible, IsPrintable and IsSelectable, which look the style up
// again. Sub-attributes not named in `parts` keep their old values.
void TNxLayerPrimAttr::RefreshSubAttrs(std::uint64_t parts, const JPxLayerStyle& style) {
    const int priority = GetStoredPriority();
    if (parts & kAppliedColor) {
        m_color->SetPriority(priority);
        m_color->SetColor(style.Color());
    }
    if (parts & kAppliedLineStyle) {
        m_lineStyle->SetPriority(priority);
        m_lineStyle->SetAspects(GetLineStyleAspects());
        QGxLineStyle lineStyle = style.LineStyle();
        // The scaling is done on a local taken anew from the style, so it doesn't build up: with a
        // scale of 2, the second refresh again scales by 2, not by 4.
        if (m_scale != 1.0f)
            lineStyle.ScaleDashPatternBy(static_cast<double>(m_scale));
        m_lineStyle->SetLineStyle(lineStyle);
    }
    if (parts & kAppliedVisibility) {
        const bool visible = IsVisible();
        // With a stored priority of 5, a hidden layer gets 0x7fffffff if m_bUseZeltVisibility is
        // set and 5 if it is not; a visible layer gets 5 either way. The printable and selectable
        // parts below follow the same rule.
        m_visibility->SetPriority(SubPriority(visible));
        m_visibility->SetVisible(visible);
    }
    if (parts & kAppliedPrintable) {
        const bool printable = IsPrintable();
        m_printable->SetPriority(SubPriority(printable));
        m_printable->SetPrintable(printable);
    }
    if (parts & kAppliedSelectable) {
        const bool selectable = IsSelectable();
        m_selectable->SetPriority(SubPriority(selectable));
        m_selectable->SetSelectable(selectable);
    }
}

void TNxLayerPrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    std::uint64_t& applied = ctx->AppliedWord(GetPrimitiveType());
    // Cleared before the early return, so that an application without a style leaves 0 and the
    // matching OnUnApply does nothing.
    applied = 0;
    const JPxLayerStyle* style = m_rLayerStyle.GetTarget();
    // m_visibility stands for all five sub-attributes, which CreateSubAttrs makes together; after
    // the stream constructor they are null until a load or clone supplies them.
    if (!style || !m_visibility)
        return;
    // What this application does is written before the sub-attributes are accepted, for the undo to
    // take back exactly that, whatever became of the style since.
    const std::uint64_t parts = AppliedParts(target);
    applied = parts;
    TNxLayerLogicalContext layer(this);
    target->ApplyLogicalContext(&layer);
    if (GetVXRSupport() == kFullSupport) {
        TNxFWxStyleLogicalContext named(style->GetStyleName());
        target->ApplyLogicalContext(&named);
    }
    // This has to come before the Apply calls below: the shared objects may still hold the values
    // of an earlier application or of another copy.
    RefreshSubAttrs(parts, *style);
    if (parts & kAppliedColor)
        m_color->Apply(target, ctx);
    if (parts & kAppliedLineStyle)
        m_lineStyle->Apply(target, ctx);
    if (parts & kAppliedVisibility)
        m_visibility->Apply(target, ctx);
    if (parts & kAppliedPrintable)
        m_printable->Apply(target, ctx);
    if (parts & kAppliedSelectable)
        m_selectable->Apply(target, ctx);
}

void TNxLayerPrimAttr::OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    // The sub-attributes are of other kinds: the newest acceptance of the layer's kind is this one's.
    const std::uint64_t applied = ctx->AppliedWord(GetPrimitiveType());
    // The recorded word decides, not the current aspects or style, because either may have been
    // changed through the setters since OnApply.
    if (!(applied & kAppliedLayer))
        return;
    // The parts are undone in the reverse of the order in OnApply. A word of 0x2F takes back
    // selectable, visibility, line style and colour, and skips printable.
    if (applied & kAppliedSelectable)
        m_selectable->UnApply(target, ctx);
    if (applied & kAppliedPrintable)
        m_printable->UnApply(target, ctx);
    if (applied & kAppliedVisibility)
        m_visibility->UnApply(target, ctx);
    if (applied & kAppliedLineStyle)
        m_lineStyle->UnApply(target, ctx);
    if (applied & kAppliedColor)
        m_color->UnApply(target, ctx);
    TNxLayerLogicalContext layer(this);
    target->UnApplyLogicalContext(&layer);
    // A copy of this layer applied around this one shares the sub-attributes, which are in force for it
    // again: they take back its values, not this application's.
    auto* outer = dynamic_cast<TNxLayerPrimAttr*>(ctx->Displaced(GetPrimitiveType()));
    const JPxLayerStyle* outerStyle = outer ? outer->m_rLayerStyle.GetTarget() : nullptr;
    // Comparing one pointer is enough, since copying hands over all five together. If the outer
    // layer is hidden and this copy was visible, the shared visibility attribute says true at this
    // point, and the refresh sets it back to false. Only the values are rewritten; nothing is
    // applied again.
    if (outer && outerStyle && outer->m_visibility.Get() == m_visibility.Get())
        outer->RefreshSubAttrs(outer->AppliedParts(target), *outerStyle);
}

// The sub-attributes are left out because they only reflect the last application. The aspect word
// is compared whole, including bits that no aspect uses: SetLineStyleAspects(15) turns the default
// 0xFFFFFFFF into 0x00000FFF, and the two compare unequal.
bool TNxLayerPrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxLayerPrimAttr>(*this, other);
    return o && o->m_rLayerStyle.GetStyleRef() == m_rLayerStyle.GetStyleRef() && o->m_aspects == m_aspects &&
           o->m_scale == m_scale && o->m_bUseZeltVisibility == m_bUseZeltVisibility;
}

void TNxLayerPrimAttr::AddToDump(CStringArray& lines) const {
    const JPxLayerStyle* style = m_rLayerStyle.GetTarget();
    lines.Add(CString(L"TNxLayerPrimAttr"));
    lines.Add(CString(L""));
    lines.Add(CString(L"style"));
    lines.Add(CString(style ? style->GetStyleName().c_str() : L""));
    lines.Add(CString(L"aspects"));
    // "visibility" leads; every other aspect follows its separator.
    WBxString16 aspects = Has(eVisibility) ? WBxString16(L"visibility") : WBxString16();
    for (const AspectName& a : kDumpAspects)
        if (a.bit != eVisibility && Has(a.bit))
            aspects = aspects + L" | " + a.text;
    lines.Add(CString(aspects.c_str()));
    if (Has(eVisibility)) {
        lines.Add(CString(L"use Zelt visibility"));
        lines.Add(CString(m_bUseZeltVisibility ? L"true" : L"false"));
    }
    lines.Add(CString(L"begin sub-attributes"));
    lines.Add(CString(L"==============\\"));
    // The sub-attributes are dumped in an order of their own, and with the values of their last
    // refresh, which can lag behind the style named above.
    const std::pair<std::uint32_t, const TNxPrimitiveAttr*> subs[] = {{eSelectable, m_selectable.Get()},
                                                                      {eVisibility, m_visibility.Get()},
                                                                      {ePrintable, m_printable.Get()},
                                                                      {eLineStyle, m_lineStyle.Get()},
                                                                      {eColor, m_color.Get()}};
    for (const auto& [bit, sub] : subs)
        if (Has(bit) && sub)
            sub->AddToDump(lines);
    lines.Add(CString(L"end sub-attributes"));
    lines.Add(CString(L"==============/"));
    AddBaseDumpLines(lines);
}

// Adds Style="name" after the base class's names, with nothing between the quotes when there is no
// style.
void TNxLayerPrimAttr::Dump_Name(std::vector<WBxString16>& names) const {
    TNxPrimitiveAttr::Dump_Name(names);
    const JPxLayerStyle* style = m_rLayerStyle.GetTarget();
    names.push_back(WBxString16(L"Style=\"") + (style ? style->GetStyleName() : WBxString16()) + L"\"");
}

void TNxLayerPrimAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxPrimitiveAttr::Dump_Attributes(attrs);
    const JPxLayerStyle* style = m_rLayerStyle.GetTarget();
    attrs.AddAttr(L"%FN4Style", style ? style->GetStyleName() : WBxString16());
    // Each aspect that is set becomes a separate entry under the same "Aspects" key.
    for (const AspectName& a : kAttributeAspects)
        if (Has(a.bit))
            attrs.AddAttr(L"Aspects", a.text);
    attrs.AddAttr(L"Scale", static_cast<double>(m_scale), 3);
    attrs.AddAttrBool(L"UseZeltVisibility", m_bUseZeltVisibility);
}

void TNxLayerPrimAttr::Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const {
    TNxPrimitiveAttr::Dump_Children(type, label, children);
    if (type != eOwnedChildren)
        return;
    const std::pair<std::uint32_t, TNxPrimitiveAttr*> subs[] = {{eVisibility, m_visibility.Get()},
                                                                {eColor, m_color.Get()},
                                                                {eLineStyle, m_lineStyle.Get()},
                                                                {eSelectable, m_selectable.Get()},
                                                                {ePrintable, m_printable.Get()}};
    // The list receives plain pointers, while this attribute's smart pointers keep their hold.
    // Aspects that are switched off are left out, even though their objects exist.
    for (const auto& [bit, sub] : subs)
        if (Has(bit) && sub)
            children.push_back(sub);
}

void TNxLayerPrimAttr::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kPrimAttr);
    if (!TNxBeginPrimAttrXML(context, node, this, L"TNxLayerPrimAttr"))
        return;
    {
        // The member node is written even without a style, and then carries only its name.
        TNxXMLContext::XMLNode member = context->makeNewNode(TNxXMLKeys::kMember);
        member[TNxXMLKeys::kName] = WBxString16(L"m_rLayerStyle");
        if (const JPxLayerStyle* style = m_rLayerStyle.GetTarget()) {
            member.setText(style->GetStyleName());
            WriteValueToXML(member, *style);
        }
    }
    WriteMemberToXML(context, L"m_scale", m_scale);
    // Written only when set, so a missing member stands for false.
    if (m_bUseZeltVisibility)
        WriteMemberToXML(context, L"m_bUseZeltVisibility", 1);
}

// A null layer, or one without a style, gives the bare "<Layer>"; a style named Walls gives
// "<Layer>Walls".
WBxString16 TNxLayerLogicalContext::GetName() const {
    const JPxLayerStyle* style = m_layer ? m_layer->GetStyle().GetTarget() : nullptr;
    return style ? WBxString16(L"<Layer>") + style->GetStyleName() : WBxString16(L"<Layer>");
}
