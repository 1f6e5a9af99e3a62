/*
 * Checks process-wide debug switches, the search for a tolerance near a given value, and drawing
 * preferences that pass questions on to an installed object. The switches and the installed object
 * outlast a test, so both are put back before it ends.
 */
#include "appearance/preferences/DebugPreferences.h"

#include "appearance/preferences/DrawingPreferences.h"
#include "appearance/preferences/ToleranceList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// Puts the debug switches back as they were, since they are process-wide.
class DebugPreferencesScope {
public:
    ~DebugPreferencesScope() { TNxDebugPreferences::GetTheOnlyOne() = m_saved; }

private:
    // Copied when the scope is created, so the scope must be declared before the first switch is
    // changed.
    TNxDebugPreferences m_saved = TNxDebugPreferences::GetTheOnlyOne();
};

TEST(DebugPreferences, OccurrenceTreeSwitchClearsOnlyItsOwnBit) {
    const DebugPreferencesScope restore;
    EXPECT_EQ(TNxDebugPreferences::UseOccurrenceTree32(), 7u);
    TNxDebugPreferences::SetUseOccurrenceTree(false);
    EXPECT_EQ(TNxDebugPreferences::UseOccurrenceTree32(), 6u);
    EXPECT_FALSE(TNxDebugPreferences::UseOccurrenceTree());
    TNxDebugPreferences::SetUseOccurrenceTree(true);
    EXPECT_EQ(TNxDebugPreferences::UseOccurrenceTree32(), 7u);
}

// The overload taking numbers drops those that are not positive, so 0.5, 0, -1, 2 leaves 0.5 and
// 2. The text overload keeps them but stops after four, and text that is no number gives an empty
// list.
TEST(DebugPreferences, OverrideLevelsOfDetail) {
    const DebugPreferencesScope restore;
    TNxDebugPreferences::SetOverrideSavedLODs(0.5, 0.0, -1.0, 2.0);
    EXPECT_EQ(TNxDebugPreferences::GetOverrideSavedLODs(), (std::vector<double>{0.5, 2.0}));

    const struct {
        const wchar_t* text;
        std::vector<double> expected;
    } cases[] = {
        {L"0.5 0 -1 2", {0.5, 0.0, -1.0, 2.0}}, {L"", {}},    {L"3", {3.0}},
        {L"1 2 3 4 5", {1.0, 2.0, 3.0, 4.0}},   {L"abc", {}},
    };
    for (const auto& c : cases) {
        TNxDebugPreferences::SetOverrideSavedLODs(CString(c.text));
        EXPECT_EQ(TNxDebugPreferences::GetOverrideSavedLODs(), c.expected) << "text \"" << CString(c.text).str().size();
    }
    TNxDebugPreferences::ClearOverrideSavedLODs();
    EXPECT_TRUE(TNxDebugPreferences::GetOverrideSavedLODs().empty());
}

TEST(ToleranceList, FindsTheFirstEntryInsideTheRatioWindow) {
    TNxToleranceList list;
    EXPECT_EQ(list.FindApproximateEntry(0.001, 2.0), -1);
    list.SetToStandardTols();
    EXPECT_EQ(list.FindApproximateEntry(0.001, 2.0), 0); // 0.0005 is the window's lower bound
    EXPECT_EQ(list.FindApproximateEntry(0.004, 2.0), 1); // 0.008 is its upper bound
    EXPECT_EQ(list.FindApproximateEntry(0.003, 1.5), -1);

    // The repeated 0.0 is entered once, leaving two entries.
    const TNxToleranceList three(0.0, 0.0, 0.1);
    ASSERT_EQ(three.Size(), 2);
    EXPECT_EQ(three.Get(0), 0.0);
    EXPECT_EQ(three.Get(1), 0.1);
}

class LineWeights : public TNxIFxDrawingPreferences {
public:
    bool GetShowLineWeights() const override { return true; }
    bool GetShowLineWeightsWYSIWYG() const override { return true; }
    double GetHybridScreenWidth(double width) const override { return width * 2.0; }
};

TEST(DrawingPreferences, ForwardToTheInstalledImplementation) {
    TNxDrawingPreferences* preferences = TNxDrawingPreferences::GetDrawingPreferences();
    EXPECT_FALSE(preferences->GetShowLineWeights());
    EXPECT_EQ(preferences->GetHybridScreenWidth(3.0), 0.0);
    LineWeights weights;
    preferences->SetImpl(&weights);
    EXPECT_TRUE(preferences->GetShowLineWeightsWYSIWYG());
    EXPECT_EQ(preferences->GetHybridScreenWidth(3.0), 6.0);
    // Detaches the local object before it is destroyed; without an implementation the answers are
    // false and 0 again.
    preferences->SetImpl(nullptr);
    EXPECT_FALSE(preferences->GetShowLineWeightsWYSIWYG());
}

} // namespace
