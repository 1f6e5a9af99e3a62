/*
 * Appends non-null selections without checking for duplicates, so one may appear twice.
 */
#include "scene/SelectionSet.h"

FWxSelectionSet::~FWxSelectionSet() = default;

bool FWxSelectionSet::Add(const SmartPtr<WBxSelection>& selection) {
    if (!selection)
        return false;
    m_selections.push_back(selection);
    return true;
}
