/*
 * The base selection names no path: callers get null or an emptied list.
 */
#include "jp/Selection.h"

const WBxHierPath* WBxSelection::GetHierPath(const std::type_info&, bool) const { return nullptr; }

void WBxSelection::GetAllHierPaths(std::vector<const WBxHierPath*>& paths) const { paths.clear(); }
