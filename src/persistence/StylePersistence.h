#pragma once

/// Registers the meta types of the scene manager and its style tables, in their registration order.
void TNxRegisterStyleMetaTypes();
