/*
 * Registers the stored projection records and turns one into texture coordinates. A
 * QGxMeshProjection copies the values and derived matrices out of a record when it is built, so
 * generating coordinates needs nothing from the record afterwards. Generation runs in two passes:
 * the first places each vertex alone, by projection type and sometimes by its normal, and the
 * second looks at whole triangles to mend those that cross the wrap-around seam. The second pass
 * is why vertices must come as an unindexed triangle list.
 */
#include "qg/MeshTextureData.h"

#include "pke/Containers.h"
#include "pke/IDed.h" // the base meta of every stored class
#include "pke/Meta.h"
#include "pke/Stowage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
/// The graphics library's GUID, under which its stored classes are registered.
const WBxGUID kGraphicsLibrary{0x6d2f41a8, 0x93c1, 0x4e5b, {0x8a, 0x07, 0x5e, 0x31, 0xc2, 0x9b, 0x44, 0x10}};
constexpr std::uint32_t kRecordFlags = 0xF08;

template <class T> T* MakeNextTo(const void* owner) { return new (PKeMeta<T>::Get(), owner) T(); }
} // namespace

// The pointer parameter only selects the overload for a class and is never read, which is why null
// will do. The class name itself becomes the registered name, so renaming a class changes what it
// is registered under.
#define QG_MESH_TEXTURE_ROW(Class, Parent, w0)                                                                         \
    PKeMetaType* _InitMeta(const Class*) {                                                                             \
        return PKeMeta<Class>::InitPersistent<Parent>(L## #Class, 0, kRecordFlags, {w0, 0x4d54u, 0x51470000u, 0x10u},  \
                                                      &kGraphicsLibrary, {});                                          \
    }                                                                                                                  \
    PKeMetaType* _GetMeta(const Class*) { return _InitMeta(static_cast<const Class*>(nullptr)); }
QG_MESH_TEXTURE_ROW(MeshTextureData, PKeVMeta, 0x6d2f4201u)
QG_MESH_TEXTURE_ROW(MeshTextureSphereData, MeshTextureData, 0x6d2f4202u)
QG_MESH_TEXTURE_ROW(MeshTextureCylinderData, MeshTextureData, 0x6d2f4203u)
QG_MESH_TEXTURE_ROW(MeshTextureBoxData, MeshTextureData, 0x6d2f4204u)
QG_MESH_TEXTURE_ROW(MeshTexturePlaneData, MeshTextureData, 0x6d2f4205u)

#define QG_MESH_TEXTURE_FIELDS(Class)                                                                                  \
    void Class::Save(PKeStream& s) const { PKeSaveFields(this, s); }                                                   \
    void Class::Load(PKeStream& s) { PKeLoadFields(this, s); }                                                         \
    WBxResult Class::Clone(Class* clone, PKeCloneCommander* c) const { return PKeCloneFields(this, clone, c); }
QG_MESH_TEXTURE_FIELDS(MeshTextureData)
QG_MESH_TEXTURE_FIELDS(MeshTextureSphereData)
QG_MESH_TEXTURE_FIELDS(MeshTextureCylinderData)
QG_MESH_TEXTURE_FIELDS(MeshTextureBoxData)
QG_MESH_TEXTURE_FIELDS(MeshTexturePlaneData)

PKeMetaType* MeshTextureSphereData::GetMeta() const { return _GetMeta(this); }
PKeMetaType* MeshTextureCylinderData::GetMeta() const { return _GetMeta(this); }
PKeMetaType* MeshTextureBoxData::GetMeta() const { return _GetMeta(this); }
PKeMetaType* MeshTexturePlaneData::GetMeta() const { return _GetMeta(this); }

// The base class is abstract, so eNone has no record to make and gives null like an unknown value;
// callers must test for it.
MeshTextureData* MeshTextureData::Create(TextureMapType type, const void* owner) {
    switch (type) {
    case eSphere: return MakeNextTo<MeshTextureSphereData>(owner);
    case eCylinder: return MakeNextTo<MeshTextureCylinderData>(owner);
    case eBox: return MakeNextTo<MeshTextureBoxData>(owner);
    case ePlane: return MakeNextTo<MeshTexturePlaneData>(owner);
    default: return nullptr;
    }
}

namespace {

/// `value` over `extent`, or 0 for an extent that gives no share.
double Share(double value, double extent) {
    // A zero extent gives infinity or NaN here, and the caller turns either into 0, so a flat
    // projection still yields finite coordinates.
    const double share = value / extent;
    return std::isfinite(share) ? share : 0.0;
}

/// A count of repetitions, at least one.
double Repetitions(std::int32_t count) { return std::max(count, 1); }

} // namespace

// Points go to projection space by the inverse of the record's matrix. Normals need the inverse
// transpose of that point transform, and the two inversions cancel to leave the plain transpose.
// With a scale of 2 along x, a point's x is halved while a normal's x is doubled, which keeps it
// perpendicular to the surface. Normals are not brought back to unit length; the tests on them
// only compare components with each other.
QGxMeshProjection::QGxMeshProjection(const MeshTextureData& record)
    : m_type(record.GetType()), m_toProjection(record.GetMatrix().inverse()),
      m_normalMatrix(record.GetMatrix().transpose()) {
    // The downcasts rest on GetType alone, so each record class must answer the value paired with
    // it here.
    switch (m_type) {
    case MeshTextureData::eSphere: {
        const auto& sphere = static_cast<const MeshTextureSphereData&>(record);
        // Counts below 1 become 1, so m_around stays a positive whole number, which the seam pass
        // relies on.
        m_around = Repetitions(sphere.GetCount1());
        m_along = Repetitions(sphere.GetCount2());
        break;
    }
    case MeshTextureData::eCylinder: {
        const auto& cylinder = static_cast<const MeshTextureCylinderData&>(record);
        m_second = cylinder.GetPoint();
        m_around = Repetitions(cylinder.GetCount1());
        m_along = Repetitions(cylinder.GetCount2());
        m_capped = cylinder.GetFlag1();
        break;
    }
    case MeshTextureData::eBox: m_second = static_cast<const MeshTextureBoxData&>(record).GetPoint(); break;
    case MeshTextureData::ePlane: {
        const auto& plane = static_cast<const MeshTexturePlaneData&>(record);
        m_first = plane.GetFirstPoint();
        m_second = plane.GetSecondPoint();
        break;
    }
    default: break;
    }
}

BqGeVector3d QGxMeshProjection::NormalAt(const float* normals, std::size_t i) const {
    if (normals == nullptr)
        return {0, 0, 1};
    return m_normalMatrix * BqGeVector3d(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]);
}

bool QGxMeshProjection::OnCap(const BqGeVector3d& n) const {
    // The absolute value admits both ends. A normal of (0, 0.6, 0.8) is on the cap, while one at
    // exactly 45 degrees stays with the side.
    return m_type == MeshTextureData::eCylinder && m_capped && std::abs(n.z) > std::hypot(n.x, n.y);
}

void QGxMeshProjection::Generate(const float* xyz, const float* normals, std::size_t count, float* uvs) const {
    constexpr double kTurn = 2.0 * std::numbers::pi;
    for (std::size_t i = 0; i < count; ++i) {
        const BqGePoint3d q = m_toProjection * BqGePoint3d(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
        const BqGeVector3d n = NormalAt(normals, i);
        double u = 0.0;
        double v = 0.0;
        switch (m_type) {
        case MeshTextureData::eSphere: {
            const double radius = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
            const double angle = std::atan2(q.y, q.x);
            // atan2 answers from minus pi to pi, so negative angles gain a turn and u grows from 0
            // at +x. With 4 repetitions, a point towards -y has angle 3/4 of a turn and u = 3.
            u = m_around * (angle < 0.0 ? angle + kTurn : angle) / kTurn;
            // v is 0 at the +z pole; with 2 repetitions the equator gets 1. The clamp keeps
            // rounding from pushing acos out of its domain, and the centre, which has no
            // direction, takes 0.
            v = radius > 0.0 ? m_along * std::acos(std::clamp(q.z / radius, -1.0, 1.0)) / std::numbers::pi : 0.0;
            break;
        }
        case MeshTextureData::eCylinder:
            if (OnCap(n)) {
                // The disc's bounding square takes the image once, whatever the counts. With both
                // radii 2, the point (1, 1) gives u = 0.75 and v = 0.25.
                u = 0.5 + Share(q.x, 2.0 * m_second.x);
                v = 0.5 - Share(q.y, 2.0 * m_second.y);
            } else {
                // Dividing by the radii first turns an elliptical section into a circle, so the
                // angle is measured on that circle.
                const double angle = std::atan2(Share(q.y, m_second.y), Share(q.x, m_second.x));
                u = m_around * (angle < 0.0 ? angle + kTurn : angle) / kTurn;
                v = m_along * Share(m_second.z - q.z, m_second.z);
            }
            break;
        case MeshTextureData::eBox:
            // Ties go to z first, then to x, so a normal of (0.5, 0.2, 0.5) projects along z.
            if (std::abs(n.z) >= std::max(std::abs(n.x), std::abs(n.y))) {
                u = Share(q.x, m_second.x);
                v = 1.0 - Share(q.y, m_second.y);
            } else if (std::abs(n.x) >= std::abs(n.y)) {
                u = Share(q.y, m_second.y);
                v = 1.0 - Share(q.z, m_second.z);
            } else {
                u = Share(q.x, m_second.x);
                v = 1.0 - Share(q.z, m_second.z);
            }
            break;
        case MeshTextureData::ePlane:
            // For corners (0, 0) and (2, 1), the point (0.5, 0.25) gives u = 0.25 and v = 0.75.
            // Points outside the rectangle run past 0 to 1.
            u = Share(q.x - m_first.x, m_second.x - m_first.x);
            v = Share(m_second.y - q.y, m_second.y - m_first.y);
            break;
        default: break;
        }
        uvs[2 * i] = static_cast<float>(u);
        uvs[2 * i + 1] = static_cast<float>(v);
    }
    if (m_type != MeshTextureData::eSphere && m_type != MeshTextureData::eCylinder)
        return;
    // Round the axis u wraps from m_around back to 0: a triangle whose corners lie on both sides of the seam
    // takes the far side's corners one turn on, so that it does not run the image backwards across itself.
    for (std::size_t t = 0; t + 2 < count; t += 3) {
        float* u = uvs + 2 * t;
        const float lo = std::min({u[0], u[2], u[4]});
        const float hi = std::max({u[0], u[2], u[4]});
        // A span over half the repetitions is taken as a seam crossing. Cap corners hold planar
        // coordinates that do not wrap, so one of them is enough to leave the triangle alone.
        if (hi - lo <= 0.5 * m_around || OnCap(NormalAt(normals, t)) || OnCap(NormalAt(normals, t + 1)) ||
            OnCap(NormalAt(normals, t + 2)))
            continue;
        // With 4 repetitions, corners at 3.8, 3.9 and 0.1 span 3.8, over the limit of 2, so 0.1
        // becomes 4.1. The shift is a whole number of images, so a repeating texture shows the
        // same spot there.
        for (int c = 0; c < 3; ++c)
            if (u[2 * c] < 0.5 * m_around)
                u[2 * c] += static_cast<float>(m_around);
    }
}
