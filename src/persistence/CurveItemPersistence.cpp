// Stored forms and meta types of the circular, elliptic and spline curve items.

#include "displaylist/items/Arc.h"
#include "displaylist/items/Arc2.h"
#include "displaylist/items/EllipArc.h"
#include "displaylist/items/EllipArc2.h"
#include "displaylist/items/EllipStrip.h"
#include "displaylist/items/Spline2d.h"
#include "displaylist/items/Spline3d.h"
#include "persistence/MetaTypes.h"
#include "pke/Clone.h"
#include "pke/Containers.h"
#include "pke/Meta.h"
#include "pke/Stowage.h"
#include "pke/Stream.h"

#include <cmath>
#include <numbers>
#include <typeinfo>

// ---- Meta types, a row per class ----

PKeMetaType* _InitMeta(const TNxDisplayListArc*) {
    // The second argument is the stored version. The four rows at 1 (arc, circle, elliptic arc and
    // ellipse) belong to classes with a LoadMigrate below, which reads the older record without a
    // fill flag; the rows at 0 have none. A change to what Save writes needs a higher version here
    // and a migration to match, or Load would misread records already stored.
    return PKeMeta<TNxDisplayListArc>::InitPersistent<TNxDisplayListItem>(
        L"TNxDisplayListArc", 1, 0xF18, {2812193996u, 3263238609u, 2325938272u, 2966318004u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxDisplayListCircle*) {
    return PKeMeta<TNxDisplayListCircle>::InitPersistent<TNxDisplayListItem>(
        L"TNxDisplayListCircle", 1, 0xF18, {2812193997u, 3263238609u, 2325938272u, 2966318004u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxDisplayListEllipArc*) {
    return PKeMeta<TNxDisplayListEllipArc>::InitPersistent<TNxDisplayListItem>(
        L"TNxDisplayListEllipArc", 1, 0xF18, {2950024939u, 3765506513u, 2760312832u, 165471494u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxDisplayListEllipStrip*) {
    // The only row here whose base is not TNxDisplayListItem: the strip extends the elliptic arc's
    // record. Its version, 0, is counted apart from the elliptic arc's 1.
    return PKeMeta<TNxDisplayListEllipStrip>::InitPersistent<TNxDisplayListEllipArc>(
        L"TNxDisplayListEllipStrip", 0, 0xF18, {2186473110u, 215500054u, 2583037758u, 1526536399u}, GetLibraryGUID(),
        {});
}
PKeMetaType* _InitMeta(const TNxDisplayListEllipse*) {
    return PKeMeta<TNxDisplayListEllipse>::InitPersistent<TNxDisplayListItem>(
        L"TNxDisplayListEllipse", 1, 0xF18, {2950024940u, 3765506513u, 2760312832u, 165471494u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxDisplayListSpline3d*) {
    return PKeMeta<TNxDisplayListSpline3d>::InitPersistent<TNxDisplayListItem>(
        L"TNxDisplayListSpline3d", 0, 0xF18, {3550828290u, 3954905553u, 2533535330u, 3663937624u}, GetLibraryGUID(),
        {});
}
PKeMetaType* _InitMeta(const TNxDisplayListArc2*) {
    return PKeMeta<TNxDisplayListArc2>::InitPersistent<TNxDisplayListItem>(
        L"TNxDisplayListArc2", 0, 0xF18, {1264049237u, 628036050u, 3077046368u, 2968209819u}, GetLibraryGUID(), {});
}
PKeMetaType* _InitMeta(const TNxDisplayListEllipArc2*) {
    return PKeMeta<TNxDisplayListEllipArc2>::InitPersistent<TNxDisplayListItem>(
        L"TNxDisplayListEllipArc2", 0, 0xF18, {1264049238u, 628036050u, 3077046368u, 2968209819u}, GetLibraryGUID(),
        {});
}
PKeMetaType* _InitMeta(const TNxDisplayListSpline2d*) {
    return PKeMeta<TNxDisplayListSpline2d>::InitPersistent<TNxDisplayListItem>(
        L"TNxDisplayListSpline2d", 0, 0xF18, {3550828289u, 3954905553u, 2533535330u, 3663937624u}, GetLibraryGUID(),
        {});
}

// The null pointer is never read; its type alone picks the _InitMeta overload. Each _GetMeta runs
// the row again instead of keeping a pointer, so InitPersistent is reached several times for one
// class and has to accept that.
PKeMetaType* _GetMeta(const TNxDisplayListArc*) { return _InitMeta(static_cast<const TNxDisplayListArc*>(nullptr)); }
PKeMetaType* _GetMeta(const TNxDisplayListCircle*) {
    return _InitMeta(static_cast<const TNxDisplayListCircle*>(nullptr));
}
PKeMetaType* _GetMeta(const TNxDisplayListEllipArc*) {
    return _InitMeta(static_cast<const TNxDisplayListEllipArc*>(nullptr));
}
PKeMetaType* _GetMeta(const TNxDisplayListEllipStrip*) {
    return _InitMeta(static_cast<const TNxDisplayListEllipStrip*>(nullptr));
}
PKeMetaType* _GetMeta(const TNxDisplayListEllipse*) {
    return _InitMeta(static_cast<const TNxDisplayListEllipse*>(nullptr));
}
PKeMetaType* _GetMeta(const TNxDisplayListSpline3d*) {
    return _InitMeta(static_cast<const TNxDisplayListSpline3d*>(nullptr));
}
PKeMetaType* _GetMeta(const TNxDisplayListArc2*) { return _InitMeta(static_cast<const TNxDisplayListArc2*>(nullptr)); }
PKeMetaType* _GetMeta(const TNxDisplayListEllipArc2*) {
    return _InitMeta(static_cast<const TNxDisplayListEllipArc2*>(nullptr));
}
PKeMetaType* _GetMeta(const TNxDisplayListSpline2d*) {
    return _InitMeta(static_cast<const TNxDisplayListSpline2d*>(nullptr));
}

// Runs each of the nine rows once. A new curve item needs a line here besides its own _InitMeta
// and _GetMeta. The elliptic arc is listed ahead of the strip, which names it as its base.
void TNxRegisterCurveItemMetaTypes() {
    _InitMeta(static_cast<const TNxDisplayListArc*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListCircle*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListEllipArc*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListEllipse*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListEllipStrip*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListSpline3d*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListArc2*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListEllipArc2*>(nullptr));
    _InitMeta(static_cast<const TNxDisplayListSpline2d*>(nullptr));
}

// ---- Arc ----

void TNxDisplayListArc::Save(PKeStream& s) const {
    // The base part goes first, then the values in a fixed order that LoadArc repeats. Moving one
    // write without its read shifts every value after it.
    PKeSaveBase(this, s);
    PKeSaveData(m_arc.center(), s);
    PKeSaveData(m_arc.normal(), s);
    PKeSaveData(m_arc.refVec(), s);
    s.Write(m_arc.radius());
    s.Write(m_arc.startAng());
    s.Write(m_arc.endAng());
    // The fill flag is the last value, so an older record equals a current one cut off before it.
    // That lets Load and LoadMigrate share LoadArc.
    s.Write(GetFilled());
}

namespace {
/// The arc values every stored version holds.
void LoadArc(PKeStream& s, BqGeCircArc3d& arc) {
    // Everything is read into locals first and handed over in one set call, so the arc is never
    // left with a new centre and an old radius or normal.
    BqGePoint3d center;
    BqGeVector3d normal, refVec;
    double radius = 0, startAng = 0, endAng = 0;
    PKeLoadData(center, s);
    PKeLoadData(normal, s);
    PKeLoadData(refVec, s);
    s.Read(radius);
    s.Read(startAng);
    s.Read(endAng);
    arc.set(center, normal, refVec, radius, startAng, endAng);
}

// A circle's record holds no reference vector and no angles. The three-argument set leaves those
// to the geometry class, so a reference direction chosen by the caller is not carried through a
// save.
void LoadCircle(PKeStream& s, BqGeCircArc3d& circle) {
    BqGePoint3d center;
    BqGeVector3d normal;
    double radius = 0;
    PKeLoadData(center, s);
    PKeLoadData(normal, s);
    s.Read(radius);
    circle.set(center, normal, radius);
}

/// The elliptic values every stored version holds; the full ellipse stores no angles.
void LoadEllipse(PKeStream& s, BqGeEllipArc3d& ellipse, bool withAngles) {
    BqGePoint3d center;
    BqGeVector3d majorAxis, minorAxis;
    double majorRadius = 0, minorRadius = 0, startAng = 0, endAng = 0;
    PKeLoadData(center, s);
    // The radii stand between the centre and the axes, major before minor. The 2D elliptic arc
    // further down stores minor before major, so the two layouts cannot share a reader.
    s.Read(majorRadius);
    s.Read(minorRadius);
    PKeLoadData(majorAxis, s);
    PKeLoadData(minorAxis, s);
    // Must have the same value as in the SaveEllipse call that wrote the record: elliptic arcs
    // pass true, the full ellipse false. A mismatch would read two doubles too many or too few and
    // misplace the fill flag that follows.
    if (withAngles) {
        s.Read(startAng);
        s.Read(endAng);
        ellipse.set(center, majorAxis, minorAxis, majorRadius, minorRadius, startAng, endAng);
    } else {
        ellipse.set(center, majorAxis, minorAxis, majorRadius, minorRadius);
    }
}

void SaveEllipse(PKeStream& s, const BqGeEllipArc3d& ellipse, bool withAngles) {
    PKeSaveData(ellipse.center(), s);
    s.Write(ellipse.majorRadius());
    s.Write(ellipse.minorRadius());
    PKeSaveData(ellipse.majorAxis(), s);
    PKeSaveData(ellipse.minorAxis(), s);
    if (withAngles) {
        s.Write(ellipse.startAng());
        s.Write(ellipse.endAng());
    }
}
} // namespace

void TNxDisplayListArc::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    LoadArc(s, m_arc);
    // Comes after LoadArc, so that whatever the curve derives from the arc comes from the loaded
    // values. It is given the address of this item's own member, not a copy of the arc.
    m_curve.SetCurve(&m_arc);
    bool filled = false;
    s.Read(filled);
    SetFilled(filled);
}

void TNxDisplayListArc::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    LoadArc(s, m_arc);
    m_curve.SetCurve(&m_arc);
    // The older record ends with the arc values, so there is no flag to read. Setting false
    // explicitly keeps the result independent of what the item held before.
    SetFilled(false);
}

WBxResult TNxDisplayListArc::Clone(TNxDisplayListArc* copy, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, copy, commander);
    copy->m_arc = m_arc;
    // The address must be that of the copy's own arc. One inside the source would tie the copy to
    // an object that can be changed or deleted without it.
    copy->m_curve.SetCurve(&copy->m_arc);
    // The flag is set after SetCurve, the same order as in Load.
    copy->m_curve.SetFilled(GetFilled());
    return result;
}

// ---- Circle ----

void TNxDisplayListCircle::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    // The same pattern as the arc: base, geometry, fill flag last, with LoadCircle as the matching
    // reader.
    PKeSaveData(m_circle.center(), s);
    PKeSaveData(m_circle.normal(), s);
    s.Write(m_circle.radius());
    s.Write(GetFilled());
}

void TNxDisplayListCircle::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    LoadCircle(s, m_circle);
    m_curve.SetCurve(&m_circle);
    bool filled = false;
    s.Read(filled);
    SetFilled(filled);
}

void TNxDisplayListCircle::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    LoadCircle(s, m_circle);
    m_curve.SetCurve(&m_circle);
    SetFilled(false);
}

WBxResult TNxDisplayListCircle::Clone(TNxDisplayListCircle* copy, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, copy, commander);
    copy->m_circle = m_circle;
    // Points the copy's curve at the copy's circle, for the same reason as in the arc's Clone.
    copy->m_curve.SetCurve(&copy->m_circle);
    copy->m_curve.SetFilled(GetFilled());
    return result;
}

// ---- Elliptic arc ----

void TNxDisplayListEllipArc::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    // Passes true, as do both loaders of this class, because an elliptic arc has to keep its start
    // and end angles.
    SaveEllipse(s, m_ellipse, true);
    s.Write(GetFilled());
}

void TNxDisplayListEllipArc::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    LoadEllipse(s, m_ellipse, true);
    m_curve.SetCurve(&m_ellipse);
    bool filled = false;
    s.Read(filled);
    SetFilled(filled);
}

void TNxDisplayListEllipArc::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    LoadEllipse(s, m_ellipse, true);
    m_curve.SetCurve(&m_ellipse);
    SetFilled(false);
}

WBxResult TNxDisplayListEllipArc::Clone(TNxDisplayListEllipArc* copy, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, copy, commander);
    copy->m_ellipse = m_ellipse;
    copy->m_curve.SetCurve(&copy->m_ellipse);
    // GetFilled is asked on the source. For a strip it answers with the strip flag, so a strip
    // cloned through here gets that flag on its curve; the strip's own Clone puts this right
    // afterwards.
    copy->m_curve.SetFilled(GetFilled());
    return result;
}

// ---- Elliptic strip ----

// The strip flag is stored twice: inside the elliptic arc's record (through `GetFilled`) and after the
// second arc; the second one is kept.
void TNxDisplayListEllipStrip::Save(PKeStream& s) const { PKeSaveFields(this, s); }
// The strip goes through the PKe...Fields helpers in Save, Load, FixPtrs and Clone, where the
// other items here call the PKe...Base ones and handle their members by hand.
void TNxDisplayListEllipStrip::Load(PKeStream& s) { PKeLoadFields(this, s); }

void TNxDisplayListEllipStrip::FixPtrs(PKeMetaContext& context) {
    // Has to run first: the reference read from the record must be resolved before its target can
    // be examined.
    PKeFixFields(this, context);
    // The second arc is a plain elliptic arc of the strip's own, in no list; the strip deletes it. A record
    // that names anything else (the strip itself, another strip, an item of a list) leaves the strip
    // without a second arc.
    const PKeVMeta* target = m_arc2.GetLoadedTarget();
    // The cast alone is not enough, as a strip is an elliptic arc too and would pass; the typeid
    // comparison demands the exact class. If the target is another strip, the cast succeeds, the
    // types differ and the reference is dropped.
    const auto* arc = dynamic_cast<const TNxDisplayListEllipArc*>(target);
    // A null target skips the whole test and stays null. The order of the conditions matters:
    // `arc` is dereferenced only once it is known not to be null.
    if (target && (!arc || typeid(*arc) != typeid(TNxDisplayListEllipArc) || arc->GetParent().IsNotNull()))
        m_arc2 = nullptr;
}

WBxResult TNxDisplayListEllipStrip::Clone(TNxDisplayListEllipStrip* copy, PKeCloneCommander* commander) const {
    // The second arc is cloned with the strip, so that the copy owns its own.
    const WBxResult result = PKeCloneFields(this, copy, commander);
    // The elliptic arc's cloning copies GetFilled onto the curve, which for a strip is the strip
    // flag. The curve itself must not be filled, so the fill is cleared after the fields are
    // cloned.
    copy->GetCurve().SetFilled(false);
    return result;
}

// ---- Ellipse ----

void TNxDisplayListEllipse::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    // False leaves the angles out: a full ellipse has none to keep. Both loaders below pass false
    // as well.
    SaveEllipse(s, m_ellipse, false);
    s.Write(GetFilled());
}

void TNxDisplayListEllipse::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    LoadEllipse(s, m_ellipse, false);
    m_curve.SetCurve(&m_ellipse);
    bool filled = false;
    s.Read(filled);
    SetFilled(filled);
}

void TNxDisplayListEllipse::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    LoadEllipse(s, m_ellipse, false);
    m_curve.SetCurve(&m_ellipse);
    // As for the other closed and arc items, a record of the older version carries no fill flag.
    SetFilled(false);
}

WBxResult TNxDisplayListEllipse::Clone(TNxDisplayListEllipse* copy, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, copy, commander);
    copy->m_ellipse = m_ellipse;
    // Again the copy's own member, not the source's.
    copy->m_curve.SetCurve(&copy->m_ellipse);
    copy->m_curve.SetFilled(GetFilled());
    return result;
}

// ---- 3D spline ----

void TNxDisplayListSpline3d::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    // The spline is written as one value and no fill flag follows it.
    PKeSaveData(m_spline, s);
}

void TNxDisplayListSpline3d::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    // The curve is not set up here, unlike in the arc loaders; that waits for PostRestore. Until
    // then m_curve does not reflect the loaded spline.
    PKeLoadData(m_spline, s);
}

WBxResult TNxDisplayListSpline3d::PostRestore(PKeMetaContext& context) {
    // The base is restored before the curve is rebuilt, and its result is what the caller gets;
    // SetCurve does not affect it.
    const WBxResult result = PKeRestoreBase(this, context);
    m_curve.SetCurve(&m_spline); // a fresh tessellation of the loaded curve
    return result;
}

WBxResult TNxDisplayListSpline3d::Clone(TNxDisplayListSpline3d* copy, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, copy, commander);
    // No SetCurve follows here, so bringing the copy's curve in line with the spline is left to
    // SetSpline.
    copy->SetSpline(m_spline);
    return result;
}

// ---- 2D arc ----

namespace {
/// The counter-clockwise angle of `p` about the arc's centre from its reference vector, in [0, 2 pi).
double AngleOf(const BqGeCircArc2d& arc, const BqGePoint2d& p) {
    // The cross product goes in as the sine part and the dot product as the cosine part, which
    // gives a signed angle in (-pi, pi]. With the reference vector (1, 0) and a point at (0, -2)
    // from the centre, atan2(-2, 0) is -pi/2.
    const BqGeVector2d ref = arc.refVec().normal();
    const BqGeVector2d v = p - arc.center();
    double a = std::atan2(ref.x * v.y - ref.y * v.x, ref.x * v.x + ref.y * v.y);
    // Moves the lower half turn up: the -pi/2 of that example becomes 3 pi/2.
    if (a < 0)
        a += 2 * std::numbers::pi;
    return a;
}
} // namespace

void TNxDisplayListArc2::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    // The record has no field for direction, and Load builds a counter-clockwise arc. A clockwise
    // arc is therefore rewritten before saving. One that runs from pi/2 down to 0 is stored as 0
    // to pi/2.
    double startAng = m_arc.startAng(), endAng = m_arc.endAng();
    if (m_arc.isClockWise()) {
        // Counter-clockwise from the end point to the start point: the same points.
        const double start = AngleOf(m_arc, m_arc.startPoint());
        // On a closed arc the start and end points coincide, so measuring both would give two
        // equal angles and no sweep. It is stored as a full turn from the start point instead.
        startAng = m_arc.isClosed() ? start : AngleOf(m_arc, m_arc.endPoint());
        endAng = m_arc.isClosed() ? start + 2 * std::numbers::pi : start;
    }
    PKeSaveData(m_arc.center(), s);
    // The angles above are measured from this vector, so it has to be stored with them.
    PKeSaveData(m_arc.refVec(), s);
    s.Write(m_arc.radius());
    s.Write(startAng);
    s.Write(endAng);
}

void TNxDisplayListArc2::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    BqGePoint2d center;
    BqGeVector2d refVec;
    double radius = 0, startAng = 0, endAng = 0;
    PKeLoadData(center, s);
    PKeLoadData(refVec, s);
    s.Read(radius);
    s.Read(startAng);
    s.Read(endAng);
    // False means not clockwise, which holds because Save has already turned such arcs round. An
    // arc that was clockwise comes back over the same points with its start and end exchanged.
    m_arc.set(center, radius, startAng, endAng, refVec, false);
    m_curve.SetCurve(&m_arc);
}

WBxResult TNxDisplayListArc2::Clone(TNxDisplayListArc2* copy, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, copy, commander);
    // The setter takes the place of the assignment and SetCurve pair used for the 3D items.
    copy->SetArc(m_arc);
    return result;
}

// ---- 2D elliptic arc ----

void TNxDisplayListEllipArc2::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    PKeSaveData(m_ellipse.center(), s);
    // Minor comes before major here, for the radii and for the axes, the reverse of SaveEllipse.
    // Load reads them in this order.
    s.Write(m_ellipse.minorRadius());
    s.Write(m_ellipse.majorRadius());
    PKeSaveData(m_ellipse.minorAxis(), s);
    PKeSaveData(m_ellipse.majorAxis(), s);
    s.Write(m_ellipse.startAng());
    s.Write(m_ellipse.endAng());
}

void TNxDisplayListEllipArc2::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    BqGePoint2d center;
    BqGeVector2d majorAxis, minorAxis;
    double majorRadius = 0, minorRadius = 0, startAng = 0, endAng = 0;
    PKeLoadData(center, s);
    s.Read(minorRadius);
    s.Read(majorRadius);
    PKeLoadData(minorAxis, s);
    PKeLoadData(majorAxis, s);
    s.Read(startAng);
    s.Read(endAng);
    // The arguments go major first although the values were read minor first. The pairs have equal
    // types, so an exchange would compile without a warning.
    m_ellipse.set(center, majorAxis, minorAxis, majorRadius, minorRadius, startAng, endAng);
    m_curve.SetCurve(&m_ellipse);
}

WBxResult TNxDisplayListEllipArc2::Clone(TNxDisplayListEllipArc2* copy, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, copy, commander);
    copy->SetArc(m_ellipse);
    return result;
}

// ---- 2D spline ----

void TNxDisplayListSpline2d::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    PKeSaveData(m_spline, s);
}

void TNxDisplayListSpline2d::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    // As with the 3D spline, only the data is read here and PostRestore builds the curve.
    PKeLoadData(m_spline, s);
}

WBxResult TNxDisplayListSpline2d::PostRestore(PKeMetaContext& context) {
    const WBxResult result = PKeRestoreBase(this, context);
    m_curve.SetCurve(&m_spline); // a fresh tessellation of the loaded curve
    return result;
}

WBxResult TNxDisplayListSpline2d::Clone(TNxDisplayListSpline2d* copy, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, copy, commander);
    // SetSpline is relied on to refresh the copy's curve, since PostRestore is not called here.
    copy->SetSpline(m_spline);
    return result;
}
