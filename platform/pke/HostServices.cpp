#include "pke/HostServices.h"

#include "pke/Database.h"
#include "pke/Ref.h"
#include "pke/Segment.h"

IFxInterfaceSet::~IFxInterfaceSet() = default;

void IFxInterfaceSet::Put(const WBxGUID& id, void* service, const std::type_info& type) {
    if (service == nullptr) {
        m_services.erase(id);
        return;
    }
    m_services[id] = Entry{service, std::type_index(type)};
}

void IFxInterfaceSet::Unregister(const WBxGUID& id) { m_services.erase(id); }

void* IFxInterfaceSet::Find(const WBxGUID& id, const std::type_info& type) const {
    const auto it = m_services.find(id);
    return it != m_services.end() && it->second.type == std::type_index(type) ? it->second.service : nullptr;
}

IFxInterfaceSet& PKe::StaticInterfaceSet() {
    static IFxInterfaceSet* set = new IFxInterfaceSet;
    return *set;
}

IFxInterfaceSet* PKe::InterfaceSet(const void* object) {
    PKeDatabase* database = object ? PKe::DatabaseOf(object) : nullptr;
    return database ? database->GetInterfaceSet() : nullptr;
}

IFxInterfaceSet* PKe::InterfaceSet(const PKeRefBase& ref) {
    PKeDatabase* database = PKe::DatabaseOf(ref);
    return database ? database->GetInterfaceSet() : nullptr;
}
