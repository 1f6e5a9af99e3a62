#pragma once

#include "pke/VMeta.h"
#include "scene/attributes/OccSpecAttribute.h"

#include <cstdint>

namespace PMxPartRole {
/// How a part occurrence takes part in the current edit.
enum EAttrRole : std::uint32_t { eActive = 0, eEnabled = 1, eBackground = 2 };
} // namespace PMxPartRole

/// The role of a part occurrence in the current edit: active, enabled, or shown as background.
class PMxPartRoleAttr : public TNxOccSpecAttribute {
public:
    PMxPartRoleAttr() = default;
    explicit PMxPartRoleAttr(PMxPartRole::EAttrRole role) : m_role(role) {}
    explicit PMxPartRoleAttr(const PKeStream* stream) : TNxOccSpecAttribute(stream) {}
    PMxPartRoleAttr(const PMxPartRoleAttr& other) = default;
    PMxPartRoleAttr& operator=(const PMxPartRoleAttr& other);

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;
    const std::type_info& GetTypeId() const override { return typeid(*this); }
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;

    PMxPartRole::EAttrRole GetRole() const { return m_role; }
    void SetRole(PMxPartRole::EAttrRole role) {
        m_role = role;
        Changed();
    }
    /// "eActive", "eEnabled", "eBackground"; null for a value outside the enumeration.
    static const wchar_t* RoleName(std::uint32_t role);

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    template <class Io> void Fields(Io& io);
    WBxResult Clone(PMxPartRoleAttr* clone, PKeCloneCommander* commander) const;

private:
    PMxPartRole::EAttrRole m_role = PMxPartRole::eActive;
};

/// What a compiled scene node carries instead of an attribute stack: whether the occurrence is visible.
/// Transient.
class TNxCompiledAttribute : public PKeVMeta {
public:
    TNxCompiledAttribute() = default;
    TNxCompiledAttribute(const TNxCompiledAttribute& other) = default;
    TNxCompiledAttribute& operator=(const TNxCompiledAttribute& other) = default;
    ~TNxCompiledAttribute() override;

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;
    virtual void Apply() {}
    virtual void AddToDump(CStringArray& lines) const;
    virtual void SetVisible(bool visible) { m_visible = visible; }
    virtual bool IsVisible() const { return m_visible; }

private:
    bool m_visible = true;
};

PKeMetaType* _InitMeta(const PMxPartRoleAttr*);
PKeMetaType* _GetMeta(const PMxPartRoleAttr*);
PKeMetaType* _InitMeta(const TNxCompiledAttribute*);
PKeMetaType* _GetMeta(const TNxCompiledAttribute*);
