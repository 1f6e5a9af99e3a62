/*
 * Defines the BqGePoint3d operations that need the complete matrix and plane types; each one
 * delegates to the matrix, vector or plane code.
 */
#include "bqge/Point3d.h"

#include "bqge/Matrix3d.h"
#include "bqge/Plane.h"

BqGePoint3d& BqGePoint3d::transformBy(const BqGeMatrix3d& m) { return *this = m * *this; }

BqGePoint3d& BqGePoint3d::rotateBy(double angle, const BqGeVector3d& axis, const BqGePoint3d& center) {
    return *this = center + (*this - center).rotateBy(angle, axis);
}

BqGePoint3d BqGePoint3d::orthoProject(const BqGePlane& plane) const { return plane.closestPointTo(*this); }
