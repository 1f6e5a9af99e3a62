#pragma once

#include "bqge/Matrix3d.h"
#include "pke/Ref.h"

#include <map>
#include <string>
#include <vector>

class TNxPreviewContext;
class TNxSceneNode;

/// One scene node shown inside a drawing view's cached graphics: drawn under `placement` × `transform`
/// after the preview's matrix. `flag` is kept for the host that gave it.
struct VXRNestedViewEntry {
    PKeRef<TNxSceneNode> node{};
    BqGeMatrix3d placement{};
    BqGeMatrix3d transform{};
    bool flag = false;
};

/// The nested views of one spatial database, by cache id; entries in the order they came.
using VXRNestedViews = std::map<std::wstring, std::vector<VXRNestedViewEntry>, std::less<>>;

/// Draws previews through the preview context's graphics context and its draw target.
///
/// Each of the context's bridge nodes that belongs to this module and still has its occurrence is drawn
/// as the occurrence's scene node, under the context's matrix after the occurrence's transform, unless
/// the occurrence is hidden. With the opacity override, everything is drawn translucent at the context's
/// opacity (colours and materials alike). When the context names a hidden-line view that is a
/// cached-graphics node, the nested view of its cache id follows: each live scene node walked as the
/// scene graph draws it, below the preview's matrix and the entry's. The module has no hidden-line
/// engine: the highlight and appearance settings and the broken zone do not change the picture.
namespace VXRPreviewRenderer {

/// Priority of the preview's transparency override: above any the scene gives.
inline constexpr int kOpacityPriority = 100000;

/// Nothing without a context, a graphics context or a draw target. `views` may be null.
void Render(const TNxPreviewContext* context, const VXRNestedViews* views);

} // namespace VXRPreviewRenderer
