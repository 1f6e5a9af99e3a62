#include "displaylist/DisplayListOptimizer.h"

#include "displaylist/core/DisplayListMask.h"
#include "displaylist/core/SwitchLists.h"
#include "displaylist/items/DashLine.h"
#include "displaylist/items/PolyLine.h"
#include "displaylist/items/Text.h"
#include "primattr/ColorMaterialAttrs.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/PrimAttrCtx.h"
#include "qg/LineStyle.h"
#include "tndata/displaylist/DisplayListTestSupport.h"
#include "xmlexport/XMLContext.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <typeinfo>

namespace {

using Pass = TNxDisplayListOptimizer::EPasses;

/// One drawn line as the target saw it: its ends in world space (rounded, in either order), colour and
/// width.
using Drawn = std::tuple<std::vector<long long>, float, float, float, float>;

class OptimizerTest : public DisplayListTest {
protected:
    std::vector<Drawn> DrawnBy(TNxDisplayList* list) {
        target->Forget();
        list->Draw(&graphics, &graphics.GetPrimAttrCtx());
        std::vector<Drawn> out;
        for (const RecordedPrimitive* line : target->OfKind(RecordedPrimitive::eLine)) {
            std::vector<long long> ends;
            for (const BqGePoint3d& p : line->m_world)
                for (double v : {p.x, p.y, p.z})
                    ends.push_back(std::llround(v * 1e4)); // merged lines narrow to float
            if (ends.size() == 6 &&
                std::lexicographical_compare(ends.begin() + 3, ends.end(), ends.begin(), ends.begin() + 3))
                std::rotate(ends.begin(), ends.begin() + 3, ends.end());
            const QGxColor& c = line->m_state.m_color;
            out.emplace_back(ends, c.r, c.g, c.b, line->m_state.m_lineStyle.GetWidth());
        }
        std::sort(out.begin(), out.end()); // the passes may change the order
        return out;
    }
    std::string Xml(TNxDisplayList* list) {
        TNxXMLContext xml(nullptr);
        list->AddToXML(&xml);
        return xml.RootXmlElement().ToXml(false);
    }
    TNxDisplayList* List(TNxDisplayList* parent = nullptr) {
        auto* list = Make<TNxDisplayList>();
        if (parent)
            parent->Add(list);
        return list;
    }
    static void Colour(TNxDisplayListItem* item, const QGxColor& c) {
        item->PushAttribute(SmartPtr<TNxPrimitiveAttr>(new TNxColorMaterialPrimAttr(c, 1)));
    }
    static void Width(TNxDisplayListItem* item, float width) {
        QGxLineStyle style;
        style.SetWidth(width);
        item->PushAttribute(SmartPtr<TNxPrimitiveAttr>(new TNxLineStylePrimAttr(style, 1)));
    }
    static std::size_t Count(const TNxDisplayList* list) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < list->Size(); ++i)
            n += list->ItemAt(i) ? 1 : 0;
        return n;
    }
    TNxDisplayListOptimizer optimizer;
};

} // namespace

TEST_F(OptimizerTest, RandomTreesDrawTheSameAfterAnyPassesAndTheSourceStaysAsItWas) {
    std::mt19937 random(17);
    const QGxColor palette[] = {QGxColor(1, 0, 0), QGxColor(0, 1, 0), QGxColor(0, 0, 1)};
    const auto decorate = [&](TNxDisplayListItem* item) {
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
                auto* p = Make<TNxDisplayListPolyLine>(std::vector<BqGePoint3d>{point(), point(), point(), point()});
                p->SetDisjoint(true);
                item = p;
                break;
            }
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
        EXPECT_NE(result.GetTarget(), root);
        EXPECT_TRUE(result->GetParent().IsNull());
        EXPECT_EQ(DrawnBy(result.GetTarget()), before) << "round " << round;
        EXPECT_EQ(Xml(root), xml) << "the source is untouched, round " << round;
        EXPECT_EQ(DrawnBy(root), before);
        TNxDestroyItem(result.GetTarget());
        TNxDestroyItem(root);
    }
}

TEST_F(OptimizerTest, PassesRewriteAsTheyShould) {
    const Pass flatten[] = {Pass::eFlatten1, Pass(0)};
    {
        TNxDisplayList* root = List();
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
        for (const wchar_t* s : {L"", L"  ", L"\t", L" a"})
            root->Add(Make<TNxDisplayListText>(WBxString16(s), BqGePoint3d(), BqGeVector3d(1, 0, 0)));
        TNxDisplayList* out = optimizer.Apply(PKeRef<TNxDisplayList>(root), text).GetTarget();
        ASSERT_EQ(Count(out), 1u);
        EXPECT_EQ(static_cast<TNxDisplayListText*>(out->ItemAt(0))->GetString(), WBxString16(L" a"));
        const Pass none[] = {Pass(11), Pass(0)};
        TNxDisplayList* same = optimizer.Apply(PKeRef<TNxDisplayList>(root), none).GetTarget();
        EXPECT_EQ(Xml(same), Xml(root));
        EXPECT_EQ(optimizer.Apply(PKeRef<TNxDisplayList>(), none).GetTarget(), nullptr);
        TNxDestroyItem(same);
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
        TNxDisplayList* out = optimizer.Apply(PKeRef<TNxDisplayList>(root), promote).GetTarget();
        std::vector<TNxDisplayList*> children;
        for (std::size_t i = 0; i < out->Size(); ++i)
            if (auto* l = dynamic_cast<TNxDisplayList*>(out->ItemAt(i)))
                children.push_back(l);
        ASSERT_EQ(children.size(), 3u);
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
    auto* sw = Make<TNxDisplayListSwitch>();
    holder->Add(sw);
    sw->Add(Line({0, 0, 0}, {1, 0, 0}));
    sw->Add(Line({0, 0, 0}, {0, 1, 0}));
    auto* empty = Make<TNxDisplayListSwitch>();
    root->Add(empty);
    // A mask alone in its list, whose count names its first item, and levels of detail beside it.
    auto* mask = Make<TNxDisplayListMask>();
    List(List(root))->Add(mask);
    TNxDisplayList* annotation = List(mask);
    annotation->Add(Line({0, 3, 0}, {1, 3, 0}));
    mask->Add(Line({0, 4, 0}, {1, 4, 0}));
    mask->Add(Line({0, 5, 0}, {1, 5, 0}));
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
                if (typeid(*child) == typeid(TNxDisplayList)) {
                    stack.push_back(child);
                    continue;
                }
                const auto* m = dynamic_cast<TNxDisplayListMask*>(child);
                out.emplace_back(typeid(*child).name(), Count(child), m ? m->GetMask() : -1);
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<Drawn> before = DrawnBy(root);
    TNxDisplayList* out = optimizer.Apply(PKeRef<TNxDisplayList>(root), all).GetTarget();
    EXPECT_EQ(DrawnBy(out), before) << "a switch still draws one case, levels of detail one level";
    const auto kept = special(out);
    EXPECT_EQ(kept.size(), 4u) << "even the empty switch stays";
    EXPECT_EQ(kept, special(root));
    TNxDestroyItem(out);
    TNxDestroyItem(root);
}

TEST_F(OptimizerTest, WhatThePassesMakeIsTransientAndWhatTheyReplaceIsFreed) {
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
        if (const SmartPtr<TNxPrimAttrStack> attrs = item->GetAttributes()) {
            EXPECT_TRUE(attrs->IsTransient());
        }
        if (TNxDisplayList* list = item->display_list())
            for (std::size_t i = 0; i < list->Size(); ++i)
                if (TNxDisplayListItem* child = list->ItemAt(i))
                    stack.push_back(child);
    }
    EXPECT_GT(seen, 4u);
    TNxDestroyItem(out);
    optimizer = TNxDisplayListOptimizer();
    EXPECT_EQ(transient->ObjectCount(), live) << "the items that the passes replaced were freed";
    TNxDestroyItem(root);
}
