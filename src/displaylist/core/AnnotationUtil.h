#pragma once

#include "bqge/Point3d.h"
#include "wbx/GUID.h"

#include <cstdint>

class TNxDisplayList;
class TNxDisplayListArc;
class TNxDisplayListLine;

/// The host's annotation service, found in the runtime's static interface set under `kId`: a mask's
/// clipped copy asks it to cut lines and arcs at a text window.
class IFxAnnotationUtil {
public:
    static const WBxGUID kId;
    /// The pieces outside the window replace the item.
    static constexpr std::int32_t kKeepOutside = 1;
    /// The clipped item is destroyed once its pieces are in its list.
    static constexpr std::int32_t kDestroyClipped = 1;

    virtual ~IFxAnnotationUtil() = default;
    /// Replaces `line` in `parent` by its pieces outside the window `quad` (four corners in order, in the
    /// parent's space); the pieces get `itemId`. False when nothing was changed.
    virtual bool ClipLineAgainstWindow(TNxDisplayList* parent, std::int32_t mode, TNxDisplayListLine* line,
                                       const BqGePoint3d (&quad)[4], std::int32_t itemId, std::int32_t disposal) = 0;
    /// The same for a circular arc.
    virtual bool ClipArcAgainstWindow(TNxDisplayList* parent, std::int32_t mode, TNxDisplayListArc* arc,
                                      const BqGePoint3d (&quad)[4], std::int32_t itemId, std::int32_t disposal) = 0;
};
