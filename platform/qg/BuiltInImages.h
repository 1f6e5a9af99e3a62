#pragma once

#include <cstdint>
#include <memory>

class QGxImage;

/// The library's own marker and texture images, drawn in code and known by resource id. Null for an id
/// the library does not have.
std::unique_ptr<QGxImage> QGxMakeBuiltInImage(std::int32_t resourceId);
