#pragma once

/// Registers the meta types of the primitive attributes and their stacks. Safe to call more than once.
void TNxRegisterPrimAttrMetaTypes();
