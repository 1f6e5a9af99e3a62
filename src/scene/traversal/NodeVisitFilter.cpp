/*
 * Keeps the filter flags as bits of one word and answers a null target path, meaning unrestricted
 * descent, unless a path filter holds a non-empty path.
 */
#include "scene/traversal/NodeVisitFilter.h"

void TNxNodeVisitFilter::SetFilterFlag(EFilterFlag flag, bool on) {
    if (on)
        m_flags |= flag;
    else
        m_flags &= ~static_cast<std::uint32_t>(flag);
}

bool TNxNodeVisitFilter::GetFilterFlag(EFilterFlag flag) const { return (m_flags & flag) != 0; }

const TNxScenePath* TNxNodeVisitFilter::GetTargetPath() const { return nullptr; }

const TNxScenePath* TNxNodeVisitPathFilter::GetTargetPath() const { return m_path.Empty() ? nullptr : &m_path; }
