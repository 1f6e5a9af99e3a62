#pragma once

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

    std::vector<TNxScenePath> expand{};
    std::map<PKeDatabase*, TNxScenePath> kept{};

private:
    bool Expands(const TNxScenePath& path) const;
};

class ExFileUtil : public IFxFileUtil {
public:
    ExFileUtil();
    ~ExFileUtil() override;
    bool IsRootRepHandled(UFRxRep* rep) override { return handled.count(rep) != 0; }
    std::set<UFRxRep*> handled{};
};
