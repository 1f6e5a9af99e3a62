#pragma once

#include "scene/BBox.h"
#include "scene/traversal/ScenePath.h"
#include "wbx/String16.h"

#include <cstdint>
#include <vector>

class ExRootNode;
class PKeDatabase;
class TNxDisplayListNode;
class TNxSceneNode;

/// The parts of the demo's assembly. Each part is one display-list node, shared by all its occurrences;
/// its list's item id says which part it is, so that a loaded document names its parts too.
enum class DemoPart : std::int32_t { kPlate = 1, kBracket = 2, kShaft = 3, kPulley = 4, kBolt = 5, kSketch = 6 };

/// Where the demo keeps its scenes in a document's occurrence record.
constexpr std::int32_t kDemoAssemblyRoot = 1;
constexpr std::int32_t kDemoSketchRoot = 2;
constexpr std::int32_t kDemoFloorRoot = 3;

namespace DemoAssembly {
/// Builds the assembly in `document`: a base plate, two bracket units (a bracket with four bolts each,
/// one sub-assembly placed twice), a shaft through the brackets, a pulley and four corner bolts. Every
/// part is tessellated once and placed by instance nodes. The root is the document's scene root.
ExRootNode* Build(PKeDatabase& document);
/// Builds the shop floor in `document`: `rows` by `columns` stations, each an instance of the assembly
/// (which must be built already), so that every part of it occurs once a station.
ExRootNode* BuildFloor(PKeDatabase& document, ExRootNode* assembly, int rows, int columns);
/// The world box of the stations from (0, 0) to (`rows` - 1, `columns` - 1), as built.
BBox FloorBox(int rows, int columns);
/// Where the station at `row`, `column` stands: the placement of its assembly.
BqGeMatrix3d StationPlacement(int row, int column);
/// The scene under `key` of a document, built or loaded; null when there is none.
ExRootNode* RootOf(PKeDatabase& document, std::int32_t key);
/// The part a display-list node holds, from its list's item id; 0 for anything else.
std::int32_t PartOf(const TNxSceneNode* node);
/// "base plate", "bracket", …
const wchar_t* PartName(std::int32_t part);
/// The occurrence a path names, from the root down: each placement by what it places and its number
/// among the placements of the same thing in its group ("assembly / bracket unit 2 / bolt 3"); on the shop
/// floor, the stations come first ("floor / station 57 / pulley").
WBxString16 Describe(const TNxScenePath& path);
/// The distinct part nodes below `root`.
std::vector<TNxDisplayListNode*> Parts(TNxSceneNode* root);
/// How many occurrences of parts the scene below `root` holds.
std::size_t CountOccurrences(TNxSceneNode* root);
/// The world point at the middle of the top of bolt `bolt` (1 to 4) of bracket unit `unit` (1 or 2), as
/// built; where the demo aims its point pick.
BqGePoint3d BoltHeadCentre(int unit, int bolt);
} // namespace DemoAssembly
