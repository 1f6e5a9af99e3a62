#pragma once

#include "bqge/Point3d.h"
#include "bqge/Vector3d.h"
#include "pke/SmartPtr.h"
#include "scene/SelectionSet.h"
#include "scene/traversal/SceneContext.h"
#include "win/Rect.h"

class FWxSelectionFilter;
class TNxFrustumContext;
class TNxSelection;

/// The interface of one pick; the host's subclass gives the ray, tolerances and filter and collects hits.
class TNxSelectionContextBase : public TNxSceneContext {
public:
    explicit TNxSelectionContextBase(TNxGraphicsContext* graphics) : TNxSceneContext(graphics) {}

    /// Model space.
    virtual BqGePoint3d GetSelectionPoint();
    virtual BqGePoint3d GetSelectionPoint2d();
    virtual FWxSelectionFilter* GetSelectionFilter();
    virtual SmartPtr<FWxSelectionSet> GetSelectionSet();
    virtual BqGeVector3d GetViewDirection();
    virtual double GetSelectionTol();
    virtual double GetSelectionTol(const BqGePoint3d& at);
    virtual double GetSelectionTol2d();
    virtual bool IsUsingAreaSelect();
    virtual bool IsSelectingHidden();
    virtual void GetFrustum(TNxFrustumContext& frustum);
    /// Device pixels.
    virtual CRect GetDeviceRect();
    virtual bool IsUsingPointSelect();
    /// Called for every accepted hit.
    virtual void AddSelectionToSelectionSet(SmartPtr<TNxSelection>& selection);
};
