#include "examples/demo/Sketch.h"

#include "appearance/styles/TextStyleManager.h"
#include "displaylist/core/DisplayListMask.h"
#include "displaylist/items/Arc.h"
#include "displaylist/items/Line.h"
#include "displaylist/items/Text.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "examples/HostNodes.h"
#include "examples/demo/Assembly.h"
#include "graphics/DataUtil.h"
#include "pke/Database.h"
#include "pke/ufr/Rep.h"
#include "primattr/ColorMaterialAttrs.h"
#include "primattr/DrawStateAttrs.h"
#include "qg/LineStyle.h"
#include "qg/TextStyle.h"
#include "scene/SceneManager.h"

#include <cmath>
#include <numbers>

namespace {

/// The text style of the figures: its id in the library's table, stored in every text item.
constexpr std::int32_t kFigureStyle = 700;
constexpr float kFigureHeight = 4.5f; // millimetres
constexpr double kGap = 1.5;          // between a figure, or an extension line, and what it belongs to
constexpr double kOvershoot = 2.5;    // of extension lines beyond the dimension line
constexpr double kArrowLength = 3.5, kArrowHalfWidth = 1.1;

// The bracket's side, as built: a foot 64 × 10, a web 40 wide, a bearing of radius 20 with a bore of
// radius 8.5 whose centre is 60 above the base.
constexpr double kFootHalf = 32, kFootHeight = 10, kWebHalf = 20, kCentreHeight = 60, kBearing = 20, kBore = 8.5;

constexpr double kWidthLine = -12; // the overall width's dimension line

BqGePoint3d P(double x, double y) { return {x, y, 0.0}; }

/// A list for one kind of stroke: colour, width (millimetres on the drawing, as pens are) and pattern.
TNxDisplayList* Layer(PKeSegment* seg, TNxDisplayList* parent, int id, const QGxColor& colour, float width,
                      QGxLineStyle::EPattern pattern = QGxLineStyle::eSolid) {
    auto* list = TNxNewIn<TNxDisplayList>(seg);
    list->PushAttribute(TNxNewIn<TNxColorMaterialPrimAttr>(seg, colour, 1));
    QGxLineStyle pen(width, pattern);
    pen.SetLineDefinition(QGxLineStyle::eModelSpace);
    list->PushAttribute(TNxNewIn<TNxLineStylePrimAttr>(seg, pen, 1));
    parent->Add(list, id);
    return list;
}

void Line(PKeSegment* seg, TNxDisplayList* list, const BqGePoint3d& a, const BqGePoint3d& b) {
    list->Add(TNxNewIn<TNxDisplayListLine>(seg, a, b), static_cast<int>(list->Size()));
}

/// An open arrowhead whose tip is at `tip`, pointing along `dir`.
void Arrow(PKeSegment* seg, TNxDisplayList* list, const BqGePoint3d& tip, const BqGeVector3d& dir) {
    const BqGeVector3d d = dir.normal(), side(-d.y, d.x, 0.0);
    Line(seg, list, tip, tip - d * kArrowLength + side * kArrowHalfWidth);
    Line(seg, list, tip, tip - d * kArrowLength - side * kArrowHalfWidth);
}

/// A figure at `at`, reading along `dir`, on the side `away` of the point. A lower hot spot puts the
/// anchor on the top of the text's box and an upper one on its foot.
void Figure(PKeSegment* seg, TNxDisplayList* list, const wchar_t* text, const BqGePoint3d& at, const BqGeVector3d& dir,
            const BqGeVector3d& away) {
    auto* figure = TNxNewIn<TNxDisplayListText>(seg, WBxString16(text), at, dir);
    figure->SetStyleId(kFigureStyle);
    const BqGeVector3d up(-dir.y, dir.x, 0.0);
    figure->SetHotspot(up.dotProduct(away) >= 0 ? TNxDisplayListText::eUpperMiddle : TNxDisplayListText::eLowerMiddle);
    list->Add(figure, static_cast<int>(list->Size()));
}

/// A linear dimension between two features: extension lines from `from1` and `from2` out to the dimension
/// line, which runs from `to1` to `to2` with arrows at both ends and the figure at its middle.
void Dimension(PKeSegment* seg, TNxDisplayList* list, const BqGePoint3d& from1, const BqGePoint3d& to1,
               const BqGePoint3d& from2, const BqGePoint3d& to2, const wchar_t* text) {
    for (const auto& [from, to] : {std::pair{from1, to1}, std::pair{from2, to2}}) {
        const BqGeVector3d out = (to - from).normal();
        Line(seg, list, from + out * kGap, to + out * kOvershoot);
    }
    Line(seg, list, to1, to2);
    Arrow(seg, list, to1, to1 - to2);
    Arrow(seg, list, to2, to2 - to1);
    const BqGePoint3d middle((to1.x + to2.x) / 2, (to1.y + to2.y) / 2, 0.0);
    const BqGeVector3d away = (to1 - from1).normal();
    BqGeVector3d along = (to2 - to1).normal();
    if (along.x < -1e-9 || (std::fabs(along.x) < 1e-9 && along.y < 0))
        along = along * -1.0; // figures read left to right, or bottom to top
    Figure(seg, list, text, middle + away * kGap, along, away);
}

/// A linear dimension as `Dimension` draws one, but with the figure standing in the dimension line, which
/// breaks round it: a mask list whose one mask item is the figure keeps the lines out of its box.
void InlineDimension(PKeSegment* seg, TNxDisplayList* list, const BqGePoint3d& from1, const BqGePoint3d& to1,
                     const BqGePoint3d& from2, const BqGePoint3d& to2, const wchar_t* text) {
    auto* masked = TNxNewIn<TNxDisplayListMask>(seg);
    list->Add(masked, static_cast<int>(list->Size()));
    const BqGePoint3d middle((to1.x + to2.x) / 2, (to1.y + to2.y) / 2, 0.0);
    BqGeVector3d along = (to2 - to1).normal();
    if (along.x < -1e-9 || (std::fabs(along.x) < 1e-9 && along.y < 0))
        along = along * -1.0;
    auto* figure = TNxNewIn<TNxDisplayListText>(seg, WBxString16(text), middle, along);
    figure->SetStyleId(kFigureStyle);
    figure->SetHotspot(TNxDisplayListText::eCenter);
    masked->Add(figure, 0);
    masked->SetMask(1);
    for (const auto& [from, to] : {std::pair{from1, to1}, std::pair{from2, to2}}) {
        const BqGeVector3d out = (to - from).normal();
        Line(seg, masked, from + out * kGap, to + out * kOvershoot);
    }
    Line(seg, masked, to1, to2);
    Arrow(seg, masked, to1, to1 - to2);
    Arrow(seg, masked, to2, to2 - to1);
}

/// A radial callout: a leader from the circle of `radius` round `centre` at `degrees`, out by `reach`,
/// then a shoulder that carries the figure.
void Callout(PKeSegment* seg, TNxDisplayList* list, const BqGePoint3d& centre, double radius, double degrees,
             double reach, const wchar_t* text) {
    const double a = degrees * std::numbers::pi / 180.0;
    const BqGeVector3d out(std::cos(a), std::sin(a), 0.0);
    const BqGePoint3d tip = centre + out * radius, bend = centre + out * (radius + reach);
    const double shoulder = out.x >= 0 ? 12.0 : -12.0;
    const BqGePoint3d end = bend + BqGeVector3d(shoulder, 0, 0);
    Line(seg, list, tip, bend);
    Line(seg, list, bend, end);
    Arrow(seg, list, tip, out * -1.0);
    Figure(seg, list, text, P((bend.x + end.x) / 2, bend.y + kGap), {1, 0, 0}, {0, 1, 0});
}

} // namespace

BqGePoint3d DemoSketch::WidthFigureCentre() { return P(0, kWidthLine - kGap - kFigureHeight / 2); }

void DemoSketch::RegisterTextStyle() {
    TNxSceneManager* manager = TNxDataUtil::GetSceneManager();
    TNxTextStyleManager* table = manager ? manager->GetTextStyleMgr() : nullptr;
    if (!table)
        return;
    QGxTextStyleTemplate figures;
    figures.SetHeight(kFigureHeight);
    figures.SetFaceName(L"DejaVu Sans");
    figures.SetImplementation(QGxTextStyleTemplate::kFilled);
    table->AddStyle(kFigureStyle, figures);
}

ExRootNode* DemoSketch::Build(PKeDatabase& document) {
    PKeSegment* seg = document.GetSegment();
    auto* node = TNxNewIn<TNxDisplayListNode>(seg);
    TNxDisplayList* sheet = node->GetDisplayList().GetTarget();
    sheet->SetItemID(static_cast<std::int32_t>(DemoPart::kSketch));

    TNxDisplayList* outline = Layer(seg, sheet, 1, {0.08f, 0.09f, 0.12f, 1.0f}, 0.35f);
    const BqGePoint3d corners[] = {
        P(kWebHalf, kCentreHeight), P(kWebHalf, kFootHeight),   P(kFootHalf, kFootHeight), P(kFootHalf, 0),
        P(-kFootHalf, 0),           P(-kFootHalf, kFootHeight), P(-kWebHalf, kFootHeight), P(-kWebHalf, kCentreHeight)};
    for (std::size_t i = 0; i + 1 < std::size(corners); ++i)
        Line(seg, outline, corners[i], corners[i + 1]);
    const BqGePoint3d centre = P(0, kCentreHeight);
    outline->Add(TNxNewIn<TNxDisplayListArc>(
                     seg, BqGeCircArc3d(centre, {0, 0, 1}, {1, 0, 0}, kBearing, 0.0, std::numbers::pi), false),
                 100);
    outline->Add(TNxNewIn<TNxDisplayListCircle>(seg, BqGeCircArc3d(centre, {0, 0, 1}, kBore), false), 101);

    TNxDisplayList* axes = Layer(seg, sheet, 2, {0.78f, 0.18f, 0.16f, 1.0f}, 0.18f, QGxLineStyle::eDotDash);
    Line(seg, axes, P(-kBearing - 6, kCentreHeight), P(kBearing + 6, kCentreHeight));
    Line(seg, axes, P(0, kCentreHeight - kBearing - 6), P(0, kCentreHeight + kBearing + 6));

    TNxDisplayList* dims = Layer(seg, sheet, 3, {0.10f, 0.30f, 0.72f, 1.0f}, 0.18f);
    Dimension(seg, dims, P(-kFootHalf, 0), P(-kFootHalf, kWidthLine), P(kFootHalf, 0), P(kFootHalf, kWidthLine), L"64");
    Dimension(seg, dims, P(-kFootHalf, 0), P(-46, 0), P(-kBearing - 6, kCentreHeight), P(-46, kCentreHeight), L"60");
    Dimension(seg, dims, P(kFootHalf, 0), P(44, 0), P(kFootHalf, kFootHeight), P(44, kFootHeight), L"10");
    InlineDimension(seg, dims, P(-kWebHalf, kCentreHeight), P(-kWebHalf, 92), P(kWebHalf, kCentreHeight),
                    P(kWebHalf, 92), L"40");
    Callout(seg, dims, centre, kBore, 40.0, 26.0, L"\u00D817");
    Callout(seg, dims, centre, kBearing, 140.0, 10.0, L"R20");

    auto* root = ExMake<ExRootNode>(seg);
    root->AddChild(node);
    UFRx::RepOf(&document)->SetRoot(kDemoSketchRoot, PKeRef<TNxSceneNode>(root));
    return root;
}
