#pragma once

#include "pke/Segment.h"
#include "pke/VMeta.h"

#include <typeinfo>
#include <vector>

/// The objects of `segment` that are a `T` (derived classes included), in the segment's order.
template <class T> std::vector<T*> ObjectsOf(PKeSegment& segment) {
    std::vector<T*> found;
    for (PKeVMeta* object : segment.Objects())
        if (auto* t = dynamic_cast<T*>(object))
            found.push_back(t);
    return found;
}

/// The objects of `segment` whose class is `T` itself (derived classes left out), in the segment's order.
template <class T> std::vector<T*> ObjectsOfExactly(PKeSegment& segment) {
    std::vector<T*> found;
    for (T* t : ObjectsOf<T>(segment))
        if (typeid(*t) == typeid(T))
            found.push_back(t);
    return found;
}
