#include "examples/HostServices.h"

#include "pke/HostServices.h"

ExAssemblyUtil::ExAssemblyUtil() { PKe::StaticInterfaceSet().Register<IFxAssemblyUtil>(kId, this); }
ExAssemblyUtil::~ExAssemblyUtil() { PKe::StaticInterfaceSet().Unregister(kId); }

bool ExAssemblyUtil::Expands(const TNxScenePath& path) const {
    for (const auto& p : expand)
        if (p == path)
            return true;
    return false;
}

TNxScenePath ExAssemblyUtil::KeptPath(PKeDatabase* database) {
    const auto found = kept.find(database);
    return found == kept.end() ? TNxScenePath() : found->second;
}

ExFileUtil::ExFileUtil() { PKe::StaticInterfaceSet().Register<IFxFileUtil>(kId, this); }
ExFileUtil::~ExFileUtil() { PKe::StaticInterfaceSet().Unregister(kId); }
