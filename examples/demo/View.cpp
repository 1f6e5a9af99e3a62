#include "examples/demo/View.h"

#include "displaylist/SliceOutlineDT.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "displaylist/nodes/DisplayListSelector.h"
#include "displaylist/picking/FrustumContext.h"
#include "examples/HostSelection.h"
#include "examples/demo/Assembly.h"
#include "examples/demo/Parts.h"
#include "graphics/DataUtil.h"
#include "graphics/RenderDataUtil.h"
#include "graphics/decoration/3DIndicatorNode.h"
#include "graphics/decoration/GridPlaneNode.h"
#include "graphics/decoration/GroundPlane.h"
#include "pke/Segment.h"
#include "primattr/ColorMaterialAttrs.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/PrimAttrCtx.h"
#include "qg/DrawState.h"
#include "qg/DrawTargetStack.h"
#include "qg/Light.h"
#include "qg/LineStyle.h"
#include "qg/SlicerCapper.h"
#include "scene/compiled/OccurrenceTree.h"
#include "scene/nodes/InstanceNode.h"
#include "scene/traversal/NodeVisitFilter.h"
#include "scene/traversal/RenderContext.h"
#include "scene/traversal/RetainedRenderVisitor.h"
#include "scene/traversal/SelectionContextBase.h"
#include "scene/traversal/Visitor.h"
#include "win/Window.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

/// Pictures are drawn at this many device pixels a picture pixel, each way.
constexpr int kSupersample = 2;
/// How far from the cursor, in picture pixels, a point pick reaches.
constexpr double kPickPixels = 3.0;
/// The free border round a framed box, as a share of the picture.
constexpr double kMargin = 0.06;
/// The eye's distance from the box's middle, in box radii, for the perspective view.
constexpr double kEyeDistance = 3.4;
/// The nearest depth limit as a share of the farthest, at least.
constexpr double kNearestShare = 0.02;
/// Above any priority a stored attribute has.
constexpr int kHighlightPriority = 1000;
/// The axis indicator's corner square and the triad's extent in it, in picture pixels.
/// The width of a section's outline, in picture pixels.
constexpr float kSectionOutlineWidth = 1.5f;
constexpr int kIndicatorCorner = 140;
constexpr float kIndicatorExtent = 84.0f;

const wchar_t* const kViewClass = L"DemoView";

HWND MakeWindow(int width, int height) {
    static const bool registered = [] {
        WNDCLASSW view{};
        view.lpfnWndProc = DefWindowProcW;
        view.lpszClassName = kViewClass;
        return RegisterClassW(&view) != 0;
    }();
    if (!registered)
        return nullptr;
    return CreateWindowExW(0, kViewClass, nullptr, WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
}

/// The hits of the pick that runs now, whichever view makes it; null between picks.
std::vector<DemoHit>* g_picking = nullptr;

/// Points the part selectors at a view's hits while one of its picks runs.
class PickingScope {
public:
    explicit PickingScope(std::vector<DemoHit>* hits) { g_picking = hits; }
    ~PickingScope() { g_picking = nullptr; }
    PickingScope(const PickingScope&) = delete;
    PickingScope& operator=(const PickingScope&) = delete;
};

/// The host's pick hook on a part: records every item a pick reaches with the occurrence it came through.
class DemoSelector : public TNxDisplayListSelector {
public:
    bool IsPathSelectable(FWxSelectionFilter*, TNxScenePath*) override { return true; }
    bool OnSelection(SmartPtr<TNxSelection>*, TNxDisplayListItem* item, TNxDLSelectionContext* context,
                     BqGePoint3d& hit) override {
        TNxSelectionContextBase* pick = context->GetSelectionContext();
        if (!pick || !pick->Path() || !g_picking)
            return false;
        DemoHit found;
        found.path = *pick->Path();
        found.item = item;
        found.hasPoint = !context->IsUsingAreaSelect();
        if (found.hasPoint)
            found.point = pick->NetXform() * hit; // the item's lists carry no transforms of their own
        g_picking->push_back(found);
        return false;
    }
};

/// A pick as the mouse makes one: a ray through a pixel, or the volume behind a rectangle.
class DemoPickContext : public TNxSelectionContextBase {
public:
    DemoPickContext(TNxGraphicsContext* graphics, const BqGePoint3d& point, const BqGeVector3d& direction,
                    double tolerance)
        : TNxSelectionContextBase(graphics), m_point(point), m_direction(direction), m_tolerance(tolerance) {}
    DemoPickContext(TNxGraphicsContext* graphics, const CRect& rect)
        : TNxSelectionContextBase(graphics), m_area(true), m_rect(rect), m_frustum(rect, graphics->GetDrawTarget()) {}

    BqGePoint3d GetSelectionPoint() override { return m_point; }
    BqGeVector3d GetViewDirection() override { return m_direction; }
    double GetSelectionTol() override { return m_tolerance; }
    bool IsUsingAreaSelect() override { return m_area; }
    bool IsSelectingHidden() override { return true; }
    void GetFrustum(TNxFrustumContext& frustum) override { frustum.SetHalfspaces(m_frustum); }
    CRect GetDeviceRect() override { return m_rect; }

private:
    BqGePoint3d m_point{};
    BqGeVector3d m_direction{0, 0, -1};
    double m_tolerance = 0.0;
    bool m_area = false;
    CRect m_rect{};
    TNxFrustumContext m_frustum{};
};

/// Collects the retained nodes in view, counting the occurrences it meets.
class DemoRetainedVisitor : public TNxRetainedRenderVisitor {
public:
    using TNxRetainedRenderVisitor::TNxRetainedRenderVisitor;
    using TNxRetainedRenderVisitor::Visit;
    void Visit(PKeRef<TNxSceneNode> node) override {
        ++met;
        TNxRetainedRenderVisitor::Visit(node);
    }
    std::size_t met = 0;
};

/// A scene as the slicer-capper sees it: drawn by whatever the view gives it, with the scene's box.
class DemoSectionObject : public QGxSliceCapObject {
public:
    DemoSectionObject(std::function<void()> draw, const BBox& box) : m_draw(std::move(draw)), m_box(box) {}
    void Draw() override { m_draw(); }
    void GetBoundingBox(BqGePoint3d& min, BqGePoint3d& max) const override {
        min = m_box.Min();
        max = m_box.Max();
    }

private:
    std::function<void()> m_draw;
    BBox m_box;
};

/// Draws, at every part it reaches, the outline that a plane cuts from the part's faces: each part's lists
/// are drawn through a slicing surrogate that holds the plane in the part's own space.
class DemoOutlineVisitor : public TNxRenderVisitor {
public:
    DemoOutlineVisitor(TNxRenderContext* context, TNxGraphicsContext* graphics, const BqGePlane& plane)
        : TNxRenderVisitor(context), m_graphics(graphics), m_plane(plane) {}
    using TNxRenderVisitor::Visit;
    // A part node is a group: it may have children of its own.
    void Visit(PKeRef<TNxGroupNode> node) override {
        if (dynamic_cast<TNxDisplayListNode*>(node.GetTarget()))
            Sliced([&] { TNxRenderVisitor::Visit(node); });
        else
            TNxRenderVisitor::Visit(node);
    }

private:
    template <class Draw> void Sliced(Draw draw) {
        BqGePlane local = m_plane;
        local.transformBy(Context()->NetXform().inverse());
        QGxSlicerCapper capper(QGxSlicerCapper::eOnePlane);
        capper.SetPlane(0, local);
        QGxColor colour = DemoParts::kOutlineColour;
        QGxDrawTargetStack& stack = m_graphics->GetDrawTargetStack();
        stack.Push(new TNxSliceOutlineDT(&capper, colour));
        draw();
        delete stack.Pop();
    }

    TNxGraphicsContext* m_graphics = nullptr;
    BqGePlane m_plane;
};

QGxLight Light(QGxLight::EType type, const QGxColor& colour, const BqGeVector3d& direction) {
    QGxLight light;
    light.m_type = type;
    light.m_color = colour;
    light.m_direction = direction.normal();
    light.m_viewSpace = true; // the lights stay where they are on the screen as the camera moves
    return light;
}

} // namespace

DemoView::DemoView(int width, int height) : m_width(width), m_height(height) {
    m_window = MakeWindow(width * kSupersample, height * kSupersample);
    m_graphics = std::make_unique<TNxGraphicsContext>();
    m_ready = m_window && m_graphics->Attach(m_window, true) == 1 && Target();
    if (!m_ready)
        return;
    // A key light from the upper left, a cooler fill from the right, and some ambient light.
    Target()->AddLight(Light(QGxLight::eDirectional, {0.80f, 0.78f, 0.74f, 1.0f}, {0.45f, -0.55f, -1.0f}));
    Target()->AddLight(Light(QGxLight::eDirectional, {0.30f, 0.33f, 0.38f, 1.0f}, {-0.8f, 0.1f, -0.6f}));
    Target()->AddLight(Light(QGxLight::eAmbient, {0.28f, 0.28f, 0.30f, 1.0f}, {0, 0, -1}));
}

DemoView::~DemoView() {
    if (m_graphics)
        m_graphics->SetGroundPlane(nullptr);
    m_indicator = nullptr;
    m_grid = nullptr;
    m_groundPlane.reset();
    m_graphics.reset();
    if (m_window)
        DestroyWindow(m_window);
}

void DemoView::Frame(const BBox& box, const BqGeVector3d& towardsEye, const BqGeVector3d& up, bool perspective) {
    if (box.IsEmpty())
        return; // nothing to look at: the camera stays
    QGxWorldCamera* camera = m_graphics->GetCamera();
    const BqGePoint3d lo = box.Min(), hi = box.Max();
    const BqGePoint3d centre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    const double radius = std::max(lo.distanceTo(hi) / 2, 1e-6);
    const double distance = radius * kEyeDistance;
    camera->SetPerspective(perspective);
    camera->SetView(centre + towardsEye.normal() * distance, centre, up);

    // Fit the field to the box's corners as seen at the target distance, then widen it to the picture.
    const BqGeMatrix3d toView = camera->GetViewingMatrix();
    double l = std::numeric_limits<double>::max(), r = -l, b = l, t = -l;
    for (int i = 0; i < 8; ++i) {
        const BqGePoint3d p = toView * BqGePoint3d(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        const double s = perspective ? distance / -p.z : 1.0;
        l = std::min(l, p.x * s), r = std::max(r, p.x * s);
        b = std::min(b, p.y * s), t = std::max(t, p.y * s);
    }
    const double aspect = static_cast<double>(m_width) / m_height;
    double w = (r - l) / (1 - 2 * kMargin), h = (t - b) / (1 - 2 * kMargin);
    if (w / h < aspect)
        w = h * aspect;
    else
        h = w / aspect;
    const double cx = (l + r) / 2, cy = (b + t) / 2;
    camera->SetFieldOfView(cx - w / 2, cx + w / 2, cy - h / 2, cy + h / 2);
    camera->SetDepthLimits(-(distance - 1.5 * radius), -(distance + 1.5 * radius));
    Target()->SetCamera(*camera);
    m_graphics->MakeCacheInvalid();
}

void DemoView::ReachTo(const BBox& box) {
    if (box.IsEmpty())
        return;
    QGxWorldCamera* camera = m_graphics->GetCamera();
    const BqGeMatrix3d toView = camera->GetViewingMatrix();
    double nearest = std::numeric_limits<double>::max(), farthest = 0.0;
    for (int i = 0; i < 8; ++i) {
        const BqGePoint3d p = toView * BqGePoint3d(i & 1 ? box.Max().x : box.Min().x, i & 2 ? box.Max().y : box.Min().y,
                                                   i & 4 ? box.Max().z : box.Min().z);
        nearest = std::min(nearest, -p.z), farthest = std::max(farthest, -p.z);
    }
    // Depth resolution goes with the ratio of the limits: the near one stays a little way off the eye.
    nearest = std::max(nearest * 0.9, farthest * kNearestShare);
    camera->SetDepthLimits(-nearest, -farthest * 1.01);
    Target()->SetCamera(*camera);
    m_graphics->MakeCacheInvalid();
}

BBox DemoView::BoundsOf(TNxSceneNode* root) {
    TNxBoundsVisitor visitor(m_graphics.get());
    root->Accept(&visitor);
    return visitor.GetBounds();
}

void DemoView::Decorate(const DemoDecorations& decorations) {
    m_decorations = decorations;
    m_background.SetIsUsingGradedBackground(decorations.graded);
    m_background.SetBackgroundColor1(decorations.top);
    m_background.SetBackgroundColor2(decorations.bottom);
    m_graphics->BackGroundStrategy(&m_background);

    m_graphics->SetGroundPlane(nullptr);
    m_grid = nullptr;
    m_groundPlane.reset();
    if (!decorations.ground.IsEmpty()) {
        // The plane lies under the box: z is up, and the view's front looks along +y.
        m_groundPlane = std::make_unique<TNxGroundPlane>(PKeRef<JPxLocalStylesManager>());
        m_groundPlane->SetFrontUpVector({0, 1, 0}, {0, 0, 1});
        m_groundPlane->SetOrientation(TNxRenderParams::GroundPlaneOrientation(0), 0.0);
        m_groundPlane->MinorGridSize(decorations.minorCell);
        m_groundPlane->MajorGridSize(decorations.majorCells);
        m_groundPlane->DisplayGrid(true);
        m_groundPlane->UsePlaneColor(false);
        m_groundPlane->AutoResize(true);
        m_groundPlane->BoundingBox(decorations.ground);
        m_groundPlane->UpdateBounds();
        m_groundPlane->Update();
        m_visualStyle.EnabledGroundPlane(true);
        m_graphics->SetVisualStyle(&m_visualStyle);
        m_graphics->SetGroundPlane(m_groundPlane.get());
        m_grid = PKeRef<TNxGridPlaneNode>(TNxNewIn<TNxGridPlaneNode>(PKe::TransientSegment()));
    }
    m_indicator = nullptr;
    if (decorations.indicator)
        m_indicator = PKeRef<TNx3DIndicatorNode>(
            TNxNewIn<TNx3DIndicatorNode>(PKe::TransientSegment(), kIndicatorExtent * kSupersample));
}

void DemoView::Clear(const QGxColor& background) {
    QGxDrawTarget* target = Target();
    target->SetBackgroundColor(background);
    target->BeginDraw();
    target->Clear();
    if (m_decorations.graded)
        TNxDataUtil::_DrawGradedBackground(&m_background, target);
    if (!m_grid.IsNull()) {
        TNxRenderContext context(m_graphics.get());
        m_grid->Render(&context);
    }
}

void DemoView::Render(TNxSceneNode* root, bool (*drawn)(const TNxDisplayListItem&)) {
    TNxPrimAttrCtx& attrs = m_graphics->GetPrimAttrCtx();
    attrs.SetEnableDrawFunction(drawn);
    TNxRenderContext context(m_graphics.get());
    TNxRenderVisitor visitor(&context);
    root->Accept(&visitor);
    attrs.SetEnableDrawFunction(nullptr);
}

void DemoView::Begin(TNxSceneNode* root, const QGxColor& background) {
    Clear(background);
    Render(root, nullptr);
}

void DemoView::DrawIndicator() {
    if (m_indicator.IsNull())
        return;
    // The triad turns with the view and stands in a square of its own in the lower left corner.
    QGxDrawTarget* target = Target();
    const QGxWorldCamera* view = m_graphics->GetCamera();
    const int side = kIndicatorCorner * kSupersample, height = m_height * kSupersample;
    QGxCamera corner;
    corner.SetPerspective(false);
    corner.SetView(BqGePoint3d::kOrigin - view->GetViewDirection().normal() * 10.0, BqGePoint3d::kOrigin,
                   view->GetUpVector());
    corner.SetFieldOfView(-1.0, 1.0, -1.0, 1.0);
    corner.SetDepthLimits(-8.0, -12.0);
    const QGxStateScope saved(target, QGxState::kCamera | QGxState::kViewport | QGxState::kModelingMatrix);
    target->SetCamera(corner);
    target->SetViewport(CRect(0, height - side, side, height));
    target->SetModelingMatrix(BqGeMatrix3d::kIdentity);
    // Walked as a scene, so that the labels, a child of the triad, are drawn too.
    TNxRenderContext context(m_graphics.get());
    TNxRenderVisitor visitor(&context);
    m_indicator->Accept(&visitor);
}

WBxResult DemoView::Finish(QGxPixels& picture) {
    QGxDrawTarget* target = Target();
    DrawIndicator();
    target->EndDraw();
    QGxPixels full;
    if (WBxResult read = target->ReadPixels(full); !read.IsOk())
        return read;
    // Each picture pixel is the mean of the device pixels it covers.
    picture.m_width = full.m_width / kSupersample;
    picture.m_height = full.m_height / kSupersample;
    picture.m_rgba.assign(static_cast<std::size_t>(picture.m_width) * picture.m_height * 4, 0);
    for (int y = 0; y < picture.m_height; ++y)
        for (int x = 0; x < picture.m_width; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < kSupersample; ++dy)
                    for (int dx = 0; dx < kSupersample; ++dx) {
                        const std::size_t at = (static_cast<std::size_t>(y * kSupersample + dy) * full.m_width +
                                                static_cast<std::size_t>(x * kSupersample + dx)) *
                                                   4 +
                                               c;
                        sum += full.m_rgba[at];
                    }
                picture.m_rgba[(static_cast<std::size_t>(y) * picture.m_width + x) * 4 + c] =
                    static_cast<std::uint8_t>((sum + kSupersample * kSupersample / 2) / (kSupersample * kSupersample));
            }
    return {};
}

WBxResult DemoView::Draw(TNxSceneNode* root, const QGxColor& background, QGxPixels& picture) {
    Begin(root, background);
    return Finish(picture);
}

WBxResult DemoView::DrawHighlighted(TNxSceneNode* root, const QGxColor& background,
                                    const std::vector<Highlight>& highlights, bool (*drawn)(const TNxDisplayListItem&),
                                    QGxPixels& picture) {
    Begin(root, background);
    DrawHighlights(highlights, drawn, [root](const TNxScenePath& path, TNxVisitor* visitor) {
        TNxNodeVisitPathFilter only;
        only.SetPath(path);
        visitor->SetVisitFilter(&only);
        root->Accept(visitor);
        visitor->SetVisitFilter(nullptr);
    });
    return Finish(picture);
}

void DemoView::DrawHighlights(const std::vector<Highlight>& highlights, bool (*drawn)(const TNxDisplayListItem&),
                              const std::function<void(const TNxScenePath&, TNxVisitor*)>& walk) {
    QGxDrawTarget* target = Target();
    TNxPrimAttrCtx& attrs = m_graphics->GetPrimAttrCtx();
    // The second pass meets the first one's depths exactly: it draws the same nodes at the same transforms.
    const QGxStateScope saved(target, QGxState::kDepthFunction);
    target->SetDepthFunction(QGxDrawTarget::eDepthLessOrEqual);
    attrs.SetEnableDrawFunction(drawn);
    for (const Highlight& highlight : highlights) {
        // Above the items' own colours, so that theirs give way.
        const SmartPtr<TNxPrimitiveAttr> colour = TNxNewIn<TNxColorMaterialPrimAttr>(
            PKe::TransientSegment(), QGxMaterial(highlight.colour), kHighlightPriority);
        colour->Apply(target, &attrs);
        TNxRenderContext context(m_graphics.get());
        TNxRenderVisitor visitor(&context);
        walk(highlight.path, &visitor);
        colour->UnApply(target, &attrs);
    }
    attrs.SetEnableDrawFunction(nullptr);
}

WBxResult DemoView::DrawSection(TNxSceneNode* root, const QGxColor& background, const BqGePlane& plane,
                                const QGxMaterial& cap, QGxPixels& picture) {
    Clear(background);
    QGxDrawTarget* target = Target();
    // Outlines drawn into the mask would mark the cap along every edge: there the faces go alone.
    DemoSectionObject scene(
        [this, root, target] {
            Render(root, target->GetDrawTo() == QGxDrawTarget::eDrawToMaskOnly ? &DemoParts::IsFaces : nullptr);
        },
        BoundsOf(root));
    QGxSlicerCapper capper(QGxSlicerCapper::eOnePlane);
    capper.SetPlane(0, plane);
    capper.SetCapMaterial(cap);
    capper.Draw(scene, target);

    // The outline of the cut, over the caps: nothing that the plane keeps lies in front of it.
    TNxPrimAttrCtx& attrs = m_graphics->GetPrimAttrCtx();
    const QGxStateScope saved(target, QGxState::kDepthTest);
    target->EnableDepthTest(false);
    QGxLineStyle line;
    line.SetWidth(kSectionOutlineWidth * kSupersample);
    const SmartPtr<TNxPrimitiveAttr> colour = TNxNewIn<TNxColorMaterialPrimAttr>(
        PKe::TransientSegment(), QGxMaterial(DemoParts::kOutlineColour), kHighlightPriority);
    const SmartPtr<TNxPrimitiveAttr> width =
        TNxNewIn<TNxLineStylePrimAttr>(PKe::TransientSegment(), line, kHighlightPriority);
    colour->Apply(target, &attrs);
    width->Apply(target, &attrs);
    attrs.SetEnableDrawFunction(&DemoParts::IsFaces);
    TNxRenderContext context(m_graphics.get());
    DemoOutlineVisitor outline(&context, m_graphics.get(), plane);
    root->Accept(&outline);
    attrs.SetEnableDrawFunction(nullptr);
    width->UnApply(target, &attrs);
    colour->UnApply(target, &attrs);
    return Finish(picture);
}

TNxOccurrenceTree* DemoView::CompiledTree(TNxGroupNode* root) {
    TNxOccurrenceTree* tree =
        TNxRenderDataUtil::GetOccurrenceTreeVXRSafe(m_graphics.get(), PKeRef<TNxGroupNode>(root), true, true)
            .GetTarget();
    if (!tree || !tree->GetSpatialDBBridge())
        return nullptr;
    if (!tree->IsInitialized())
        tree->Initialize(m_graphics.get());
    return tree;
}

WBxResult DemoView::DrawCompiled(TNxGroupNode* root, const QGxColor& background,
                                 const std::vector<Highlight>& highlights, bool (*drawn)(const TNxDisplayListItem&),
                                 QGxPixels& picture, std::size_t* inView) {
    TNxOccurrenceTree* tree = CompiledTree(root);
    if (!tree)
        return WBxErrorN(1, L"the scene has no compiled tree: the graphics-system module is missing");
    Clear(background);
    TNxRenderContext context(m_graphics.get());
    DemoRetainedVisitor collect(&context);
    if (!collect.Renderer())
        return WBxErrorN(2, L"the graphics system has no retained renderer");
    TNxFrustumContext view(m_graphics->GetCamera(), &collect, nullptr, 0, 0.0);
    tree->TraverseRTree(&collect, &view);
    collect.RetainedRender();
    if (inView)
        *inView = collect.met;
    DrawHighlights(highlights, drawn, [](const TNxScenePath& path, TNxVisitor* visitor) {
        TNxVisitorUtils::VisitUsingOccTree(path, visitor);
    });
    return Finish(picture);
}

std::vector<DemoHit> DemoView::PickCompiledAt(TNxGroupNode* root, int x, int y) {
    m_hits.clear();
    TNxOccurrenceTree* tree = CompiledTree(root);
    if (!tree)
        return {};
    const std::unique_ptr<TNxSelectionContextBase> context =
        RayContext({(x + 0.5) * kSupersample, (y + 0.5) * kSupersample, 0.0});
    ExPickVisitor visitor(context.get());
    const PickingScope picking(&m_hits);
    tree->TraverseRTree(&visitor, context->GetSelectionPoint(), context->GetViewDirection(), context->GetSelectionTol(),
                        0.0, 0.0);
    return TakeHits(true);
}

BqGePoint3d DemoView::PixelOf(const BqGePoint3d& world) const {
    const BqGePoint3d device = Target()->WorldToDevice(world);
    return {device.x / kSupersample, device.y / kSupersample, device.z};
}

std::vector<DemoHit> DemoView::PickAt(TNxSceneNode* root, int x, int y) {
    return Pick(root, false, {(x + 0.5) * kSupersample, (y + 0.5) * kSupersample, 0.0}, {});
}

std::vector<DemoHit> DemoView::PickArea(TNxSceneNode* root, const CRect& rect) {
    const CRect device(rect.left * kSupersample, rect.top * kSupersample, rect.right * kSupersample,
                       rect.bottom * kSupersample);
    return Pick(root, true, {}, device);
}

std::unique_ptr<TNxSelectionContextBase> DemoView::RayContext(const BqGePoint3d& at) {
    QGxDrawTarget* target = Target();
    const BqGePoint3d nearPoint = target->DeviceToWorld(at);
    const BqGePoint3d farPoint = target->DeviceToWorld({at.x, at.y, 1.0});
    const BqGePoint3d aside = target->DeviceToWorld({at.x + kPickPixels * kSupersample, at.y, 0.0});
    return std::make_unique<DemoPickContext>(m_graphics.get(), nearPoint, (farPoint - nearPoint).normal(),
                                             nearPoint.distanceTo(aside));
}

std::vector<DemoHit> DemoView::TakeHits(bool nearestFirst) {
    std::vector<DemoHit> hits = std::move(m_hits);
    m_hits.clear();
    if (nearestFirst) {
        const BqGePoint3d eye = m_graphics->GetCamera()->GetPosition();
        std::stable_sort(hits.begin(), hits.end(), [&](const DemoHit& a, const DemoHit& b) {
            return a.point.distanceTo(eye) < b.point.distanceTo(eye);
        });
    }
    return hits;
}

std::vector<DemoHit> DemoView::Pick(TNxSceneNode* root, bool area, const BqGePoint3d& at, const CRect& rect) {
    m_hits.clear();
    std::unique_ptr<TNxSelectionContextBase> context;
    if (area)
        context = std::make_unique<DemoPickContext>(m_graphics.get(), rect);
    else
        context = RayContext(at);
    ExPickVisitor visitor(context.get());
    const PickingScope picking(&m_hits);
    root->Accept(&visitor);
    return TakeHits(!area);
}

void DemoView::AttachSelectors(TNxSceneNode* root) {
    for (TNxDisplayListNode* part : DemoAssembly::Parts(root))
        part->SetSelector(new DemoSelector());
}
