#pragma once

// The host's classes behind the parts of a client-graphics node that a handle can narrow to: a body of the
// node and an entity of that body. The library only refers to them.
class TNxCustomBodyNode;
class TNxBodyDLEntity;
