#include "scene/nodes/GroupNode.h"

#include <gtest/gtest.h>
