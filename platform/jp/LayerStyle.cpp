#include "jp/LayerStyle.h"

#include "jp/StylesManager.h"
#include "pke/Containers.h"
#include "pke/Meta.h"
#include "pke/Stream.h"
#include "qg/ValueMetas.h"

PKeMetaType* _InitMeta(const JPxLayerStyle*) {
    return PKeMeta<JPxLayerStyle>::InitPersistent<FWxStyle>(
        L"JPxLayerStyle", 0, 0xF18, {0x4a50c303u, 0x4c8e7b3du, 0x0a6d2f91u, 0x21b7445eu}, JPxLibraryGUID(),
        {[] { return _GetMeta(static_cast<const QGxColor*>(nullptr)); },
         [] { return _GetMeta(static_cast<const QGxLineStyle*>(nullptr)); }});
}
PKeMetaType* _GetMeta(const JPxLayerStyle*) { return _InitMeta(static_cast<const JPxLayerStyle*>(nullptr)); }
PKeMetaType* JPxLayerStyle::GetMeta() const { return _GetMeta(this); }

std::string JPxLayerStyle::JPxLayerCollectionName() { return JPxStylesManager::c_LayerCollection; }

FWxStyle& JPxLayerStyle::operator=(const FWxStyle& other) {
    if (this == &other)
        return *this;
    FWxStyle::operator=(other);
    if (const auto* o = dynamic_cast<const JPxLayerStyle*>(&other)) {
        m_visible = o->m_visible;
        m_printable = o->m_printable;
        m_color = o->m_color;
        m_lineStyle = o->m_lineStyle;
    }
    return *this;
}

bool JPxLayerStyle::operator==(const FWxStyle& other) const {
    const auto* o = dynamic_cast<const JPxLayerStyle*>(&other);
    return o && FWxStyle::operator==(other) && m_visible == o->m_visible && m_printable == o->m_printable &&
           m_color == o->m_color && m_lineStyle == o->m_lineStyle;
}

void JPxLayerStyle::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    s.Write(m_visible);
    s.Write(m_printable);
    PKeSaveMember(s, m_color);
    PKeSaveMember(s, m_lineStyle);
}

void JPxLayerStyle::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    s.Read(m_visible);
    s.Read(m_printable);
    PKeLoadMember(s, m_color);
    PKeLoadMember(s, m_lineStyle);
}

WBxResult JPxLayerStyle::Clone(JPxLayerStyle* clone, PKeCloneCommander* commander) const {
    WBxResult result = PKeCloneBase(this, clone, commander);
    *clone = static_cast<const FWxStyle&>(*this);
    return result;
}
