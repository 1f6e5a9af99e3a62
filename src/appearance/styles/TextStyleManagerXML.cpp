// The XML form of the text style table.

#include "appearance/styles/TextStyleManager.h"
#include "qg/FontManager.h"
#include "xmlexport/GeometryWriters.h"
#include "xmlexport/XMLObjectId.h"

#include <cstdint>
#include <map>

// A null context writes nothing.
void TNxTextStyleManager::AddToXML(TNxXMLContext* context) {
    if (!context)
        return;
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kTextStyleManager);
    node[TNxXMLKeys::kRtti] = GetRuntimeTypeName(this);
    node[TNxXMLKeys::kTypeAttr] = L"TNxTextStyleManager";
    // A false answer ends the work here, so the entries are neither rebound nor written a second
    // time.
    if (!WriteXMLObjectReference(context, node, this))
        return;
    // Bindings made for another font manager would name other styles.
    Rebind();
    // The map sorts by id: entries stored as 7, 2, 5 are written as 2, 5, 7. For a repeated id the
    // later position wins.
    std::map<std::int32_t, std::size_t> byId;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        byId[m_entries[i].m_id] = i;
    for (const auto& [id, index] : byId) {
        // The style is produced before its element is made, so an id without a style leaves no
        // empty element.
        if (QGxTextStyle* style = Produce(m_entries[index])) {
            TNxXMLContext::XMLNode entry = context->makeNewNode(TNxXMLKeys::kTextStyle);
            WriteValueToXML(entry, style, static_cast<std::uint32_t>(id));
        }
    }
}
