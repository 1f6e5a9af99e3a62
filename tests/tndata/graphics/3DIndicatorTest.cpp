/*
 * Draws a TNx3DIndicatorNode into a recording target and checks the axis lines, cone tips and
 * labels that arrive there. The fixture replaces the shared label style during a test, and
 * IndicatorPreferences does the same with the two shared preferences; both put the old values
 * back. Draw gathers one walk's output in lineReds and labels, so a test changes the preferences
 * first, then calls Draw, then reads them.
 */
#include "appearance/preferences/DisplayPreferences.h"
#include "appearance/styles/TextStyleManager.h"
#include "graphics/DataUtil.h"
#include "graphics/decoration/3DIndicatorNode.h"
#include "scene/SceneManager.h"
#include "scene/traversal/RenderContext.h"
#include "scene/traversal/Visitor.h"
#include "tndata/displaylist/DisplayListTestSupport.h"

#include <algorithm>

namespace {

/// Sets the two indicator preferences for one test and puts them back.
class IndicatorPreferences {
public:
    IndicatorPreferences(bool indicator, bool labels)
        : m_prefs(TNxDisplayPreferences::GetDisplayPreferences()), m_indicator(m_prefs->GetShow3DIndicator()),
          m_labels(m_prefs->GetShow3DIndicatorLabels()) {
        Set(indicator, labels);
    }
    // Also runs when an ASSERT leaves the test early, so the shared preferences are restored in
    // that case too.
    ~IndicatorPreferences() { Set(m_indicator, m_labels); }
    void Set(bool indicator, bool labels) {
        m_prefs->SetShow3DIndicator(indicator);
        m_prefs->SetShow3DIndicatorLabels(labels);
    }

private:
    // Has to stay declared before the two flags. Members are initialised in this order, and the
    // flags are read through this pointer.
    TNxDisplayPreferences* m_prefs;
    bool m_indicator, m_labels;
};

class IndicatorTest : public DisplayListTest {
protected:
    /// The labels' style draws as outlines here, which the recording target can measure.
    void SetUp() override {
        DisplayListTest::SetUp();
        table = TNxDataUtil::GetSceneManager()->GetTextStyleMgr();
        ASSERT_TRUE(table->GetStyleTemplate(kLabelStyle, saved));
        // Works on a copy, so saved keeps the style exactly as TearDown must put it back.
        QGxTextStyleTemplate outlined = saved;
        outlined.SetFaceName(L"DejaVu Sans");
        outlined.SetImplementation(QGxTextStyleTemplate::kOutlined);
        table->AddStyle(kLabelStyle, outlined);
    }
    void TearDown() override {
        table->AddStyle(kLabelStyle, saved);
        DisplayListTest::TearDown();
    }
    static constexpr std::int32_t kLabelStyle = 43001;
    TNxTextStyleManager* table = nullptr;
    QGxTextStyleTemplate saved;

    /// Draws the node as a scene walk does, and gives the strongest component of each axis line's colour
    /// and the labels drawn.
    void Draw(TNx3DIndicatorNode* node) {
        // Drops what earlier walks recorded, so the counts below belong to this walk alone.
        target->Forget();
        TNxRenderContext rc(&graphics);
        TNxRenderVisitor walk(&rc);
        node->Accept(&walk);
        lineReds.clear();
        // Takes the strongest channel whatever its colour, despite the name: a green axis at (0,
        // 0.7, 0) gives 0.7.
        for (const RecordedPrimitive* line : target->OfKind(RecordedPrimitive::eLine))
            lineReds.push_back(std::max({line->m_state.m_color.r, line->m_state.m_color.g, line->m_state.m_color.b}));
        labels.clear();
        for (const RecordedPrimitive* text : target->OfKind(RecordedPrimitive::eText3D))
            labels.push_back(text->m_text);
        for (const RecordedPrimitive* text : target->OfKind(RecordedPrimitive::eText2D))
            labels.push_back(text->m_text);
        // The frame that adds the labels also draws them at once, before the walk reaches the new child.
        std::sort(labels.begin(), labels.end());
        // unique removes adjacent repeats only, which is why the sort comes first. X, Y, Z drawn
        // twice ends up as X, Y, Z.
        labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
    }
    std::vector<float> lineReds;
    std::vector<WBxString16> labels;
};

} // namespace

TEST_F(IndicatorTest, LabelsComeAndGoWithThePreferenceAndDimTheAxes) {
    IndicatorPreferences prefs(true, false);
    auto* node = Make<TNx3DIndicatorNode>(60.0f);
    Draw(node);
    EXPECT_EQ(lineReds, (std::vector<float>{1.0f, 1.0f, 1.0f})) << "one full-strength line per axis";
    EXPECT_TRUE(labels.empty());
    EXPECT_FALSE(target->OfKind(RecordedPrimitive::eTriangle).empty()) << "cone tips";
    for (const RecordedPrimitive* tip : target->OfKind(RecordedPrimitive::eTriangle)) {
        // Each tip shows its axis colour: lit in it, with a white highlight, glowing a quarter of it at most.
        const QGxMaterial& m = tip->m_state.m_material;
        const QGxColor& d = m.GetDiffuseColor();
        const QGxColor& e = m.GetEmissiveColor();
        EXPECT_EQ(std::max({d.r, d.g, d.b}), 1.0f);
        // Together with a largest channel of 1, a sum of 1 leaves nothing for the other two
        // channels.
        EXPECT_EQ(d.r + d.g + d.b, 1.0f) << "one axis colour";
        EXPECT_LE(std::max({e.r, e.g, e.b}), 0.25f) << "a white glow would wash the tip out";
        EXPECT_EQ(m.GetSpecularColor(), QGxColor(1, 1, 1, 1));
    }
    // Kept as the reference: showing labels must not add or remove tip triangles.
    const std::size_t triangles = target->OfKind(RecordedPrimitive::eTriangle).size();

    prefs.Set(true, true);
    // The first round adds the labels node and the second finds it there, so a node that added
    // children or lines on every draw would fail in round 1.
    for (int round = 0; round < 2; ++round) {
        Draw(node);
        ASSERT_EQ(node->GetChildren().size(), 1u) << "exactly one labels node, round " << round;
        EXPECT_EQ(lineReds, (std::vector<float>{0.7f, 0.7f, 0.7f})) << "rebuilt, not appended: round " << round;
        EXPECT_EQ(target->OfKind(RecordedPrimitive::eTriangle).size(), triangles);
        EXPECT_EQ(labels, (std::vector<WBxString16>{L"X", L"Y", L"Z"}));
    }
    EXPECT_EQ(node->GetDisplayList()->GetAttributes()->GetStackSize(), 4u) << "the list's attributes do not pile up";

    // With the indicator itself switched off its labels stay away, though its own list draws.
    prefs.Set(false, true);
    Draw(node);
    EXPECT_TRUE(labels.empty());
    EXPECT_EQ(lineReds.size(), 3u);

    prefs.Set(true, false);
    // Taken before the draw that removes the child, since afterwards the node could no longer be
    // reached through its parent. The reference reports the deletion by losing its target.
    const PKeRef<TNxSceneNode> labelsNode = node->GetChildren().front();
    Draw(node);
    EXPECT_TRUE(node->GetChildren().empty());
    EXPECT_FALSE(labelsNode.HasTarget()) << "the removed labels node is deleted";
    EXPECT_EQ(lineReds, (std::vector<float>{1.0f, 1.0f, 1.0f}));
    node->Destroy(true);
}

TEST_F(IndicatorTest, ThePlacementIsTheOneSetWhateverTheContext) {
    auto* node = Make<TNx3DIndicatorNode>(40.0f);
    const BqGeMatrix3d placement = BqGeMatrix3d::translation({3, 4, 5});
    node->SetMatrix(placement);
    TNxRenderContext rc(&graphics);
    EXPECT_EQ(node->Matrix(&rc), placement);
    // A null context must work as well and give the same matrix.
    EXPECT_EQ(node->Matrix(nullptr), placement);
    EXPECT_TRUE(node->Has2DComponent());
    EXPECT_EQ(node->GetMeta(), _GetMeta(static_cast<const TNx3DIndicatorNode*>(nullptr)));
    node->Destroy(true);
}
