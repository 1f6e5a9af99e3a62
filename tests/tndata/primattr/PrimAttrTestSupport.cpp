/*
 * Turns what is drawn under an attribute or an attribute stack into text, so that tests can
 * compare drawings as strings. Both DrawnUnder overloads pass Draw a callable that applies, draws
 * and undoes on one target and one context. Draw then prints the context's flags, the recorded
 * primitives with their states, the events and the depths left over. The fixture part registers
 * the meta types before it makes the document whose segment holds the tests' objects.
 */
#include "tndata/primattr/PrimAttrTestSupport.h"

#include "graphics/DataUtil.h"
#include "qg/Device.h"
#include "qg/Point3f.h"
#include "scene/SceneManager.h"

#include <sstream>

PKeMetaType* _InitMeta(const PaHolder*) {
    // Static, so the address passed to InitPersistent stays valid for the rest of the run.
    static const WBxGUID library = PKeGUIDWords{0x7e57a770u, 1, 2, 3}.ToGUID();
    return PKeMeta<PaHolder>::InitPersistent<PKeIDed>(L"PaHolder", 0, 0xF18, {0x7e57a771u, 1, 2, 3}, &library, {});
}

void PrimAttrTest::SetUp() {
    TNxRegisterMetaTypes();
    _InitMeta(static_cast<const PaHolder*>(nullptr));
    doc = std::make_unique<PKeDatabase>(L"primattr-test-doc");
}

void PrimAttrTest::TearDown() {
    // The document is still alive at this point; it is destroyed with the fixture object, after
    // TearDown has run.
    if (TNxDataUtil::ExistingSceneManager())
        TNxSceneManager::TerminateClass();
}

void PrimAttrTest::SetUpTarget(RecordingDrawTarget& target, bool perspective) {
    target.SetViewport(CRect(0, 0, 800, 600));
    QGxWorldCamera camera;
    camera.SetView(BqGePoint3d(0, 0, 10), BqGePoint3d(0, 0, 0), BqGeVector3d(0, 1, 0));
    // The extents 8 by 6 have the 4:3 ratio of the 800 by 600 viewport, so shapes are not
    // stretched. The eye is 10 away from the origin, which falls between the depth limits -1 and
    // -100.
    camera.SetViewExtents(8.0, 6.0);
    camera.SetDepthLimits(-1.0, -100.0);
    camera.SetPerspective(perspective);
    target.SetCamera(camera);
}

namespace {
class DeviceTarget : public RecordingDrawTarget {
public:
    QGxDevice* device = nullptr;
    QGxDevice* GetDevice() override { return device; }
};

void Describe(std::ostringstream& out, const QGxColor& c) { out << c.r << ',' << c.g << ',' << c.b << ',' << c.a; }
void Describe(std::ostringstream& out, const QGxMaterial& m) {
    for (const QGxColor* c :
         {&m.GetAmbientColor(), &m.GetDiffuseColor(), &m.GetSpecularColor(), &m.GetEmissiveColor()}) {
        Describe(out, *c);
        out << ';';
    }
    out << m.GetShininess();
}

template <class Drawable> std::string Draw(Drawable&& applyAndUndo, QGxDevice* device) {
    DeviceTarget target;
    target.device = device;
    PrimAttrTest::SetUpTarget(target);
    TNxPrimAttrCtx ctx;
    applyAndUndo(target, ctx, [&] {
        target.DrawLine(BqGePoint3d(0, 0, 0), BqGePoint3d(1, 2, 0));
        const QGxPoint3f tri[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        target.DrawTriangles(std::span<const QGxPoint3f>(tri), {}, {}, {});
        target.DrawMarker2D(BqGePoint3d(0.5, 0.5, 0), 1, 1.0f, true);
    });
    std::ostringstream out;
    // Nine significant digits are enough to tell any two different floats apart, so unequal float
    // state gives unequal text.
    out.precision(9);
    // Read after the undo, so these flags show what the attribute left behind in the context, not
    // what held while drawing.
    out << "visible " << ctx.IsVisible() << " selectable " << ctx.IsSelectable() << " printable " << ctx.IsPrintable()
        << '\n';
    for (const RecordedPrimitive& p : target.m_primitives) {
        const QGxDrawState& s = p.m_state;
        out << p.m_call << ':';
        for (const BqGePoint3d& w : p.m_world)
            out << ' ' << w.x << ',' << w.y << ',' << w.z;
        out << "\n  color ";
        Describe(out, s.m_color);
        out << " enabled " << s.m_colorEnabled << " material ";
        Describe(out, s.m_material);
        const QGxLineStyle& l = s.m_lineStyle;
        out << "\n  line " << l.GetPattern() << ' ' << l.GetWidth() << ' ' << l.GetLineDefinition() << ' '
            << l.GetScale() << ' ' << l.GetScalePatternBaseWidth() << ' ' << l.GetClientPatternId() << " dashes";
        for (double d : l.GetDashPattern())
            out << ' ' << d;
        // The marker style is printed as set or not set, because its address would make the texts
        // of equal drawings differ.
        out << "\n  cull " << s.m_cullFace << " depth " << s.m_depthWrite << ' ' << s.m_depthPriority << ' '
            << s.m_depthNear << ' ' << s.m_depthFar << " transparency " << s.m_transparency << " marker "
            << (s.m_markerStyle != nullptr) << " slicing " << s.m_slicing;
        // Slots with the handle -1 are left out, so the text holds just the planes in use, in slot
        // order.
        for (int i = 0; i < kQGxMaxSlicingPlanes; ++i)
            if (s.m_slicingPlanes[i].m_handle != -1) {
                const BqGePlane& plane = s.m_slicingPlanes[i].m_plane;
                out << " [" << plane.pointOnPlane().x << ',' << plane.pointOnPlane().y << ',' << plane.pointOnPlane().z
                    << ' ' << plane.normal().x << ',' << plane.normal().y << ',' << plane.normal().z << ']';
            }
        out << '\n';
    }
    for (const std::string& e : target.m_events)
        out << e << '\n';
    // An Apply that is matched by its UnApply leaves both depths at 0.
    out << "depth after " << target.GetPushDepth() << " undo " << ctx.GetUndoDepth() << '\n';
    return out.str();
}
} // namespace

std::string DrawnUnder(TNxPrimitiveAttr* attr, QGxDevice* device) {
    return Draw(
        [attr](QGxDrawTarget& t, TNxPrimAttrCtx& ctx, auto draw) {
            attr->Apply(&t, &ctx);
            draw();
            attr->UnApply(&t, &ctx);
        },
        device);
}

std::string DrawnUnder(TNxPrimAttrStack* stack, QGxDevice* device) {
    return Draw(
        [stack](QGxDrawTarget& t, TNxPrimAttrCtx& ctx, auto draw) {
            stack->Apply(&t, &ctx);
            draw();
            stack->UnApply(&t, &ctx);
        },
        device);
}
