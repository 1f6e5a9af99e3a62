// A stand-in for the graphics-system module: a few exports that record their calls. It refuses to load
// when TND_NO_GRAPHICS_SYSTEM is set, so that a run can go without it.

#include "tndata/graphics/FakeGraphicsSystem.h"

#include "graphics/IBLBackDrop.h"
#include "wbx/String16.h"
#include "win/Module.h"

#include <cstdlib>

namespace {
FakeGraphicsSystemState g_state;
}

extern "C" {

BOOL DllMain(HINSTANCE, DWORD reason, void*) {
    return reason == DLL_PROCESS_ATTACH && std::getenv("TND_NO_GRAPHICS_SYSTEM") ? FALSE : TRUE;
}

FakeGraphicsSystemState* FakeGraphicsSystemState() { return &g_state; }

int SupportsFeatureLevel() {
    ++g_state.featureCalls;
    return g_state.featureLevel;
}

void TerminateVXR() { ++g_state.terminateCalls; }

/// Has no renderers; counts the calls, so that a test sees whether this module was asked.
void* GetRetainedRenderer(int) {
    ++g_state.rendererCalls;
    return nullptr;
}

void SetGraphicsFactory(const void* factory) {
    ++g_state.factoryCalls;
    g_state.factory = factory;
}

void* MakeUniqueString(const wchar_t* text) { return const_cast<wchar_t*>(text); }

/// A square of two triangles, 2 by 2 about the origin, in one piece.
bool LoadIBLGeometry(TNxIBLBackDrop& backdrop, bool) {
    ++g_state.iblCalls;
    if (!g_state.iblSucceeds)
        return false;
    backdrop.AddGeometryObject(L"environment", L"", false, false);
    TNxIBLBackDrop::IBLGeometry& piece = *backdrop.GetGeometry().back();
    for (const QGxPoint3f p : {QGxPoint3f(-1, -1, 0), QGxPoint3f(1, -1, 0), QGxPoint3f(1, 1, 0), QGxPoint3f(-1, -1, 0),
                               QGxPoint3f(1, 1, 0), QGxPoint3f(-1, 1, 0)}) {
        piece.m_vertices.push_back(p);
        piece.m_colors.push_back(QGxColor(0.5f, 0.5f, 0.5f));
        piece.m_texCoords.push_back(QGxTexCoord2((p.x + 1) / 2, (p.y + 1) / 2));
    }
    piece.SetImageID(g_state.iblImage);
    backdrop.GeometryAdded();
    return true;
}

void GetMavrinAssetID(const WBxString16* name, const WBxString16* language, WBxString16* result) {
    *result = *name + L"@" + *language;
}
}
