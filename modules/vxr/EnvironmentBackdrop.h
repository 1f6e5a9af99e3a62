#pragma once

#include "wbx/String16.h"

#include <cstdint>

class QGxTextureStyle;
class TNxIBLBackDrop;

/// The geometry the module shows around the model for an image-based-lighting environment: a sphere
/// about the backdrop's origin, seen from inside and out, textured with the environment's image as a
/// latitude-longitude map (u along the longitude from +x towards +y, v from the top row at +z to the bottom
/// row at -z). Each vertex also carries the image's colour there, for drawing without textures.
namespace VXREnvironmentBackdrop {

/// Radius of the sphere in the backdrop's own space; the backdrop's scale sizes it.
inline constexpr double kRadius = 1.0;
/// Divisions of the sphere along the longitude and the latitude.
inline constexpr int kSegments = 64;
inline constexpr int kRings = 32;
/// The scene manager's texture style that holds the backdrop images.
inline constexpr std::int32_t kTextureStyle = 43004;

/// The environment's image: `<folder>\<id>` with the first of the extensions .png, .jpg, .jpeg, .bmp,
/// .tga that names a file; empty without an id or a folder, for an id that is a path (with a separator,
/// "." or ".."), or when there is none.
WBxString16 FindImage(const TNxIBLBackDrop& backdrop);

/// Fills the backdrop's geometry for its environment and sets its map type by the image's size. Only
/// latitude-longitude images (twice as wide as high) are shown; for any other image, a missing or
/// damaged one, the backdrop is left without geometry and the answer is false. With `withImage` the
/// image goes into the backdrop texture style (made when the scene manager's table lacks it) and the
/// geometry binds it; without, or without a scene manager, the geometry draws in its vertex colours.
bool Load(TNxIBLBackDrop& backdrop, bool withImage);

/// The scene manager's backdrop texture style, added to its table when missing; null without a scene
/// manager.
QGxTextureStyle* TextureStyle();

} // namespace VXREnvironmentBackdrop
