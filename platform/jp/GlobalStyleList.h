#pragma once

#include "jp/Style.h"
#include "pke/Ref.h"

class JPxGlobalStylesManager;
class PKeSegment;

/// The application's styles as their users in documents see them: where they live, and the copies that
/// move a style between a document and the application.
class JPxGlobalStyleList {
public:
    /// The manager of the application's styles; its segment holds them.
    static JPxGlobalStylesManager* GetGlobalStyleList();
    /// A copy of an application style made in a document's segment. Null for a null style or segment.
    static PKeRef<FWxStyle> CopyGlobalObjToLocalDocument(const PKeRef<FWxStyle>& style, PKeSegment* document);
    /// A copy of a document's style made among the application's styles. Null for a null style.
    static PKeRef<FWxStyle> CopyFromDocToGlobalRepository(const PKeRef<FWxStyle>& style);
};
