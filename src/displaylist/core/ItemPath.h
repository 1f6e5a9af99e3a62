#pragma once

#include <cstddef>
#include <deque>
#include <vector>

class TNxDisplayListItem;

/// Lends a path vector for the length of a scope, one per nesting level, so that drawing and picking items
/// out of their lists do not allocate once warm. Host user-interface thread; one pool per thread.
class TNxItemPathLease {
public:
    TNxItemPathLease() {
        if (Pool().size() <= Depth())
            Pool().emplace_back();
        m_path = &Pool()[Depth()++];
    }
    ~TNxItemPathLease() { --Depth(); }
    TNxItemPathLease(const TNxItemPathLease&) = delete;
    TNxItemPathLease& operator=(const TNxItemPathLease&) = delete;
    std::vector<TNxDisplayListItem*>& Path() { return *m_path; }

private:
    static std::deque<std::vector<TNxDisplayListItem*>>& Pool() {
        static thread_local std::deque<std::vector<TNxDisplayListItem*>> pool;
        return pool;
    }
    static std::size_t& Depth() {
        static thread_local std::size_t depth = 0;
        return depth;
    }
    std::vector<TNxDisplayListItem*>* m_path = nullptr;
};
