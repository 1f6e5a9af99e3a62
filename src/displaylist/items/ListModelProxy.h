#pragma once

#include "displaylist/core/DisplayListItem.h"
#include "pke/SmartPtr.h"

// The model proxy of the geometry items that share one with their list (meshes and polylines, plain and
// indexed).
namespace TNxListModelProxy {

/// The item's own proxy; without one, its list's.
SmartPtr<TNxModelProxy> Get(const TNxDisplayListItem& item);
/// Under a level-of-detail list the proxy goes to that list and the item keeps none; elsewhere it is the
/// item's own.
void Set(TNxDisplayListItem& item, SmartPtr<TNxModelProxy> proxy);

} // namespace TNxListModelProxy
