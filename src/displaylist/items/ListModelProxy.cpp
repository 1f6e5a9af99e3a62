/*
 * Decides whether an item's own slot or its list holds the model proxy when geometry items read or
 * set it.
 */
#include "displaylist/items/ListModelProxy.h"

#include "displaylist/core/DisplayList.h"
#include "displaylist/core/SwitchLists.h"

#include <utility>

namespace TNxListModelProxy {

SmartPtr<TNxModelProxy> Get(const TNxDisplayListItem& item) {
    // The qualified call skips the virtual override, which in a mesh leads back here and would
    // recurse without end.
    SmartPtr<TNxModelProxy> own = item.TNxDisplayListItem::GetModelProxy();
    const PKeRef<TNxDisplayList> parent = item.GetParent();
    TNxDisplayList* list = parent.GetTarget();
    if (own || !list)
        return own;
    return list->GetModelProxy();
}

void Set(TNxDisplayListItem& item, SmartPtr<TNxModelProxy> proxy) {
    const PKeRef<TNxDisplayList> parent = item.GetParent();
    if (auto* lod = dynamic_cast<TNxDisplayListLOD*>(parent.GetTarget())) {
        lod->SetModelProxy(std::move(proxy));
        // A proxy left on the item would hide the list's new one from `Get`.
        item.TNxDisplayListItem::SetModelProxy(nullptr);
        return;
    }
    item.TNxDisplayListItem::SetModelProxy(std::move(proxy));
}

} // namespace TNxListModelProxy
