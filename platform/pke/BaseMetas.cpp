/*
 * Builds the type descriptions of the runtime's three base classes, with PKeVMeta at the root and
 * PKeIDed and PKeCountedObj each directly beneath it. MakeBase creates and registers one per
 * class; the _InitMeta overloads keep it in a function-local static, and the _GetMeta overloads
 * and GetMeta members end there. The null pointer arguments are not read and serve only to pick
 * the overload by type.
 */
#include "pke/CountedObj.h"
#include "pke/IDed.h"
#include "pke/MetaType.h"
#include "pke/Stream.h"

namespace {

/// The runtime's library GUID (its own base classes).
const WBxGUID kRuntimeLibrary{0x8a2f51c3, 0x7d10, 0x4b6e, {0x9c, 0x41, 0x2e, 0x57, 0xa0, 0x13, 0x66, 0xd8}};

void VMetaGUID(WBxGUID* g) {
    *g = WBxGUID{0x8a2f51c3, 0x7d10, 0x4b6e, {0x9c, 0x41, 0x2e, 0x57, 0xa0, 0x13, 0x66, 0x01}};
}
void IDedGUID(WBxGUID* g) {
    *g = WBxGUID{0x8a2f51c3, 0x7d10, 0x4b6e, {0x9c, 0x41, 0x2e, 0x57, 0xa0, 0x13, 0x66, 0x02}};
}
void CountedGUID(WBxGUID* g) {
    *g = WBxGUID{0x8a2f51c3, 0x7d10, 0x4b6e, {0x9c, 0x41, 0x2e, 0x57, 0xa0, 0x13, 0x66, 0x03}};
}

/// A runtime base class level: abstract, stores nothing of its own but its parent part.
PKeMetaType* MakeBase(const wchar_t* name, std::uint32_t size, PKeMetaType::MakeGUIDFn guid, std::uint32_t flags,
                      PKeMetaType* parent) {
    auto* meta = new PKeMetaType(name, size, &kRuntimeLibrary, guid, 0, flags | PKeMetaType::kAbstract, 0, parent, 0,
                                 parent ? 1 : 0);
    meta->m_load = &PKeMetaType::LoadMigrate;
    // The lambda captures nothing, so the next level up comes from the context; without one there
    // is nothing left to fix.
    meta->m_fixPtrs = [](void* object, PKeMetaContext& context) {
        if (PKeMetaType* base = context.GetBaseMT())
            base->_vFixPtrs(object, context);
    };
    meta->m_postRestore = [](void* object, PKeMetaContext& context) {
        PKeMetaType* base = context.GetBaseMT();
        return base ? base->_vPostRestore(object, context) : WBxResult();
    };
    // Comes after the hooks are set, so the meta is registered complete.
    meta->Register();
    return meta;
}

} // namespace

PKeMetaType* _InitMeta(const PKeVMeta*) {
    static PKeMetaType* meta = MakeBase(L"PKeVMeta", sizeof(PKeVMeta), &VMetaGUID, 0x8, nullptr);
    return meta;
}
PKeMetaType* _GetMeta(const PKeVMeta*) { return _InitMeta(static_cast<const PKeVMeta*>(nullptr)); }
PKeMetaType* _InitMeta(const PKeIDed*) {
    // The parent is an argument here, so PKeVMeta's meta is built and registered before this one,
    // whichever of them is asked for first.
    static PKeMetaType* meta =
        MakeBase(L"PKeIDed", sizeof(PKeIDed), &IDedGUID, 0x18, _InitMeta(static_cast<const PKeVMeta*>(nullptr)));
    return meta;
}
PKeMetaType* _GetMeta(const PKeIDed*) { return _InitMeta(static_cast<const PKeIDed*>(nullptr)); }
PKeMetaType* _InitMeta(const PKeCountedObj*) {
    static PKeMetaType* meta = MakeBase(L"PKeCountedObj", sizeof(PKeCountedObj), &CountedGUID, 0x8,
                                        _InitMeta(static_cast<const PKeVMeta*>(nullptr)));
    return meta;
}
PKeMetaType* _GetMeta(const PKeCountedObj*) { return _InitMeta(static_cast<const PKeCountedObj*>(nullptr)); }

PKeMetaType* PKeIDed::GetMeta() const { return _GetMeta(static_cast<const PKeIDed*>(nullptr)); }
PKeMetaType* PKeCountedObj::GetMeta() const { return _GetMeta(static_cast<const PKeCountedObj*>(nullptr)); }
// The cast enters the address of the PKeVMeta part, which need not equal this.
void PKeIDed::SeedPtrs(PKeAddrMap& map, std::uint32_t index) { map.Add(static_cast<const PKeVMeta*>(this), index); }
void PKeCountedObj::SeedPtrs(PKeAddrMap& map, std::uint32_t index) {
    map.Add(static_cast<const PKeVMeta*>(this), index);
}
