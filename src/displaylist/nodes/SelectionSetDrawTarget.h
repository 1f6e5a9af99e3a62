#pragma once

#include "qg/DrawTargetSurrogate.h"

/// The draw target on which the host draws the selections of a selection set: a surrogate that the host
/// puts over the view's target (and derives from when it draws selections in a way of its own). A
/// selection draws its dependencies only onto such a target.
class TNxSelectionSetDrawTarget : public QGxDrawTargetSurrogate {
public:
    using QGxDrawTargetSurrogate::QGxDrawTargetSurrogate;
};
