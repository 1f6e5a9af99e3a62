/*
 * Implements a picked scene path as a selection: comparing, hashing, tagging and drawing it, and
 * telling a host hook when it ends. Comparison and hashing go through the virtual path getters, so
 * a subclass that returns another path changes both together. Dependencies form a graph of further
 * selections, which is searched for the two-pass request and drawn one by one in a second colour.
 * The hook chain is shared by the whole process through one static head, and a selection calls
 * just that head.
 */
#include "displaylist/nodes/Selection.h"

#include "appearance/preferences/ColorSchemePreferences.h"
#include "bqge/LinearEnt3d.h"
#include "displaylist/nodes/DisplayListSelector.h"
#include "displaylist/nodes/SelectionSetDrawTarget.h"
#include "graphics/GraphicsContext.h"
#include "qg/DrawTarget.h"
#include "scene/traversal/SelectionContextBase.h"

#include <algorithm>
#include <cmath>

bool TNxDisplayListSelector::OnSelection(SmartPtr<TNxSelection>*, TNxDisplayListItem*, TNxDLSelectionContext*,
                                         BqGePoint3d&) {
    return false;
}

// Both defaults report no hit, so a selector that overrides neither overload picks nothing.
bool TNxDisplayListSelector::OnSelection(SmartPtr<TNxSelection>*, TNxDisplayListItem*, TNxScenePath&,
                                         FWxSelectionFilter*, BqGePoint3d&) {
    return false;
}

TNxSelection::Extra::Extra() : m_previous(c_pExtra), m_linked(true) { c_pExtra = this; }

TNxSelection::Extra::Extra(const Extra& other) : m_previous(other.m_previous) {}

// A linked hook keeps its own previous pointer, because taking the other's would cut hooks out of
// the chain or loop it. An unlinked copy can take the value freely.
TNxSelection::Extra& TNxSelection::Extra::operator=(const Extra& other) {
    if (!m_linked)
        m_previous = other.m_previous;
    return *this;
}

TNxSelection::Extra::~Extra() {
    if (!m_linked)
        return;
    // Unlink only this hook, wherever it sits in the chain.
    if (c_pExtra == this) {
        c_pExtra = m_previous;
        return;
    }
    // With C at the head, then B, then A, ending B makes C point to A and leaves the head alone.
    for (Extra* e = c_pExtra; e; e = e->m_previous)
        if (e->m_previous == this) {
            e->m_previous = m_previous;
            return;
        }
}

TNxSelection::TNxSelection(const TNxScenePath& path, const BqGePoint3d& point) : m_path(path), m_closestPoint(point) {
    m_path.RemoveViewNodes();
}

// The subclass part is already destroyed here, so a hook can rely only on what TNxSelection itself
// still holds.
TNxSelection::~TNxSelection() {
    if (Extra* head = Extra::Head())
        head->DestroyManipulator(this);
}

void TNxSelection::DestroyManipulator() {
    if (Extra* head = Extra::Head())
        head->DestroyManipulator(this);
}

const WBxHierPath* TNxSelection::GetHierPath(const std::type_info& type, bool) const {
    return type == typeid(TNxScenePath) ? &m_path : nullptr;
}

// Asks the virtual GetHierPath rather than reading m_path, so an override there also decides what
// equality, hashing and transforms see.
const TNxScenePath& TNxSelection::GetPath() const {
    const WBxHierPath* p = GetHierPath(typeid(TNxScenePath), true);
    return p ? static_cast<const TNxScenePath&>(*p) : TNxScenePath::EmptyPath();
}

bool TNxSelection::IsEqual(const WBxSelection* other) const {
    const auto* s = dynamic_cast<const TNxSelection*>(other);
    return s && IsEqual(SmartPtr<TNxSelection>(const_cast<TNxSelection*>(s)));
}

bool TNxSelection::IsComponentOf(const WBxSelection* other) const {
    const auto* s = dynamic_cast<const TNxSelection*>(other);
    return s && IsComponentOf(SmartPtr<TNxSelection>(const_cast<TNxSelection*>(s)));
}

bool TNxSelection::IsEqual(const SmartPtr<TNxSelection>& other) const {
    if (!other)
        return false;
    // Manipulators tell two selections apart only when exactly one of them has one. Two different
    // non-null manipulators still leave the decision to the paths.
    if (!ExcludeManipulatorFromIsEqual()) {
        TNxManipulator* a = GetManipulator();
        TNxManipulator* b = other->GetManipulator();
        if (a != b && (!a || !b))
            return false;
    }
    return other->GetSelectedPath() == GetSelectedPath();
}

bool TNxSelection::IsComponentOf(const SmartPtr<TNxSelection>& other) const {
    return other && GetPath().HasSameRootPath(other->GetPath());
}

// Adds up node addresses, so node order does not affect the key and the manipulator plays no part;
// selections that share a key still need IsEqual. The unsigned product wraps by design of the
// type. An empty path gives sum 0, mixed 12345, which shifts to 0, so the key is 0.
std::uint32_t TNxSelection::HashKey() {
    std::uint64_t sum = 0;
    for (const auto& node : GetSelectedPath().Nodes())
        sum += reinterpret_cast<std::uintptr_t>(node.GetIRef());
    const std::uint64_t mixed = sum * std::uint64_t(std::int64_t(-1043968403)) + 12345u;
    const std::uint64_t h = sum + ((mixed >> 16) & 0x7FFFu);
    m_hashKey = static_cast<std::uint32_t>(h % 4294967295u);
    return m_hashKey;
}

// Tries the four edges of a rectangle at the height of the transformed minimum. For a box from
// (0,0,0) to (4,4,2), an identity matrix and q at (5,1,0), the edge at x = 4 wins with (4,1,0). On
// a tie the earlier edge stays, and an empty or single-point box gives back q.
BqGePoint3d TNxSelection::PositionForSelectionTag(const BqGePoint3d& q, const BqGeMatrix3d& matrix) {
    const BBox box = SelectionBox(q, matrix);
    if (box.IsEmpty() || box.Max() == box.Min())
        return q;
    const BqGePoint3d pmax = matrix * box.Max();
    const BqGePoint3d pmin = matrix * box.Min();
    const double z = pmin.z;
    const BqGePoint3d corners[4] = {{pmax.x, pmax.y, z}, {pmin.x, pmax.y, z}, {pmin.x, pmin.y, z}, {pmax.x, pmin.y, z}};
    BqGePoint3d best = q;
    double bestDistance = INFINITY;
    for (int i = 0; i < 4; ++i) {
        const BqGeLineSeg3d edge(corners[i], corners[(i + 1) % 4]);
        const BqGePoint3d p = edge.closestPointTo(q);
        const double d = p.distanceTo(q);
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    return best;
}

void TNxCacheGraphicsSelector::Select(TNxSelectionContextBase* context, TNxCacheGraphicsSelectorBase* selector) {
    if (!context || !selector)
        return;
    SmartPtr<TNxSelection> selection;
    BqGePoint3d point;
    if (selector->OnSelection(&selection, context, point))
        context->AddSelectionToSelectionSet(selection);
}

bool TNxSelection::TwoPasses(std::vector<const TNxSelection*>& seen) const {
    if (std::find(seen.begin(), seen.end(), this) != seen.end())
        return false;
    if (m_twoPasses)
        return true;
    // Entries stay after the call returns, so a selection reached by several routes is searched
    // once. Answering false for it is right, since its own search either failed or is still
    // running.
    seen.push_back(this);
    if (m_dependencies)
        for (const SmartPtr<WBxSelection>& entry : m_dependencies->GetList())
            if (entry && entry->IsKindOf(SelectionTypeID) &&
                static_cast<const TNxSelection*>(entry.Get())->TwoPasses(seen))
                return true;
    return false;
}

bool TNxSelection::ShouldRenderUsingTwoPasses() const {
    std::vector<const TNxSelection*> seen;
    return TwoPasses(seen);
}

void TNxSelection::DrawDependencySelections(TNxGraphicsContext* graphics) {
    if (!m_dependencies || m_dependencies->IsEmpty() || !graphics)
        return;
    auto* target = dynamic_cast<TNxSelectionSetDrawTarget*>(graphics->GetDrawTarget());
    if (!target)
        return;
    // Read before the scheme colour is set, so that the last step can restore it. Without a
    // current scheme the dependencies are drawn in this same colour.
    const QGxColor saved = target->GetColor();
    target->SetDepthRange(0.0f, 1.0f);
    if (const FWxColorScheme* scheme = FWxColorSchemePreferences::GetColorSchemePreferences()->GetCurrentScheme())
        target->SetColor(scheme->GetSecondarySelectColor());
    for (const SmartPtr<WBxSelection>& entry : m_dependencies->GetList())
        if (entry && entry->IsKindOf(SelectionTypeID))
            static_cast<TNxSelection*>(entry.Get())->DrawSelection(graphics, true);
    target->SetColor(saved);
}
