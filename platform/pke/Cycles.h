#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

/// Whether a walk of one step or more from `start` comes to `goal`. `successors(node, visit)` calls `visit`
/// with each object `node` leads to. Each object is walked once, so a graph whose paths share objects
/// costs one walk of what `start` leads to. Iterative: a deep graph does not deepen the stack.
template <class Node, class Successors> bool PKeLeadsTo(const Node* start, const Node* goal, Successors&& successors) {
    if (!start || !goal)
        return false;
    std::unordered_set<const Node*> seen{start};
    std::vector<const Node*> pending{start};
    bool met = false;
    while (!pending.empty() && !met) {
        const Node* node = pending.back();
        pending.pop_back();
        successors(node, [&](const Node* next) {
            if (next == goal)
                met = true;
            else if (!met && seen.insert(next).second)
                pending.push_back(next);
        });
    }
    return met;
}

/// Whether a walk from `start` comes back to an object on its own way down. `successors(node, visit)`
/// calls `visit` with each object `node` leads to; `mayLead(node)`, where given, answers cheaply false for
/// an object that leads nowhere (a leaf), which is then passed over without a look in either set. Objects
/// found free of cycles are added to `verified` (by identity; leaves below `start` are not, as they cost
/// nothing to check again) and not walked again, so that checking every object of a load with one set
/// costs one walk of the whole graph. Iterative: a deep graph does not deepen the stack.
template <class Node, class Successors, class MayLead>
bool PKeLeadsIntoCycle(const Node* start, Successors&& successors, std::unordered_set<std::uint64_t>& verified,
                       MayLead&& mayLead) {
    if (!start || verified.count(start->GetIdentity()))
        return false;
    struct Frame {
        const Node* node = nullptr;
        std::vector<const Node*> next;
        std::size_t at = 0;
    };
    std::unordered_set<const Node*> onPath;
    std::vector<Frame> stack;
    const auto enter = [&](const Node* node) {
        Frame frame{node, {}, 0};
        successors(node, [&](const Node* n) { frame.next.push_back(n); });
        if (frame.next.empty() && !stack.empty()) // a leaf below the start: no way through it comes back
            return;
        onPath.insert(node);
        stack.push_back(std::move(frame));
    };
    enter(start);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.at == top.next.size()) {
            verified.insert(top.node->GetIdentity());
            onPath.erase(top.node);
            stack.pop_back();
            continue;
        }
        const Node* next = top.next[top.at++];
        // Every object on the way down leads somewhere, so a leaf is never on it.
        if (!mayLead(next))
            continue;
        if (onPath.count(next))
            return true;
        if (!verified.count(next->GetIdentity()))
            enter(next);
    }
    return false;
}

template <class Node, class Successors>
bool PKeLeadsIntoCycle(const Node* start, Successors&& successors, std::unordered_set<std::uint64_t>& verified) {
    return PKeLeadsIntoCycle(start, successors, verified, [](const Node*) { return true; });
}
