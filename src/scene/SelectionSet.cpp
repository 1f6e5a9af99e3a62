#include "scene/SelectionSet.h"

FWxSelectionSet::~FWxSelectionSet() = default;
