#pragma once

#include "wbx/GUID.h"

class PKeDatabase;
class TNxScenePath;
class UFRxActiveOccPath;
class UFRxRep;

/// Services the host offers the scene graph, found by id in the runtime's static interface set
/// (`PKe::StaticInterfaceSet().Query<T>(T::kId)`). Any of them may be absent.

/// What a light-weight assembly scene loads.
class IFxAssemblyUtil {
public:
    static const WBxGUID kId;
    virtual ~IFxAssemblyUtil() = default;
    /// Whether the occurrence of `path` is to be expanded.
    virtual bool ShouldExpandPath(const TNxScenePath& path) = 0;
    /// The path the host keeps open in `database` (empty when none).
    virtual TNxScenePath KeptPath(PKeDatabase* database) = 0;
    /// The scene path of the occurrence that `occurrencePath`, ending in a cached node, stands for: the
    /// nodes the host expands it to. False, with `out` left alone, when the host cannot tell.
    virtual bool ConvertOccurrencePath(const TNxScenePath& occurrencePath, TNxScenePath& out) = 0;
};

/// The host's knowledge of its files.
class IFxFileUtil {
public:
    static const WBxGUID kId;
    virtual ~IFxFileUtil() = default;
    /// Whether the host handles the root representation itself (no scene update is needed).
    virtual bool IsRootRepHandled(UFRxRep* rep) = 0;
};

/// Turns scene paths into occurrence chains.
class IFxAssemblyPathUtil {
public:
    static const WBxGUID kId;
    virtual ~IFxAssemblyPathUtil() = default;
    /// False when the path names no occurrence.
    virtual bool ToActiveOccPath(const TNxScenePath& path, UFRxActiveOccPath& out) = 0;
};
