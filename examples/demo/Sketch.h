#pragma once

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
} // namespace DemoSketch
