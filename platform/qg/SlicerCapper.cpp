#include "qg/SlicerCapper.h"

#include "qg/DrawTarget.h"
#include "qg/DrawTargetStack.h"
#include "qg/Image.h"
#include "qg/Util.h"

#include <cmath>

namespace {
constexpr std::uint32_t kCapState = QGxState::kSlicing | QGxState::kDrawTo | QGxState::kMaskFunction |
                                    QGxState::kFaceCulling | QGxState::kDepthWrite | QGxState::kColor |
                                    QGxState::kMaterial | QGxState::kTextures | QGxState::kTransparency;

BqGePlane Reversed(const BqGePlane& p) { return BqGePlane(p.pointOnPlane(), -p.normal()); }

// Adds the planes, draws, removes them; the caller has pushed the slicing state.
template <class F> void WithPlanes(QGxDrawTarget& target, const std::vector<BqGePlane>& planes, F&& draw) {
    std::vector<std::int32_t> handles;
    handles.reserve(planes.size());
    for (const BqGePlane& p : planes)
        handles.push_back(target.AddSlicingPlane(p));
    target.EnableSlicing(!planes.empty());
    draw();
    for (std::int32_t h : handles)
        target.RemoveSlicingPlane(h);
}
} // namespace

std::int32_t QGxSlicerCapper::GetNumberOfPlanes() const {
    switch (m_mode) {
    case eOnePlane: return 1;
    case eCutByEither:
    case eCutByBoth: return 2;
    default: return 0;
    }
}

void QGxSlicerCapper::SetPlane(std::int32_t index, const BqGePlane& plane) {
    if (index == 0 || index == 1)
        m_planes[static_cast<std::size_t>(index)] = plane;
}

const BqGePlane& QGxSlicerCapper::GetPlane(std::int32_t index) const { return m_planes[index == 1 ? 1 : 0]; }

std::int32_t QGxSlicerCapper::TestExtentVsPlane(const BqGePoint3d& min, const BqGePoint3d& max,
                                                std::int32_t index) const {
    return QGxUtil::TestExtentVsPlane(min, max, GetPlane(index));
}

void QGxSlicerCapper::Draw(QGxSliceCapObject& object, QGxDrawTargetStack& stack) { Draw(object, stack.Top()); }

void QGxSlicerCapper::Draw(QGxSliceCapObject& object, QGxDrawTarget* target) {
    if (!target)
        return;
    const std::int32_t n = GetNumberOfPlanes();
    if (n == 0) {
        object.Draw();
        return;
    }
    // Each pass keeps the intersection of its planes' kept sides; the passes together keep the union.
    std::vector<std::vector<BqGePlane>> passes;
    if (m_mode == eOnePlane)
        passes = {{m_planes[0]}};
    else if (m_mode == eCutByEither)
        passes = {{m_planes[0], m_planes[1]}};
    else
        passes = {{m_planes[0]}, {m_planes[1], Reversed(m_planes[0])}};
    for (const std::vector<BqGePlane>& pass : passes) {
        const QGxStateScope saved(target, QGxState::kSlicing);
        WithPlanes(*target, pass, [&] { object.Draw(); });
    }
    if (!m_capping || !object.IsCapped() || object.IsTransparent())
        return;
    // The cut face of plane i is the part of it inside the object, and inside what the other plane keeps
    // (both cut) or anywhere the other plane cuts away too (either cuts: then the other plane's own cap
    // covers the rest).
    for (std::int32_t i = 0; i < n; ++i) {
        std::vector<BqGePlane> others;
        if (n == 2) {
            const BqGePlane& other = m_planes[static_cast<std::size_t>(1 - i)];
            others.push_back(m_mode == eCutByEither ? other : Reversed(other));
        }
        DrawCap(object, *target, i, others);
    }
}

void QGxSlicerCapper::DrawCap(QGxSliceCapObject& object, QGxDrawTarget& target, std::int32_t index,
                              const std::vector<BqGePlane>& others) {
    const BqGePlane& plane = m_planes[static_cast<std::size_t>(index)];
    BqGePoint3d lo, hi;
    object.GetBoundingBox(lo, hi);
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z)
        return;
    if (QGxUtil::TestExtentVsPlane(lo, hi, plane) != 0)
        return; // the plane misses the object
    if (!target.BeginMask())
        return;

    // A square on the plane around the box's centre, large enough to cover the whole cut.
    const BqGePoint3d centre(0.5 * (lo.x + hi.x), 0.5 * (lo.y + hi.y), 0.5 * (lo.z + hi.z));
    const BqGePoint3d o = plane.closestPointTo(centre);
    const BqGeVector3d n = plane.normal();
    const BqGeVector3d u = n.perpVector().normal();
    const BqGeVector3d v = n.crossProduct(u);
    const double h = 0.5 * 1.01 * (hi - lo).length() + (o - centre).length();
    // Seen from the side the plane cuts away, the cap's corners run counter-clockwise.
    const QGxPoint3f quad[6] = {QGxPoint3f(o - u * h - v * h), QGxPoint3f(o - u * h + v * h),
                                QGxPoint3f(o + u * h + v * h), QGxPoint3f(o - u * h - v * h),
                                QGxPoint3f(o + u * h + v * h), QGxPoint3f(o + u * h - v * h)};
    const QGxVector3f normal(-n);
    const QGxVector3f normals[6] = {normal, normal, normal, normal, normal, normal};
    // A cap texture lies in the plane at its own size in pixels at the camera's target distance, upright and
    // unmirrored as seen from the side cut away: u along u, its rows down along v (u x v is the normal).
    QGxImage* texture = object.GetCapTexture() ? object.GetCapTexture() : m_capTexture;
    QGxTexCoord2 uvs[6];
    if (texture != nullptr && texture->IsUsable()) {
        const auto repeat = [&](std::int32_t pixels) {
            const double length = target.DeviceToModel(static_cast<double>(pixels), 0.0);
            return std::isfinite(length) && length > 0.0 ? length : 2.0 * h;
        };
        const double across = repeat(texture->GetWidth());
        const double up = repeat(texture->GetHeight());
        for (int i = 0; i < 6; ++i) {
            const BqGeVector3d d = quad[i].ToPoint3d() - o;
            uvs[i].Set(static_cast<float>(d.dotProduct(u) / across), static_cast<float>(d.dotProduct(v) / up));
        }
    }

    const QGxStateScope saved(&target, kCapState);
    target.SetFaceCulling(QGxDrawTarget::eCullNone);
    target.EnableTransparency(false);
    // Parity: the object's sliced surfaces toggle the mask wherever they cover the cap.
    {
        const QGxStateScope parity(&target, QGxState::kSlicing | QGxState::kDepthWrite | QGxState::kDrawTo);
        target.EnableDepthModify(false);
        target.SetDrawTo(QGxDrawTarget::eDrawToMaskOnly);
        target.SetMaskFunc(QGxDrawTarget::eMaskInvert);
        std::vector<BqGePlane> planes = others;
        planes.push_back(plane);
        WithPlanes(target, planes, [&] { object.Draw(); });
    }
    // The cap, where the mask is marked.
    {
        const QGxStateScope slicing(&target, QGxState::kSlicing);
        target.SetMaskFunc(QGxDrawTarget::eMaskDrawInside);
        const QGxMaterial* own = object.GetCapMaterial();
        target.SetMaterial(own ? *own : m_capMaterial);
        target.EnableTexture(texture != nullptr, texture, false);
        target.SetTextureMatrix(BqGeMatrix3d::kIdentity);
        WithPlanes(target, others, [&] { target.DrawTriangles(quad, normals, {}, uvs); });
    }
    // Clear what the parity pass left.
    target.SetDrawTo(QGxDrawTarget::eDrawToMaskOnly);
    target.EnableDepthModify(false);
    target.SetMaskFunc(QGxDrawTarget::eMaskClear);
    target.DrawTriangles(quad, {}, {}, {});
    target.EndMask();
}
