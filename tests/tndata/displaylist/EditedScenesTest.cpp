// Random scenes under random edits: after every edit, picks and boxes are set against a brute-force answer
// computed from what the scene draws as it stands. Each run is driven by a seed, which a failure names.

#include "appearance/preferences/DisplayPreferences.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/core/DisplayListMask.h"
#include "displaylist/items/Arc.h"
#include "displaylist/items/EnhancedMesh.h"
#include "displaylist/items/IndexedMesh.h"
#include "displaylist/items/Instance.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/items/PolyLine.h"
#include "displaylist/items/Solids.h"
#include "displaylist/items/Text.h"
#include "displaylist/nodes/SpatialDLNode.h"
#include "displaylist/picking/MeshPickAccel.h"
#include "primattr/PrimAttrCtx.h"
#include "qg/Camera.h"
#include "qg/NamedObject.h"
#include "scene/traversal/RenderContext.h"
#include "tndata/appearance/TextStyleTestSupport.h"
#include "tndata/displaylist/DisplayListTestSupport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <string_view>

namespace {

/// What one item draws, in world space.
struct Drawn {
    std::vector<std::array<BqGePoint3d, 3>> triangles;
    std::vector<std::array<BqGePoint3d, 2>> segments;
    std::vector<BqGePoint3d> points;
};

void Collect(const RecordingDrawTarget& target, Drawn& out) {
    for (const RecordedPrimitive& p : target.m_primitives) {
        if (p.m_kind == RecordedPrimitive::eTriangle)
            out.triangles.push_back({p.m_world[0], p.m_world[1], p.m_world[2]});
        else if (p.m_kind == RecordedPrimitive::eLine)
            out.segments.push_back({p.m_world[0], p.m_world[1]});
        else
            continue;
        out.points.insert(out.points.end(), p.m_world.begin(), p.m_world.end());
    }
}

bool Inside(const BBox& box, const BqGePoint3d& p) {
    const double e = 1e-9;
    return !box.IsEmpty() && p.x >= box.Min().x - e && p.y >= box.Min().y - e && p.z >= box.Min().z - e &&
           p.x <= box.Max().x + e && p.y <= box.Max().y + e && p.z <= box.Max().z + e;
}

void SetNamed(const wchar_t* name, bool on) {
    TNxUseMeshPickKdTree();
    TNxUseMeshPickAccelerators();
    Corvane::Graphics::Utility::NamedObject::Find(name)->FromString(on ? L"true" : L"false");
}

/// The accelerator settings a run is made under.
struct Setting {
    const char* name;
    bool accel, kdTree;
};
constexpr Setting kSettings[] = {{"walk", false, false}, {"scan", true, false}, {"k-d tree", true, true}};

} // namespace

class EditedScenesTest : public DisplayListTest {
protected:
    void TearDown() override {
        SetNamed(L"UseKdTree", false);
        SetNamed(L"UseAccel", true);
    }

    TNxCoordinateSet* RandomCoords(std::mt19937& rng, int n) {
        std::uniform_real_distribution<double> u(-3, 3);
        auto* set = Make<TNxCoordinateSet>();
        for (int i = 0; i < n; ++i)
            set->Add(QGxPoint3f(BqGePoint3d(u(rng), u(rng), u(rng))));
        return set;
    }
    TNxIndexSet* RandomIndices(std::mt19937& rng, int n, int range) {
        auto* set = Make<TNxIndexSet>();
        for (int i = 0; i < n; ++i)
            set->Add(std::uint32_t(rng() % std::uint32_t(range)));
        return set;
    }
    std::vector<BqGePoint3d> RandomPoints(std::mt19937& rng, int n) {
        std::uniform_real_distribution<double> u(-3, 3);
        std::vector<BqGePoint3d> out;
        for (int i = 0; i < n; ++i)
            out.emplace_back(u(rng), u(rng), u(rng));
        return out;
    }
    std::vector<std::uint32_t> RandomConnectivity(std::mt19937& rng, int n, int range) {
        std::vector<std::uint32_t> out;
        for (int i = 0; i < n; ++i)
            out.push_back(std::uint32_t(rng() % std::uint32_t(range)));
        return out;
    }

    /// Edit 0 to 4 inside shared sets, telling nobody: a point moved, points and indices appended, the
    /// points shrunk, a set emptied, indices changed and removed. False for any other edit.
    static bool EditInPlace(int edit, TNxCoordinateSet* c, TNxIndexSet* x, int range, std::mt19937& rng) {
        std::uniform_real_distribution<double> u(-3, 3);
        const auto any = [&](std::int32_t size) { return size ? std::int32_t(rng() % std::uint32_t(size)) : 0; };
        switch (edit) {
        case 0: c->Set(any(c->Size()), QGxPoint3f(BqGePoint3d(u(rng), u(rng), 2 * u(rng)))); return true;
        case 1:
            for (int k = 0; k < 4; ++k) {
                c->Add(QGxPoint3f(BqGePoint3d(u(rng), u(rng), u(rng))));
                x->Add(std::uint32_t(rng() % std::uint32_t(range)));
            }
            return true;
        case 2:
            for (int k = 0; k < 5; ++k)
                c->Remove(c->Size() - 1);
            return true;
        case 3:
            if (rng() % 2)
                c->Clear();
            else
                x->Clear();
            return true;
        case 4:
            x->Set(any(x->Size()), std::uint32_t(rng() % std::uint32_t(range)));
            x->Remove(0);
            return true;
        default: return false;
        }
    }

    /// Picks `node` looking straight down at `at` from above, along parallel rays; `hits` is the set its
    /// selector records into, emptied first.
    const std::set<const TNxDisplayListItem*>& PickDownAt(TNxSceneNode* node, const BqGePoint3d& at,
                                                          std::set<const TNxDisplayListItem*>& hits) {
        TestSelectionContext sc(&graphics);
        sc.point = at + BqGeVector3d(0, 0, 20);
        sc.direction = BqGeVector3d(0, 0, -1);
        sc.tolerance = 0.05;
        graphics.GetCamera()->SetPerspective(false);
        graphics.GetCamera()->SetView(sc.point, sc.point + sc.direction * 10.0, {0, 1, 0});
        hits.clear();
        node->Select(&sc);
        return hits;
    }

    Drawn DrawnBy(TNxDisplayListItem* item) {
        target->Forget();
        item->OnDraw(&graphics, nullptr);
        Drawn d;
        Collect(*target, d);
        return d;
    }
};

// Plain, enhanced and indexed meshes (points, segments, strips, triangles, fans; sets shared between
// meshes) under every accelerator setting. Edits change shared sets in place without telling anyone, empty
// and shrink them, replace them through the meshes, change kinds, move and destroy meshes.
TEST_F(EditedScenesTest, MeshPicksAndBoxesAnswerForTheGeometryAsItStands) {
    int rayHits = 0, areaHits = 0, checks = 0;
    for (unsigned seed = 1; seed <= 4; ++seed)
        for (const Setting& setting : kSettings) {
            SetNamed(L"UseAccel", setting.accel);
            SetNamed(L"UseKdTree", setting.kdTree);
            std::mt19937 rng(seed);
            std::uniform_real_distribution<double> u(-3, 3), jitter(-0.15, 0.15), size(0.05, 0.8);
            TNxDisplayList* list = Make<TNxDisplayList>();
            std::vector<TNxCoordinateSet*> coords;
            std::vector<TNxIndexSet*> indices;
            for (int i = 0; i < 3; ++i)
                coords.push_back(RandomCoords(rng, 12 + int(rng() % 30)));
            for (int i = 0; i < 3; ++i)
                indices.push_back(RandomIndices(rng, i == 0 ? 0 : 20 + int(rng() % 40), 45));
            std::vector<TNxDisplayListItem*> meshes;
            const auto addIndexed = [&] {
                auto* mesh = Make<TNxDisplayListIndexedMesh>();
                mesh->SetCoordinateSet(coords[rng() % coords.size()]);
                if (rng() % 3 != 0)
                    mesh->SetCoordinateIndexSet(indices[rng() % indices.size()]);
                mesh->SetStyle(0x100 | int(1 + rng() % 5));
                if (rng() % 4 == 0)
                    mesh->SetStripLengths({5, 0, 4, -1, 7, 100});
                list->Add(mesh, int(meshes.size()));
                meshes.push_back(mesh);
            };
            for (int i = 0; i < 7; ++i)
                addIndexed();
            for (int i = 0; i < 2; ++i) {
                const std::vector<BqGePoint3d> points = RandomPoints(rng, 15);
                const std::vector<std::uint32_t> triangles = RandomConnectivity(rng, 30, 15);
                TNxDisplayListMesh* mesh = nullptr;
                if (i == 0) {
                    mesh = Make<TNxDisplayListMesh>(points, &triangles, nullptr);
                } else {
                    mesh = Make<TNxDisplayListEnhancedMesh>();
                    mesh->SetPoints(points);
                    mesh->SetConnectivity(triangles);
                }
                list->Add(mesh, 100 + i);
                meshes.push_back(mesh);
            }

            for (int step = 0; step < 30; ++step) {
                const int edit = int(rng() % 12);
                SCOPED_TRACE(testing::Message()
                             << "seed " << seed << ", " << setting.name << ", step " << step << ", edit " << edit);
                TNxCoordinateSet* c = coords[rng() % coords.size()];
                TNxIndexSet* x = indices[rng() % indices.size()];
                if (!EditInPlace(edit, c, x, 45, rng))
                    switch (edit) {
                    case 5: { // the whole array moved
                        TNxCoordinateSet::Array moved = c->GetRef();
                        const float dx = float(jitter(rng) * 10);
                        for (QGxPoint3f& p : moved)
                            p.x += dx;
                        c->Set(moved);
                        break;
                    }
                    case 6: // sets replaced through a mesh, announced
                        if (auto* mesh = dynamic_cast<TNxDisplayListIndexedMesh*>(meshes[rng() % meshes.size()])) {
                            mesh->SetCoordinateSet(c);
                            mesh->SetCoordinateIndexSet(rng() % 3 ? x : nullptr);
                        }
                        break;
                    case 7: // the kind changed
                        if (auto* mesh = dynamic_cast<TNxDisplayListIndexedMesh*>(meshes[rng() % meshes.size()]))
                            mesh->SetStyle(0x100 | int(1 + rng() % 5));
                        break;
                    case 8: // a mesh destroyed; its sets stay with the others
                        if (meshes.size() > 3) {
                            const std::size_t k = rng() % meshes.size();
                            list->Remove(PKeRef<TNxDisplayListItem>(meshes[k]), true);
                            meshes.erase(meshes.begin() + std::ptrdiff_t(k));
                        }
                        break;
                    case 9: // a new mesh over the shared sets
                        addIndexed();
                        break;
                    case 10: // a direct mesh's own points moved and its connectivity changed
                        for (TNxDisplayListItem* item : meshes)
                            if (auto* mesh = dynamic_cast<TNxDisplayListMesh*>(item)) {
                                std::vector<BqGePoint3d> points = mesh->GetPoints();
                                for (BqGePoint3d& p : points)
                                    p.y += jitter(rng);
                                mesh->SetPoints(points);
                                mesh->ReplaceConnectivity(rng() % 30, std::uint32_t(rng() % 16));
                            }
                        break;
                    default: // announced to the users of a set: nothing depends on it here
                        c->InvalidateAll();
                        break;
                    }

                for (TNxDisplayListItem* item : meshes) {
                    const auto* indexed = dynamic_cast<const TNxDisplayListIndexedMesh*>(item);
                    const std::uint32_t kind = indexed ? indexed->Kind() : std::uint32_t(QGxDrawTarget::eTriangles);
                    SCOPED_TRACE(testing::Message() << "mesh of kind " << kind);
                    const Drawn drawn = DrawnBy(item);
                    const BBox box = item->BoundingBox(nullptr);
                    for (const BqGePoint3d& p : drawn.points)
                        ASSERT_TRUE(Inside(box, p)) << "a drawn point outside the box";
                    ++checks;

                    const bool segments = kind == QGxDrawTarget::eLines || kind == QGxDrawTarget::eLineStrip;
                    const double tolerance = segments ? 0.1 : 0.0;
                    for (int q = 0; q < 12; ++q) {
                        const BqGePoint3d origin(u(rng), u(rng), 10);
                        const BqGeVector3d dir = BqGeVector3d(jitter(rng), jitter(rng), -1).normal();
                        double best = -1;
                        bool borderline = false;
                        for (const auto& t : drawn.triangles) {
                            const double s = BruteForceCrossing(t[0], t[1], t[2], origin, dir);
                            if (s >= 0 && (best < 0 || s < best))
                                best = s;
                        }
                        for (const auto& s : drawn.segments) {
                            const double d = BruteForceDistance(s[0], s[1], origin, dir);
                            borderline = borderline || std::fabs(d - tolerance) < 1e-6;
                            if (d <= tolerance)
                                best = 1;
                        }
                        if (borderline)
                            continue;
                        TestSelectionContext sc(&graphics);
                        TNxDLSelectionContext context(&sc, nullptr, BqGeLineSeg3d(origin, origin + dir * 30.0), origin,
                                                      tolerance);
                        BqGePoint3d hit = origin;
                        const bool picked = item->OnQualify(&context, hit);
                        ASSERT_EQ(picked, best >= 0) << "ray pick " << q;
                        if (!picked)
                            continue;
                        ++rayHits;
                        if (!segments) {
                            EXPECT_LT(hit.distanceTo(origin + dir * best), 1e-6) << "ray pick " << q;
                        } else {
                            bool onDrawn = false;
                            for (const auto& s : drawn.segments)
                                onDrawn = onDrawn || BqGeLineSeg3d(s[0], s[1]).distanceTo(hit) < 1e-6;
                            EXPECT_TRUE(onDrawn) << "ray pick " << q;
                        }
                    }
                    for (int q = 0; q < 6; ++q) {
                        const double cx = u(rng), cy = u(rng), r = size(rng);
                        const TNxFrustumContext frustum(BqGePoint3d(cx - r, cy - r, -5),
                                                        BqGePoint3d(cx + r, cy + r, 5));
                        bool expected = false;
                        for (const auto& t : drawn.triangles)
                            expected = expected || frustum.IntersectsTriangle(t[0], t[1], t[2]);
                        for (const auto& s : drawn.segments)
                            expected = expected || frustum.IntersectsSegment(s[0], s[1]);
                        TestSelectionContext sc(&graphics);
                        sc.area = true;
                        TNxDLSelectionContext context(&sc, nullptr, frustum);
                        BqGePoint3d hit;
                        ASSERT_EQ(item->OnQualify(&context, hit), expected) << "area pick " << q;
                        areaHits += expected;
                    }
                }
            }
        }
    EXPECT_GT(rayHits, 300);
    EXPECT_GT(areaHits, 300);
    EXPECT_GT(checks, 1000);
}

// A spatial node over lines, polylines and segment meshes that share sets, some in a nested list with a
// transform. Edits change the shared sets in place without telling anyone, empty and shrink them, destroy
// items, move the nested list, move items between the lists and move lines and polylines through their
// setters without telling the node, and move or add items with an `Invalidate`. The index must pick, bound
// and draw what is there.
TEST_F(EditedScenesTest, SpatialNodePicksBoundsAndDrawsTheItemsAsTheyStand) {
    TNxPrimAttrCtx& attrs = graphics.GetPrimAttrCtx();
    TNxDisplayPreferences* prefs = TNxDisplayPreferences::GetDisplayPreferences();
    const std::uint32_t savedOptions = prefs->GetDisplayListOptions();
    int rayHits = 0, areaHits = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(-3, 3), d(-0.6, 0.6), jitter(-0.1, 0.1);
        std::set<const TNxDisplayListItem*> hits;
        auto* node = Make<TNxSpatialDLNode>();
        node->SetSelector(new RecordingSelector(&hits));
        TNxDisplayList* root = node->GetDisplayList().GetTarget();
        TNxDisplayList* nested = Make<TNxDisplayList>();
        nested->SetTransform(BqGeMatrix3d::translation({0.5, -0.25, 0.75}) *
                             BqGeMatrix3d::rotation(0.4, BqGeVector3d(0, 0, 1)));
        root->Add(nested, 1000);
        std::vector<TNxCoordinateSet*> coords;
        std::vector<TNxIndexSet*> indices;
        for (int i = 0; i < 3; ++i)
            coords.push_back(RandomCoords(rng, 10 + int(rng() % 20)));
        for (int i = 0; i < 2; ++i)
            indices.push_back(RandomIndices(rng, i == 0 ? 0 : 16 + int(rng() % 20), 30));
        std::vector<TNxDisplayListItem*> leaves;
        const auto holder = [&] { return rng() % 3 == 0 ? nested : root; };
        const auto addLine = [&] {
            const BqGePoint3d a(u(rng), u(rng), u(rng));
            auto* line = Line(a, a + BqGeVector3d(d(rng), d(rng), d(rng)));
            holder()->Add(line, int(leaves.size()));
            leaves.push_back(line);
        };
        const auto addMesh = [&] {
            auto* mesh = Make<TNxDisplayListIndexedMesh>();
            mesh->SetCoordinateSet(coords[rng() % coords.size()]);
            if (rng() % 3 != 0)
                mesh->SetCoordinateIndexSet(indices[rng() % indices.size()]);
            mesh->SetStyle(rng() % 2 ? QGxDrawTarget::eLines : QGxDrawTarget::eLineStrip);
            holder()->Add(mesh, int(leaves.size()));
            leaves.push_back(mesh);
        };
        const auto addPolyline = [&] {
            const BqGePoint3d a(u(rng), u(rng), u(rng));
            std::vector<BqGePoint3d> points{a};
            for (int k = 0; k < 3; ++k)
                points.push_back(points.back() + BqGeVector3d(d(rng), d(rng), d(rng)));
            auto* polyline = Make<TNxDisplayListPolyLine>(points);
            holder()->Add(polyline, int(leaves.size()));
            leaves.push_back(polyline);
        };
        for (int i = 0; i < 60; ++i)
            addLine();
        for (int i = 0; i < 8; ++i)
            addMesh();
        for (int i = 0; i < 6; ++i)
            addPolyline();

        for (int step = 0; step < 25; ++step) {
            const int edit = int(rng() % 13);
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", step " << step << ", edit " << edit);
            TNxCoordinateSet* c = coords[rng() % coords.size()];
            TNxIndexSet* x = indices[rng() % indices.size()];
            if (!EditInPlace(edit, c, x, 30, rng))
                switch (edit) {
                case 5: // a shared change announced to the node
                    c->Add(QGxPoint3f(BqGePoint3d(u(rng), u(rng), u(rng))));
                    node->Invalidate(true, 0);
                    break;
                case 6: // an item destroyed behind the node's back
                case 7:
                    if (leaves.size() > 10) {
                        const std::size_t k = rng() % leaves.size();
                        TNxDisplayListItem* item = leaves[k];
                        static_cast<TNxDisplayList*>(item->GetParent().GetTarget())
                            ->Remove(PKeRef<TNxDisplayListItem>(item), true);
                        leaves.erase(leaves.begin() + std::ptrdiff_t(k));
                    }
                    break;
                case 8: // a line moved, then the node told
                    for (TNxDisplayListItem* item : leaves)
                        if (auto* line = dynamic_cast<TNxDisplayListLine*>(item)) {
                            line->SetEndPt(line->GetEndPt() + BqGeVector3d(jitter(rng), 1.0, 0));
                            break;
                        }
                    node->Invalidate(true, 0);
                    break;
                case 10: // the nested list moved, telling nobody
                    nested->SetTransform(BqGeMatrix3d::translation({d(rng), d(rng), d(rng)}) *
                                         BqGeMatrix3d::rotation(u(rng), BqGeVector3d(0, 0, 1)));
                    break;
                case 11: { // an item taken from its list into the other, telling nobody
                    TNxDisplayListItem* item = leaves[rng() % leaves.size()];
                    auto* from = static_cast<TNxDisplayList*>(item->GetParent().GetTarget());
                    from->Remove(PKeRef<TNxDisplayListItem>(item), false);
                    (from == nested ? root : nested)->Add(item, 0);
                    break;
                }
                case 12: { // an item's own geometry moved through its setters, telling nobody
                    const BqGeVector3d shift(d(rng) * 3, d(rng) * 3, jitter(rng));
                    TNxDisplayListItem* item = leaves[rng() % leaves.size()];
                    if (auto* line = dynamic_cast<TNxDisplayListLine*>(item)) {
                        if (rng() % 2)
                            line->SetLine(line->GetStartPt() + shift, line->GetEndPt() + shift);
                        else
                            line->SetEndPt(line->GetEndPt() + shift);
                    } else if (auto* polyline = dynamic_cast<TNxDisplayListPolyLine*>(item)) {
                        if (rng() % 2) {
                            std::vector<BqGePoint3d> points = polyline->GetPoints();
                            for (BqGePoint3d& p : points)
                                p += shift;
                            polyline->SetPoints(points);
                        } else {
                            polyline->AddPoint(polyline->GetEndPt() + shift);
                        }
                    }
                    break;
                }
                default: // items added, then the node told
                    addLine();
                    addMesh();
                    node->Invalidate(true, 0);
                    break;
                }

            std::vector<Drawn> drawn;
            std::size_t drawnSegments = 0;
            for (TNxDisplayListItem* item : leaves) {
                target->Forget();
                item->DrawInContext(&graphics, &attrs, 0);
                drawn.emplace_back();
                Collect(*target, drawn.back());
                drawnSegments += drawn.back().segments.size();
            }

            // Ray picks along -z, through the node's own index.
            const double tolerance = 0.08;
            for (int q = 0; q < 15; ++q) {
                const BqGePoint3d origin(u(rng), u(rng), 20);
                const BqGeVector3d dir(0, 0, -1);
                std::set<const TNxDisplayListItem*> expected, unsure;
                for (std::size_t i = 0; i < leaves.size(); ++i)
                    for (const auto& s : drawn[i].segments) {
                        const double distance = BruteForceDistance(s[0], s[1], origin, dir);
                        if (std::fabs(distance - tolerance) < 1e-6)
                            unsure.insert(leaves[i]);
                        else if (distance < tolerance)
                            expected.insert(leaves[i]);
                    }
                TestSelectionContext sc(&graphics);
                sc.point = origin;
                sc.direction = dir;
                sc.tolerance = tolerance;
                graphics.GetCamera()->SetPerspective(false);
                graphics.GetCamera()->SetView(origin, origin + dir * 10.0, {0, 1, 0});
                hits.clear();
                node->Select(&sc);
                for (const TNxDisplayListItem* item : unsure) {
                    hits.erase(item);
                    expected.erase(item);
                }
                ASSERT_EQ(hits, expected) << "ray pick " << q;
                rayHits += int(expected.size());
            }
            // Area picks.
            for (int q = 0; q < 8; ++q) {
                const double cx = u(rng), cy = u(rng), r = 0.2 + std::fabs(d(rng));
                const TNxFrustumContext frustum(BqGePoint3d(cx - r, cy - r, -10), BqGePoint3d(cx + r, cy + r, 10));
                std::set<const TNxDisplayListItem*> expected;
                for (std::size_t i = 0; i < leaves.size(); ++i)
                    for (const auto& s : drawn[i].segments)
                        if (frustum.IntersectsSegment(s[0], s[1]))
                            expected.insert(leaves[i]);
                TestSelectionContext sc(&graphics);
                sc.area = true;
                sc.frustum = frustum;
                hits.clear();
                node->Select(&sc);
                ASSERT_EQ(hits, expected) << "area pick " << q;
                areaHits += int(expected.size());
            }
            // The index's box holds every point drawn.
            const BBox box = node->GetSpatialDB()->RootBox();
            for (const Drawn& item : drawn)
                for (const BqGePoint3d& p : item.points)
                    ASSERT_TRUE(Inside(box, p)) << "a drawn point outside the index's box";
            // Drawn through the index with the whole scene in view: every item, and nothing destroyed.
            prefs->SetDisplayListOptions(1);
            QGxWorldCamera* camera = graphics.GetCamera();
            camera->SetPerspective(false);
            camera->SetView({0, 0, 30}, {0, 0, 0}, {0, 1, 0});
            camera->SetFieldOfView(-20, 20, -20, 20);
            TNxRenderContext rc(&graphics);
            target->Forget();
            node->Render(&rc);
            prefs->SetDisplayListOptions(savedOptions);
            EXPECT_EQ(target->OfKind(RecordedPrimitive::eLine).size(), drawnSegments);
        }
    }
    EXPECT_GT(rayHits, 100);
    EXPECT_GT(areaHits, 500);
}

// Items that the index holds whole, with geometry of their own inside: a masked list and an instance item
// whose node draws a mesh. The mesh's shared set is moved in place, telling nobody, or (in the instance
// item's node) the mesh gives way to a line drawn at its new place; the node must then pick, bound and draw
// the geometry where it is now, as a walk of the list does.
TEST_F(EditedScenesTest, SpatialNodeFollowsSetsDrawnInsideItemsItIndexesWhole) {
    TNxDisplayPreferences* prefs = TNxDisplayPreferences::GetDisplayPreferences();
    const std::uint32_t savedOptions = prefs->GetDisplayListOptions();
    for (const char* holderKind : {"masked list", "instance item", "instance item, its node's list edited"}) {
        SCOPED_TRACE(holderKind);
        std::set<const TNxDisplayListItem*> hits;
        auto* node = Make<TNxSpatialDLNode>();
        node->SetSelector(new RecordingSelector(&hits));
        TNxDisplayList* root = node->GetDisplayList().GetTarget();
        for (int i = 0; i < 40; ++i) // enough items that the index splits
            root->Add(Line(BqGePoint3d(i, 0, 0), BqGePoint3d(i + 0.5, 0, 0)), i);

        auto* coords = Make<TNxCoordinateSet>();
        coords->Add(QGxPoint3f(BqGePoint3d(0, 5, 0)));
        coords->Add(QGxPoint3f(BqGePoint3d(1, 5, 0)));
        auto* mesh = Make<TNxDisplayListIndexedMesh>();
        mesh->SetCoordinateSet(coords);
        mesh->SetStyle(QGxDrawTarget::eLines);
        TNxDisplayListItem* holder = nullptr;
        TNxDisplayListNode* drawn = nullptr;
        if (holderKind[0] == 'm') {
            auto* masked = Make<TNxDisplayListMask>();
            masked->Add(mesh, 0);
            holder = masked;
        } else {
            drawn = Make<TNxDisplayListNode>();
            drawn->GetDisplayList()->Add(mesh, 0);
            holder = Make<TNxDisplayListInstance>(PKeRef<TNxSceneNode>(drawn));
        }
        root->Add(holder, 100);

        const auto pickAt = [&](double x, double y) {
            const auto& picked = PickDownAt(node, {x, y, 0}, hits);
            return picked.count(holder) + picked.count(mesh) != 0;
        };
        ASSERT_TRUE(pickAt(0.5, 5)) << "the mesh where it was drawn first";

        // Moved far out, in place, or drawn there by another item; telling nobody either way.
        if (std::string_view(holderKind).find("edited") != std::string_view::npos) {
            drawn->GetDisplayList()->Remove(PKeRef<TNxDisplayListItem>(mesh), false);
            drawn->GetDisplayList()->Add(Line(BqGePoint3d(30, 40, 0), BqGePoint3d(31, 40, 0)), 1);
        } else {
            coords->Set(0, QGxPoint3f(BqGePoint3d(30, 40, 0)));
            coords->Set(1, QGxPoint3f(BqGePoint3d(31, 40, 0)));
        }
        EXPECT_TRUE(pickAt(30.5, 40)) << "the mesh where it is now";
        EXPECT_FALSE(pickAt(0.5, 5)) << "the mesh where it was";
        const BBox box = node->GetSpatialDB()->RootBox();
        EXPECT_TRUE(Inside(box, BqGePoint3d(31, 40, 0))) << "the index's box holds the mesh";

        // Drawn through the index with only the mesh's new place in view.
        prefs->SetDisplayListOptions(1);
        QGxWorldCamera* camera = graphics.GetCamera();
        camera->SetPerspective(false);
        camera->SetView({30.5, 40, 5}, {30.5, 40, 0}, {0, 1, 0});
        camera->SetFieldOfView(-2, 2, -2, 2);
        TNxRenderContext rc(&graphics);
        target->Forget();
        node->Render(&rc);
        prefs->SetDisplayListOptions(savedOptions);
        bool meshDrawn = false;
        for (const RecordedPrimitive* p : target->OfKind(RecordedPrimitive::eLine))
            meshDrawn = meshDrawn || p->m_world[0].distanceTo(BqGePoint3d(30, 40, 0)) < 1e-6;
        EXPECT_TRUE(meshDrawn) << "the index draws the mesh where it is now";
    }
}

// A text's box follows its style: when the style table gives the style another height, by replacing it or by
// writing the entry it hands out (at once, or through an entry kept since before a pick that rebuilt the
// index), the node picks the text where it is drawn now.
TEST_F(EditedScenesTest, SpatialNodeFollowsTheStylesOfItsText) {
    enum Edit { kReplaced, kEntryWritten, kEntryKeptAcrossAPick };
    for (const Edit edit : {kReplaced, kEntryWritten, kEntryKeptAcrossAPick}) {
        SCOPED_TRACE(edit == kReplaced       ? "the style replaced"
                     : edit == kEntryWritten ? "the entry written"
                                             : "the entry kept across a pick, then written");
        SceneTextStyle style(1.0f);
        TNxTextStyleManager* table = style.Table();
        const auto kept = table->Find(style.Id());
        ASSERT_NE(kept, table->end());
        std::set<const TNxDisplayListItem*> hits;
        auto* node = Make<TNxSpatialDLNode>();
        node->SetSelector(new RecordingSelector(&hits));
        TNxDisplayList* root = node->GetDisplayList().GetTarget();
        for (int i = 0; i < 40; ++i) // enough items that the index splits
            root->Add(Line(BqGePoint3d(i, -20, 0), BqGePoint3d(i + 0.5, -20, 0)), i);
        auto* text = Make<TNxDisplayListText>(WBxString16(L"Pick"), BqGePoint3d(0, 0, 0), BqGeVector3d(1, 0, 0));
        text->SetStyleId(style.Id());
        root->Add(text, 100);
        const auto pickAt = [&](const BqGePoint3d& at) { return PickDownAt(node, at, hits).count(text) != 0; };
        TNxDLContext context(&graphics, &graphics.GetPrimAttrCtx());
        const BBox small = text->BoundingBox(&context);
        ASSERT_TRUE(pickAt(small.Min() + (small.Max() - small.Min()) * 0.5));

        if (edit == kEntryWritten) {
            const auto entry = table->Find(style.Id());
            ASSERT_NE(entry, table->end());
            entry->m_template.SetHeight(10.0f);
        } else if (edit == kEntryKeptAcrossAPick) {
            kept->m_template.SetHeight(10.0f);
        } else {
            style.SetHeight(10.0f);
        }
        const BBox big = text->BoundingBox(&context);
        const BqGePoint3d outside = big.Max() - BqGeVector3d(0.5, 0.5, 0);
        ASSERT_FALSE(Inside(small, outside));
        EXPECT_TRUE(pickAt(outside)) << "inside the text's box as its style draws it now";
        EXPECT_TRUE(Inside(node->GetSpatialDB()->RootBox(), big.Max()));
    }
}

// Edits of the node's lists and of the way an item draws from its sets, none of them told to the node: an
// index set let go by its set (the item then draws its coordinates in order), another set given, the index
// set taken away, strip lengths changed, an item taken out, moved to another list, put in, a nested list's
// transform set. The node must pick where the items are drawn now, and not where they were.
TEST_F(EditedScenesTest, SpatialNodeFollowsItemsPutInTakenOutAndGivenOtherSets) {
    enum Edit { kLetGo, kOtherSet, kNoIndices, kStrips, kTakenOut, kMoved, kPutIn, kNestedMoved };
    struct Case {
        Edit edit;
        const char* name;
        bool drawnNow;                 // whether a segment is drawn at `now` after the edit (none before)
        BqGePoint3d now, nothingThere; // nothing drawn at the second after the edit
    };
    static const Case kCases[] = {
        {kLetGo, "index set let go by its set", true, {10.5, 5, 0}, {30.5, 40, 0}},
        {kOtherSet, "another coordinate set", true, {30.5, 40, 0}, {0.5, 5, 0}},
        {kNoIndices, "index set taken away", true, {10.5, 5, 0}, {30.5, 40, 0}},
        {kStrips, "strip lengths", true, {10.5, 5, 0}, {30.5, 40, 0}},
        {kTakenOut, "item taken out", false, {}, {0.5, 5, 0}},
        {kMoved, "item moved to another list", false, {}, {0.5, 5, 0}},
        {kPutIn, "item put in", true, {30.5, 40, 0}, {10.5, 5, 0}},
        {kNestedMoved, "nested list moved", true, {-10.5, 10, 0}, {-10.5, -10, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::set<const TNxDisplayListItem*> hits;
        auto* node = Make<TNxSpatialDLNode>();
        node->SetSelector(new RecordingSelector(&hits));
        TNxDisplayList* root = node->GetDisplayList().GetTarget();
        for (int i = 0; i < 40; ++i) // enough items that the index splits
            root->Add(Line(BqGePoint3d(i, -20, 0), BqGePoint3d(i + 0.5, -20, 0)), i);
        TNxDisplayList* nested = Make<TNxDisplayList>();
        nested->Add(Line(BqGePoint3d(-11, -10, 0), BqGePoint3d(-10, -10, 0)), 0);
        root->Add(nested, 50);
        auto* coords = Make<TNxCoordinateSet>();
        for (double x : {0.0, 1.0, 10.0, 11.0})
            coords->Add(QGxPoint3f(BqGePoint3d(x, 5, 0)));
        auto* far = Make<TNxCoordinateSet>(); // older than the index
        for (double x : {30.0, 31.0})
            far->Add(QGxPoint3f(BqGePoint3d(x, 40, 0)));
        // A strip over 0 1, or over 0 1 10 11 cut to its first two points.
        auto* indices = Make<TNxIndexSet>();
        for (std::uint32_t i = 0; i < (c.edit == kStrips ? 4u : 2u); ++i)
            indices->Add(i);
        auto* mesh = Make<TNxDisplayListIndexedMesh>();
        mesh->SetCoordinateSet(coords);
        mesh->SetCoordinateIndexSet(indices);
        mesh->SetStyle(QGxDrawTarget::eLineStrip);
        if (c.edit == kStrips)
            mesh->SetStripLengths({2});
        root->Add(mesh, 100);
        PKeRef<TNxSceneNode> user(node);
        indices->AddSceneNode(user);
        const auto pickAt = [&](const BqGePoint3d& at) { return !PickDownAt(node, at, hits).empty(); };
        ASSERT_TRUE(pickAt({0.5, 5, 0}) && pickAt({-10.5, -10, 0}));
        ASSERT_FALSE(c.drawnNow && pickAt(c.now));

        switch (c.edit) {
        case kLetGo: indices->RemoveAllSceneNode(eIndexDataSet, indices); break;
        case kOtherSet: mesh->SetCoordinateSet(far); break;
        case kNoIndices: mesh->SetCoordinateIndexSet(nullptr); break;
        case kStrips: mesh->SetStripLengths({}); break;
        case kTakenOut: root->Remove(PKeRef<TNxDisplayListItem>(mesh), false); break;
        case kMoved:
            root->Remove(PKeRef<TNxDisplayListItem>(mesh), false);
            Make<TNxDisplayList>()->Add(mesh, 0);
            break;
        case kPutIn: {
            auto* more = Make<TNxDisplayListIndexedMesh>();
            more->SetCoordinateSet(far);
            more->SetStyle(QGxDrawTarget::eLines);
            root->Add(more, 101);
            break;
        }
        case kNestedMoved: nested->SetTransform(BqGeMatrix3d::translation({0, 20, 0})); break;
        }
        if (c.drawnNow) {
            EXPECT_TRUE(pickAt(c.now)) << "where it is drawn now";
            EXPECT_TRUE(Inside(node->GetSpatialDB()->RootBox(), c.now)) << "the index's box holds it";
        }
        EXPECT_FALSE(pickAt(c.nothingThere)) << "where nothing is drawn";
    }
}

// A spatial node that draws, through an instance item amid its lines, a node that draws it back: the index
// is built once, and bounds, picks and draws the geometry drawn, as a plain node over the same list does.
TEST_F(EditedScenesTest, SpatialNodeDrawnBackThroughItsOwnInstanceItemIndexesWhatItDraws) {
    TNxDisplayPreferences* prefs = TNxDisplayPreferences::GetDisplayPreferences();
    const std::uint32_t savedOptions = prefs->GetDisplayListOptions();
    std::set<const TNxDisplayListItem*> hits;
    auto* node = Make<TNxSpatialDLNode>();
    node->SetSelector(new RecordingSelector(&hits));
    TNxDisplayList* list = node->GetDisplayList().GetTarget();
    auto* other = Make<TNxDisplayListNode>();
    other->GetDisplayList()->Add(Line(BqGePoint3d(50, 50, 0), BqGePoint3d(51, 50, 0)), 0);
    other->GetDisplayList()->Add(
        Make<TNxDisplayListInstance>(BqGeMatrix3d::translation({0, 100, 0}), PKeRef<TNxSceneNode>(node)), 1);
    auto* instance = Make<TNxDisplayListInstance>(BqGeMatrix3d::kIdentity, PKeRef<TNxSceneNode>(other));
    for (int i = 0; i < 40; ++i) { // enough lines that the index splits, the instance item amid them
        list->Add(Line(BqGePoint3d(i, -20, 0), BqGePoint3d(i + 0.5, -20, 0)), i);
        if (i == 20)
            list->Add(instance, 100);
    }
    // What it draws: its lines, the other node's line, and its lines again where the other node draws it.
    BBox drawn;
    for (int i = 0; i < 40; ++i)
        for (const double y : {-20.0, 80.0}) {
            drawn.Extend(BqGePoint3d(i, y, 0));
            drawn.Extend(BqGePoint3d(i + 0.5, y, 0));
        }
    drawn.Extend(BqGePoint3d(50, 50, 0));
    drawn.Extend(BqGePoint3d(51, 50, 0));

    std::uint32_t splits = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        TNxSceneContext context(&graphics);
        const BBox box = node->BoundingBox(&context);
        EXPECT_TRUE(Inside(box, drawn.Min()) && Inside(box, drawn.Max()) && Inside(drawn, box.Min()) &&
                    Inside(drawn, box.Max()));
        if (round == 0)
            splits = CRTree::SplitCounter();
        for (const BqGePoint3d& at : {BqGePoint3d(50.5, 50, 0), BqGePoint3d(30.25, 80, 0)}) {
            TestSelectionContext sc(&graphics);
            sc.point = at + BqGeVector3d(0, 0, 20);
            sc.direction = BqGeVector3d(0, 0, -1);
            sc.tolerance = 0.05;
            graphics.GetCamera()->SetPerspective(false);
            graphics.GetCamera()->SetView(sc.point, sc.point + sc.direction * 10.0, {0, 1, 0});
            hits.clear();
            node->Select(&sc);
            EXPECT_EQ(hits, std::set<const TNxDisplayListItem*>{instance});
        }
        prefs->SetDisplayListOptions(1);
        QGxWorldCamera* camera = graphics.GetCamera();
        camera->SetView({0, 0, 30}, {0, 0, 0}, {0, 1, 0});
        camera->SetFieldOfView(-200, 200, -200, 200);
        TNxRenderContext rc(&graphics);
        target->Forget();
        node->Render(&rc);
        prefs->SetDisplayListOptions(savedOptions);
        EXPECT_EQ(target->OfKind(RecordedPrimitive::eLine).size(), 81u);
        EXPECT_EQ(CRTree::SplitCounter(), splits) << "the index is not built again";
    }
}

// One item of a spatial node's list, beside a second line, is edited in place through its own setters, telling
// nobody: it is moved from about (0.5, 5) to about (30.5, 40). The node must pick it where it is drawn now and
// not where it was, and the index's box must hold it. The item lies in the node's own list, in a nested list,
// inside a masked list that the index holds whole, or in another list that the node's list holds it from.
TEST_F(EditedScenesTest, SpatialNodeFollowsItemsEditedThroughTheirSetters) {
    enum Edit { kLine, kEndPoints, kPolyline, kMesh, kCircle, kText, kCone, kNested, kMasked, kRemote };
    static const std::pair<Edit, const char*> kCases[] = {
        {kLine, "a line's end points, both at once"},
        {kEndPoints, "a line's start and end points, one by one"},
        {kPolyline, "a polyline's points"},
        {kMesh, "a plain mesh's points"},
        {kCircle, "a filled circle's centre"},
        {kText, "a text's position"},
        {kCone, "a cone's placement"},
        {kNested, "a line in a nested list"},
        {kMasked, "a line in a masked list"},
        {kRemote, "a line held from another list"},
    };
    SceneTextStyle style(1.0f);
    TNxDLContext context(&graphics, &graphics.GetPrimAttrCtx());
    const BqGeVector3d move(30, 35, 0);
    for (const auto& [edit, name] : kCases) {
        SCOPED_TRACE(name);
        std::set<const TNxDisplayListItem*> hits;
        auto* node = Make<TNxSpatialDLNode>();
        node->SetSelector(new RecordingSelector(&hits));
        TNxDisplayList* root = node->GetDisplayList().GetTarget();
        root->Add(Line(BqGePoint3d(-20, -20, 0), BqGePoint3d(-19, -20, 0)), 1);

        const BqGePoint3d a(0, 5, 0), b(1, 5, 0);
        TNxDisplayListItem* item = nullptr;
        switch (edit) {
        case kPolyline: item = Make<TNxDisplayListPolyLine>(std::vector<BqGePoint3d>{a, a + (b - a) * 0.5, b}); break;
        case kMesh: {
            const std::vector<BqGePoint3d> quad{{0, 4.5, 0}, {1, 4.5, 0}, {1, 5.5, 0}, {0, 5.5, 0}};
            const std::vector<std::uint32_t> triangles{0, 1, 2, 0, 2, 3};
            item = Make<TNxDisplayListMesh>(quad, &triangles, nullptr);
            break;
        }
        case kCircle: item = Make<TNxDisplayListCircle>(BqGeCircArc3d({0.5, 5, 0}, {0, 0, 1}, 0.4), true); break;
        case kText: {
            auto* text = Make<TNxDisplayListText>(WBxString16(L"Pick"), a, BqGeVector3d(1, 0, 0));
            text->SetStyleId(style.Id());
            item = text;
            break;
        }
        case kCone:
            item = Make<TNxDisplayListCone>(BqGePoint3d(0.5, 5, 0), BqGeVector3d(0, 0, 1), 1.0f, 0.0f, 0.5f);
            break;
        default: item = Line(a, b); break;
        }
        TNxDisplayList* owner = nullptr; // the other list of a remote item
        if (edit == kNested || edit == kMasked) {
            auto* holder = edit == kNested ? Make<TNxDisplayList>() : Make<TNxDisplayListMask>();
            holder->Add(item, 0);
            root->Add(holder, 2);
        } else if (edit == kRemote) {
            owner = Make<TNxDisplayList>();
            owner->Add(item, 0);
            root->AddRemoteItem(PKeRef<TNxDisplayListItem>(item));
        } else {
            root->Add(item, 2);
        }
        // A point where the item is drawn: inside the text's box, on the cone's side away from its apex and
        // the edges between its faces.
        const auto drawnAt = [&] {
            const BBox box = item->BoundingBox(&context);
            return box.Min() + (box.Max() - box.Min()) * 0.5 +
                   (edit == kCone ? BqGeVector3d(0.2, 0.1, 0) : BqGeVector3d(0, 0, 0));
        };
        const auto pickAt = [&](const BqGePoint3d& at) {
            TestSelectionContext sc(&graphics);
            sc.point = BqGePoint3d(at.x, at.y, 20);
            sc.direction = BqGeVector3d(0, 0, -1);
            sc.tolerance = 0.05;
            graphics.GetCamera()->SetPerspective(false);
            graphics.GetCamera()->SetView(sc.point, sc.point + sc.direction * 10.0, {0, 1, 0});
            hits.clear();
            node->Select(&sc);
            return hits.count(item) != 0;
        };
        const BqGePoint3d was = drawnAt();
        ASSERT_TRUE(pickAt(was)) << "where it was drawn first";
        ASSERT_FALSE(pickAt(was + move));

        switch (edit) {
        case kEndPoints: {
            auto* line = static_cast<TNxDisplayListLine*>(item);
            line->SetStartPt(line->GetStartPt() + move);
            line->SetEndPt(line->GetEndPt() + move);
            break;
        }
        case kPolyline: {
            auto* polyline = static_cast<TNxDisplayListPolyLine*>(item);
            std::vector<BqGePoint3d> points = polyline->GetPoints();
            for (BqGePoint3d& p : points)
                p += move;
            polyline->SetPoints(points);
            break;
        }
        case kMesh: {
            auto* mesh = static_cast<TNxDisplayListMesh*>(item);
            std::vector<BqGePoint3d> points = mesh->GetPoints();
            for (BqGePoint3d& p : points)
                p += move;
            mesh->SetPoints(points);
            break;
        }
        case kCircle: {
            auto* circle = static_cast<TNxDisplayListCircle*>(item);
            circle->SetCircle(BqGeCircArc3d(circle->GetCircle().center() + move, {0, 0, 1}, 0.4));
            break;
        }
        case kText: {
            auto* text = static_cast<TNxDisplayListText*>(item);
            text->SetPosition(text->GetPosition() + move);
            break;
        }
        case kCone: {
            auto* cone = static_cast<TNxDisplayListCone*>(item);
            cone->SetPlacement(BqGeMatrix3d::translation(move) * cone->GetPlacement());
            break;
        }
        default: {
            auto* line = static_cast<TNxDisplayListLine*>(item);
            line->SetLine(line->GetStartPt() + move, line->GetEndPt() + move);
            break;
        }
        }
        const BqGePoint3d now = drawnAt();
        ASSERT_LT(now.distanceTo(was + move), 1e-6) << "the edit moves what is drawn";
        EXPECT_TRUE(pickAt(now)) << "where it is drawn now";
        EXPECT_FALSE(pickAt(was)) << "where it was";
        EXPECT_TRUE(Inside(node->GetSpatialDB()->RootBox(), now)) << "the index's box holds it";
    }
}
