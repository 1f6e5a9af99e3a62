#pragma once

#include "bqge/Point3d.h"
#include "pke/SmartPtr.h"

class CRTree;
class FWxSelectionFilter;
class TNxDisplayListItem;
class TNxDLSelectionContext;
class TNxScenePath;
class TNxSelection;

/// The host's pick hook on a display-list node: whether the node may be picked on a path, and what a hit on
/// one of its items becomes. Owned by the node it is set on.
class TNxDisplayListSelector {
public:
    virtual ~TNxDisplayListSelector() = default;
    virtual bool IsPathSelectable(FWxSelectionFilter* filter, TNxScenePath* path) = 0;
    /// True when a selection was made into `selection`.
    virtual bool OnSelection(SmartPtr<TNxSelection>* selection, TNxDisplayListItem* item,
                             TNxDLSelectionContext* context, BqGePoint3d& hit);
    virtual bool OnSelection(SmartPtr<TNxSelection>* selection, TNxDisplayListItem* item, TNxScenePath& path,
                             FWxSelectionFilter* filter, BqGePoint3d& hit);
    /// The spatial index of the node, for hidden-point tests; null by default.
    virtual const CRTree* GetSpatialDB() const { return nullptr; }

protected:
    TNxDisplayListSelector() = default;
    TNxDisplayListSelector(const TNxDisplayListSelector&) = default;
    TNxDisplayListSelector& operator=(const TNxDisplayListSelector&) = default;
};

class TNxSelectionContextBase;

/// The host's pick hook for cached view graphics: what a pick of the cached graphics becomes.
class TNxCacheGraphicsSelectorBase {
public:
    virtual ~TNxCacheGraphicsSelectorBase() = default;
    virtual void SelectorOperation() = 0;
    /// True when a selection was made into `selection`.
    virtual bool OnSelection(SmartPtr<TNxSelection>*, TNxSelectionContextBase*, BqGePoint3d&) { return false; }

protected:
    TNxCacheGraphicsSelectorBase() = default;
    TNxCacheGraphicsSelectorBase(const TNxCacheGraphicsSelectorBase&) = default;
    TNxCacheGraphicsSelectorBase& operator=(const TNxCacheGraphicsSelectorBase&) = default;
};

/// Asks a cache-graphics selector for its selection and hands an accepted one to the pick.
class TNxCacheGraphicsSelector {
public:
    TNxCacheGraphicsSelector() = default;
    TNxCacheGraphicsSelector(const TNxCacheGraphicsSelector&) = default;
    TNxCacheGraphicsSelector& operator=(const TNxCacheGraphicsSelector&) = default;
    virtual ~TNxCacheGraphicsSelector() = default;

    void Select(TNxSelectionContextBase* context, TNxCacheGraphicsSelectorBase* selector);
};
