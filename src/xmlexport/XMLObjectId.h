#pragma once

#include "xmlexport/XMLContext.h"

/// Stable ids of shared objects within one export: "<run-time type>_<n>", numbered per type from 0.

/// Sets `id`; true when this call registered the object. A null object is "NULL" and registers nothing.
bool RegisterXMLObjectId(TNxXMLContext* context, const void* address, const std::type_info* type, WBxString16& id);
template <class T> bool RegisterXMLObjectId(TNxXMLContext* context, const T* object, WBxString16& id) {
    return RegisterXMLObjectId(context, object, object ? &typeid(*object) : nullptr, id);
}

/// Writes "referenceid" and "definedhere"; true when the object is defined here (write its members then).
bool WriteXMLObjectReference(TNxXMLContext* context, TNxXMLContext::XMLNode& node, const void* address,
                             const std::type_info* type);
template <class T> bool WriteXMLObjectReference(TNxXMLContext* context, TNxXMLContext::XMLNode& node, const T* object) {
    return WriteXMLObjectReference(context, node, object, object ? &typeid(*object) : nullptr);
}

/// Opens an id scope: ids first given inside it are forgotten when it is popped.
void PushXMLIdScope(std::vector<TNxXMLContext::IdMap>& saved, const TNxXMLContext::IdMap& ids);
void PopXMLIdScope(std::vector<TNxXMLContext::IdMap>& saved);
