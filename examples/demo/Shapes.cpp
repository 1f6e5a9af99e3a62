/*
 * Builds the demo's solids by appending pieces to one DemoShape: quads, round walls and rings add
 * triangles, while edges and rims are kept apart for the outline. Points and normals grow in step,
 * one normal per point, and a piece reads the point count before it appends, so that its indices
 * start at its own points. Triangles run counter-clockwise seen from the side their normals point
 * to.
 */
#include "examples/demo/Shapes.h"

#include <cmath>
#include <numbers>

namespace {

QGxVector3f Narrow(const BqGeVector3d& v) { return QGxVector3f(v); }

/// Appends a flat quad a-b-c-d (counter-clockwise seen from outside) with normal `n`.
void Quad(DemoShape& s, const BqGePoint3d& a, const BqGePoint3d& b, const BqGePoint3d& c, const BqGePoint3d& d,
          const BqGeVector3d& n) {
    // Each quad brings four points of its own, as corners shared with a neighbour would need two
    // normals. A block's second quad starts at 4 and indexes 4, 5, 6 and 4, 6, 7.
    const auto base = static_cast<std::uint32_t>(s.points.size());
    for (const BqGePoint3d& p : {a, b, c, d}) {
        s.points.push_back(p);
        s.normals.push_back(Narrow(n));
    }
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        s.triangles.push_back(base + i);
}

void Edge(DemoShape& s, const BqGePoint3d& a, const BqGePoint3d& b) {
    s.edges.push_back(a);
    s.edges.push_back(b);
}

BqGePoint3d OnCircle(double radius, double angle, double z) {
    return {radius * std::cos(angle), radius * std::sin(angle), z};
}

/// The outer or inner wall of a round along +z, smooth-shaded; normals point out (`outward`) or in.
void Wall(DemoShape& s, double radius, double z0, double z1, int sides, bool outward) {
    const auto base = static_cast<std::uint32_t>(s.points.size());
    // Runs to `sides` inclusive, so the seam's points exist twice and `nextLo` needs no wrap: 4
    // sides give 5 pairs, 10 points and 8 triangles.
    for (int i = 0; i <= sides; ++i) {
        const double a = 2.0 * std::numbers::pi * i / sides;
        const BqGeVector3d n = BqGeVector3d(std::cos(a), std::sin(a), 0.0) * (outward ? 1.0 : -1.0);
        s.points.push_back(OnCircle(radius, a, z0));
        s.normals.push_back(Narrow(n));
        s.points.push_back(OnCircle(radius, a, z1));
        s.normals.push_back(Narrow(n));
    }
    for (int i = 0; i < sides; ++i) {
        const std::uint32_t lo = base + 2 * i, hi = lo + 1, nextLo = lo + 2, nextHi = lo + 3;
        // The inner wall reverses the order, so its triangles face the axis as its normals do.
        if (outward)
            s.triangles.insert(s.triangles.end(), {lo, nextLo, nextHi, lo, nextHi, hi});
        else
            s.triangles.insert(s.triangles.end(), {lo, hi, nextHi, lo, nextHi, nextLo});
    }
}

/// A flat ring (or disc, for `inner` 0) at height z, facing +z or -z.
void Ring(DemoShape& s, double outer, double inner, double z, int sides, bool up) {
    const BqGeVector3d n(0.0, 0.0, up ? 1.0 : -1.0);
    const auto base = static_cast<std::uint32_t>(s.points.size());
    for (int i = 0; i <= sides; ++i) {
        const double a = 2.0 * std::numbers::pi * i / sides;
        s.points.push_back(OnCircle(outer, a, z));
        s.normals.push_back(Narrow(n));
        // With `inner` 0 all these points fall on the centre, and one of the two triangles per
        // side has no area.
        s.points.push_back(OnCircle(inner, a, z));
        s.normals.push_back(Narrow(n));
    }
    for (int i = 0; i < sides; ++i) {
        const std::uint32_t o = base + 2 * i, in = o + 1, nextO = o + 2, nextIn = o + 3;
        if (up)
            s.triangles.insert(s.triangles.end(), {o, nextO, nextIn, o, nextIn, in});
        else
            s.triangles.insert(s.triangles.end(), {o, in, nextIn, o, nextIn, nextO});
    }
}

} // namespace

void DemoShape::Add(const DemoShape& other, const BqGeMatrix3d& placement) {
    // Taken before the points are appended, to shift the other shape's indices. `other` must not
    // be this same shape, as the loops would grow the vectors they walk.
    const auto base = static_cast<std::uint32_t>(points.size());
    for (const BqGePoint3d& p : other.points)
        points.push_back(placement * p);
    for (const QGxVector3f& n : other.normals)
        normals.push_back(QGxVector3f(placement * n.ToVector3d()));
    for (std::uint32_t i : other.triangles)
        triangles.push_back(base + i);
    for (const BqGePoint3d& p : other.edges)
        edges.push_back(placement * p);
    // The radius is carried over unscaled, which fits only a rigid placement.
    for (const Rim& r : other.rims)
        rims.push_back({placement * r.centre, placement * r.axis, r.radius});
}

DemoShape DemoShapes::Block(const BqGePoint3d& lo, const BqGePoint3d& hi) {
    DemoShape s;
    // Picks a corner by flags, 1 for `hi`: P(1, 0, 1) is (hi.x, lo.y, hi.z). The fixed normals
    // below need `lo` below `hi` on every axis.
    const auto P = [&](int x, int y, int z) { return BqGePoint3d(x ? hi.x : lo.x, y ? hi.y : lo.y, z ? hi.z : lo.z); };
    Quad(s, P(0, 0, 0), P(0, 1, 0), P(1, 1, 0), P(1, 0, 0), {0, 0, -1});
    Quad(s, P(0, 0, 1), P(1, 0, 1), P(1, 1, 1), P(0, 1, 1), {0, 0, 1});
    Quad(s, P(0, 0, 0), P(1, 0, 0), P(1, 0, 1), P(0, 0, 1), {0, -1, 0});
    Quad(s, P(0, 1, 0), P(0, 1, 1), P(1, 1, 1), P(1, 1, 0), {0, 1, 0});
    Quad(s, P(0, 0, 0), P(0, 0, 1), P(0, 1, 1), P(0, 1, 0), {-1, 0, 0});
    Quad(s, P(1, 0, 0), P(1, 1, 0), P(1, 1, 1), P(1, 0, 1), {1, 0, 0});
    // The four pairs of a and b each give one edge along x, y and z, twelve in all.
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            Edge(s, P(0, a, b), P(1, a, b));
            Edge(s, P(a, 0, b), P(a, 1, b));
            Edge(s, P(a, b, 0), P(a, b, 1));
        }
    return s;
}

DemoShape DemoShapes::Cylinder(double radius, double z0, double z1, int sides) {
    DemoShape s;
    Wall(s, radius, z0, z1, sides, true);
    // The caps add points of their own with normals along z, which keeps the crease at the rim
    // sharp beside the smooth wall.
    Ring(s, radius, 0.0, z0, sides, false);
    Ring(s, radius, 0.0, z1, sides, true);
    s.rims.push_back({{0, 0, z0}, {0, 0, 1}, radius});
    s.rims.push_back({{0, 0, z1}, {0, 0, 1}, radius});
    return s;
}

DemoShape DemoShapes::Tube(double radius, double bore, double z0, double z1, int sides) {
    DemoShape s;
    Wall(s, radius, z0, z1, sides, true);
    Wall(s, bore, z0, z1, sides, false);
    Ring(s, radius, bore, z0, sides, false);
    Ring(s, radius, bore, z1, sides, true);
    for (double z : {z0, z1})
        for (double r : {radius, bore})
            s.rims.push_back({{0, 0, z}, {0, 0, 1}, r});
    return s;
}

DemoShape DemoShapes::HexPrism(double acrossFlats, double z0, double z1) {
    DemoShape s;
    // Opposite flats lie r * sqrt(3) apart, so a width of 17.32 puts the corners at radius 10, the
    // first of them on +x.
    const double r = acrossFlats / std::sqrt(3.0); // corner radius
    BqGePoint3d lo[6], hi[6];
    for (int i = 0; i < 6; ++i) {
        const double a = std::numbers::pi / 3.0 * i;
        lo[i] = OnCircle(r, a, z0);
        hi[i] = OnCircle(r, a, z1);
    }
    for (int i = 0; i < 6; ++i) {
        const int j = (i + 1) % 6;
        const double mid = std::numbers::pi / 3.0 * (i + 0.5);
        Quad(s, lo[i], lo[j], hi[j], hi[i], {std::cos(mid), std::sin(mid), 0.0});
        Edge(s, lo[i], lo[j]);
        Edge(s, hi[i], hi[j]);
        Edge(s, lo[i], hi[i]);
    }
    for (bool up : {false, true}) {
        const BqGePoint3d* ring = up ? hi : lo;
        const auto base = static_cast<std::uint32_t>(s.points.size());
        for (int i = 0; i < 6; ++i) {
            s.points.push_back(ring[i]);
            s.normals.push_back(QGxVector3f(0.0f, 0.0f, up ? 1.0f : -1.0f));
        }
        // A fan from corner 0 makes four triangles, 0-1-2 to 0-4-5; the lower cap swaps the last
        // two corners of each to face down.
        for (std::uint32_t i = 1; i + 1 < 6; ++i) {
            if (up)
                s.triangles.insert(s.triangles.end(), {base, base + i, base + i + 1});
            else
                s.triangles.insert(s.triangles.end(), {base, base + i + 1, base + i});
        }
    }
    return s;
}
