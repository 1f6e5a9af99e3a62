#include "jp/GlobalStyleList.h"

#include "jp/StylesManager.h"
#include "pke/Clone.h"

namespace {
PKeRef<FWxStyle> CopyInto(const PKeRef<FWxStyle>& style, PKeSegment* segment) {
    const FWxStyle* target = style.GetTarget();
    if (!target || !segment)
        return {};
    PKeCloneCommander copier(segment);
    return PKeRef<FWxStyle>(PKeRefBase(copier.Run(static_cast<const PKeVMeta*>(target))));
}
} // namespace

JPxGlobalStylesManager* JPxGlobalStyleList::GetGlobalStyleList() { return JPxGlobalStylesManager::GetInstance(); }

PKeRef<FWxStyle> JPxGlobalStyleList::CopyGlobalObjToLocalDocument(const PKeRef<FWxStyle>& style, PKeSegment* document) {
    return CopyInto(style, document);
}

PKeRef<FWxStyle> JPxGlobalStyleList::CopyFromDocToGlobalRepository(const PKeRef<FWxStyle>& style) {
    return CopyInto(style, GetGlobalStyleList()->GetSegment());
}
