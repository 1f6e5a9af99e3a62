#pragma once

#include <filesystem>

class ExRootNode;
class PKeDatabase;

/// The rendering styles of the demo's document: what a host does when its user gives parts materials.
namespace DemoMaterials {
/// Gives every part below `root` a rendering style of `document`, drawn through a colour-style attribute
/// on its faces in place of its plain material: the base plate a texture (an image written into
/// `folder`), the bracket a material migrated from a style element of the legacy XML form, the others
/// their own metals. False, with nothing changed, when a style cannot be made.
bool Assign(PKeDatabase& document, ExRootNode* root, const std::filesystem::path& folder);
} // namespace DemoMaterials
