/*
 * Creates, hands out and destroys the process-wide scene manager and a global graphics context on
 * a hidden window, and does box, ray and length arithmetic between world and device space. Manager
 * and context are made on first request and kept in static pointers without a lock. A snapshot of
 * the graphics settings decides whether the next manager may keep the existing graphics factory.
 * Making the global context also makes the scene manager, because the context's constructor asks
 * for the factory. The geometry functions keep no state between calls: they map corners or points
 * and work on the results.
 */
#include "graphics/DataUtil.h"

#include "displaylist/data/ImageSet.h"
#include "graphics/GraphicsContext.h"
#include "module/ClientContext.h"
#include "pke/Dump.h"
#include "qg/DrawTarget.h"
#include "qg/DriverSettings.h"
#include "qg/Material.h"
#include "scene/BBox.h"
#include "scene/SceneManager.h"
#include "wbx/Format.h"
#include "wbx/GUID.h"
#include "wbx/Host.h"
#include "win/Module.h"
#include "win/Window.h"

#include <array>
#include <cmath>

namespace {

/// The graphics settings a scene manager was made under.
struct RecordedSettings {
    std::int32_t driverType = 0;
    bool supportOff = false;
    std::int32_t optimisation = 3;
    std::int32_t featureLevel = 0;
    bool multiThreading = false;

    // The multi-threading answer takes the current graphics factory as input, so two snapshots can
    // differ although no user setting changed.
    static RecordedSettings Current() {
        RecordedSettings now;
        now.driverType = QGxDriverSettings::GetHardwareDriverType();
        now.supportOff = GetVXRSupport() == 0;
        now.optimisation = QGxDriverSettings::GetUserOptimizationLevel();
        now.featureLevel = QGxDriverSettings::GetFeatureLevel();
        now.multiThreading =
            Corvane::Graphics::ThreadsLib::IsMultiThreadingEnabled(2, TNxSceneManager::GetGraphicsFactory());
        return now;
    }
    friend bool operator==(const RecordedSettings&, const RecordedSettings&) = default;
};
// Holds the settings of the latest manager and survives its deletion. Before the first manager it
// holds the defaults above, which the first request compares against.
RecordedSettings g_recorded;

/// A hidden window and the graphics context attached to it.
struct DLxGlobalContextInitializer {
    HWND m_window = nullptr;
    TNxGraphicsContext m_context;
};
DLxGlobalContextInitializer* g_globalContext = nullptr;
WBxString16* g_windowClass = nullptr;

// The name is a fresh GUID, so it cannot collide with a class registered elsewhere in the process.
// The static initialiser registers the class once, and later calls return the same pointer into
// the string that g_windowClass owns.
const wchar_t* WindowClassName() {
    static const wchar_t* name = [] {
        g_windowClass = new WBxString16(WBxGUID::Create().ToString());
        WNDCLASSW windowClass{};
        windowClass.style = 0;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.lpszClassName = g_windowClass->c_str();
        RegisterClassW(&windowClass);
        return g_windowClass->c_str();
    }();
    return name;
}

/// At exit: the global context goes, then its window class.
struct ExitCleanup {
    ~ExitCleanup() {
        // A window class cannot be unregistered while a window of it exists, hence the context and
        // its window go first.
        TNxDataUtil::DestroyDLxGlobalContextInitializer();
        if (g_windowClass) {
            UnregisterClassW(g_windowClass->c_str(), GetModuleHandleW(nullptr));
            delete g_windowClass;
            g_windowClass = nullptr;
        }
    }
} g_exitCleanup;

// Compares without a tolerance: an entry off by one rounding step makes the matrix count as a real
// transform.
bool IsExactIdentity(const BqGeMatrix3d& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.entry[r][c] != BqGeMatrix3d::kIdentity.entry[r][c])
                return false;
    return true;
}

// The three low bits of i pick the bound of x, y and z. For i = 5, binary 101, the corner is
// (hi.x, lo.y, hi.z). All eight are needed because a rotation or projection can move any of them
// to an extreme.
template <class F> BBox BoxOfCorners(const BBox& box, F&& map) {
    BBox result;
    const BqGePoint3d& lo = box.Min();
    const BqGePoint3d& hi = box.Max();
    for (int i = 0; i < 8; ++i)
        result.Extend(map(BqGePoint3d(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z)));
    return result;
}

// Converting an out-of-range double to int is undefined, so the value is limited first: 3e9 gives
// 2147483647 and -2.7 gives -2. Infinities and NaN give 0 instead of a limit.
int Truncate(double value) {
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::trunc(std::clamp(value, -2147483648.0, 2147483647.0)));
}

WBxString16 ColorText(const QGxColor& c) {
    return WBx::Format(L"[R=%0.2f, G=%0.2f, B=%0.2f, A=%0.2f]", c.r, c.g, c.b, c.a);
}

} // namespace

// ---- Scene manager ----

TNxSceneManager* TNxDataUtil::GetSceneManager() {
    if (s_pTheSceneManager)
        return s_pTheSceneManager;
    // Runs only when no manager exists, so the factory is never released here under a living one.
    if (!(RecordedSettings::Current() == g_recorded))
        TNxSceneManager::ReleaseGraphicsFactory();
    // The pointer is set before the text styles are filled in, so a nested request made from there
    // finds this manager and does not start a second one.
    s_pTheSceneManager = new TNxSceneManager();
    s_pTheSceneManager->PopulateDefaultTextStyleManager();
    // The snapshot is taken again after construction, because making the manager can change what
    // the settings calls answer.
    g_recorded = RecordedSettings::Current();
    // Without hardware drawing on a server, the draw target of the client's context 0 is
    // registered, if the client, the context and the target all exist.
    if (!s_pTheSceneManager->IsHardware() && WBxUtil::IsServer()) {
        TNxSVxClientContext* client = TNxSVxClientContext::Get();
        TNxGraphicsContext* gc = client ? client->GetGraphicsContext(0) : nullptr;
        if (QGxDrawTarget* target = gc ? gc->GetDrawTarget() : nullptr)
            s_pTheSceneManager->RegisterDrawTarget(target);
    }
    return s_pTheSceneManager;
}

void TNxDataUtil::CloseSceneManager() {
    TNxSceneManager* manager = s_pTheSceneManager;
    // Cleared before the deletion, so code that runs during it and asks for the existing manager
    // gets null and not a half-destroyed object.
    s_pTheSceneManager = nullptr;
    delete manager;
}

QGxFactory* TNxDataUtil::GetGraphicsFactory() {
    // Called for its side effect: it makes the manager and, when the settings have changed, drops
    // the old factory first.
    GetSceneManager();
    return TNxSceneManager::GetGraphicsFactory();
}

// ---- Global graphics context ----

TNxGraphicsContext& TNxDataUtil::GetGlobalGraphicsContext() {
    if (g_globalContext)
        return g_globalContext->m_context;
    const wchar_t* className = WindowClassName();
    auto* holder = new DLxGlobalContextInitializer();
    holder->m_window = CreateWindowExW(0, className, nullptr, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 256,
                                       256, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    holder->m_context.Attach(holder->m_window, false);
    TNxGraphicsContext::RegisterGlobalGC(&holder->m_context);
    // Stored only after attaching and registering, so g_globalContext stays null while the context
    // is being set up.
    g_globalContext = holder;
    return holder->m_context;
}

void TNxDataUtil::DestroyDLxGlobalContextInitializer() {
    DLxGlobalContextInitializer* holder = g_globalContext;
    if (!holder)
        return;
    // Cleared first, so a repeated or nested call finds nothing left to do.
    g_globalContext = nullptr;
    if (holder->m_window)
        PostMessageW(holder->m_window, WM_CLOSE, 0, 0);
    // The set of global contexts holds plain pointers, so the entry is taken out while the context
    // still exists.
    TNxGraphicsContext::UnregisterGlobalGC(&holder->m_context);
    delete holder;
}

// ---- Boxes and rays ----

BBox TNxDataUtil::BBoxTransformBy(const BBox& box, const BqGeMatrix3d& matrix) {
    if (box.IsEmpty() || IsExactIdentity(matrix))
        return box;
    const auto& m = matrix.entry;
    // A bottom row other than (0, 0, 0, 1) means the homogeneous coordinate may vary from corner
    // to corner, so each corner takes the full matrix product.
    if (m[3][0] != 0.0 || m[3][1] != 0.0 || m[3][2] != 0.0 || m[3][3] != 1.0)
        return BoxOfCorners(box, [&](const BqGePoint3d& p) { return matrix * p; });
    // Affine: the homogeneous coordinate of every corner is 1 (or not finite), so nothing is divided, and
    // each coordinate is the product's sum, in its order, of terms taken once per bound of each axis.
    const BqGePoint3d& lo = box.Min();
    const BqGePoint3d& hi = box.Max();
    // First index is the output row, second the bound: 0 for the minimum, 1 for the maximum. The
    // 18 products replace the 72 that eight separate corner products would need.
    double tx[3][2], ty[3][2], tz[3][2];
    for (int r = 0; r < 3; ++r) {
        tx[r][0] = m[r][0] * lo.x;
        tx[r][1] = m[r][0] * hi.x;
        ty[r][0] = m[r][1] * lo.y;
        ty[r][1] = m[r][1] * hi.y;
        tz[r][0] = m[r][2] * lo.z;
        tz[r][1] = m[r][2] * hi.z;
    }
    const auto coordinate = [&](int r, int i) {
        return tx[r][i & 1] + ty[r][(i >> 1) & 1] + tz[r][(i >> 2) & 1] + m[r][3];
    };
    // A rounded sum grows with each of its terms, so over finite terms the least and the greatest corner
    // coordinates are the sums of the least and of the greatest terms: the values the corner loop below
    // finds. Ties take the lower bound's term, as the loop keeps the first corner that reaches a bound; only
    // the sign of a zero can tell them apart, and a zero sum whose terms differ in sign is positive.
    // A term times zero is a zero when the term is finite and not a number otherwise: one sum tests them all.
    double zeros = 0.0;
    for (int r = 0; r < 3; ++r)
        zeros += tx[r][0] * 0.0 + tx[r][1] * 0.0 + ty[r][0] * 0.0 + ty[r][1] * 0.0 + tz[r][0] * 0.0 + tz[r][1] * 0.0 +
                 m[r][3] * 0.0;
    if (zeros == 0.0) {
        // For a row (-1, 0, 0, 10) and x from 2 to 5 the terms are -2 and -5, so lower is -5 + 10
        // = 5 and upper is -2 + 10 = 8: a negative factor swaps the bounds correctly.
        double lower[3], upper[3];
        for (int r = 0; r < 3; ++r) {
            lower[r] =
                std::min(tx[r][0], tx[r][1]) + std::min(ty[r][0], ty[r][1]) + std::min(tz[r][0], tz[r][1]) + m[r][3];
            upper[r] =
                std::max(tx[r][0], tx[r][1]) + std::max(ty[r][0], ty[r][1]) + std::max(tz[r][0], tz[r][1]) + m[r][3];
        }
        BBox result;
        result.Extend(BqGePoint3d(lower[0], lower[1], lower[2]));
        return result.Extend(BqGePoint3d(upper[0], upper[1], upper[2]));
    }
    BBox result;
    for (int i = 0; i < 8; ++i)
        result.Extend(BqGePoint3d(coordinate(0, i), coordinate(1, i), coordinate(2, i)));
    return result;
}

BBox TNxDataUtil::BBoxWorldToDevice(const BBox& box, QGxDrawTarget* target) {
    // Without a target the box comes back unconverted, still in world units.
    if (box.IsEmpty() || !target)
        return box;
    return BoxOfCorners(box, [&](const BqGePoint3d& p) { return target->WorldToDevice(p); });
}

// The z extent is dropped, and y keeps its direction: the smaller y becomes the rectangle's top.
CRect TNxDataUtil::BBoxToCRect(const BBox& box) {
    if (box.IsEmpty())
        return CRect(0, 0, 0, 0);
    return CRect(Truncate(box.Min().x), Truncate(box.Min().y), Truncate(box.Max().x), Truncate(box.Max().y));
}

// In perspective the answer depends on depth, so a probe of known world length is measured in
// pixels at the point. The parallel case measures the device length directly, as it is the same at
// any depth.
double TNxDataUtil::DeviceToWorldAtPoint(QGxDrawTarget* target, double deviceLength, const BqGePoint3d& point) {
    if (!target)
        return 0.0;
    const QGxWorldCamera& camera = target->GetDirectCamera();
    const auto parallel = [&] {
        return target->DeviceToWorld(BqGePoint3d(deviceLength, 0.0, 0.0))
            .distanceTo(target->DeviceToWorld(BqGePoint3d(0.0, 0.0, 0.0)));
    };
    if (camera.GetProjectionType() == QGxCamera::eParallel)
        return parallel();
    const BqGeMatrix3d toWorld = camera.GetViewingMatrix().inverse();
    // The probe runs along the camera's up vector, which lies across the line of sight and so is
    // not foreshortened by pointing at the eye.
    const BqGeVector3d up = toWorld * BqGeVector3d(0.0, 1.0, 0.0);
    const BqGePoint3d eye = toWorld * BqGePoint3d(0.0, 0.0, 0.0);
    // Half the eye distance makes the probe grow with depth, so it covers a similar share of the
    // view near and far.
    const double half = 0.5 * eye.distanceTo(point);
    // At the eye itself no length can be measured along the line of sight.
    if (!(half > 0.0))
        return parallel();
    const BqGePoint3d a = target->WorldToDevice(point);
    const BqGePoint3d b = target->WorldToDevice(point + up * half);
    const double pixels = a.distanceTo(b);
    // The negated comparison also catches NaN, which would otherwise reach the division.
    if (!(pixels > 0.0))
        return parallel();
    // With the eye 10 units away half is 5. If that probe covers 100 pixels there are 20 pixels
    // per unit, and a device length of 10 gives 0.5.
    return deviceLength / (pixels / half);
}

// In perspective the rays fan out from the eye, so the direction depends on the point. In a
// parallel view they all share the view direction and the point is ignored. Without a camera the
// ray looks down -z.
BqGeVector3d TNxDataUtil::GetPickRayDir(const BqGePoint3d& point, const QGxEyepointCamera* camera) {
    if (!camera)
        return BqGeVector3d(0.0, 0.0, -1.0);
    if (camera->GetProjectionType() != QGxCamera::eParallel)
        return (point - camera->GetPosition()).normal();
    return camera->GetViewDirection();
}

bool TNxDataUtil::GetSpanningRay(const BBox& box, const BqGePoint3d& origin, const BqGeVector3d& direction,
                                 BqGePoint3d& entry, BqGePoint3d& exit) {
    static const std::array<BqGeVector3d, 3> kAxes{BqGeVector3d(1.0, 0.0, 0.0), BqGeVector3d(0.0, 1.0, 0.0),
                                                   BqGeVector3d(0.0, 0.0, 1.0)};
    // Planes across the ray's main axis are the ones it meets most squarely, which keeps the
    // intersections well conditioned.
    const int axis = direction.largestElement();
    const BqGeVector3d& normal = kAxes[static_cast<std::size_t>(std::clamp(axis, 0, 2))];
    // For an empty box both planes pass through the origin, so its unset bounds are never used.
    const BqGePoint3d first = box.IsEmpty() ? BqGePoint3d(0.0, 0.0, 0.0) : box.Min();
    const BqGePoint3d second = box.IsEmpty() ? BqGePoint3d(0.0, 0.0, 0.0) : box.Max();
    const bool hitFirst = BqGePlane(first, normal).intersectWith(origin, direction, entry);
    const bool hitSecond = BqGePlane(second, normal).intersectWith(origin, direction, exit);
    // With z planes at 0 and 10 and a ray along -z, the first hit is at 0 and the second at 10.
    // Their difference points against the ray, so they are swapped and entry becomes 10. The
    // points count only when the result is true.
    if ((exit - entry).dotProduct(direction) < 0.0)
        std::swap(entry, exit);
    return hitFirst && hitSecond;
}

// ---- Dumps ----

void TNxDumpUtil::Dump(const WBxString16& name, const QGxColor& color, PKeDumpAttrs& attrs) {
    attrs.AddAttr(name, ColorText(color).Left(255));
}

void TNxDumpUtil::Dump(const WBxString16& name, const QGxMaterial& material, PKeDumpAttrs& attrs) {
    Dump(name + L"_Ambient", material.GetAmbientColor(), attrs);
    Dump(name + L"_Diffuse", material.GetDiffuseColor(), attrs);
    Dump(name + L"_Specular", material.GetSpecularColor(), attrs);
    Dump(name + L"_Emissive", material.GetEmissiveColor(), attrs);
    attrs.AddAttr(name + L"_Shininess", static_cast<double>(material.GetShininess()), 3);
}

// Callers count from 1 and the set from 0, so index 1 reads entry 0. The image starts as null,
// which is the answer when the lookup sets nothing.
QGxImage* TNxDataUtil::GetImageFromSet(const PKeRef<TNxImageSet>& set, std::int32_t index) {
    TNxImageSet* target = set.GetTarget();
    if (target == nullptr)
        return nullptr;
    QGxImage* image = nullptr;
    target->Get(index - 1, image);
    return image;
}
