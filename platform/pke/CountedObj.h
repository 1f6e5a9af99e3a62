#pragma once

#include "pke/VMeta.h"

#include <cstdint>

class PKeAddrMap;

/// Base of shared objects (attributes, attribute stacks): a plain 32-bit use count raised and lowered
/// by `SmartPtr`; the last release deletes the object through its virtual destructor.
class PKeCountedObj : public PKeVMeta {
public:
    PKeCountedObj() = default;
    /// A copy starts unheld.
    PKeCountedObj(const PKeCountedObj& other) : PKeVMeta(other) {}
    PKeCountedObj& operator=(const PKeCountedObj&) { return *this; }
    ~PKeCountedObj() override = default;
    PKeMetaType* GetMeta() const override;

    void AddRef() const { ++m_uses; }
    /// Lowers the count; deletes the object at 0. Returns the new count.
    std::uint32_t Release() const {
        const std::uint32_t left = --m_uses;
        if (left == 0)
            delete this;
        return left;
    }
    std::uint32_t GetUseCount() const { return m_uses; }
    void SeedPtrs(PKeAddrMap& map, std::uint32_t index);
    /// Lets go of every counted object this one holds, leaving it holding none. A class whose held
    /// objects can lead back to it (stacks, passes, leads) overrides it. Called only on objects about to
    /// end: ending objects that hold one another (`PKeDeleteMade`) opens their cycles with it, so that each
    /// ends once, with its last use, and none ends while another still holds it.
    virtual void ReleaseHeld() {}

private:
    mutable std::uint32_t m_uses = 0;
};

PKeMetaType* _InitMeta(const PKeCountedObj*);
PKeMetaType* _GetMeta(const PKeCountedObj*);
