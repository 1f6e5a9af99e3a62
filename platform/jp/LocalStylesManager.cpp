#include "jp/LocalStylesManager.h"

#include "jp/Style.h"
#include "pke/Meta.h"
#include "pke/Stowage.h"
#include "pke/Stream.h"

namespace {
struct DefaultViews {
    BqGeVector3d front{0.0, 0.0, -1.0};
    BqGeVector3d up{0.0, 1.0, 0.0};
};
DefaultViews g_defaultViews;
} // namespace

void JPxLocalStylesManager::SetSystemDefaultFrontAndUpViews(const BqGeVector3d& front, const BqGeVector3d& up) {
    g_defaultViews.front = front;
    g_defaultViews.up = up;
}
BqGeVector3d JPxLocalStylesManager::GetSystemDefaultFrontView() { return g_defaultViews.front; }
BqGeVector3d JPxLocalStylesManager::GetSystemDefaultUpView() { return g_defaultViews.up; }

PKeMetaType* _InitMeta(const JPxLocalStylesManager*) {
    return PKeMeta<JPxLocalStylesManager>::InitPersistent<PKeIDed>(
        L"JPxLocalStylesManager", 0, 0xF18, {0x4a50c304u, 0x4c8e7b3du, 0x0a6d2f91u, 0x21b7445eu}, JPxLibraryGUID(), {});
}
PKeMetaType* _GetMeta(const JPxLocalStylesManager*) {
    return _InitMeta(static_cast<const JPxLocalStylesManager*>(nullptr));
}
PKeMetaType* JPxLocalStylesManager::GetMeta() const { return _GetMeta(this); }

JPxLocalStylesManager::JPxLocalStylesManager() : m_front(GetSystemDefaultFrontView()), m_up(GetSystemDefaultUpView()) {}

void JPxLocalStylesManager::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    PKeSaveData(m_front, s);
    PKeSaveData(m_up, s);
    m_sceneOptions.Save(s);
}

void JPxLocalStylesManager::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    PKeLoadData(m_front, s);
    PKeLoadData(m_up, s);
    m_sceneOptions.Load(s);
}

WBxResult JPxLocalStylesManager::Clone(JPxLocalStylesManager* clone, PKeCloneCommander* commander) const {
    WBxResult result = PKeCloneBase(this, clone, commander);
    clone->m_front = m_front;
    clone->m_up = m_up;
    clone->m_sceneOptions = m_sceneOptions;
    return result;
}
