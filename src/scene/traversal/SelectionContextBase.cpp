/*
 * Gives a pick context neutral answers for whatever a subclass does not override: zero points and
 * tolerances, a null filter, an empty set and rectangle, and hits that are discarded.
 */
#include "scene/traversal/SelectionContextBase.h"

BqGePoint3d TNxSelectionContextBase::GetSelectionPoint() { return {}; }
BqGePoint3d TNxSelectionContextBase::GetSelectionPoint2d() { return {}; }
FWxSelectionFilter* TNxSelectionContextBase::GetSelectionFilter() { return nullptr; }
SmartPtr<FWxSelectionSet> TNxSelectionContextBase::GetSelectionSet() { return {}; }
BqGeVector3d TNxSelectionContextBase::GetViewDirection() { return {}; }
double TNxSelectionContextBase::GetSelectionTol() { return 0.0; }
double TNxSelectionContextBase::GetSelectionTol(const BqGePoint3d&) { return 0.0; }
double TNxSelectionContextBase::GetSelectionTol2d() { return 0.0; }
bool TNxSelectionContextBase::IsUsingAreaSelect() { return false; }
// The one default that is not a zero or a no: hidden geometry counts as selectable unless a
// subclass says otherwise.
bool TNxSelectionContextBase::IsSelectingHidden() { return true; }
void TNxSelectionContextBase::GetFrustum(TNxFrustumContext&) {}
CRect TNxSelectionContextBase::GetDeviceRect() { return CRect(0, 0, 0, 0); }
bool TNxSelectionContextBase::IsUsingPointSelect() { return false; }
void TNxSelectionContextBase::AddSelectionToSelectionSet(SmartPtr<TNxSelection>&) {}
