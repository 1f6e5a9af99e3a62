#pragma once

/// The base of the paths that name one occurrence in a hierarchy (the scene's paths derive from it), so
/// that a selection can hand out its path without knowing its kind.
class WBxHierPath {
public:
    virtual ~WBxHierPath();
    /// A path that names something.
    virtual bool IsValid() const = 0;

protected:
    WBxHierPath() = default;
    WBxHierPath(const WBxHierPath&) = default;
    WBxHierPath& operator=(const WBxHierPath&) = default;
};
