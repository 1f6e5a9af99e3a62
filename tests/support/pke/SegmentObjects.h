#pragma once

#include "pke/Segment.h"
#include "pke/VMeta.h"

#include <vector>

/// The objects of `segment` that are a `T` (derived classes included), in the segment's order.
template <class T> std::vector<T*> ObjectsOf(PKeSegment& segment) {
    std::vector<T*> found;
    for (PKeVMeta* object : segment.Objects())
        if (auto* t = dynamic_cast<T*>(object))
            found.push_back(t);
    return found;
}
