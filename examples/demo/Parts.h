#pragma once

#include "qg/Color.h"
#include "qg/Material.h"

#include <cstdint>

class PKeSegment;
class TNxDisplayListItem;
class TNxDisplayListNode;
struct DemoShape;

/// Turns tessellated shapes into part nodes: what a host's tessellator hands the library.
namespace DemoParts {
/// A lit material of `colour` with a white highlight of `specular` strength.
QGxMaterial Metal(const QGxColor& colour, float specular, float shininess);
/// A display-list node in `segment` whose list (item id `part`) holds the shape's faces as one mesh in
/// `material`, and an outline list: the feature edges as one line mesh, the rims as circles and, for a
/// shape with round faces, a copy of the faces drawn as its silhouette, all thin and dark just in front of
/// the faces.
TNxDisplayListNode* Make(PKeSegment* segment, std::int32_t part, const DemoShape& shape, const QGxMaterial& material);
/// Makes the part's silhouette copy draw its silhouette only. That is a view setting, not stored: a host
/// calls this for every part it loads (`Make` does it for the parts it makes).
void ShowSilhouettes(TNxDisplayListNode* part);
/// Whether an item is a part's faces: what a highlight draws again.
bool IsFaces(const TNxDisplayListItem& item);
/// The colour of outlines.
inline constexpr QGxColor kOutlineColour{0.08f, 0.09f, 0.11f, 1.0f};
} // namespace DemoParts
