#pragma once

#include "pke/Allocator.h"
#include "win/String.h"

#include <cstdint>
#include <vector>

/// Debug and tuning switches that the host sets at run time and drawing code consults. Nothing stores
/// them: each run starts from the defaults below.
class TNxDebugPreferences {
public:
    /// Bits of the occurrence-tree switch word.
    enum EOccurrenceTreeUse : std::uint32_t {
        kHandOutOccurrenceTrees = 0x1, ///< the render data utilities give out a root group's compiled tree
        kVisitOccurrenceTree = 0x2,    ///< visitors walk the compiled tree instead of the scene graph
        kNetXformFromOccurrenceTree = 0x4,
    };

    TNxDebugPreferences(const TNxDebugPreferences&) = default;
    TNxDebugPreferences& operator=(const TNxDebugPreferences&) = default;

    static TNxDebugPreferences& GetTheOnlyOne() { return m_theOnlyOne; }

    static std::uint32_t UseOccurrenceTree32() { return m_theOnlyOne.m_useOccurrenceTree; }
    static void SetUseOccurrenceTree32(std::uint32_t word) { m_theOnlyOne.m_useOccurrenceTree = word; }
    static bool UseOccurrenceTree() { return (m_theOnlyOne.m_useOccurrenceTree & kHandOutOccurrenceTrees) != 0; }
    static void SetUseOccurrenceTree(bool on);

    static bool ShowSpatialDB() { return m_theOnlyOne.m_showSpatialDB; }
    static void SetShowSpatialDB(bool on) { m_theOnlyOne.m_showSpatialDB = on; }
    static bool ShowPart() { return m_theOnlyOne.m_showPart; }
    static void SetShowPart(bool on) { m_theOnlyOne.m_showPart = on; }
    static bool ShowSpatialDBShaded() { return m_theOnlyOne.m_showSpatialDBShaded; }
    static void SetShowSpatialDBShaded(bool on) { m_theOnlyOne.m_showSpatialDBShaded = on; }
    static std::int32_t PostStat() { return m_theOnlyOne.m_postStat; }
    static void SetPostStat(std::int32_t value) { m_theOnlyOne.m_postStat = value; }
    static double FPSStatTimeInterval() { return m_theOnlyOne.m_fpsStatTimeInterval; }
    static void SetFPSStatTimeInterval(double value) { m_theOnlyOne.m_fpsStatTimeInterval = value; }
    static int FPSStatFrameInterval() { return m_theOnlyOne.m_fpsStatFrameInterval; }
    static void SetFPSStatFrameInterval(int value) { m_theOnlyOne.m_fpsStatFrameInterval = value; }
    static bool UseLazyAttribute() { return m_theOnlyOne.m_useLazyAttribute; }
    static void SetUseLazyAttribute(bool on) { m_theOnlyOne.m_useLazyAttribute = on; }
    static bool SaveAllLODs() { return m_theOnlyOne.m_saveAllLODs; }
    static void SetSaveAllLODs(bool on) { m_theOnlyOne.m_saveAllLODs = on; }
    static bool GetAssertIfAttrsUnbalanced() { return m_theOnlyOne.m_assertIfAttrsUnbalanced; }
    static void SetAssertIfAttrsUnbalanced(bool on) { m_theOnlyOne.m_assertIfAttrsUnbalanced = on; }
    static bool IncrementalFacetingEnabled() { return m_theOnlyOne.m_incrementalFaceting; }
    static void SetIncrementalFacetingEnabled(bool on) { m_theOnlyOne.m_incrementalFaceting = on; }
    static bool TriStrippingEnabled() { return m_theOnlyOne.m_triStripping; }
    static void SetTriStrippingEnabled(bool on) { m_theOnlyOne.m_triStripping = on; }
    static bool ShowFacets() { return m_theOnlyOne.m_showFacets; }
    static void SetShowFacets(bool on) { m_theOnlyOne.m_showFacets = on; }
    static bool GetDoBoundingBoxShortcut() { return m_theOnlyOne.m_doBoundingBoxShortcut; }
    static void SetDoBoundingBoxShortcut(bool on) { m_theOnlyOne.m_doBoundingBoxShortcut = on; }
    static bool GetUseMultiSeg() { return m_theOnlyOne.m_useMultiSeg; }
    static void SetUseMultiSeg(bool on) { m_theOnlyOne.m_useMultiSeg = on; }
    static bool GetOkToCoalesce() { return m_theOnlyOne.m_okToCoalesce; }
    static void SetOkToCoalesce(bool on) { m_theOnlyOne.m_okToCoalesce = on; }

    /// The levels of detail that saving keeps in place of the computed ones; empty when not overridden.
    static std::vector<double> GetOverrideSavedLODs() {
        return {m_theOnlyOne.m_overrideSavedLODs.begin(), m_theOnlyOne.m_overrideSavedLODs.end()};
    }
    static void ClearOverrideSavedLODs() { m_theOnlyOne.m_overrideSavedLODs.clear(); }
    /// Keeps the positive ones, in order.
    static void SetOverrideSavedLODs(double a, double b, double c, double d);
    /// Up to four blank-separated numbers, kept as they are (zeros and negatives too).
    static void SetOverrideSavedLODs(const CString& text);

    /// The one instance, made when the library loads.
    static TNxDebugPreferences m_theOnlyOne;

private:
    TNxDebugPreferences() = default;

    std::uint32_t m_useOccurrenceTree = kHandOutOccurrenceTrees | kVisitOccurrenceTree | kNetXformFromOccurrenceTree;
    bool m_showSpatialDB = false;
    bool m_showPart = true;
    bool m_showSpatialDBShaded = true;
    std::int32_t m_postStat = 0;
    double m_fpsStatTimeInterval = 1000.0;
    int m_fpsStatFrameInterval = 0;
    bool m_useLazyAttribute = false;
    bool m_saveAllLODs = false;
    [[maybe_unused]] double m_hostSetting1 = 2.0; // read by the host only
    [[maybe_unused]] double m_hostSetting2 = 3.0;
    bool m_assertIfAttrsUnbalanced = true;
    bool m_incrementalFaceting = true;
    bool m_triStripping = false;
    bool m_showFacets = false;
    [[maybe_unused]] double m_hostSetting3 = 0.9;
    [[maybe_unused]] double m_hostSetting4 = 10.0;
    bool m_doBoundingBoxShortcut = false;
    [[maybe_unused]] std::uint64_t m_hostWords[3] = {0, 0, 0};
    [[maybe_unused]] double m_hostWordTolerance = 0.01;
    bool m_useMultiSeg = false;
    bool m_okToCoalesce = true;
    std::vector<double, PKeAllocator<double>> m_overrideSavedLODs;
};
