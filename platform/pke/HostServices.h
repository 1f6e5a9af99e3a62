#pragma once

#include "wbx/GUID.h"

#include <map>
#include <typeindex>
#include <typeinfo>

class PKeDatabase;
class PKeRefBase;

/// The services a host offers to the runtime and its libraries, each found by its interface id.
/// Services are not owned; any of them may be absent, and callers must then do without.
class IFxInterfaceSet {
public:
    IFxInterfaceSet() = default;
    IFxInterfaceSet(const IFxInterfaceSet&) = delete;
    IFxInterfaceSet& operator=(const IFxInterfaceSet&) = delete;
    virtual ~IFxInterfaceSet();

    /// Offers `service` under `id`, in place of what was there; null withdraws it.
    template <class T> void Register(const WBxGUID& id, T* service) { Put(id, static_cast<void*>(service), typeid(T)); }
    void Unregister(const WBxGUID& id);

    /// The service registered under `id` as a `T`; null when absent or registered as another type.
    template <class T> T* Query(const WBxGUID& id) const { return static_cast<T*>(Find(id, typeid(T))); }
    bool Has(const WBxGUID& id) const { return m_services.count(id) != 0; }

private:
    struct Entry {
        void* service = nullptr;
        std::type_index type = typeid(void);
    };
    void Put(const WBxGUID& id, void* service, const std::type_info& type);
    void* Find(const WBxGUID& id, const std::type_info& type) const;

    std::map<WBxGUID, Entry> m_services{};
};

namespace PKe {

/// The process-wide services; made on first use, never destroyed.
IFxInterfaceSet& StaticInterfaceSet();
/// The services of the database that holds `object` (or that a handle's target belongs to); null for
/// transient objects and for databases without services.
IFxInterfaceSet* InterfaceSet(const void* object);
IFxInterfaceSet* InterfaceSet(const PKeRefBase& ref);

} // namespace PKe
