#pragma once

class PKeSegment;
class TNxDisplayListNode;

/// The base plate's nameplate: a decal whose picture the host paints, laid on the plate's top.
namespace DemoDecal {
/// Adds the nameplate to `plate`'s list: a quad just above the plate's top at `height`, textured by a
/// decal whose image node has the host's painter as its provider.
void AddTo(PKeSegment* segment, TNxDisplayListNode* plate, double height);
/// Gives a loaded plate's decal its painter again: providers are the host's and are not stored.
void Reattach(TNxDisplayListNode* plate);
} // namespace DemoDecal
