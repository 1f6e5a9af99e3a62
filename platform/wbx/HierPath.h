#pragma once

/// Base of the paths through a hierarchy that libraries above keep: a path is valid when it names
/// something.
class WBxHierPath {
public:
    WBxHierPath() = default;
    WBxHierPath(const WBxHierPath&) = default;
    WBxHierPath& operator=(const WBxHierPath&) = default;
    virtual bool IsValid() const = 0;
    virtual ~WBxHierPath();
};
