#include "jp/MavrinAsset.h"

#include "jp/MavrinSchemas.h"
#include "kpl/String.h"
#include "pke/Cycles.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

using veltrin::platform::assets::AssetProperty;
using veltrin::platform::assets::IAssetInstance;
using veltrin::platform::assets::PropertyType;

JPxMavrinAssetPtr::JPxMavrinAssetPtr(Asset* asset) : m_asset(asset) {
    if (m_asset)
        m_asset->AddRef();
}
JPxMavrinAssetPtr::JPxMavrinAssetPtr(const JPxMavrinAssetPtr& other) : JPxMavrinAssetPtr(other.m_asset) {}
JPxMavrinAssetPtr::~JPxMavrinAssetPtr() {
    if (m_asset)
        m_asset->Release();
}

namespace veltrin::platform::assets {

namespace {

/// Components as text: shortest form that reads back to the same doubles, blank-separated.
WBxString16 ComponentsText(const std::vector<double>& components) {
    std::string text;
    for (double c : components) {
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, c).ptr;
        if (!text.empty())
            text += ' ';
        text.append(buffer, end);
    }
    return WBxString16::FromUtf8(text);
}

std::vector<double> ParseComponents(const WBxString16& text) {
    std::vector<double> components;
    const std::string utf8 = text.ToUtf8();
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    while (p < end) {
        while (p < end && (*p == ' ' || *p == ','))
            ++p;
        if (p == end)
            break;
        double value = 0;
        const auto [next, error] = std::from_chars(p, end, value);
        if (error != std::errc{})
            break;
        components.push_back(value);
        p = next;
    }
    return components;
}

bool SameValue(const AssetProperty& a, const AssetProperty& b, bool compareNames, bool compareIds) {
    if (a.name != b.name || a.type != b.type || a.components != b.components || a.text != b.text ||
        a.units != b.units || a.connected.size() != b.connected.size())
        return false;
    for (std::size_t i = 0; i < a.connected.size(); ++i) {
        const auto& x = a.connected[i];
        const auto& y = b.connected[i];
        if (!x != !y || (x && !x->IsEqual(*y, compareNames, compareIds)))
            return false;
    }
    return true;
}

} // namespace

void IAssetInstance::Release() const {
    if (--m_uses == 0)
        delete this;
}

WBxString16 IAssetInstance::GetDefinitionName() const {
    const JPxMavrinSchema* schema = JPxMavrinSchema::Find(m_schema);
    return schema ? WBxString16(schema->definition) : WBxString16();
}

void IAssetInstance::SetName(const kplStringW& name) { m_name = WBxString16(name.view()); }

JPxMavrinAssetPtr IAssetInstance::Instantiate(const WBxString16& schemaName, const WBxString16& libraryId,
                                              const WBxString16& name) {
    const JPxMavrinSchema* schema = JPxMavrinSchema::Find(schemaName);
    if (!schema)
        return {};
    JPxMavrinAssetPtr asset(new IAssetInstance());
    asset->m_schema = schema->name;
    asset->m_libraryId = libraryId;
    asset->m_name = name;
    asset->m_guid = WBxGUID::Create();
    for (const JPxMavrinSchema::Default& d : schema->properties) {
        AssetProperty p;
        p.name = d.name;
        p.type = d.type;
        p.components.assign(d.components.begin(), d.components.end());
        p.text = d.text;
        p.units = d.units;
        asset->m_properties.push_back(std::move(p));
    }
    return asset;
}

AssetProperty* IAssetInstance::FindProperty(const WBxString16& name) {
    for (AssetProperty& p : m_properties)
        if (p.name == name)
            return &p;
    return nullptr;
}

const AssetProperty* IAssetInstance::FindProperty(const WBxString16& name) const {
    return const_cast<IAssetInstance*>(this)->FindProperty(name);
}

JPxMavrinAssetPtr IAssetInstance::Clone() const {
    JPxMavrinAssetPtr copy(new IAssetInstance());
    IAssetInstance& c = *copy;
    c.m_schema = m_schema;
    c.m_id = m_id;
    c.m_libraryId = m_libraryId;
    c.m_guid = m_guid;
    c.m_name = m_name;
    c.m_internalName = m_internalName;
    c.m_description = m_description;
    c.m_categories = m_categories;
    c.m_editComplete = m_editComplete;
    c.m_properties = m_properties;
    for (AssetProperty& p : c.m_properties)
        for (JPxMavrinAssetPtr& connected : p.connected)
            if (connected)
                connected = connected->Clone();
    return copy;
}

bool IAssetInstance::Reaches(const IAssetInstance* target) const {
    return this == target || PKeLeadsTo(this, target, [](const IAssetInstance* asset, auto&& visit) {
               for (const AssetProperty& p : asset->m_properties)
                   for (const JPxMavrinAssetPtr& connected : p.connected)
                       if (connected)
                           visit(connected.get());
           });
}

bool IAssetInstance::IsEqual(const IAssetInstance& other, bool compareNames, bool compareIds) const {
    if (m_schema != other.m_schema || m_properties.size() != other.m_properties.size())
        return false;
    if (compareNames && (m_name != other.m_name || m_internalName != other.m_internalName ||
                         m_description != other.m_description || m_categories != other.m_categories))
        return false;
    if (compareIds && (m_id != other.m_id || m_libraryId != other.m_libraryId || m_guid != other.m_guid))
        return false;
    for (std::size_t i = 0; i < m_properties.size(); ++i)
        if (!SameValue(m_properties[i], other.m_properties[i], compareNames, compareIds))
            return false;
    return true;
}

JPxXmlElement IAssetInstance::ToXml() const {
    JPxXmlElement e(L"Asset");
    e[L"Schema"] = m_schema;
    e[L"Id"] = m_id;
    e[L"Library"] = m_libraryId;
    e[L"Guid"] = m_guid.ToString();
    e[L"Name"] = m_name;
    e[L"InternalName"] = m_internalName;
    e[L"Description"] = m_description;
    e[L"Categories"] = m_categories;
    for (const AssetProperty& p : m_properties) {
        JPxXmlElement pe(L"Property");
        pe[L"Name"] = p.name;
        pe[L"Type"] = static_cast<std::int32_t>(p.type);
        if (p.type == PropertyType::eText || p.type == PropertyType::eFilePath)
            pe[L"Value"] = p.text;
        else
            pe[L"Value"] = ComponentsText(p.components);
        pe[L"Units"] = p.units; // also 0: a reader would take the schema's unit for a missing one
        for (const JPxMavrinAssetPtr& connected : p.connected)
            if (connected)
                pe.push_back(connected->ToXml());
        e.push_back(pe);
    }
    return e;
}

JPxMavrinAssetPtr IAssetInstance::FromXml(const JPxXmlElement& e) { return FromXml(e, 0); }

JPxMavrinAssetPtr IAssetInstance::FromXml(const JPxXmlElement& e, int depth) {
    if (e.name() != L"Asset" || depth > kMaxDepth)
        return {};
    const WBxString16 schema = e[L"Schema"].as_str();
    JPxMavrinAssetPtr asset = Instantiate(schema, e[L"Library"].as_str(), e[L"Name"].as_str());
    if (!asset)
        return {};
    IAssetInstance& a = *asset;
    a.m_id = e[L"Id"].as_str();
    a.m_guid = WBxGUID::Parse(e[L"Guid"].as_str()).value_or(WBxGUID{});
    a.m_internalName = e[L"InternalName"].as_str();
    a.m_description = e[L"Description"].as_str();
    a.m_categories = e[L"Categories"].as_str();
    for (const JPxXmlElement& pe : e.children()) {
        if (pe.name() != L"Property")
            continue;
        const WBxString16 name = pe[L"Name"].as_str();
        AssetProperty* p = a.FindProperty(name);
        if (!p) {
            a.m_properties.push_back(AssetProperty{});
            p = &a.m_properties.back();
            p->name = name;
            p->type = static_cast<PropertyType>(pe[L"Type"].as_int());
        }
        const WBxString16 value = pe[L"Value"].as_str();
        if (p->type == PropertyType::eText || p->type == PropertyType::eFilePath)
            p->text = value;
        else if (pe.has_attribute(L"Value"))
            p->components = ParseComponents(value);
        if (pe.has_attribute(L"Units"))
            p->units = pe[L"Units"].as_int();
        for (const JPxXmlElement& ce : pe.children()) {
            JPxMavrinAssetPtr connected = FromXml(ce, depth + 1);
            if (!connected)
                return {};
            p->connected.push_back(std::move(connected));
        }
    }
    return asset;
}

} // namespace veltrin::platform::assets
