#pragma once

// Internal to the occurrence model: what the representations tell the references.

class UFRxInstance;

namespace UFRxModelEvents {
/// The instance's representation opened, or the instance was unsuppressed.
void InstanceActivated(UFRxInstance* instance);
/// The instance's representation is about to close, or the instance to be suppressed.
void InstanceDeactivating(UFRxInstance* instance);
/// The instance is about to be deleted.
void InstanceRemoving(UFRxInstance* instance);
/// The instance now names another database.
void InstanceRetargeted(UFRxInstance* instance);
} // namespace UFRxModelEvents
