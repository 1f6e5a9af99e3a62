#pragma once

#include "graphics/RenderParams.h"

#include <cstdint>

class QGxFactory;
class VXRRetainedRenderer;
class VXRRetainedSceneNode;

/// The module's process-wide state: the graphics factory it draws with, the feature level it reports and
/// the interned strings. Host user-interface thread only.
namespace VXRGraphicsSystem {

/// The level `SupportsFeatureLevel` answers by default: the module draws without shadows and has no ray
/// tracer, and this level turns both off in the visual styles.
inline constexpr int kFeatureLevel = 21;

int FeatureLevel();
/// Replaces the answer of `SupportsFeatureLevel` (tests; 0 means "no answer yet").
void SetFeatureLevel(int level);

/// Null while the host has none.
QGxFactory* GraphicsFactory();
void SetGraphicsFactory(QGxFactory* factory);

/// A key that is the same pointer for equal strings as long as the module runs; null for null.
const void* InternString(const wchar_t* text);
/// How many distinct strings are interned.
std::size_t InternedStringCount();

/// The renderer of a retained rendering type, made on first request and kept until
/// `ClearRetainedRenderers`.
VXRRetainedRenderer* RetainedRenderer(TNxRenderParams::ERetainedRenderingType type);
/// Deletes the retained renderers.
void ClearRetainedRenderers();
/// Takes a node that is going away out of every renderer's collection.
void ForgetRetainedNode(VXRRetainedSceneNode* node);
/// Releases everything the module holds; the module may be used again afterwards.
void Terminate();

} // namespace VXRGraphicsSystem
