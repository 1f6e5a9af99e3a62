/*
 * Turns the image named by a backdrop's id into a textured, vertex-coloured sphere stored in that
 * backdrop. Loading first resolves the id to an image file, then lets the image's dimensions
 * decide the map type, and goes on only for one type. It then replaces the backdrop's geometry
 * with triangles whose positions, texture coordinates and colours come from one longitude and ring
 * grid. The image itself is handed to a shared texture style only on request, after the colours
 * have been sampled from it.
 */
#include "vxr/EnvironmentBackdrop.h"

#include "appearance/styles/TextureStyleManager.h"
#include "graphics/DataUtil.h"
#include "graphics/IBLBackDrop.h"
#include "qg/Image.h"
#include "qg/ImageStyle.h"
#include "scene/SceneManager.h"
#include "wbx/Path.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string_view>

namespace {

constexpr const wchar_t* kExtensions[] = {L".png", L".jpg", L".jpeg", L".bmp", L".tga"};

/// The image's colour at texture coordinates (u, v), nearest pixel.
QGxColor ColorAt(const QGxImage& image, float u, float v) {
    // The clamp matters at the far edges: with w = 100, u = 1 gives 100, which becomes column 99.
    // Both dimensions must be at least 1, or the clamp's bounds cross.
    const std::int32_t w = image.GetWidth(), h = image.GetHeight();
    const auto x = std::clamp(static_cast<std::int32_t>(std::floor(u * static_cast<float>(w))), 0, w - 1);
    const auto y = std::clamp(static_cast<std::int32_t>(std::floor(v * static_cast<float>(h))), 0, h - 1);
    const std::uint8_t* p = image.GetPixels() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x) * 4;
    return QGxColor(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f);
}

/// The point of the sphere at longitude index i and ring j, with its texture coordinates.
struct SpherePoint {
    QGxPoint3f point;
    QGxTexCoord2 tex;
};
// With i at a quarter of the segments and j at half the rings, u = 0.25 and v = 0.5, giving the
// point (0, r, 0) up to rounding. At i = kSegments the point meets that of i = 0 but u is 1, not
// 0, so the last column of cells does not run backwards across the image.
SpherePoint At(int i, int j) {
    const double u = static_cast<double>(i) / VXREnvironmentBackdrop::kSegments;
    const double v = static_cast<double>(j) / VXREnvironmentBackdrop::kRings;
    const double longitude = 2.0 * std::numbers::pi * u;
    const double polar = std::numbers::pi * v; // 0 at +z
    const double r = VXREnvironmentBackdrop::kRadius;
    return {QGxPoint3f(static_cast<float>(r * std::sin(polar) * std::cos(longitude)),
                       static_cast<float>(r * std::sin(polar) * std::sin(longitude)),
                       static_cast<float>(r * std::cos(polar))),
            QGxTexCoord2(static_cast<float>(u), static_cast<float>(v))};
}

} // namespace

WBxString16 VXREnvironmentBackdrop::FindImage(const TNxIBLBackDrop& backdrop) {
    const WBxString16& id = backdrop.GetIBLID();
    if (id.IsEmpty() || backdrop.GetIBLDirectory().IsEmpty())
        return {};
    // The id names a file in the folder, never a path that leads out of it.
    const std::wstring_view name(id.c_str());
    if (name.find_first_of(L"\\/") != std::wstring_view::npos || name == L"." || name == L"..")
        return {};
    const WBxString16 stem = WBxUtil::AddPaths(backdrop.GetIBLDirectory(), id);
    // Order is priority: if both a .png and a .jpg exist for the id, the .png is used.
    for (const wchar_t* extension : kExtensions) {
        WBxString16 file = stem + extension;
        if (WBxUtil::FileExists(file))
            return file;
    }
    return {};
}

QGxTextureStyle* VXREnvironmentBackdrop::TextureStyle() {
    TNxSceneManager* scene = TNxDataUtil::ExistingSceneManager();
    TNxTextureStyleManager* textures = scene ? scene->GetTextureStyleMgr() : nullptr;
    if (!textures)
        return nullptr;
    textures->AddStyle(kTextureStyle);
    return textures->GetStyle(kTextureStyle);
}

bool VXREnvironmentBackdrop::Load(TNxIBLBackDrop& backdrop, bool withImage) {
    const WBxString16 file = FindImage(backdrop);
    auto image = std::make_unique<QGxImage>();
    if (file.IsEmpty() || !image->LoadFile(file, false) || !image->IsUsable())
        return false;
    backdrop.SetMapTypeByDimension(image->GetWidth(), image->GetHeight(), 0);
    if (backdrop.MapType() != IBLMapTypeEnum::eMapType1)
        return false;

    // Each failure return comes before this call, so a refused image never gets as far as dropping
    // the old geometry.
    backdrop.DestroyObjects();
    backdrop.AddGeometryObject(backdrop.GetIBLID(), file, true, false);
    TNxIBLBackDrop::IBLGeometry& sphere = *backdrop.GetGeometry().back();
    // Six vertices a cell, less three for each cell of the two pole rings: 4 segments and 3 rings
    // would give 72 - 24 = 48 = 4 * 2 * 6.
    const std::size_t count = std::size_t{kSegments} * (kRings - 1) * 6;
    sphere.m_vertices.reserve(count);
    sphere.m_texCoords.reserve(count);
    sphere.m_colors.reserve(count);
    const auto add = [&](const SpherePoint& p) {
        sphere.m_vertices.push_back(p.point);
        sphere.m_texCoords.push_back(p.tex);
        sphere.m_colors.push_back(ColorAt(*image, p.tex.u, p.tex.v));
    };
    // Two triangles a cell, counter-clockwise seen from outside, one at the poles where a cell's edge
    // shrinks to a point; the sphere is drawn two-sided.
    for (int j = 0; j < kRings; ++j)
        for (int i = 0; i < kSegments; ++i) {
            const SpherePoint a = At(i, j), b = At(i, j + 1), c = At(i + 1, j + 1), d = At(i + 1, j);
            // In the last ring b and c are both the pole, so this triangle would have no area; in
            // the first ring the same holds for a and d below.
            if (j != kRings - 1)
                for (const SpherePoint* p : {&a, &b, &c})
                    add(*p);
            if (j != 0)
                for (const SpherePoint* p : {&a, &c, &d})
                    add(*p);
        }

    if (withImage)
        if (QGxTextureStyle* textures = TextureStyle()) {
            // The move empties `image`, so naming it and sampling its colours must come first.
            // Without a texture style the load still succeeds, with the vertex colours alone.
            image->SetName(file);
            sphere.SetImageID(textures->AddImage(std::move(image)));
        }
    backdrop.GeometryAdded();
    return true;
}
