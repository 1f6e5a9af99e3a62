#pragma once

// Internal to the occurrence model: what the representations tell the references.

class UFRxInstance;
class WBxString16;

namespace UFRxModelEvents {
/// The representation of a database opened: every unsuppressed instance of it that a reference goes
/// through activates. One pass over the references.
void RepOpened(const WBxString16& name);
/// The representation of a database is about to close.
void RepClosing(const WBxString16& name);
/// The instance's representation opened, or the instance was unsuppressed.
void InstanceActivated(UFRxInstance* instance);
/// The instance's representation is about to close, or the instance to be suppressed.
void InstanceDeactivating(UFRxInstance* instance);
/// The instance is about to be deleted.
void InstanceRemoving(UFRxInstance* instance);
/// The instance now names another database.
void InstanceRetargeted(UFRxInstance* instance);
} // namespace UFRxModelEvents
