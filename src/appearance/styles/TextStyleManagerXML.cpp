// The XML form of the text style table.

#include "appearance/styles/TextStyleManager.h"
#include "qg/FontManager.h"
#include "xmlexport/ValueWriters.h"
#include "xmlexport/XMLObjectId.h"

#include <map>

namespace {

template <class T> void WriteMember(TNxXMLContext* context, const wchar_t* name, const T& value) {
    TNxXMLContext::XMLNode member = context->makeNewNode(TNxXMLKeys::kMember);
    member[TNxXMLKeys::kName] = name;
    WriteValueToXML(member, value);
}

/// One live text style: its id, then its template as the base part.
void WriteTextStyle(TNxXMLContext* context, TNxXMLContext::XMLNode& node, const QGxTextStyle& style, int id) {
    node[TNxXMLKeys::kTypeAttr] = L"QGxTextStyle";
    WriteMember(context, L"id", id);
    context->nextIsBase();
    TNxXMLContext::XMLNode base = context->makeNewNode(L"QGxTextStyleTemplate");
    base[TNxXMLKeys::kTypeAttr] = L"QGxTextStyleTemplate";
    {
        TNxXMLContext::XMLNode face = context->makeNewNode(TNxXMLKeys::kMember);
        face[TNxXMLKeys::kName] = L"facename";
        face.setText(style.GetFaceName());
    }
    WriteMember(context, L"height", style.GetHeight());
    WriteMember(context, L"aspectratio", style.GetAspectRatio());
    WriteMember(context, L"weight", static_cast<int>(style.GetFontWeight()));
    WriteMember(context, L"fontstyle", static_cast<int>(style.GetFontStyle()));
    WriteMember(context, L"implementation", static_cast<int>(style.GetImplementation()));
    WriteMember(context, L"spacing", style.GetSpacing());
}

} // namespace

void TNxTextStyleManager::AddToXML(TNxXMLContext* context) {
    if (!context)
        return;
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kTextStyleManager);
    node[TNxXMLKeys::kRtti] = GetRuntimeTypeName(this);
    node[TNxXMLKeys::kTypeAttr] = L"TNxTextStyleManager";
    if (!WriteXMLObjectReference(context, node, this))
        return;
    // Bindings made for another font manager would name other styles.
    Rebind();
    std::map<std::int32_t, std::size_t> byId;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        byId[m_entries[i].m_id] = i;
    for (const auto& [id, index] : byId) {
        if (QGxTextStyle* style = Produce(m_entries[index])) {
            TNxXMLContext::XMLNode entry = context->makeNewNode(TNxXMLKeys::kTextStyle);
            WriteTextStyle(context, entry, *style, id);
        }
    }
}
