#pragma once

#include "pke/Ref.h"
#include "pke/VMeta.h"

class PKeAddrMap;

/// Base of objects with an identity: nodes, display lists and their items, data sets. Copying or
/// assigning one never duplicates its identity; handles made from it follow this object only.
class PKeIDed : public PKeVMeta {
public:
    PKeIDed() = default;
    PKeIDed(const PKeIDed& other) : PKeVMeta(other) {}
    PKeIDed& operator=(const PKeIDed&) { return *this; }
    ~PKeIDed() override = default;
    PKeMetaType* GetMeta() const override;

    /// A handle to this object.
    PKeRef<PKeIDed> Ref() const { return PKeRef<PKeIDed>(this); }
    void SeedPtrs(PKeAddrMap& map, std::uint32_t index);
};

PKeMetaType* _InitMeta(const PKeVMeta*);
PKeMetaType* _GetMeta(const PKeVMeta*);
PKeMetaType* _InitMeta(const PKeIDed*);
PKeMetaType* _GetMeta(const PKeIDed*);
