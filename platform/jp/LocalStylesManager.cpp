#include "jp/LocalStylesManager.h"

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
