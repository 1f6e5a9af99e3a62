#pragma once

#include "qg/Color.h"
#include "qg/Material.h"

#include <cstdint>

class PKeSegment;
class TNxDisplayListNode;
struct DemoShape;

/// Turns tessellated shapes into part nodes: what a host's tessellator hands the library.
namespace DemoParts {
/// A lit material of `colour` with a white highlight of `specular` strength.
QGxMaterial Metal(const QGxColor& colour, float specular, float shininess);
/// A display-list node in `segment` whose list (item id `part`) holds the shape's faces as one mesh in
/// `material`, and an outline list: the feature edges as one line mesh and the rims as circles, drawn
/// thin and dark just in front of the faces.
TNxDisplayListNode* Make(PKeSegment* segment, std::int32_t part, const DemoShape& shape, const QGxMaterial& material);
/// The colour of outlines.
inline constexpr QGxColor kOutlineColour{0.08f, 0.09f, 0.11f, 1.0f};
} // namespace DemoParts
