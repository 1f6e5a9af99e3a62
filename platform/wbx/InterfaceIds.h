#pragma once

#include "wbx/GUID.h"

// The ids of the host interfaces that objects look up in their interface sets.

const WBxGUID& WBxGuidForIFxDocument();
const WBxGUID& WBxGuidForIFxStandardUtil();
const WBxGUID& WBxGuidForIFxLineTypeUtil();
const WBxGUID& WBxGuidForIFxColorScheme();
