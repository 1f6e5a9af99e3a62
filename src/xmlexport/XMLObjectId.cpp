/*
 * Gives each shared object an id on first sight and writes references to it, so that its members
 * are written once. The ids and the per-type counters live in the context and thus span the
 * export.
 */
#include "xmlexport/XMLObjectId.h"

#include "xmlexport/ValueWriters.h"

// The key is the address as passed, so an object must stay alive during the export and be passed
// through the same base pointer.
bool RegisterXMLObjectId(TNxXMLContext* context, const void* address, const std::type_info* type, WBxString16& id) {
    if (!address || !type) {
        id = L"NULL";
        return false;
    }
    auto& ids = context->ObjectIds();
    if (const auto found = ids.find(address); found != ids.end()) {
        id = found->second;
        return false;
    }
    const WBxString16 typeName = GetRuntimeTypeName(*type);
    // A new counter starts at 0, so the first group node becomes "class TNxGroupNode_0" and the
    // next one ends in "_1".
    const std::uint32_t n = context->TypeCounters()[typeName]++;
    id = typeName + WBxString16(L"_") + IntToXMLText(static_cast<int>(n));
    ids.emplace(address, id);
    return true;
}

bool WriteXMLObjectReference(TNxXMLContext* context, TNxXMLContext::XMLNode& node, const void* address,
                             const std::type_info* type) {
    WBxString16 id;
    const bool here = RegisterXMLObjectId(context, address, type, id);
    node[TNxXMLKeys::kReferenceId] = id;
    WBxString16 text;
    node[TNxXMLKeys::kDefinedHere] = BoolToXMLString(text, here);
    return here;
}

void PushXMLIdScope(std::vector<TNxXMLContext::IdMap>& saved, const TNxXMLContext::IdMap& ids) { saved.push_back(ids); }

void PopXMLIdScope(std::vector<TNxXMLContext::IdMap>& saved) {
    if (!saved.empty())
        saved.pop_back();
}
