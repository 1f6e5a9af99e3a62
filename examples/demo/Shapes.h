#pragma once

#include "bqge/Matrix3d.h"
#include "bqge/Point3d.h"
#include "qg/Vector3f.h"

#include <cstdint>
#include <vector>

/// A faceted solid as the demo's parts are made of: triangles with a normal at every corner, and the
/// feature edges worth outlining (pairs of points). Coordinates are in millimetres.
struct DemoShape {
    std::vector<BqGePoint3d> points;
    std::vector<QGxVector3f> normals;
    std::vector<std::uint32_t> triangles;
    std::vector<BqGePoint3d> edges;
    /// Circles outlined as circle items: centre, axis, radius.
    struct Rim {
        BqGePoint3d centre;
        BqGeVector3d axis;
        double radius = 0.0;
    };
    std::vector<Rim> rims;

    /// Appends `other` carried by `placement`, a rigid motion (normals turn with it).
    void Add(const DemoShape& other, const BqGeMatrix3d& placement = BqGeMatrix3d::kIdentity);
};

namespace DemoShapes {
/// An axis-aligned block between two corners, flat-shaded, its twelve edges outlined.
DemoShape Block(const BqGePoint3d& low, const BqGePoint3d& high);
/// A cylinder along +z from z0 to z1, smooth sides and flat caps; `sides` facets round. The rims are circles.
DemoShape Cylinder(double radius, double z0, double z1, int sides);
/// A tube along +z: a cylinder with a coaxial bore of `bore` radius, both ends annular.
DemoShape Tube(double radius, double bore, double z0, double z1, int sides);
/// A regular hexagonal prism along +z, `acrossFlats` wide, flat-shaded, every edge outlined.
DemoShape HexPrism(double acrossFlats, double z0, double z1);
} // namespace DemoShapes
