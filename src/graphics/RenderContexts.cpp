/*
 * Handles the life of the bitmap handle and the override lookups behind the render contexts. A
 * handle is held from Create until it is destroyed or exported with detach. Node overrides are
 * found by node address, and a node without one gets a value common to the whole context.
 */
#include "graphics/RenderContexts.h"

namespace {
constexpr QGxLineStyle::EPattern kDefaultPattern = QGxLineStyle::eSolid; // pattern 1
constexpr float kDefaultWidth = 2.0f;
constexpr std::uint32_t kDefaultSize = 64;
} // namespace

HBITMAP TNxRenderBitmap::Create(HDC dc, BITMAPINFO* info, UINT usage, void** bits) {
    // The old section goes first, so the pixel pointer of an earlier call is dead from here on,
    // even when the new section cannot be made.
    Destroy();
    m_bitmap = CreateDIBSection(dc, info, usage, bits, nullptr, 0);
    return m_bitmap;
}

bool TNxRenderBitmap::Export(HBITMAP& out, bool detach) {
    if (!m_bitmap)
        return false;
    out = m_bitmap;
    // Dropping the handle keeps Destroy from deleting a bitmap the caller now owns.
    if (detach)
        m_bitmap = nullptr;
    return true;
}

void TNxRenderBitmap::Destroy() {
    if (m_bitmap)
        DeleteObject(m_bitmap);
    m_bitmap = nullptr;
}

void TNxLiteRenderContext::SetDefault() {
    m_width = kDefaultSize;
    m_height = kDefaultSize;
    m_defaultLineStyle = QGxLineStyle();
    m_defaultLineStyle.SetPattern(kDefaultPattern);
    m_defaultLineStyle.SetWidth(kDefaultWidth);
    m_defaultColor = QGxColor(0.0f, 0.0f, 0.0f, 1.0f);
    m_background = QGxColor(1.0f, 1.0f, 1.0f, 1.0f);
}

QGxColor TNxLiteRenderContext::GetNodeColor(TNxSceneNode* node) const {
    const auto it = m_colors.find(node);
    return it == m_colors.end() ? m_defaultColor : it->second;
}

QGxLineStyle TNxLiteRenderContext::GetNodeLineStyle(TNxSceneNode* node) const {
    const auto it = m_lineStyles.find(node);
    return it == m_lineStyles.end() ? m_defaultLineStyle : it->second;
}

BqGeMatrix3d TNxLiteRenderContext::GetNodeMatrix(TNxSceneNode* node) const {
    const auto it = m_nodeMatrices.find(node);
    return it == m_nodeMatrices.end() ? BqGeMatrix3d::kIdentity : it->second;
}

std::vector<BqGeMatrix3d>* TNxLiteRenderContext::NodeMatrixList(int count) const {
    // With three matrices a count of 3 gives the list, while 2 or -1 gives null.
    return m_matrices && count >= 0 && m_matrices->size() == static_cast<std::size_t>(count) ? m_matrices : nullptr;
}

// The bitmap is left out because its type cannot be copied. A new setting must be added to this
// list by hand, or copies get its default.
TNxIBLRenderContext::TNxIBLRenderContext(const TNxIBLRenderContext& other)
    : m_graphics(other.m_graphics), m_lighting(other.m_lighting), m_backdrop(other.m_backdrop), m_image(other.m_image),
      m_autoExposure(other.m_autoExposure), m_exposure(other.m_exposure), m_skyBox(other.m_skyBox),
      m_toneMapping(other.m_toneMapping), m_width(other.m_width), m_height(other.m_height) {}
