// The example of README.md, compiled as it stands there, so that it keeps up with the library's headers.
// The build copies it out of the README into ReadmeExample.inc; the helpers it calls are the demo's own
// (examples/demo/Assembly.cpp). It is compiled, never linked.
#include "displaylist/core/DisplayListItem.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "examples/HostNodes.h"
#include "examples/demo/Assembly.h"
#include "examples/demo/Shapes.h"
#include "examples/demo/View.h"
#include "scene/nodes/GroupNode.h"

TNxDisplayListNode* MakePart(PKeSegment* segment, DemoPart part, const DemoShape& shape);
DemoShape BracketShape();
DemoShape BoltShape();
BqGeMatrix3d BoltPlacement(int bolt);
BqGeMatrix3d UnitPlacement(int unit);

void ReadmeExample(PKeSegment* seg, ExRootNode* root, ExRootNode* floor, DemoView& view, int x, int y) {
#include "ReadmeExample.inc"
}
