/*
 * Keeps the settings of a view's ground plane and works out its size and its place in the world.
 * Settings come from a document's scene options, from the defaults or from a preference record,
 * and can be written back to the options. UpdateBounds turns the model box and the grid sizes into
 * the radius and the corners, while Update turns orientation, offset, origin and the front and up
 * directions into the plane, matrix and anchor held in the shared frame object. No setter here
 * calls Update, so it has to be run after changes before the frame is read.
 */
#include "graphics/decoration/GroundPlane.h"

#include "graphics/DataUtil.h"
#include "jp/LocalStylesManager.h"

#include <algorithm>
#include <cmath>

namespace {

/// A remainder this close to a whole cell is a value on the grid that rounding left just below it.
constexpr double kOnGrid = 1e-6;
constexpr double kMaxClampCells = 10.0;
constexpr double kTinyRadius = 1e-6;
constexpr double kMinimumDiameter = 0.0;

bool Usable(double size) { return std::isfinite(size) && size > 0.0; }

/// `value` moved toward zero onto the grid of `cell`.
double Snap(double value, double cell) {
    // The remainder has the sign of the value, so both signs move toward zero: with cells of 2,
    // 7.5 becomes 6 and -7.5 becomes -6. With cells of 0.1, 0.3 leaves almost 0.1 and is kept,
    // where subtracting would give 0.2.
    const double remainder = std::fmod(value, cell);
    if (std::fabs(remainder) >= cell - kOnGrid)
        return value; // already on the grid
    return value - remainder;
}

/// The plane axes, normal and offset term of each orientation, in the frame of the front and up
/// directions; `box` is the model box in that frame (an empty one counts as the origin).
struct Placement {
    BqGeVector3d x, y, n;
    // Points p on the plane satisfy n.p + term = 0.
    double term = 0.0;
};

// The term puts the plane outside the box by the offset, on the side the normal points away from.
// Case 2 has n = +z and offset - lo.z, hence z = lo.z - offset; case 3 has n = -z and offset +
// hi.z, hence z = hi.z + offset. In each case x cross y equals n, which must stay so for Frame to
// yield a right-handed system.
Placement PlacementFor(std::uint32_t orientation, const BBox& box, double offset) {
    const BqGePoint3d lo = box.IsEmpty() ? BqGePoint3d::kOrigin : box.Min();
    const BqGePoint3d hi = box.IsEmpty() ? BqGePoint3d::kOrigin : box.Max();
    switch (orientation) {
    case 1: return {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, offset + hi.y};
    case 2: return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, offset - lo.z};
    case 3: return {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}, offset + hi.z};
    case 4: return {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, offset - lo.x};
    case 5: return {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, offset + hi.x};
    default: return {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, offset - lo.y};
    }
}

// Maps coordinates given along x, y and z from the origin into the frame in which those vectors
// are expressed.
BqGeMatrix3d Frame(const BqGePoint3d& origin, const BqGeVector3d& x, const BqGeVector3d& y, const BqGeVector3d& z) {
    return BqGeMatrix3d::alignCoordSys(BqGePoint3d::kOrigin, BqGeVector3d::kXAxis, BqGeVector3d::kYAxis,
                                       BqGeVector3d::kZAxis, origin, x, y, z);
}

} // namespace

TNxGroundPlane::TNxGroundPlane(PKeRef<JPxLocalStylesManager> manager)
    : m_frame(std::make_unique<TNxGroundPlaneFrame>()) {
    m_frame->owner = this;
    const JPxLocalStylesManager* styles = manager.GetTarget();
    if (styles) {
        SetFrontUpVector(styles->GetFrontView(), styles->GetUpView());
        // Fetches the settings and computes the bounds. The matrix is not computed during
        // construction; that waits for Update.
        UpdateSettings(manager);
        return;
    }
    // Without a document the plane starts from the options a new document would have.
    const JPxSceneOptions defaults;
    m_origin = defaults.GetGroundPlaneOrigin();
    m_offset = defaults.GetGroundPlaneOffset();
    m_usePlaneColor = defaults.GetGroundPlaneUseColor();
    m_planeColor = defaults.GetGroundPlaneColor();
    m_planeColor.a = defaults.GetGroundPlaneOpacity();
    m_displayGrid = defaults.GetGroundPlaneDisplayGrid();
    m_autoResize = defaults.GetGroundPlaneAutoResize();
    m_minorGridSize = defaults.GetGroundPlaneMinor();
    m_majorGridSize = defaults.GetGroundPlaneMajor();
    m_lowerLeft = defaults.GetGroundPlaneLowerLeft();
    m_upperRight = defaults.GetGroundPlaneUpperRight();
    m_reflectance = defaults.GetGroundPlaneReflectivity();
    m_blurAmount = defaults.GetGroundPlaneReflectionBlur();
    m_blurFallOff = defaults.GetGroundPlaneReflectionBlurFallOff();
    UpdateBounds();
}

TNxGroundPlane::~TNxGroundPlane() = default;

// Writes the members directly and not through the clamping setters; UpdateBounds at the end brings
// the corners in line once all values are there. Orientation and radius are not read from the
// options.
void TNxGroundPlane::UpdateSettings(PKeRef<JPxLocalStylesManager> manager) {
    const JPxLocalStylesManager* styles = manager.GetTarget();
    if (!styles)
        return;
    const JPxSceneOptions& options = styles->GetSceneOptions();
    m_origin = options.GetGroundPlaneOrigin();
    m_offset = options.GetGroundPlaneOffset();
    m_usePlaneColor = options.GetGroundPlaneUseColor();
    m_planeColor = options.GetGroundPlaneColor();
    // Has to follow the colour assignment, which overwrites the alpha that holds the opacity.
    m_planeColor.a = options.GetGroundPlaneOpacity();
    m_displayGrid = options.GetGroundPlaneDisplayGrid();
    m_autoResize = options.GetGroundPlaneAutoResize();
    m_minorGridSize = options.GetGroundPlaneMinor();
    m_majorGridSize = options.GetGroundPlaneMajor();
    m_lowerLeft = options.GetGroundPlaneLowerLeft();
    m_upperRight = options.GetGroundPlaneUpperRight();
    m_reflectance = options.GetGroundPlaneReflectivity();
    m_blurAmount = options.GetGroundPlaneReflectionBlur();
    m_blurFallOff = options.GetGroundPlaneReflectionBlurFallOff();
    UpdateBounds();
}

void TNxGroundPlane::SaveGPOptions(PKeRef<JPxLocalStylesManager> manager) const {
    JPxLocalStylesManager* styles = manager.GetTarget();
    if (!styles)
        return;
    // Works on a copy of the current options, so those that do not concern the ground plane keep
    // their values when the copy is assigned back.
    JPxSceneOptions options = styles->GetSceneOptions();
    options.SetGroundPlaneOrigin(m_origin);
    options.SetGroundPlaneOffset(m_offset);
    options.SetGroundPlaneUseColor(m_usePlaneColor);
    options.SetGroundPlaneColor(m_planeColor);
    options.SetGroundPlaneOpacity(m_planeColor.a);
    options.SetGroundPlaneDisplayGrid(m_displayGrid);
    options.SetGroundPlaneAutoResize(m_autoResize);
    options.SetGroundPlaneMinor(m_minorGridSize); // the options keep their size for one that is not usable
    options.SetGroundPlaneMajor(m_majorGridSize);
    options.SetGroundPlaneLowerLeft(m_lowerLeft);
    options.SetGroundPlaneUpperRight(m_upperRight);
    options.SetGroundPlaneReflectivity(m_reflectance);
    options.SetGroundPlaneReflectionBlur(m_blurAmount);
    options.SetGroundPlaneReflectionBlurFallOff(m_blurFallOff);
    styles->GetSceneOptions() = options;
}

void TNxGroundPlane::GetPreference(GroundPlaneSetting* s) const {
    if (!s)
        return;
    s->orientation = static_cast<std::int32_t>(m_orientation);
    s->origin = m_origin;
    // Read through the getter, so under auto-resize the record holds the square of the current
    // radius; SaveGPOptions writes the stored corners instead.
    s->lowerLeft = LowerLeft();
    s->upperRight = UpperRight();
    s->offset = m_offset;
    s->useColor = m_usePlaneColor;
    s->color = m_planeColor;
    s->opacity = m_planeColor.a;
    s->displayGrid = m_displayGrid;
    s->autoResize = m_autoResize;
    s->radius = m_radius;
    s->minorGridSize = m_minorGridSize;
    s->majorGridSize = m_majorGridSize;
    s->reflectance = Reflectance();
    s->blurAmount = m_blurAmount;
    s->blurFallOff = m_blurFallOff;
}

void TNxGroundPlane::LoadPreference(const GroundPlaneSetting& s, PKeRef<JPxLocalStylesManager> manager) {
    m_orientation = TNxRenderParams::GroundPlaneOrientation(static_cast<std::uint32_t>(s.orientation));
    m_offset = s.offset;
    m_origin = s.origin;
    m_usePlaneColor = s.useColor;
    m_planeColor = s.color;
    m_planeColor.a = s.opacity;
    m_displayGrid = s.displayGrid;
    if (s.autoResize != m_autoResize) {
        // Replaces the origin just taken from the record. The anchor from the last Update is the
        // origin that keeps the plane in place when auto-resize is switched off, so this must come
        // after the assignment above.
        m_origin = m_frame->anchor;
        m_autoResize = s.autoResize;
    }
    m_minorGridSize = s.minorGridSize;
    m_majorGridSize = s.majorGridSize;
    m_lowerLeft = s.lowerLeft;
    m_upperRight = s.upperRight;
    Reflectance(s.reflectance);
    m_blurAmount = s.blurAmount;
    m_blurFallOff = s.blurFallOff;
    // A radius in the record counts only in manual mode; under auto-resize UpdateBounds derives it
    // from the box.
    if (!m_autoResize && s.radius != m_radius) {
        m_radius = s.radius;
        UpdateBounds();
    }
    UpdateBounds();
    // Saved after the bounds are updated, so the options receive corners already snapped and
    // widened.
    if (manager.GetTarget())
        SaveGPOptions(manager);
}

void TNxGroundPlane::SetFrontUpVector(const BqGeVector3d& front, const BqGeVector3d& up) {
    if (front.isEqualTo(m_front) && up.isEqualTo(m_up))
        return;
    // Update normalises the cross product of the two, which a zero vector or a parallel pair would
    // leave without a direction. Such input is replaced by looking along -z with y up.
    if (!front.isZeroLength() && !up.isZeroLength() && !front.crossProduct(up).isZeroLength()) {
        m_front = front;
        m_up = up;
    } else {
        m_front = BqGeVector3d(0.0, 0.0, -1.0);
        m_up = BqGeVector3d(0.0, 1.0, 0.0);
    }
}

void TNxGroundPlane::BoundingBox(const BBox& box) {
    // An exact comparison, emptiness included, so that setting the same box again costs no
    // recalculation.
    const bool same = box.IsEmpty() == m_box.IsEmpty() && box.Min().x == m_box.Min().x &&
                      box.Min().y == m_box.Min().y && box.Min().z == m_box.Min().z && box.Max().x == m_box.Max().x &&
                      box.Max().y == m_box.Max().y && box.Max().z == m_box.Max().z;
    if (same)
        return;
    m_box = box;
    UpdateBounds();
}

BqGePoint3d TNxGroundPlane::LowerLeft() const {
    // Auto-resize shows a square around the plane's origin; the stored corner is left as it is for
    // manual mode.
    return m_autoResize ? BqGePoint3d(-m_radius, -m_radius, 0.0) : m_lowerLeft;
}

BqGePoint3d TNxGroundPlane::UpperRight() const {
    return m_autoResize ? BqGePoint3d(m_radius, m_radius, 0.0) : m_upperRight;
}

double TNxGroundPlane::ClampExtent() const {
    if (!HasGrid())
        return 0.0;
    // The least distance of a manual corner from the origin: one major cell, but at most ten minor
    // cells. Minor 2 with major 5 gives 10, with major 50 it gives 20.
    return std::min(static_cast<double>(static_cast<float>(m_majorGridSize)), kMaxClampCells) * m_minorGridSize;
}

bool TNxGroundPlane::HasGrid() const { return Usable(m_minorGridSize); }

void TNxGroundPlane::LowerLeft(const BqGePoint3d& p) {
    const double l = ClampExtent();
    // Keeps the origin between the two corners, which the grid lines and axes rely on. With an
    // extent of 10, an x of -4 becomes -10 and -15 stays.
    m_lowerLeft = BqGePoint3d(std::min(p.x, -l), std::min(p.y, -l), p.z);
}

void TNxGroundPlane::UpperRight(const BqGePoint3d& p) {
    const double l = ClampExtent();
    m_upperRight = BqGePoint3d(std::max(p.x, l), std::max(p.y, l), p.z);
}

void TNxGroundPlane::Opacity(float opacity) { m_planeColor.a = std::clamp(opacity, 0.0f, 1.0f); }

void TNxGroundPlane::AutoResize(bool on) {
    if (on == m_autoResize)
        return;
    // Taken over so that the plane does not jump when auto-resize ends: the anchor lies the offset
    // above the plane, and manual mode subtracts that offset again.
    m_origin = m_frame->anchor;
    m_autoResize = on;
}

void TNxGroundPlane::SetSize(double radius) {
    if (m_autoResize || radius == m_radius)
        return;
    // A radius below 1e-6 does not last: UpdateBounds treats it as unset and derives one from the
    // box.
    m_radius = radius;
    UpdateBounds();
}

void TNxGroundPlane::MinorGridSize(double size) {
    if (size == m_minorGridSize)
        return;
    m_minorGridSize = size;
    UpdateBounds();
    // Getter into clamping setter. In manual mode this applies the new least extent; under
    // auto-resize it copies the square of the new radius into the stored corners, so UpdateBounds
    // has to run first.
    LowerLeft(LowerLeft());
    UpperRight(UpperRight());
}

void TNxGroundPlane::MajorGridSize(std::int32_t cells) {
    if (cells == m_majorGridSize)
        return;
    m_majorGridSize = cells;
    UpdateBounds();
    LowerLeft(LowerLeft());
    UpperRight(UpperRight());
}

std::int32_t TNxGroundPlane::Reflectance() const {
    // Rounded: a percentage stored as a fraction does not always come back whole (0.29 * 100 < 29).
    const double percent = m_reflectance * 100.0;
    // Rounding a value that is not finite has no defined result, so it reads as 0.
    return std::isfinite(percent) ? static_cast<std::int32_t>(std::lround(percent)) : 0;
}

void TNxGroundPlane::SetOrientation(TNxRenderParams::GroundPlaneOrientation orientation, double offset) {
    // Only stored; the plane turns or moves at the next Update.
    m_orientation = orientation;
    m_offset = offset;
}

void TNxGroundPlane::UpdateBounds() {
    const double minor = m_minorGridSize;
    const bool grid = Usable(minor);
    // Manual mode comes here too while its radius is practically zero, and so gets a starting size
    // from the box.
    if (m_autoResize || std::fabs(m_radius) < kTinyRadius) {
        const double d = m_box.IsEmpty() ? kMinimumDiameter : m_box.DiagonalLength();
        m_radius = d * m_sizeFactor / 2.0;
        // Upper limit for the radius: half the box diagonal plus one major cell. With a diagonal
        // of 20, minor 1 and major 10 it is 20, so a size factor of 1.5 gives 15 and a factor of 3
        // is cut from 30 to 20.
        const double e = d / 2.0 + m_majorGridSize * minor;
        const double r = std::min(m_radius, e);
        if (grid) {
            // Rounds to the nearest whole number of cells.
            m_radius = std::trunc(r / minor + 0.5) * minor;
            // An empty box has diameter 0 and would leave no plane at all, so the limit is used
            // instead: minor 1 and major 10 give a radius of 10.
            if (m_radius == 0.0)
                m_radius = std::trunc(e / minor + 0.5) * minor;
        } else {
            // Without a usable cell size there is nothing to round to, and that size may have made
            // the limit infinite.
            m_radius = std::isfinite(r) ? r : 0.0;
        }
    }
    const double l = m_autoResize ? m_radius : ClampExtent();
    if (grid) {
        // Snapping moves corners inward, so the widening below must follow it. With cells of 2 and
        // an extent of 10, an x of -7 snaps to -6 and then becomes -10, while -13 snaps to -12 and
        // stays.
        m_lowerLeft.x = Snap(m_lowerLeft.x, minor);
        m_lowerLeft.y = Snap(m_lowerLeft.y, minor);
        m_upperRight.x = Snap(m_upperRight.x, minor);
        m_upperRight.y = Snap(m_upperRight.y, minor);
    }
    m_lowerLeft.x = std::min(m_lowerLeft.x, -l);
    m_lowerLeft.y = std::min(m_lowerLeft.y, -l);
    m_upperRight.x = std::max(m_upperRight.x, l);
    m_upperRight.y = std::max(m_upperRight.y, l);
}

void TNxGroundPlane::Update() {
    // Builds perpendicular unit axes from front and up, which need not be perpendicular
    // themselves. For front (0, 0, -1) and up (0, 1, 0), s is (1, 0, 0) and u is (0, 1, 0). In
    // this frame x is front, y is up and z is s, so the default orientation is a floor whose
    // normal points up.
    const BqGeVector3d f = m_front.normal();
    const BqGeVector3d s = f.crossProduct(m_up).normal();
    const BqGeVector3d u = s.crossProduct(f).normal();
    const BqGeMatrix3d toWorld = Frame(BqGePoint3d::kOrigin, f, u, s);
    const BqGeMatrix3d toFrame = toWorld.inverse();
    const BqGePoint3d origin = toFrame * m_origin;
    // The box must be in the same frame as the origin, since PlacementFor reads its limits along
    // front, up and side.
    const BBox box = TNxDataUtil::BBoxTransformBy(m_box, toFrame);
    const Placement p = PlacementFor(static_cast<std::uint32_t>(m_orientation), box, m_offset);

    BqGePlane plane;
    BqGeMatrix3d local;
    if (m_autoResize) {
        // Drops the origin along the normal onto the plane given by the term. In the default
        // orientation with origin y = 5, lowest box y = 0 and offset 2, y becomes 5 - (5 + 2) =
        // -2.
        const BqGePoint3d projected = origin - p.n * (p.n.dotProduct(origin - BqGePoint3d::kOrigin) + p.term);
        plane = BqGePlane(projected, p.n);
        local = Frame(projected, p.x, p.y, p.n);
        // In the same example -2 + 2 = 0; manual mode with this origin and the same offset lands
        // on -2 again.
        m_frame->anchor = projected + p.n * m_offset;
    } else {
        // Manual mode ignores the box: the plane passes at the offset behind the origin, measured
        // against the normal.
        const BqGePoint3d q = origin - p.n * m_offset;
        plane = BqGePlane(q, p.n);
        local = Frame(q, p.x, p.y, p.n);
        m_frame->anchor = origin;
    }
    m_frame->plane = plane.transformBy(toWorld);
    // The anchor was left in the front and up frame above; it is stored as a world point because
    // AutoResize and LoadPreference copy it into the origin.
    m_frame->anchor = toWorld * m_frame->anchor;
    // Applied right to left: plane coordinates go into the front and up frame first, then into the
    // world.
    m_frame->matrix = toWorld * local;
}
