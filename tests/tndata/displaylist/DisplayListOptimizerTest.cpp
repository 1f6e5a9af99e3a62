/*
 * Runs TNxDisplayListOptimizer over display lists and checks that the copy it returns draws what
 * the source draws and that the source stays unchanged. The usual path is to build a tree, record
 * its picture and its XML, call Apply with an array of passes that ends in 0, and compare the
 * picture of the result and the XML of the source with what was recorded. Pictures come from a
 * recording target that is emptied before a list is drawn. Random trees cover mixtures of passes,
 * hand-built trees cover single rewrites, and further tests look at the structure, the segment and
 * the object count of the result. The tests own both trees and destroy them.
 */
#include "displaylist/DisplayListOptimizer.h"

#include "displaylist/core/DisplayListMask.h"
#include "displaylist/core/SwitchLists.h"
#include "displaylist/items/DashLine.h"
#include "displaylist/items/PolyLine.h"
#include "displaylist/items/Text.h"
#include "primattr/BillboardAttrs.h"
#include "primattr/ColorMaterialAttrs.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/PrimAttrCtx.h"
#include "primattr/ViewPlacementAttrs.h"
#include "primattr/VisibilityAttrs.h"
#include "primattr/WorkplaneLabelAttrs.h"
#include "qg/Camera.h"
#include "qg/LineStyle.h"
#include "tndata/displaylist/DisplayListTestSupport.h"
#include "xmlexport/XMLContext.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <typeinfo>

namespace {

using Pass = TNxDisplayListOptimizer::EPasses;

/// One drawn line as the target saw it: its ends in world space (rounded, in either order), colour and
/// width.
using Drawn = std::tuple<std::vector<long long>, float, float, float, float>;

// Adds snapshots of drawings, short builders for trees and the optimizer itself to the common
// fixture. DrawnBy looks at line primitives alone, while the free function Picture further down
// covers the other kinds as well.
class OptimizerTest : public DisplayListTest {
protected:
    // Forget drops what earlier draws recorded, so the result describes this one draw and the
    // method can be called for source and copy in turn. The context keeps its camera between
    // calls.
    std::vector<Drawn> DrawnBy(TNxDisplayList* list) {
        target->Forget();
        list->Draw(&graphics, &graphics.GetPrimAttrCtx());
        std::vector<Drawn> out;
        for (const RecordedPrimitive* line : target->OfKind(RecordedPrimitive::eLine)) {
            // Coordinates become whole numbers of 1/10000, so that 1.00003 and 1.0 both give
            // 10000. Integers can then be sorted and compared exactly.
            std::vector<long long> ends;
            for (const BqGePoint3d& p : line->m_world)
                for (double v : {p.x, p.y, p.z})
                    ends.push_back(std::llround(v * 1e4)); // merged lines narrow to float
            // Six numbers are two points. If the second sorts before the first, rotating by three
            // swaps them: (3,0,0)-(1,0,0) becomes (1,0,0)-(3,0,0), and the direction of a line no
            // longer counts. Primitives with another number of points keep their order.
            if (ends.size() == 6 &&
                std::lexicographical_compare(ends.begin() + 3, ends.end(), ends.begin(), ends.begin() + 3))
                std::rotate(ends.begin(), ends.begin() + 3, ends.end());
            const QGxColor& c = line->m_state.m_color;
            out.emplace_back(ends, c.r, c.g, c.b, line->m_state.m_lineStyle.GetWidth());
        }
        std::sort(out.begin(), out.end()); // the passes may change the order
        return out;
    }
    /// A camera that the matrix-reading attributes measure against: oblique, so that billboards turn.
    void ObliqueView() {
        // The context and the target get the same camera, and the viewport is fixed. One call at
        // the start of a test holds for its later draws, so source and copy are measured against
        // the same view.
        QGxWorldCamera camera;
        camera.SetPerspective(false);
        camera.SetView({4, -3, 10}, {0, 0, 0}, {0, 1, 0});
        camera.SetFieldOfView(-8, 8, -8, 8);
        camera.SetDepthLimits(-1, -20);
        *graphics.GetCamera() = camera;
        target->SetCamera(camera);
        target->SetViewport(CRect(0, 0, 128, 128));
    }
    // Serialises a tree to one string. Equal strings before and after Apply show that nothing
    // AddToXML writes has changed, without a walk over the tree.
    std::string Xml(TNxDisplayList* list) {
        TNxXMLContext xml(nullptr);
        list->AddToXML(&xml);
        return xml.RootXmlElement().ToXml(false);
    }
    // With a parent, the new list is appended to it at once. Without one it stands alone, and the
    // test has to destroy it.
    TNxDisplayList* List(TNxDisplayList* parent = nullptr) {
        auto* list = Make<TNxDisplayList>();
        if (parent)
            parent->Add(list);
        return list;
    }
    /// Pushes a new attribute on `item`'s stack.
    static void Push(TNxDisplayListItem* item, TNxPrimitiveAttr* attribute) {
        item->PushAttribute(SmartPtr<TNxPrimitiveAttr>(attribute));
    }
    // Colour and Width use priority 1. A test that needs another priority pushes its attribute
    // directly.
    static void Colour(TNxDisplayListItem* item, const QGxColor& c) { Push(item, new TNxColorMaterialPrimAttr(c, 1)); }
    static void Width(TNxDisplayListItem* item, float width) {
        QGxLineStyle style;
        style.SetWidth(width);
        Push(item, new TNxLineStylePrimAttr(style, 1));
    }
    // A list may have empty slots, which Size() includes and this count leaves out. It looks at
    // the list itself only, not at lists nested in it.
    static std::size_t Count(const TNxDisplayList* list) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < list->Size(); ++i)
            n += list->ItemAt(i) ? 1 : 0;
        return n;
    }
    // Lives through several Apply calls of one test. Tests that want to drop what it still holds
    // assign a new one, as the last test does before it counts objects.
    TNxDisplayListOptimizer optimizer;
};

/// Random trees for the optimiser: nested lists with transforms (translation and scale), attribute stacks
/// that read or change the modelling matrix beside plain ones, with equal values, other priorities and
/// shared objects, every line and polyline class, blank text, a special list and remote items.
class RandomTree {
public:
    // The seed fixes the sequence of draws, so with the same build a failing tree can be made
    // again from the seed in the failure message.
    RandomTree(std::uint32_t seed, PKeSegment* seg) : m_rng(seed), m_seg(seg) {}

    // Works in three steps: lists, then items put into random lists, then remote references. A new
    // list is hung under one made earlier, so the first two steps cannot form a loop, and only the
    // third has to check for one. The caller owns the root.
    TNxDisplayList* Make() {
        TNxDisplayList* root = New<TNxDisplayList>();
        // The root must be in the vector before the first Pick, which needs something to choose
        // from.
        m_lists = {root};
        for (int n = Int(2, 7); n > 0; --n) {
            TNxDisplayList* l = New<TNxDisplayList>();
            Pick(m_lists)->Add(PKeRef<TNxDisplayListItem>(l), 0);
            // Half of the lists get a transform: a move by whole units, doubled in size in one
            // case out of three. The move may be zero.
            if (Chance(2))
                l->SetTransform(BqGeMatrix3d::translation({double(Int(-2, 2)), double(Int(-1, 1)), 0.0}) *
                                BqGeMatrix3d::scaling(Chance(3) ? 2.0 : 1.0));
            Decorate(l);
            m_lists.push_back(l);
        }
        for (int n = Int(3, 12); n > 0; --n) {
            TNxDisplayListItem* item = Item();
            Decorate(item);
            Pick(m_lists)->Add(PKeRef<TNxDisplayListItem>(item), 0);
            // Kept so that the third step can choose an item that already has its place in the
            // tree.
            m_items.push_back(item);
        }
        // Remote items: an item or a list held by a second list as well, never by one inside itself.
        for (int n = Int(0, 3); n > 0; --n) {
            TNxDisplayList* into = Pick(m_lists);
            TNxDisplayListItem* item = Chance(2) ? Pick(m_items) : static_cast<TNxDisplayListItem*>(Pick(m_lists));
            // Turns down the root, a list that already owns the item, and a list that lies inside
            // the item or is the item, since drawing such a loop would never end. A refused try is
            // not repeated, so there may be fewer remote items than `n` says.
            if (item != root && item->GetParent().GetTarget() != into && !Reaches(item, into))
                into->AddRemoteItem(PKeRef<TNxDisplayListItem>(item));
        }
        return root;
    }

private:
    template <class T, class... A> T* New(A&&... args) { return TNxNewIn<T>(m_seg, std::forward<A>(args)...); }
    // True once in `oneIn` tries on average: Chance(3) draws 0, 1 or 2 and is true for 0.
    bool Chance(int oneIn) { return Int(0, oneIn - 1) == 0; }
    // Both bounds are included, which is why Pick subtracts one from the size.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    // The vector must not be empty, since the range from 0 to -1 is not valid. The lists hold at
    // least the root and the items at least three entries, while the attribute pool is tested for
    // emptiness before it is used.
    template <class T> T Pick(const std::vector<T>& from) { return from[std::size_t(Int(0, int(from.size()) - 1))]; }
    // Points lie on a grid of five by five in the plane z = 0, so they often coincide and a line
    // may have no length.
    BqGePoint3d Point() { return BqGePoint3d(double(Int(0, 4)), double(Int(0, 4)), 0.0); }

    /// Whether `to` is `from` or drawn inside it.
    static bool Reaches(TNxDisplayListItem* from, TNxDisplayListItem* to) {
        if (from == to)
            return true;
        // An item that is not a list gives null here, which skips the loop and ends this branch.
        // The recursion itself ends because Make never adds a reference that would close a loop.
        TNxDisplayList* list = from->display_list();
        for (std::size_t i = 0; list && i < list->Size(); ++i)
            if (TNxDisplayListItem* child = list->ItemAt(i); child && Reaches(child, to))
                return true;
        return false;
    }

    TNxDisplayListItem* Item() {
        // Nine equally likely draws; plain lines and polylines have two each, so they turn up
        // twice as often as the rest.
        switch (Int(0, 8)) {
        case 0:
        case 1: return New<TNxDisplayListLine>(Point(), Point());
        case 2: return New<TNxDisplayListDashLine>(Point(), Point(), std::vector<double>{0.25, -0.25}, 0.0);
        case 3:
        case 4: {
            // Two to five points, so both even and odd counts occur.
            std::vector<BqGePoint3d> points;
            for (int n = Int(2, 5); n > 0; --n)
                points.push_back(Point());
            TNxDisplayListPolyLine* p =
                Chance(3) ? New<TNxDisplayListEnhancedPolyline>(points, QGxVector3f(0, 0, 1), QGxVector3f(0, 0, 1))
                          : New<TNxDisplayListPolyLine>(points);
            // Two polylines in three are disjoint, meaning that their points are taken in pairs.
            // With five points the last one has no partner, which a merge must not supply by
            // accident.
            p->SetDisjoint(!Chance(3));
            return p;
        }
        case 5: {
            auto* set = New<TNxDisplayListPolyLineSet>();
            set->SetDisjoint(true);
            // The set has one or two polylines, the second with three points, so that here too an
            // odd count meets the disjoint flag.
            set->AddPolyline({Point(), Point()});
            if (Chance(2))
                set->AddPolyline({Point(), Point(), Point()});
            return set;
        }
        case 6: return New<TNxDisplayListText>(WBxString16(Chance(2) ? L" " : L"A"), Point(), BqGeVector3d(1, 0, 0));
        case 7: {
            // A special list with a single case. It looks like the one-line list of the default
            // branch but is of another class.
            auto* sw = New<TNxDisplayListSwitch>();
            sw->Add(PKeRef<TNxDisplayListItem>(New<TNxDisplayListLine>(Point(), Point())), 0);
            return sw;
        }
        default: {
            // A list whose only item is a line: the lists that the flattening passes dissolve.
            auto* l = New<TNxDisplayList>();
            l->Add(PKeRef<TNxDisplayListItem>(New<TNxDisplayListLine>(Point(), Point())), 0);
            return l;
        }
        }
    }

    /// Values come from small sets, so that equal attributes meet, and some objects are shared.
    SmartPtr<TNxPrimitiveAttr> Attr() {
        // One attribute in three has priority 3 and the others 1, so equal values also meet with
        // unequal priorities.
        const int p = Chance(3) ? 3 : 1;
        // There are just two anchors, x = 0 and x = 1. Two attributes of one class may thus agree
        // in everything or differ in the anchor alone, which is what a pass has to notice before
        // it treats them as one.
        const BqGePoint3d at(double(Int(0, 1)), 0.0, 0.0);
        SmartPtr<TNxPrimitiveAttr> made;
        switch (Int(0, 11)) {
        case 0:
        case 1: made = New<TNxColorMaterialPrimAttr>(Chance(2) ? QGxColor(1, 0, 0) : QGxColor(0, 0, 1), p); break;
        case 2: {
            QGxLineStyle style;
            style.SetWidth(Chance(2) ? 1.0f : 3.0f);
            made = New<TNxLineStylePrimAttr>(style, p);
            break;
        }
        case 3: made = New<TNxNonScalablePrimAttr>(60.0, at, 1.0, p); break;
        case 4: made = New<TNxBillboardPrimAttr>(at, p); break;
        case 5:
            made = New<TNxViewPlacementPrimAttr>(BqGePoint2d(double(Int(1, 2)) * 10, 20), at,
                                                 TNxViewPlacementPrimAttrType::eLeftTop, p);
            break;
        case 6:
            made = New<TNx3DAAlwaysReadablePrimAttr>(at, Chance(2) ? BqGeVector3d(1, 0, 0) : BqGeVector3d(0, 1, 0), p);
            break;
        // Takes no priority, unlike the other attributes made here.
        case 7: made = New<TNxRelativePositionPrimAttr>(); break;
        case 8:
            made =
                New<TNxSlicingPlanePrimAttr>(BqGePlane(BqGePoint3d(double(Int(1, 2)), 0, 0), BqGeVector3d(1, 0, 0)), p);
            break;
        case 9:
            made = New<TNxWorkplaneLabelPrimAttr>(BqGePoint3d(0, 0, 0), BqGePoint3d(2, 2, 0),
                                                  WBxString16(Chance(2) ? L"Top" : L"Side"), p);
            break;
        // One in six of these hides what it is pushed on, so some trees have parts that must stay
        // undrawn after the passes.
        case 10: made = New<TNxVisibilityPrimAttr>(!Chance(6), p); break;
        default:
            // Draw 11 hands out an object that was made earlier, so that one attribute can sit on
            // several stacks. It returns before the push below, which keeps the object from
            // entering the pool twice. The green colour is made only while the pool is still
            // empty.
            if (!m_pool.empty())
                return Pick(m_pool);
            made = New<TNxColorMaterialPrimAttr>(QGxColor(0, 1, 0), p);
        }
        m_pool.push_back(made);
        return made;
    }

    void Decorate(TNxDisplayListItem* item) {
        // One item in three stays plain; the others get one or two attributes. The two may be of
        // the same class, or even the same object out of the pool.
        if (Chance(3))
            return;
        for (int n = Int(1, 2); n > 0; --n)
            item->PushAttribute(Attr());
    }

    std::mt19937 m_rng;
    PKeSegment* m_seg = nullptr;
    // Raw pointers into the tree under the root, used only while Make runs. The test destroys that
    // tree while this object still exists, so they must not be followed afterwards.
    std::vector<TNxDisplayList*> m_lists;
    std::vector<TNxDisplayListItem*> m_items;
    // Holds references of its own to the attributes, which keeps them available for reuse in this
    // tree.
    std::vector<SmartPtr<TNxPrimitiveAttr>> m_pool;
};

/// Every primitive that reaches the target, as text: its kind, world points (rounded past the single
/// precision that merged lines narrow to), colour, line width and string; sorted, since the passes may
/// change the order.
std::vector<std::string> Picture(RecordingDrawTarget& target, TNxGraphicsContext& graphics, TNxDisplayList* list) {
    target.Forget();
    list->Draw(&graphics, &graphics.GetPrimAttrCtx());
    std::vector<std::string> out;
    for (const RecordedPrimitive& p : target.m_primitives) {
        // Points are rounded to thousandths here, coarser than in DrawnBy, because these trees
        // also contain scales and attributes that turn or place what they hold.
        std::vector<std::string> points;
        for (const BqGePoint3d& w : p.m_world)
            points.push_back(std::to_string(std::llround(w.x * 1e3)) + "," + std::to_string(std::llround(w.y * 1e3)) +
                             "," + std::to_string(std::llround(w.z * 1e3)));
        // Only a line may be drawn from either end. For other kinds the order of the points is
        // part of the picture.
        if (p.m_kind == RecordedPrimitive::eLine)
            std::sort(points.begin(), points.end());
        std::ostringstream text;
        text << p.m_kind;
        for (const std::string& point : points)
            text << " (" << point << ")";
        const QGxColor& c = p.m_state.m_color;
        // A string stream writes floating-point numbers with six significant digits by default, so
        // colour and width are compared to that precision.
        text << " rgb " << c.r << "," << c.g << "," << c.b << " width " << p.m_state.m_lineStyle.GetWidth() << " "
             << p.m_text.ToUtf8();
        out.push_back(text.str());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Relies on the 0 at the end of the array for the closing brace: the passes 3, 7, 0 give {3,7,0}.
std::string PassText(const std::vector<Pass>& passes) {
    std::string text = "{";
    for (const Pass pass : passes)
        text += std::to_string(int(pass)) + (pass ? "," : "}");
    return text;
}

} // namespace

// Whatever the passes and their order, the optimised copy draws what its source draws, primitive for
// primitive in world space, under a camera that the matrix-reading attributes measure against.
TEST_F(OptimizerTest, RandomTreesWithMatrixReadingAttributesAndRemoteItemsDrawTheSameAfterAnyPasses) {
    ObliqueView();
    // Passes come from a generator of their own, so the shape of a tree depends on its seed alone.
    // This generator runs on from seed to seed, however. To repeat one failure, take the seed and
    // also the pass list that the message prints.
    std::mt19937 passRng(5);
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        RandomTree tree(seed, seg());
        TNxDisplayList* root = tree.Make();
        const std::vector<std::string> before = Picture(*target, graphics, root);
        const std::string xml = Xml(root);
        // One to five passes, in any order and with repeats. The closing 0 tells Apply where the
        // array ends, as it gets only a pointer.
        std::vector<Pass> passes;
        for (int n = std::uniform_int_distribution<int>(1, 5)(passRng); n > 0; --n)
            passes.push_back(Pass(std::uniform_int_distribution<int>(1, 10)(passRng)));
        passes.push_back(Pass(0));
        const PKeRef<TNxDisplayList> result = optimizer.Apply(PKeRef<TNxDisplayList>(root), passes.data());
        ASSERT_TRUE(result.HasTarget());
        // ASSERT stops at the first seed that differs, so the message names one tree to look at.
        ASSERT_EQ(Picture(*target, graphics, result.GetTarget()), before)
            << "seed " << seed << " passes " << PassText(passes);
        ASSERT_EQ(Xml(root), xml) << "the source is untouched; seed " << seed << " passes " << PassText(passes);
        // Each round destroys its copy and its source, so that the 400 rounds do not pile up in
        // the document.
        TNxDestroyItem(result.GetTarget());
        optimizer = TNxDisplayListOptimizer();
        TNxDestroyItem(root);
    }
}

// The cases the random trees found, by hand: each list is one a pass used to rewrite into another picture.
TEST_F(OptimizerTest, APassThatCannotKeepThePictureLeavesTheListAlone) {
    ObliqueView();
    struct Case {
        const char* name;
        std::vector<Pass> passes;
        std::function<void(TNxDisplayList* root)> fill; ///< builds below an empty root
    };
    // A list of the document that is not part of any source: its items are held remotely.
    TNxDisplayList* outside = List();
    // Makes a polyline whose points are taken in pairs, each pair one separate line.
    const auto disjoint = [&](std::vector<BqGePoint3d> points) {
        auto* p = Make<TNxDisplayListPolyLine>(points);
        p->SetDisjoint(true);
        return p;
    };
    const Case cases[] = {
        {"a non-scalable list over a translated list, flattened",
         {Pass::eFlatten1, Pass(0)},
         [&](TNxDisplayList* root) {
             // The non-scalable attribute measures the matrix at the outer list, where the inner
             // move by 5 is not yet applied. Folding both lists into one would put that move into
             // the matrix it measures.
             Push(root, new TNxNonScalablePrimAttr(60, BqGePoint3d(), 1, 1));
             TNxDisplayList* inner = List(root);
             inner->SetTransform(BqGeMatrix3d::translation({5, 0, 0}));
             inner->Add(Line({0, 0, 0}, {1, 0, 0}));
         }},
        {"non-scalable lists with transforms, demoted",
         {Pass::eDemote1, Pass::eShare2, Pass(0)},
         [&](TNxDisplayList* root) {
             // Both lists hold the very same attribute object and so look alike to the passes, but
             // their transforms move by (1, 1, 0) and (2, 1, 0). The attribute must go on
             // measuring each of them separately.
             SmartPtr<TNxPrimitiveAttr> board(new TNxNonScalablePrimAttr(60, BqGePoint3d(1, 0, 0), 1, 1));
             for (int i = 0; i < 2; ++i) {
                 TNxDisplayList* l = List(root);
                 l->PushAttribute(board);
                 l->SetTransform(BqGeMatrix3d::translation({double(i + 1), 1, 0}));
                 l->Add(Line({0, 0, 0}, {0, 1, 0}));
             }
         }},
        {"a translated list under a view-placed list, promoted",
         {Pass::ePromote1, Pass(0)},
         [&](TNxDisplayList* root) {
             // Promotion gives a list the combined transform and attributes of the lists above it.
             // Here the placement applies before the move by 2, and combining the two would change
             // the matrix that the placement reads.
             TNxDisplayList* placed = List(root);
             Push(placed, new TNxViewPlacementPrimAttr(BqGePoint2d(10, 20), BqGePoint3d(),
                                                       TNxViewPlacementPrimAttrType::eLeftTop, 1));
             TNxDisplayList* moved = List(placed);
             moved->SetTransform(BqGeMatrix3d::translation({2, 0, 0}));
             moved->Add(Line({0, 0, 0}, {1, 0, 0}));
         }},
        {"a line merged into a polyline set",
         {Pass::eMerge12, Pass(0)},
         [&](TNxDisplayList* root) {
             // The set holds one polyline and the loose line lies apart at y = 5. Whatever the
             // merge pass does with a set, both lines must still be drawn, and no line between
             // them.
             auto* set = Make<TNxDisplayListPolyLineSet>();
             set->SetDisjoint(true);
             set->AddPolyline({{0, 0, 0}, {1, 0, 0}});
             root->Add(set);
             root->Add(Line({0, 5, 0}, {1, 5, 0}));
         }},
        {"a line merged into a disjoint polyline with a point left over",
         {Pass::eMerge12, Pass(0)},
         [&](TNxDisplayList* root) {
             // Three disjoint points draw one line and leave (2,0,0) without a partner. Simply
             // appending the two points of the other line would pair (2,0,0) with (0,5,0) and
             // leave (1,5,0) over.
             root->Add(disjoint({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
             root->Add(Line({0, 5, 0}, {1, 5, 0}));
         }},
        {"equal colours of other priorities under a colour between them",
         {Pass::eShare2, Pass(0)},
         [&](TNxDisplayList* root) {
             // The lines ask for blue at priority 3, which lies between the reds at 1 and 5. Blue
             // therefore stands differently against the two reds, and treating the equal colours
             // as one attribute would change the colour of a line. The priority doubles as the y
             // of the line, which keeps the two apart in the picture.
             for (int priority : {1, 5}) {
                 TNxDisplayList* l = List(root);
                 Push(l, new TNxColorMaterialPrimAttr(QGxColor(1, 0, 0), priority));
                 TNxDisplayListLine* line = Line({0, double(priority), 0}, {1, double(priority), 0});
                 Push(line, new TNxColorMaterialPrimAttr(QGxColor(0, 0, 1), 3));
                 l->Add(line);
             }
         }},
        {"billboards at two anchors, shared",
         {Pass::eShare1, Pass(0)},
         [&](TNxDisplayList* root) {
             // The lines are identical and only the anchors differ, at x = 0 and x = 3. One shared
             // attribute would turn both about the same anchor.
             for (int i = 0; i < 2; ++i) {
                 TNxDisplayListLine* line = Line({0, 0, 0}, {1, 0, 0});
                 Push(line, new TNxBillboardPrimAttr(BqGePoint3d(i * 3, 0, 0), 1));
                 root->Add(line);
             }
         }},
        {"view placements at two places, shared",
         {Pass::eShare1, Pass(0)},
         [&](TNxDisplayList* root) {
             // The same idea with placements on the view, at 10 and 40 across.
             for (int i = 0; i < 2; ++i) {
                 TNxDisplayListLine* line = Line({0, 0, 0}, {1, 0, 0});
                 Push(line, new TNxViewPlacementPrimAttr(BqGePoint2d(10 + 30 * i, 20), BqGePoint3d(),
                                                         TNxViewPlacementPrimAttrType::eLeftTop, 1));
                 root->Add(line);
             }
         }},
        {"a polyline held remotely by a second list, merged into",
         {Pass::eMerge12, Pass(0)},
         [&](TNxDisplayList* root) {
             // The polyline belongs to `owner`, which moves it by 3, and is drawn a second time
             // through `other`. Writing the line at y = 5 into the polyline itself would make it
             // appear under `owner` as well, at y = 8.
             TNxDisplayList* owner = List(root);
             owner->SetTransform(BqGeMatrix3d::translation({0, 3, 0}));
             TNxDisplayListPolyLine* shared = disjoint({{0, 0, 0}, {1, 0, 0}});
             owner->Add(shared);
             TNxDisplayList* other = List(root);
             other->AddRemoteItem(PKeRef<TNxDisplayListItem>(shared));
             other->Add(Line({0, 5, 0}, {1, 5, 0}));
         }},
        {"a list held remotely by a second list, flattened into it",
         {Pass::eFlatten1, Pass(0)},
         [&](TNxDisplayList* root) {
             // `shared` is drawn in place through `owner` and moved by 3 through `other`.
             // Dissolving it into `other` must not take it away from `owner`, nor carry the move
             // over to it.
             TNxDisplayList* owner = List(root);
             TNxDisplayList* shared = List(owner);
             shared->Add(Line({0, 0, 0}, {1, 0, 0}));
             owner->Add(Line({0, 2, 0}, {1, 2, 0}));
             TNxDisplayList* other = List(root);
             other->SetTransform(BqGeMatrix3d::translation({3, 0, 0}));
             other->AddRemoteItem(PKeRef<TNxDisplayListItem>(shared));
         }},
        {"a list inside one held remotely from outside the tree, promoted",
         {Pass::ePromote1, Pass(0)},
         [&](TNxDisplayList* root) {
             // `held` belongs to `outside`, so it is reachable from the root but not owned by
             // anything below it. Promoting its inner list in place would alter a list that is not
             // part of the source, which the comparison of the outer XML would show.
             TNxDisplayList* held = List(outside);
             held->SetTransform(BqGeMatrix3d::translation({0, 4, 0}));
             List(held)->Add(Line({0, 0, 0}, {1, 0, 0}));
             List(root)->AddRemoteItem(PKeRef<TNxDisplayListItem>(held));
         }},
    };
    for (const Case& c : cases) {
        TNxDisplayList* root = List();
        c.fill(root);
        const std::vector<std::string> before = Picture(*target, graphics, root);
        // Read after `fill`, because a case may itself add to `outside`.
        const std::string xml = Xml(root), outer = Xml(outside);
        TNxDisplayList* out = optimizer.Apply(PKeRef<TNxDisplayList>(root), c.passes.data()).GetTarget();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(Picture(*target, graphics, out), before) << c.name;
        EXPECT_EQ(Xml(root), xml) << c.name;
        EXPECT_EQ(Xml(outside), outer) << "a list outside the source is untouched: " << c.name;
        TNxDestroyItem(out);
        optimizer = TNxDisplayListOptimizer();
        TNxDestroyItem(root);
    }
    // Goes last, since a case may have left its root with a remote reference to an item in here.
    TNxDestroyItem(outside);
}

// These trees are plainer than those of RandomTree: colours, widths and moves, with lines,
// disjoint polylines and blank text, and no attribute that reads the matrix. Comparing lines alone
// is enough for them.
TEST_F(OptimizerTest, RandomTreesDrawTheSameAfterAnyPassesAndTheSourceStaysAsItWas) {
    // One generator runs through all 60 rounds for both trees and passes, so a round depends on
    // those before it and cannot be repeated from its number alone.
    std::mt19937 random(17);
    const QGxColor palette[] = {QGxColor(1, 0, 0), QGxColor(0, 1, 0), QGxColor(0, 0, 1)};
    const auto decorate = [&](TNxDisplayListItem* item) {
        // Colour and width are drawn independently, so an item may have both, one or neither.
        if (random() % 3 == 0)
            Colour(item, palette[random() % 3]);
        if (random() % 4 == 0)
            Width(item, 1.0f + float(random() % 2));
    };
    const auto point = [&] { return BqGePoint3d(double(random() % 9), double(random() % 9), double(random() % 3)); };
    for (int round = 0; round < 60; ++round) {
        TNxDisplayList* root = List();
        std::vector<TNxDisplayList*> lists{root};
        for (int n = 0; n < 6; ++n) {
            // The parent is any list made so far, the root included, which gives both wide and
            // deep trees.
            TNxDisplayList* l = List(lists[random() % lists.size()]);
            decorate(l);
            if (random() % 3 == 0)
                l->SetTransform(BqGeMatrix3d::translation({double(random() % 4), 0.0, 1.0}));
            lists.push_back(l);
        }
        for (int n = 0; n < 14; ++n) {
            TNxDisplayList* l = lists[random() % lists.size()];
            TNxDisplayListItem* item = nullptr;
            switch (random() % 4) {
            case 0:
            case 1: item = Line(point(), point()); break;
            case 2: {
                // Four points pair up evenly, so each polyline draws two separate lines that a
                // pass may extend.
                auto* p = Make<TNxDisplayListPolyLine>(std::vector<BqGePoint3d>{point(), point(), point(), point()});
                p->SetDisjoint(true);
                item = p;
                break;
            }
            // Blank text that gives the text pass something to remove. DrawnBy does not look at
            // text, so its removal leaves the comparison unaffected.
            default: item = Make<TNxDisplayListText>(WBxString16(L"  "), point(), BqGeVector3d(1, 0, 0));
            }
            decorate(item);
            l->Add(item);
        }
        const std::vector<Drawn> before = DrawnBy(root);
        const std::string xml = Xml(root);
        std::vector<Pass> passes;
        for (int n = 0; n < 6; ++n)
            passes.push_back(Pass(1 + random() % 11)); // 11 is no pass
        passes.push_back(Pass(0));

        const PKeRef<TNxDisplayList> result = optimizer.Apply(PKeRef<TNxDisplayList>(root), passes.data());
        ASSERT_TRUE(result.HasTarget());
        // The result is a list of its own without a parent, which is why the test has to destroy
        // it separately from the source.
        EXPECT_NE(result.GetTarget(), root);
        EXPECT_TRUE(result->GetParent().IsNull());
        EXPECT_EQ(DrawnBy(result.GetTarget()), before) << "round " << round;
        EXPECT_EQ(Xml(root), xml) << "the source is untouched, round " << round;
        // Equal XML shows that the stored data is unchanged; drawing the source once more also
        // shows that its items still work after the run.
        EXPECT_EQ(DrawnBy(root), before);
        TNxDestroyItem(result.GetTarget());
        TNxDestroyItem(root);
    }
}

// Looks at what single passes build, one block per kind of pass, where the random tests look only
// at the picture.
TEST_F(OptimizerTest, PassesRewriteAsTheyShould) {
    const Pass flatten[] = {Pass::eFlatten1, Pass(0)};
    {
        TNxDisplayList* root = List();
        // The root holds nothing but `inner`, so flattening leaves one list with the two lines.
        // The moves (1, 0, 0) and (0, 2, 0) add up to (1, 2, 0), and the colour of the root and
        // the width of `inner` end up on one stack, the colour first.
        root->SetTransform(BqGeMatrix3d::translation({1, 0, 0}));
        Colour(root, QGxColor(1, 0, 0));
        TNxDisplayList* inner = List(root);
        inner->SetTransform(BqGeMatrix3d::translation({0, 2, 0}));
        Width(inner, 3.0f);
        inner->Add(Line({0, 0, 0}, {1, 0, 0}));
        inner->Add(Line({0, 0, 0}, {0, 1, 0}));
        TNxDisplayList* out = optimizer.Apply(PKeRef<TNxDisplayList>(root), flatten).GetTarget();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(Count(out), 2u);
        EXPECT_EQ(out->GetTransform(), BqGeMatrix3d::translation({1, 2, 0}));
        ASSERT_EQ(out->GetAttributes()->GetStackSize(), 2u);
        EXPECT_EQ(out->GetAttributes()->GetAttrs()[0]->GetPrimitiveType(), TNxPrimitiveAttrType::eColorMaterial)
            << "outer attributes first";
        TNxDestroyItem(out);
        TNxDestroyItem(root);
    }
    {
        // Three lines of two points each become one disjoint polyline of 3 x 2 = 6 points, and
        // with the dash line two items remain. The checks read slots 0 and 1 directly, so they
        // count on there being no empty slot before or between the two.
        const Pass merge[] = {Pass::eMerge12, Pass::eCompact1, Pass(0)};
        TNxDisplayList* root = List();
        for (int i = 0; i < 3; ++i)
            root->Add(Line({double(i), 0, 0}, {double(i), 1, 0}));
        root->Add(Make<TNxDisplayListDashLine>(BqGePoint3d(0, 5, 0), BqGePoint3d(1, 5, 0),
                                               std::vector<double>{0.1, -0.1}, 0.0));
        TNxDisplayList* out = optimizer.Apply(PKeRef<TNxDisplayList>(root), merge).GetTarget();
        ASSERT_EQ(Count(out), 2u);
        const auto* merged = dynamic_cast<TNxDisplayListPolyLine*>(out->ItemAt(0));
        ASSERT_NE(merged, nullptr);
        EXPECT_TRUE(merged->GetDisjoint());
        EXPECT_EQ(merged->GetNumPoints(), 6);
        EXPECT_NE(dynamic_cast<TNxDisplayListDashLine*>(out->ItemAt(1)), nullptr) << "a dash line is never merged";
        TNxDestroyItem(out);
        TNxDestroyItem(root);
    }
    {
        const Pass text[] = {Pass::eText1, Pass(0)};
        TNxDisplayList* root = List();
        // Empty, spaces and a tab have nothing to draw and are dropped. The last string stays, and
        // keeps its leading space.
        for (const wchar_t* s : {L"", L"  ", L"\t", L" a"})
            root->Add(Make<TNxDisplayListText>(WBxString16(s), BqGePoint3d(), BqGeVector3d(1, 0, 0)));
        TNxDisplayList* out = optimizer.Apply(PKeRef<TNxDisplayList>(root), text).GetTarget();
        ASSERT_EQ(Count(out), 1u);
        EXPECT_EQ(static_cast<TNxDisplayListText*>(out->ItemAt(0))->GetString(), WBxString16(L" a"));
        // A number that names no pass is passed over, and the caller still gets a copy equal to
        // the source. A null source gives null.
        const Pass none[] = {Pass(11), Pass(0)};
        TNxDisplayList* same = optimizer.Apply(PKeRef<TNxDisplayList>(root), none).GetTarget();
        EXPECT_EQ(Xml(same), Xml(root));
        EXPECT_EQ(optimizer.Apply(PKeRef<TNxDisplayList>(), none).GetTarget(), nullptr);
        TNxDestroyItem(same);
        TNxDestroyItem(out);
        TNxDestroyItem(root);
    }
    {
        // Sharing copies the items into a new list: the copies keep the flags that say how they draw (a 2D
        // component is drawn by a spatial node wherever the view is).
        const Pass share[] = {Pass::eShare1, Pass(0)};
        TNxDisplayList* root = List();
        for (int i = 0; i < 2; ++i) {
            TNxDisplayListLine* line = Line({double(i), 0, 0}, {double(i), 1, 0});
            // Each line gets a colour object of its own, equal in value. Sharing must go by value
            // and gather both lines in one new list, which takes the root from two items to one.
            Colour(line, QGxColor(1, 0, 0));
            line->Enable2DComponent(true);
            root->Add(line);
        }
        TNxDisplayList* out = optimizer.Apply(PKeRef<TNxDisplayList>(root), share).GetTarget();
        ASSERT_EQ(Count(out), 1u);
        auto* shared = dynamic_cast<TNxDisplayList*>(out->ItemAt(0));
        ASSERT_NE(shared, nullptr);
        ASSERT_EQ(Count(shared), 2u);
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_TRUE(shared->ItemAt(i)->Is2DByItself()) << i;
        TNxDestroyItem(out);
        TNxDestroyItem(root);
    }
    {
        // Promotion: A holds B holds X; after one pass all three are the root's children.
        const Pass promote[] = {Pass::ePromote1, Pass(0)};
        TNxDisplayList* root = List();
        TNxDisplayList* a = List(root);
        TNxDisplayList* b = List(a);
        TNxDisplayList* x = List(b);
        a->SetTransform(BqGeMatrix3d::translation({1, 0, 0}));
        b->SetTransform(BqGeMatrix3d::translation({0, 1, 0}));
        x->SetTransform(BqGeMatrix3d::translation({0, 0, 1}));
        Colour(a, QGxColor(1, 0, 0));
        Width(b, 2.0f);
        x->Add(Line({0, 0, 0}, {1, 1, 1}));
        // The moves of `a`, `b` and `x` run along different axes, so the combined move (1, 1, 1)
        // shows that none was lost. The red of `a` and the width of `b` must both have reached the
        // stack of the former `x`, the outer one first.
        TNxDisplayList* out = optimizer.Apply(PKeRef<TNxDisplayList>(root), promote).GetTarget();
        std::vector<TNxDisplayList*> children;
        for (std::size_t i = 0; i < out->Size(); ++i)
            if (auto* l = dynamic_cast<TNxDisplayList*>(out->ItemAt(i)))
                children.push_back(l);
        ASSERT_EQ(children.size(), 3u);
        // The order of the children is left open. The former `x` is recognised as the list whose
        // only item is a line.
        TNxDisplayList* moved = nullptr;
        for (TNxDisplayList* l : children)
            if (Count(l) == 1 && dynamic_cast<TNxDisplayListLine*>(l->ItemAt(0)))
                moved = l;
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->GetTransform(), BqGeMatrix3d::translation({1, 1, 1}));
        ASSERT_EQ(moved->GetAttributes()->GetStackSize(), 2u);
        EXPECT_EQ(moved->GetAttributes()->GetAttrs()[0]->GetPrimitiveType(), TNxPrimitiveAttrType::eColorMaterial);
        TNxDestroyItem(out);
        TNxDestroyItem(root);
    }
}

TEST_F(OptimizerTest, SpecialListsAreNeverEnteredDissolvedOrMoved) {
    const Pass all[] = {Pass::eFlatten1, Pass::eFlatten2, Pass::ePromote1, Pass::eShare1, Pass::eShare2,
                        Pass::eShare3,   Pass::eMerge12,  Pass::eCompact1, Pass(0)};
    TNxDisplayList* root = List();
    TNxDisplayList* holder = List(root);
    // The switch sits alone in `holder`, a shape that flattening dissolves for plain lists. Moving
    // its two lines up into `holder` would draw both instead of one.
    auto* sw = Make<TNxDisplayListSwitch>();
    holder->Add(sw);
    sw->Add(Line({0, 0, 0}, {1, 0, 0}));
    sw->Add(Line({0, 0, 0}, {0, 1, 0}));
    // Has no items at all, so a pass that clears away empty lists would be tempted to drop it.
    auto* empty = Make<TNxDisplayListSwitch>();
    root->Add(empty);
    // A mask alone in its list, whose count names its first item, and levels of detail beside it.
    auto* mask = Make<TNxDisplayListMask>();
    // Two plain lists around the mask give flattening and promotion something to do right above
    // it.
    List(List(root))->Add(mask);
    TNxDisplayList* annotation = List(mask);
    annotation->Add(Line({0, 3, 0}, {1, 3, 0}));
    mask->Add(Line({0, 4, 0}, {1, 4, 0}));
    mask->Add(Line({0, 5, 0}, {1, 5, 0}));
    // The count 1 refers to the first item by position, which is the annotation list. Dissolving
    // that list or changing the order of the items would make the count name something else.
    mask->SetMask(1);
    auto* levels = Make<TNxDisplayListLOD>();
    root->Add(levels);
    levels->Add(Line({0, 6, 0}, {1, 6, 0}));
    levels->Add(Line({0, 7, 0}, {1, 7, 0}));
    // Each special list by its class, item count and mask count.
    const auto special = [](TNxDisplayList* top) {
        std::vector<std::tuple<std::string, std::size_t, int>> out;
        std::vector<TNxDisplayList*> stack{top};
        while (!stack.empty()) {
            TNxDisplayList* l = stack.back();
            stack.pop_back();
            for (std::size_t i = 0; i < l->Size(); ++i) {
                TNxDisplayListItem* item = l->ItemAt(i);
                TNxDisplayList* child = item ? item->display_list() : nullptr;
                if (!child)
                    continue;
                // Only lists of exactly the plain class are entered. A special list is recorded by
                // class and counts, and what lies inside it shows through its item count alone.
                if (typeid(*child) == typeid(TNxDisplayList)) {
                    stack.push_back(child);
                    continue;
                }
                const auto* m = dynamic_cast<TNxDisplayListMask*>(child);
                // The -1 marks lists that have no mask count, so that they never compare equal to
                // a mask with a count of 0 or more.
                out.emplace_back(typeid(*child).name(), Count(child), m ? m->GetMask() : -1);
            }
        }
        // Sorted because the passes may change where the special lists are met on the walk.
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<Drawn> before = DrawnBy(root);
    TNxDisplayList* out = optimizer.Apply(PKeRef<TNxDisplayList>(root), all).GetTarget();
    EXPECT_EQ(DrawnBy(out), before) << "a switch still draws one case, levels of detail one level";
    const auto kept = special(out);
    // The four are the two switches, the mask and the levels of detail.
    EXPECT_EQ(kept.size(), 4u) << "even the empty switch stays";
    EXPECT_EQ(kept, special(root));
    TNxDestroyItem(out);
    TNxDestroyItem(root);
}

TEST_F(OptimizerTest, WhatThePassesMakeIsTransientAndWhatTheyReplaceIsFreed) {
    // The order gives the later passes something new to work on: sharing builds lists that the
    // merge can then work inside, and flattening and compaction come after both.
    const Pass passes[] = {Pass::eDemote1,  Pass::eShare1,   Pass::eShare3, Pass::eMerge12,
                           Pass::eFlatten1, Pass::eCompact1, Pass(0)};
    const QGxColor red(1, 0, 0);
    TNxDisplayList* root = List();
    // Two lines of one colour (shared into a new list), then a coloured list and a point-free item of its
    // colour (moved into it), and two coloured lists with transforms (demoted).
    for (int i = 0; i < 2; ++i) {
        TNxDisplayListLine* line = Line({double(i), 0, 0}, {double(i), 1, 0});
        Colour(line, red);
        root->Add(line);
    }
    TNxDisplayList* holder = List(root);
    // `holder` has the colour of the line `loose` that follows it, each through an attribute
    // object of its own, so the match must be found by value.
    Colour(holder, red);
    holder->Add(Line({0, 0, 0}, {1, 1, 0}));
    TNxDisplayListLine* loose = Line({0, 2, 0}, {1, 2, 0});
    Colour(loose, red);
    root->Add(loose);
    for (int i = 0; i < 2; ++i) {
        TNxDisplayList* moved = List(root);
        Colour(moved, red);
        moved->SetTransform(BqGeMatrix3d::translation({double(i + 1), 0, 0}));
        moved->Add(Line({0, 0, 0}, {0, 0, 1}));
    }
    const std::vector<Drawn> before = DrawnBy(root);
    PKeSegment* transient = PKe::TransientDocSegmentOf(PKe::DatabaseOf(root));
    ASSERT_NE(transient, nullptr);
    // Counted with the source already built and drawn, so that a difference later on can only come
    // from Apply and what it made.
    const std::size_t live = transient->ObjectCount();

    TNxDisplayList* out = optimizer.Apply(PKeRef<TNxDisplayList>(root), passes).GetTarget();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(DrawnBy(out), before);
    std::size_t seen = 0;
    std::vector<TNxDisplayListItem*> stack{out};
    while (!stack.empty()) {
        TNxDisplayListItem* item = stack.back();
        stack.pop_back();
        ++seen;
        EXPECT_TRUE(item->IsTransient()) << typeid(*item).name();
        // An item without attributes may have no stack, so only stacks that exist are checked.
        if (const SmartPtr<TNxPrimAttrStack> attrs = item->GetAttributes()) {
            EXPECT_TRUE(attrs->IsTransient());
        }
        // The walk enters special lists too and skips empty slots, so the check reaches everything
        // that hangs below the result.
        if (TNxDisplayList* list = item->display_list())
            for (std::size_t i = 0; i < list->Size(); ++i)
                if (TNxDisplayListItem* child = list->ItemAt(i))
                    stack.push_back(child);
    }
    // Guards against an almost empty result, for which the checks in the walk would hold without
    // saying much.
    EXPECT_GT(seen, 4u);
    TNxDestroyItem(out);
    // The result and whatever the optimizer still holds must both be gone before the count, as
    // either could keep transient objects alive. The source is destroyed only after the count, so
    // it cannot influence the number.
    optimizer = TNxDisplayListOptimizer();
    EXPECT_EQ(transient->ObjectCount(), live) << "the items that the passes replaced were freed";
    TNxDestroyItem(root);
}
