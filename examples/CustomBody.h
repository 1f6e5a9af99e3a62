#pragma once

#include "displaylist/nodes/DisplayListNode.h"
#include "pke/IDed.h"

/// A body of a client-graphics node: the host groups a node's items into bodies of its own.
class TNxCustomBodyNode : public TNxGroupNode {
public:
    TNxCustomBodyNode() = default;
};

/// One entity (a face, an edge) of a body.
class TNxBodyDLEntity : public PKeIDed {
public:
    TNxBodyDLEntity() = default;
};
