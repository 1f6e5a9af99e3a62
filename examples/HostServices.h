#pragma once

#include "displaylist/core/AnnotationUtil.h"
#include "pke/ufr/Occurrence.h"
#include "scene/HostServices.h"
#include "scene/traversal/ScenePath.h"

#include <map>
#include <set>

/// The host's assembly services, registered in the runtime's static interface set while they live.
class ExAssemblyUtil : public IFxAssemblyUtil {
public:
    ExAssemblyUtil();
    ~ExAssemblyUtil() override;
    bool ShouldExpandPath(const TNxScenePath& path) override { return Expands(path); }
    TNxScenePath KeptPath(PKeDatabase* database) override;
    /// The expansion entered for the path in `expanded`.
    bool ConvertOccurrencePath(const TNxScenePath& occurrencePath, TNxScenePath& out) override;

    std::vector<TNxScenePath> expand{};
    std::map<PKeDatabase*, TNxScenePath> kept{};
    /// Occurrence paths that end in a cached node, each with the nodes the host expands it to.
    std::vector<std::pair<TNxScenePath, TNxScenePath>> expanded{};

private:
    bool Expands(const TNxScenePath& path) const;
};

/// The host's occurrence chains: the instances that the instancing nodes of a scene path place, in order, as
/// a stored scene path of the library names them.
class ExAssemblyPathUtil : public IFxAssemblyPathUtil {
public:
    ExAssemblyPathUtil();
    ~ExAssemblyPathUtil() override;
    bool ToActiveOccPath(const TNxScenePath& path, UFRxActiveOccPath& out) override;
};

class ExFileUtil : public IFxFileUtil {
public:
    ExFileUtil();
    ~ExFileUtil() override;
    bool IsRootRepHandled(UFRxRep* rep) override { return handled.count(rep) != 0; }
    std::set<UFRxRep*> handled{};
};

/// The host's annotation service: cuts lines and circular arcs at a window (a parallelogram in the plane of
/// the item), keeping the pieces outside it with the item's id and attributes.
class ExAnnotationUtil : public IFxAnnotationUtil {
public:
    ExAnnotationUtil();
    ~ExAnnotationUtil() override;
    bool ClipLineAgainstWindow(TNxDisplayList* parent, std::int32_t mode, TNxDisplayListLine* line,
                               const BqGePoint3d (&quad)[4], std::int32_t itemId, std::int32_t disposal) override;
    bool ClipArcAgainstWindow(TNxDisplayList* parent, std::int32_t mode, TNxDisplayListArc* arc,
                              const BqGePoint3d (&quad)[4], std::int32_t itemId, std::int32_t disposal) override;
};
