/*
 * Builds the demo's scenes and reads them back. Build makes one node for each part and places it
 * through instance nodes, and BuildFloor places the whole assembly the same way; both file their
 * root in the document under a key, by which RootOf finds it. Describe and the part queries work
 * from the nodes alone, so they need nothing kept from the build. Transforms apply from right to
 * left: a part is turned in its own space, then moved.
 */
#include "examples/demo/Assembly.h"

#include "displaylist/nodes/DisplayListNode.h"
#include "examples/HostNodes.h"
#include "examples/demo/Decal.h"
#include "examples/demo/Parts.h"
#include "examples/demo/Shapes.h"
#include "pke/Database.h"
#include "pke/ufr/Rep.h"
#include "scene/traversal/Visitor.h"

#include <cmath>
#include <map>
#include <numbers>
#include <set>

namespace {

// Sizes in millimetres. The plate's top is the assembly's floor.
constexpr double kPlateTop = 12.0;
constexpr double kUnitOffset = 80.0;  // bracket units either side of the middle, along x
constexpr double kShaftHeight = 60.0; // above the floor
// Distances from the middle of the foot, so neighbouring bolts stand 34 and 44 apart.
constexpr double kBoltSpacingX = 17.0, kBoltSpacingY = 22.0;
constexpr double kFootHeight = 10.0;
constexpr double kCornerX = 105.0, kCornerY = 55.0;
constexpr int kRoundSides = 48;
/// The nameplate lies this far above the plate's top, clear of it in the depth buffer.
constexpr double kNameplateLift = 0.1;
// The shop floor's stations stand in rows along x, with aisles between them.
constexpr double kStationPitchX = 300.0, kStationPitchY = 220.0;
// Half sizes: the plate is 240 by 140, which at the station pitch leaves aisles 60 wide along x
// and 80 along y.
constexpr double kPlateHalfX = 120.0, kPlateHalfY = 70.0;
// 12 + 60 + 45 = 117. The 45 repeats the outer radius in PulleyShape, so the two must change
// together.
constexpr double kFloorTop = kPlateTop + kShaftHeight + 45.0; // the pulley's top

BqGeMatrix3d Move(double x, double y, double z) { return BqGeMatrix3d::translation({x, y, z}); }
BqGeMatrix3d Turn(double degrees, const BqGeVector3d& axis) {
    return BqGeMatrix3d::rotation(degrees * std::numbers::pi / 180.0, axis);
}
/// Carries +z onto +x: the shaft, the pulley and the bracket's bearing lie along x.
BqGeMatrix3d AlongX() { return Turn(90.0, {0, 1, 0}); }

DemoShape PlateShape() {
    return DemoShapes::Block({-kPlateHalfX, -kPlateHalfY, 0}, {kPlateHalfX, kPlateHalfY, kPlateTop});
}

DemoShape BracketShape() {
    DemoShape s = DemoShapes::Block({-25, -32, 0}, {25, 32, kFootHeight});                             // foot
    s.Add(DemoShapes::Block({-6, -20, kFootHeight}, {6, 20, kShaftHeight}));                           // web
    s.Add(DemoShapes::Tube(20.0, 8.5, -10.0, 10.0, kRoundSides), Move(0, 0, kShaftHeight) * AlongX()); // bearing
    return s;
}

DemoShape ShaftShape() { return DemoShapes::Cylinder(8.0, -115.0, 115.0, kRoundSides); }

DemoShape PulleyShape() {
    DemoShape s = DemoShapes::Tube(45.0, 8.0, -7.0, 7.0, 2 * kRoundSides);
    s.Add(DemoShapes::Tube(15.0, 8.0, -16.0, 16.0, kRoundSides));
    return s;
}

// The underside of the head is at z = 0 and the shank runs down from it, so a placement names the
// surface the bolt sits on. BoltHeadCentre relies on the head's height of 6.
DemoShape BoltShape() {
    DemoShape s = DemoShapes::HexPrism(10.0, 0.0, 6.0);
    s.Add(DemoShapes::Cylinder(3.5, -20.0, 0.0, 16));
    return s;
}

// The table is built on the first call and lasts for the program, so the returned reference stays
// valid. A part without an entry, such as kSketch, makes at() throw.
const QGxMaterial& MaterialOf(DemoPart part) {
    static const std::map<DemoPart, QGxMaterial> materials = {
        {DemoPart::kPlate, DemoParts::Metal({0.46f, 0.52f, 0.60f}, 0.35f, 24.0f)},
        {DemoPart::kBracket, DemoParts::Metal({0.93f, 0.52f, 0.13f}, 0.30f, 32.0f)},
        {DemoPart::kShaft, DemoParts::Metal({0.78f, 0.79f, 0.82f}, 0.80f, 80.0f)},
        {DemoPart::kPulley, DemoParts::Metal({0.12f, 0.55f, 0.58f}, 0.40f, 40.0f)},
        {DemoPart::kBolt, DemoParts::Metal({0.34f, 0.34f, 0.37f}, 0.55f, 48.0f)},
    };
    return materials.at(part);
}

TNxDisplayListNode* MakePart(PKeSegment* segment, DemoPart part, const DemoShape& shape) {
    return DemoParts::Make(segment, static_cast<std::int32_t>(part), shape, MaterialOf(part));
}

// Bolts 1 to 4 go round the foot: (-17, -22), (17, -22), (17, 22), (-17, 22), all on its top at z
// = 10.
BqGePoint3d BoltSpot(int bolt) {
    const double sx = (bolt == 1 || bolt == 4) ? -1.0 : 1.0;
    const double sy = bolt <= 2 ? -1.0 : 1.0;
    return {sx * kBoltSpacingX, sy * kBoltSpacingY, kFootHeight};
}

/// Each bolt turned a little differently, as they come out when tightened.
BqGeMatrix3d BoltPlacement(int bolt) {
    const BqGePoint3d at = BoltSpot(bolt);
    return Move(at.x, at.y, at.z) * Turn(15.0 * bolt, {0, 0, 1});
}

/// Unit 1 stands at -x, unit 2 at +x turned half round, so that the two are mirror images in place.
BqGeMatrix3d UnitPlacement(int unit) {
    // The half turn comes before the move: bolt 3's spot (17, 22, 10) in unit 2 turns to (-17,
    // -22, 10) and lands at (63, -22, 22).
    return unit == 1 ? Move(-kUnitOffset, 0, kPlateTop) : Move(kUnitOffset, 0, kPlateTop) * Turn(180.0, {0, 0, 1});
}

/// Collects the display-list nodes a walk meets.
class PartCollector : public TNxVisitor {
public:
    TNxSceneContext* Context() override { return &context; }
    TNxSceneContext context{nullptr};
    void Visit(PKeRef<TNxGroupNode> node) override {
        auto* part = dynamic_cast<TNxDisplayListNode*>(node.GetTarget());
        if (!part)
            return;
        ++visits;
        // A shared part is met once for each occurrence, so visits counts them all while parts
        // takes it the first time. The vector keeps the order of the walk, which the set, sorted
        // by address, would lose.
        if (seen.insert(part).second)
            parts.push_back(part);
    }
    std::size_t visits = 0;
    std::set<TNxDisplayListNode*> seen;
    std::vector<TNxDisplayListNode*> parts;
};

} // namespace

// Five part nodes serve 17 placements of parts: the plate, two brackets with eight bolts, the
// shaft, the pulley and four corner bolts.
ExRootNode* DemoAssembly::Build(PKeDatabase& document) {
    PKeSegment* seg = document.GetSegment();
    // A part is one display-list node, tessellated once; instance nodes place it wherever it occurs.
    auto Place = [&](TNxSceneNode* what, const BqGeMatrix3d& where) {
        return ExMake<ExInstanceNode>(seg, where, PKeRef<TNxSceneNode>(what));
    };
    TNxDisplayListNode* plate = MakePart(seg, DemoPart::kPlate, PlateShape());
    DemoDecal::AddTo(seg, plate, kPlateTop + kNameplateLift);
    TNxDisplayListNode* bracket = MakePart(seg, DemoPart::kBracket, BracketShape());
    TNxDisplayListNode* shaft = MakePart(seg, DemoPart::kShaft, ShaftShape());
    TNxDisplayListNode* pulley = MakePart(seg, DemoPart::kPulley, PulleyShape());
    TNxDisplayListNode* bolt = MakePart(seg, DemoPart::kBolt, BoltShape());
    auto* unit = TNxNewIn<TNxGroupNode>(seg); // a sub-assembly: the bracket and the four bolts of its foot
    unit->AddChild(Place(bracket, BqGeMatrix3d::kIdentity));
    for (int b = 1; b <= 4; ++b)
        unit->AddChild(Place(bolt, BoltPlacement(b)));

    auto* root = ExMake<ExRootNode>(seg);
    root->AddChild(Place(plate, BqGeMatrix3d::kIdentity));
    for (int u = 1; u <= 2; ++u) // placed twice: every bolt of it occurs twice
        root->AddChild(Place(unit, UnitPlacement(u)));
    // Shared by the shaft and the pulley, which keeps them concentric at z = 72, the height of
    // both bearings.
    const BqGeMatrix3d axis = Move(0, 0, kPlateTop + kShaftHeight) * AlongX();
    root->AddChild(Place(shaft, axis));
    root->AddChild(Place(pulley, axis));
    for (int c = 0; c < 4; ++c) {
        // The low bit of c picks the side in x and the next one the side in y: c = 1 stands at
        // (105, -55), c = 2 at (-105, 55).
        const double x = (c % 2 ? 1 : -1) * kCornerX, y = (c / 2 ? 1 : -1) * kCornerY;
        root->AddChild(Place(bolt, Move(x, y, kPlateTop) * Turn(10.0 * c, {0, 0, 1})));
    }
    UFRx::RepOf(&document)->SetRoot(kDemoAssemblyRoot, PKeRef<TNxSceneNode>(root));
    return root;
}

ExRootNode* DemoAssembly::BuildFloor(PKeDatabase& document, ExRootNode* assembly, int rows, int columns) {
    PKeSegment* seg = document.GetSegment();
    auto* floor = ExMake<ExRootNode>(seg);
    // The order of the children sets the station numbers that Describe gives. They run along a row
    // first: with 10 columns, row 2, column 3 is station 24.
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            floor->AddChild(ExMake<ExInstanceNode>(seg, StationPlacement(row, column), PKeRef<TNxSceneNode>(assembly)));
    UFRx::RepOf(&document)->SetRoot(kDemoFloorRoot, PKeRef<TNxSceneNode>(floor));
    return floor;
}

// Columns run along x and rows along y, both from 0: row 1, column 2 stands at (600, 220, 0).
BqGeMatrix3d DemoAssembly::StationPlacement(int row, int column) {
    return Move(kStationPitchX * column, kStationPitchY * row, 0);
}

// Expects at least one row and one column. Station (0, 0) is centred on the origin, so 2 rows of 3
// columns reach from (-120, -70, 0) to (720, 290, 117).
BBox DemoAssembly::FloorBox(int rows, int columns) {
    return BBox({-kPlateHalfX, -kPlateHalfY, 0.0},
                {kStationPitchX * (columns - 1) + kPlateHalfX, kStationPitchY * (rows - 1) + kPlateHalfY, kFloorTop});
}

ExRootNode* DemoAssembly::RootOf(PKeDatabase& document, std::int32_t key) {
    UFRxRep* rep = UFRx::RepOf(&document);
    // The cast also gives null when the key holds a root of another class.
    return rep ? dynamic_cast<ExRootNode*>(rep->Root(key).GetTarget()) : nullptr;
}

// A null node is allowed and gives 0, which no DemoPart uses.
std::int32_t DemoAssembly::PartOf(const TNxSceneNode* node) {
    const auto* part = dynamic_cast<const TNxDisplayListNode*>(node);
    const TNxDisplayList* list = part ? part->GetDisplayList().GetTarget() : nullptr;
    return list ? list->GetItemID() : 0;
}

const wchar_t* DemoAssembly::PartName(std::int32_t part) {
    // The number may come from a loaded document; one outside the enum matches no case and falls
    // through to the last return.
    switch (static_cast<DemoPart>(part)) {
    case DemoPart::kPlate: return L"base plate";
    case DemoPart::kBracket: return L"bracket";
    case DemoPart::kShaft: return L"shaft";
    case DemoPart::kPulley: return L"pulley";
    case DemoPart::kBolt: return L"bolt";
    case DemoPart::kSketch: return L"sketch";
    }
    return L"unknown part";
}

namespace {
/// What a node is called in an occurrence: a part by its name, a sub-assembly by what it holds.
WBxString16 NameOf(TNxSceneNode* node) {
    // The order of the tests matters: an ExRootNode is a group too, so asking for groups first
    // would call a station a bracket unit.
    if (const std::int32_t part = DemoAssembly::PartOf(node))
        return DemoAssembly::PartName(part);
    if (dynamic_cast<ExRootNode*>(node))
        return L"station";
    if (dynamic_cast<TNxGroupNode*>(node))
        return L"bracket unit";
    return L"node";
}
} // namespace

WBxString16 DemoAssembly::Describe(const TNxScenePath& path) {
    // Entry 0 is the root and entry 1 the first placement. Only on the floor does that one place
    // an ExRootNode; a path with the root alone reads "assembly".
    auto* first = path.Size() > 1 ? dynamic_cast<TNxInstanceNode*>(path[1].GetTarget()) : nullptr;
    const bool onFloor = first && dynamic_cast<ExRootNode*>(first->InstancedNode().GetTarget());
    WBxString16 text = onFloor ? L"floor" : L"assembly";
    for (std::size_t i = 1; i < path.Size(); ++i) {
        auto* placement = dynamic_cast<TNxInstanceNode*>(path[i].GetTarget());
        auto* group = dynamic_cast<TNxGroupNode*>(path[i - 1].GetTarget());
        // Only a placement directly under its group adds a name. For root, unit placement, unit,
        // bolt placement, bolt, entries 1 and 3 do so and the others are skipped.
        if (!placement || !group)
            continue;
        const PKeRef<TNxSceneNode> placed = placement->InstancedNode();
        int number = 0, count = 0;
        // The count runs on past the placement itself, because the total decides whether a number
        // is shown: the only shaft is plain "shaft", while the second bracket unit gets its 2.
        for (const auto& child : group->GetChildren()) {
            auto* other = dynamic_cast<TNxInstanceNode*>(child.GetTarget());
            if (!other || other->InstancedNode() != placed)
                continue;
            ++count;
            if (other == placement)
                number = count;
        }
        text += L" / ";
        text += NameOf(placed.GetTarget());
        if (count > 1)
            text += WBxString16(L" ") + WBxString16(std::to_wstring(number).c_str());
    }
    return text;
}

// A null root gives an empty list; otherwise the parts come in the order the walk first meets
// them.
std::vector<TNxDisplayListNode*> DemoAssembly::Parts(TNxSceneNode* root) {
    PartCollector collector;
    if (root)
        root->Accept(&collector);
    return collector.parts;
}

std::size_t DemoAssembly::CountOccurrences(TNxSceneNode* root) {
    PartCollector collector;
    if (root)
        root->Accept(&collector);
    return collector.visits;
}

BqGePoint3d DemoAssembly::BoltHeadCentre(int unit, int bolt) {
    const BqGePoint3d spot = BoltSpot(bolt);
    // 6 is the height of the bolt's head. Unit 1, bolt 1 gives (-17, -22, 16) in the unit and
    // (-97, -22, 28) in the world; the bolt's own turn leaves this point in place, as it lies on
    // the axis.
    return UnitPlacement(unit) * BqGePoint3d(spot.x, spot.y, spot.z + 6.0);
}
