#include "wbx/HierPath.h"

WBxHierPath::~WBxHierPath() = default;
