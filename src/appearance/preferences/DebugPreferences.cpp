/*
 * Defines the one settings object, built with its defaults at load, and the setters that need more
 * than an assignment: one bit of the occurrence-tree word, and two ways of refilling the list of
 * saved levels of detail.
 */
#include "appearance/preferences/DebugPreferences.h"

#include "win/Format.h"

TNxDebugPreferences TNxDebugPreferences::m_theOnlyOne;

void TNxDebugPreferences::SetUseOccurrenceTree(bool on) {
    if (on)
        m_theOnlyOne.m_useOccurrenceTree |= kHandOutOccurrenceTrees;
    else
        m_theOnlyOne.m_useOccurrenceTree &= ~std::uint32_t{kHandOutOccurrenceTrees};
}

void TNxDebugPreferences::SetOverrideSavedLODs(double a, double b, double c, double d) {
    auto& list = m_theOnlyOne.m_overrideSavedLODs;
    list.clear();
    for (double lod : {a, b, c, d})
        if (lod > 0.0)
            list.push_back(lod);
}

void TNxDebugPreferences::SetOverrideSavedLODs(const CString& text) {
    auto& list = m_theOnlyOne.m_overrideSavedLODs;
    list.clear();
    double lods[4] = {0.0, 0.0, 0.0, 0.0};
    // Stops at the first field that is no number: "10 0 x" keeps 10 and 0.
    const int read = WinScan(text.view(), L"%lf %lf %lf %lf", &lods[0], &lods[1], &lods[2], &lods[3]);
    for (int i = 0; i < read; ++i)
        list.push_back(lods[i]);
}
