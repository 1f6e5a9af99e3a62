#pragma once

#include "bqge/Point3d.h"

class ExRootNode;
class PKeDatabase;

/// The dimensioned drawing of the bracket's side: outline, bore and centre lines, and the dimensions with
/// their extension lines, arrows and figures, all made of line, arc, circle and text items in the plane
/// z = 0 (millimetres).
namespace DemoSketch {
/// Registers the sketch's text style (model units) with the library; before building or drawing.
void RegisterTextStyle();
/// Builds the sketch in `document` under its own root, stored with the document.
ExRootNode* Build(PKeDatabase& document);
/// The middle of the figure of the overall width, as built.
BqGePoint3d WidthFigureCentre();
} // namespace DemoSketch
