/*
 * Converts single-precision points and vectors to and from the double-precision geometry types,
 * and gives vectors their length and unit form.
 */
#include "bqge/Point3d.h"
#include "bqge/Vector3d.h"
#include "qg/Point3f.h"
#include "qg/Vector3f.h"

#include <cmath>

QGxPoint3f::QGxPoint3f(const BqGePoint3d& p)
    : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)), z(static_cast<float>(p.z)) {}

BqGePoint3d QGxPoint3f::ToPoint3d() const { return {x, y, z}; }

QGxVector3f::QGxVector3f(const BqGeVector3d& v)
    : x(static_cast<float>(v.x)), y(static_cast<float>(v.y)), z(static_cast<float>(v.z)) {}

BqGeVector3d QGxVector3f::ToVector3d() const { return {x, y, z}; }

float QGxVector3f::Length() const { return std::sqrt(x * x + y * y + z * z); }

QGxVector3f QGxVector3f::Normal() const {
    const float length = Length();
    // Written as a negated comparison so that a NaN length also gives the zero vector instead of a
    // division.
    if (!(length > 0.0f))
        return {};
    return {x / length, y / length, z / length};
}
