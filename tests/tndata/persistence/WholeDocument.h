#pragma once

// The whole document of the persistence tests: an object of every class the library stores, each with fields
// away from their defaults.

#include "examples/HostNodes.h"
#include "pke/Segment.h"
#include "support/pke/SegmentObjects.h"

#include <string>
#include <vector>

class TNxSceneNode;

namespace WholeDocument {

/// Builds the document in `seg`: the scene below the returned root. `placed` gets the node that an
/// instance item places (the item shares it).
ExRootNode* Build(PKeSegment* seg, TNxSceneNode** placed = nullptr);

/// An indexed polyline stores no sets: gives it those it drew from again, as the host does after a load.
void GiveSetsAgain(PKeSegment& segment);

/// The document's one root, or null.
ExRootNode* RootOf(PKeSegment& segment);

/// What a loaded document holds, as text that two processes can compare: a line per class with its count
/// of objects, then the sorted XML export of its root nodes.
std::string Summary(PKeSegment& segment);

} // namespace WholeDocument
