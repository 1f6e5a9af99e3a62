#pragma once

#include "scene/traversal/ScenePath.h"

#include <cstdint>

/// Lets nodes drop out of a walk (`TNxSceneNode::PassesVisitFilter`).
class TNxNodeVisitFilter {
public:
    enum EFilterFlag : std::uint32_t {
        eNone = 0,
        /// Leave out nodes marked to stay out of view-all fitting.
        eExcludeFromFitAll = 2,
    };
    virtual ~TNxNodeVisitFilter() = default;
    virtual void SetFilterFlag(EFilterFlag flag, bool on);
    /// Any of the given bits set.
    virtual bool GetFilterFlag(EFilterFlag flag) const;
    /// The one path a group may descend along; null when the descent is not restricted.
    virtual const TNxScenePath* GetTargetPath() const;

private:
    std::uint32_t m_flags = 0;
};

/// A filter that limits a walk to the nodes of one path.
class TNxNodeVisitPathFilter : public TNxNodeVisitFilter {
public:
    void SetPath(const TNxScenePath& path) { m_path = path; }
    /// The path when it is not empty.
    const TNxScenePath* GetTargetPath() const override;

private:
    TNxScenePath m_path{};
};
