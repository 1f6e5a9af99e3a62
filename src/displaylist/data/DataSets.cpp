/*
 * Implements shared arrays of colours, points, indices, normals, texture coordinates and
 * screen/model pairs behind one base that counts uses per scene node and numbers the state of the
 * contents. An edit goes through the bounds-checked helpers below and, if it took place, takes a
 * new number from a single process-wide counter, which derived structures compare with the one
 * they noted. Editing does not redraw anything: the host makes its edits and then calls
 * InvalidateAll. Before a set goes away, RemoveAllSceneNode walks from the registered nodes
 * through their display lists, so that the items drop their references to it.
 */
#include "displaylist/data/DataSets.h"

#include "displaylist/core/DisplayList.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "graphics/GraphicsContext.h"
#include "pke/Dump.h"
#include "pke/Meta.h"
#include "qg/DrawTarget.h"
#include "scene/nodes/SceneNode.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace {

// An empty array has no valid index. An index equal to the size is also refused, so InsertAt can
// place an element before an existing one but cannot append.
template <class V> bool InRange(const V& v, std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < v.size();
}

/// Appends one element; a full array first grows to 2n+1 (at least `least`).
template <class V> void Append(V& v, const typename V::value_type& e, std::size_t least = 0) {
    // The test uses the capacity, not a count of adds, so storage reserved beforehand is used up
    // before the array grows again.
    if (v.size() == v.capacity())
        v.reserve(std::max(2 * v.size() + 1, least));
    v.push_back(e);
}

// On a bad index `out` keeps its old value, so callers must look at the result before using it.
template <class V> bool GetAt(const V& v, std::int32_t index, typename V::value_type& out) {
    if (!InRange(v, index))
        return false;
    out = v[static_cast<std::size_t>(index)];
    return true;
}
template <class V> bool SetAt(V& v, std::int32_t index, const typename V::value_type& e) {
    if (!InRange(v, index))
        return false;
    v[static_cast<std::size_t>(index)] = e;
    return true;
}
template <class V> bool InsertAt(V& v, std::int32_t index, const typename V::value_type& e) {
    if (!InRange(v, index))
        return false;
    v.insert(v.begin() + index, e);
    return true;
}
template <class V> bool RemoveAt(V& v, std::int32_t index) {
    if (!InRange(v, index))
        return false;
    v.erase(v.begin() + index);
    return true;
}
template <class V> void Release(V& v) {
    // clear() alone keeps the capacity; shrink_to_fit() then asks the vector to give the memory
    // back.
    v.clear();
    v.shrink_to_fit();
}

/// Lets go of `set` in every item of `list`, at any depth.
void ReleaseIn(TNxDisplayList& list, EDataSetType type, const PKeIDed* set) {
    // A copy of the slots: an item that lets go may edit its own list.
    std::vector<TNxDisplayList*> lists{&list};
    // A work list instead of recursion, so nesting depth costs heap rather than stack. Lists come
    // off the back, so the nested list found last is visited first.
    while (!lists.empty()) {
        TNxDisplayList* current = lists.back();
        lists.pop_back();
        const std::vector<PKeRef<TNxDisplayListItem>> items(current->GetItemList().begin(),
                                                            current->GetItemList().end());
        for (const PKeRef<TNxDisplayListItem>& ref : items) {
            TNxDisplayListItem* item = ref.GetTarget();
            if (!item)
                continue;
            // Two separate tests rather than either/or: an item that uses data sets and is also a
            // list must both let go itself and have its children visited.
            if (auto* user = dynamic_cast<TNxDataSetUser*>(item))
                user->ReleaseDataSet(type, set);
            if (auto* nested = dynamic_cast<TNxDisplayList*>(item))
                lists.push_back(nested);
        }
    }
}

/// The last revision given; revisions start above 0, so 0 is never any set's.
std::atomic<std::uint64_t> g_latestRevision{0};

bool IsLive(const PKeRef<TNxSceneNode>& ref) {
    const TNxSceneNode* node = ref.GetTarget();
    return node && !node->IsBeingDestroyed();
}

} // namespace

// ---- common part ----

TNxDataSet::TNxDataSet(const TNxDataSet& other) : PKeIDed(other), m_id(other.m_id) {
    // The use counts come along with the nodes. The revision is not named in the initialiser list,
    // so its default initialiser runs and the copy draws a number of its own.
    m_sceneNodes.insert(other.m_sceneNodes.begin(), other.m_sceneNodes.end());
}

TNxDataSet& TNxDataSet::operator=(const TNxDataSet& other) {
    // Without this test a self-assignment would clear the map it is about to copy from.
    if (this != &other) {
        PKeIDed::operator=(other);
        m_sceneNodes.clear();
        m_sceneNodes.insert(other.m_sceneNodes.begin(), other.m_sceneNodes.end());
        m_id = other.m_id;
        // The source's revision is not copied, since one number must never stand for two sets. A
        // derived class's defaulted assignment runs this before it assigns its own array, so the
        // new number is already in place when the elements arrive.
        Changed();
    }
    return *this;
}

TNxDataSet::~TNxDataSet() = default;

// fetch_add answers the value before the addition, hence the + 1: the first caller gets 1. Relaxed
// order is enough to keep the numbers unique, but it orders no other memory, so threads that share
// a set's contents need their own synchronisation.
std::uint64_t TNxDataSet::NextRevision() { return g_latestRevision.fetch_add(1, std::memory_order_relaxed) + 1; }

// Creating a set or calling Replaced on an item moves this counter too, so a different answer
// means only that something may have changed; compare the single revisions to learn what.
std::uint64_t TNxDataSet::LatestRevision() { return g_latestRevision.load(std::memory_order_relaxed); }

void TNxDataSet::Changed() { m_revision = NextRevision(); }

void TNxDataSetUser::Replaced() { m_replaced = TNxDataSet::NextRevision(); }

// A node seen for the first time enters the map with count 0 and is raised to 1 here.
void TNxDataSet::AddSceneNode(PKeRef<TNxSceneNode>& node) { ++m_sceneNodes[node]; }

void TNxDataSet::RemoveSceneNode(PKeRef<TNxSceneNode>& node) {
    auto it = m_sceneNodes.find(node);
    if (it == m_sceneNodes.end())
        return;
    // A count of 1 is the last use, so the entry goes instead of staying at 0. A node added twice
    // goes from 2 to 1 on the first removal and leaves the map on the second.
    if (it->second < 2)
        m_sceneNodes.erase(it);
    else
        --it->second;
}

void TNxDataSet::InvalidateAll() {
    // A copy: a node may register or drop uses while it rebuilds.
    const std::vector<PKeRef<TNxSceneNode>> users = [this] {
        std::vector<PKeRef<TNxSceneNode>> v;
        v.reserve(m_sceneNodes.size());
        for (const auto& [node, count] : m_sceneNodes)
            v.push_back(node);
        return v;
    }();
    // Whether a node is live is asked at its turn, not when the copy was made, because rebuilding
    // an earlier node may have started the destruction of a later one.
    for (const PKeRef<TNxSceneNode>& node : users)
        if (IsLive(node))
            node->Invalidate(false, 2);
}

void TNxDataSet::RemoveAllSceneNode(EDataSetType type, PKeIDed*) {
    while (!m_sceneNodes.empty()) {
        const PKeRef<TNxSceneNode> node = m_sceneNodes.begin()->first;
        // The entry goes before the items are asked to let go, so an item that calls
        // RemoveSceneNode from there finds nothing and returns. The loop takes begin() afresh each
        // time and holds no iterator across those calls, which may change the map. One pass serves
        // a node whatever its use count.
        m_sceneNodes.erase(m_sceneNodes.begin());
        if (!IsLive(node))
            continue;
        // A user that is not a display-list node, or has no list, just loses its entry; no item is
        // told.
        if (auto* dlNode = dynamic_cast<TNxDisplayListNode*>(node.GetTarget()))
            if (TNxDisplayList* list = dlNode->GetDisplayList().GetTarget())
                ReleaseIn(*list, type, this);
    }
}

void TNxDataSet::Dump_Attributes(PKeDumpAttrs& attrs) const {
    PKeIDed::Dump_Attributes(attrs);
    attrs.AddAttr(L"Id", m_id);
    attrs.AddAttr(L"Size", static_cast<std::uint32_t>(DumpSize()));
    // Counts distinct nodes, not uses: one node with three uses shows as 1.
    attrs.AddAttr(L"Scene nodes", static_cast<std::uint32_t>(m_sceneNodes.size()));
}

// ---- colours ----

bool TNxColorSet::Add(const QGxColor& c) {
    // From here on, each edit of the colours keeps m_auxValue equal to the number of translucent
    // elements, so GetTranslucentCount needs no scan.
    Append(m_colors, c);
    if (IsTranslucent(c))
        ++m_auxValue;
    Changed();
    return true;
}
bool TNxColorSet::Get(std::int32_t index, QGxColor& c) const { return GetAt(m_colors, index, c); }
bool TNxColorSet::Set(std::int32_t index, const QGxColor& c) {
    if (!InRange(m_colors, index))
        return false;
    // The difference is +1, 0 or -1: replacing alpha 0.5 by alpha 1.0 gives 0 - 1 = -1. It must be
    // taken before the assignment below, which overwrites the old colour.
    m_auxValue += static_cast<std::int32_t>(IsTranslucent(c)) -
                  static_cast<std::int32_t>(IsTranslucent(m_colors[static_cast<std::size_t>(index)]));
    m_colors[static_cast<std::size_t>(index)] = c;
    Changed();
    return true;
}
bool TNxColorSet::Insert(std::int32_t index, const QGxColor& c) {
    // The insertion comes first so that a refused index leaves both the count and the revision
    // alone.
    if (!InsertAt(m_colors, index, c))
        return false;
    if (IsTranslucent(c))
        ++m_auxValue;
    Changed();
    return true;
}
bool TNxColorSet::Remove(std::int32_t index) {
    if (!InRange(m_colors, index))
        return false;
    // The colour has to be looked at before erase() removes it.
    if (IsTranslucent(m_colors[static_cast<std::size_t>(index)]))
        --m_auxValue;
    m_colors.erase(m_colors.begin() + index);
    Changed();
    return true;
}
void TNxColorSet::Set(const Array& colors) {
    // Assigning a vector from its own range is not allowed, so a call with the set's own array
    // skips the copy but still recounts and takes a new revision.
    if (&colors != &m_colors)
        m_colors.assign(colors.begin(), colors.end());
    Recount();
    Changed();
}
void TNxColorSet::Reserve(std::int32_t count) {
    // The test also keeps a negative count from turning into a huge size_t, for which reserve()
    // would throw.
    if (count >= 1)
        m_colors.reserve(static_cast<std::size_t>(count));
}
void TNxColorSet::Clear() {
    Release(m_colors);
    m_auxValue = 0;
    Changed();
}
void TNxColorSet::Recount() {
    m_auxValue = static_cast<std::int32_t>(std::count_if(m_colors.begin(), m_colors.end(), IsTranslucent));
}
void TNxColorSet::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxDataSet::Dump_Attributes(attrs);
    attrs.AddAttr(L"Translucent colours", m_auxValue);
}

// ---- points ----

bool TNxCoordinateSet::Add(const QGxPoint3f& p) {
    Append(m_points, p);
    Changed();
    return true;
}
bool TNxCoordinateSet::Get(std::int32_t index, QGxPoint3f& p) const { return GetAt(m_points, index, p); }
// The bool overload of Changed moves the revision only if the edit took place, so a refused index
// leaves derived structures current. Insert and Remove, and the same edits of the index, normal
// and texture-coordinate sets, work this way.
bool TNxCoordinateSet::Set(std::int32_t index, const QGxPoint3f& p) { return Changed(SetAt(m_points, index, p)); }
bool TNxCoordinateSet::Insert(std::int32_t index, const QGxPoint3f& p) { return Changed(InsertAt(m_points, index, p)); }
bool TNxCoordinateSet::Remove(std::int32_t index) { return Changed(RemoveAt(m_points, index)); }
void TNxCoordinateSet::Get(std::vector<BqGePoint3d>& out) const {
    // Room is reserved for what `out` already holds plus the new points, since they are added
    // behind its contents.
    out.reserve(out.size() + m_points.size());
    for (const QGxPoint3f& p : m_points)
        out.emplace_back(p.x, p.y, p.z);
}
void TNxCoordinateSet::Set(const std::vector<BqGePoint3d>& points) {
    m_points.clear();
    m_points.reserve(points.size());
    for (const BqGePoint3d& p : points)
        m_points.emplace_back(p);
    Changed();
}
void TNxCoordinateSet::Reserve(std::int32_t count) {
    // A count between the size and the capacity passes the test but has no effect, as reserve()
    // never shrinks.
    if (count > Size())
        m_points.reserve(static_cast<std::size_t>(count));
}
void TNxCoordinateSet::Clear() {
    Release(m_points);
    Changed();
}
TNxCoordinateSet* TNxCoordinateSet::Clone(PKeSegment* segment) const {
    auto* copy = new (PKeMeta<TNxCoordinateSet>::Get(), segment) TNxCoordinateSet();
    // Calls the PKeIDed assignment directly, because TNxDataSet's would bring the users along.
    copy->PKeIDed::operator=(*this);
    // No Changed() is needed: the copy drew its revision when it was constructed, and nobody can
    // have noted that number before the copy is returned.
    copy->m_points.assign(m_points.begin(), m_points.end());
    copy->m_id = m_id;
    return copy;
}

// ---- indices ----

bool TNxIndexSet::Add(std::uint32_t i) {
    // The first growth asks for 6 places instead of 1, and later ones for 13 and 27.
    Append(m_coordIndices, i, 6);
    Changed();
    return true;
}
bool TNxIndexSet::Get(std::int32_t index, std::uint32_t& i) const { return GetAt(m_coordIndices, index, i); }
bool TNxIndexSet::Set(std::int32_t index, std::uint32_t i) { return Changed(SetAt(m_coordIndices, index, i)); }
bool TNxIndexSet::Insert(std::int32_t index, std::uint32_t i) { return Changed(InsertAt(m_coordIndices, index, i)); }
bool TNxIndexSet::Remove(std::int32_t index) { return Changed(RemoveAt(m_coordIndices, index)); }
void TNxIndexSet::Reserve(std::int32_t count) {
    if (count >= 0)
        m_coordIndices.reserve(static_cast<std::size_t>(count));
}
void TNxIndexSet::Clear() {
    Release(m_coordIndices);
    Changed();
}

// ---- normals ----

bool TNxNormalSet::Add(const QGxVector3f& n) {
    Append(m_normals, n);
    Changed();
    return true;
}
bool TNxNormalSet::Get(std::int32_t index, QGxVector3f& n) const { return GetAt(m_normals, index, n); }
bool TNxNormalSet::Set(std::int32_t index, const QGxVector3f& n) { return Changed(SetAt(m_normals, index, n)); }
bool TNxNormalSet::Insert(std::int32_t index, const QGxVector3f& n) { return Changed(InsertAt(m_normals, index, n)); }
bool TNxNormalSet::Remove(std::int32_t index) { return Changed(RemoveAt(m_normals, index)); }
void TNxNormalSet::Reserve(std::int32_t count) {
    if (count >= 1)
        m_normals.reserve(static_cast<std::size_t>(count));
}
void TNxNormalSet::Clear() {
    Release(m_normals);
    Changed();
}

// ---- texture coordinates ----

bool TNxTexCoordSet::Add(const QGxTexCoord2& t) {
    Append(m_texCoords, t);
    Changed();
    return true;
}
bool TNxTexCoordSet::Get(std::int32_t index, QGxTexCoord2& t) const { return GetAt(m_texCoords, index, t); }
bool TNxTexCoordSet::Set(std::int32_t index, const QGxTexCoord2& t) { return Changed(SetAt(m_texCoords, index, t)); }
bool TNxTexCoordSet::Insert(std::int32_t index, const QGxTexCoord2& t) {
    return Changed(InsertAt(m_texCoords, index, t));
}
bool TNxTexCoordSet::Remove(std::int32_t index) { return Changed(RemoveAt(m_texCoords, index)); }
void TNxTexCoordSet::Reserve(std::int32_t count) {
    if (count > Size())
        m_texCoords.reserve(static_cast<std::size_t>(count));
}
void TNxTexCoordSet::Clear() {
    Release(m_texCoords);
    Changed();
}
void TNxTexCoordSet::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxDataSet::Dump_Attributes(attrs);
    attrs.AddAttr(L"Dimension", static_cast<std::int32_t>(m_dimension));
}

// ---- screen and model pairs ----

std::int32_t TNxCoordinatesPairSet::Size() const {
    // The arrays can differ in length, because both Set overloads take them unchecked. Only
    // positions present in both count as pairs.
    return static_cast<std::int32_t>(std::min(m_screenCoords.size(), m_modelCoords.size()));
}
std::int32_t TNxCoordinatesPairSet::Capacity() const {
    return static_cast<std::int32_t>(std::min(m_screenCoords.capacity(), m_modelCoords.capacity()));
}
bool TNxCoordinatesPairSet::Add(const BqGePoint2d& screen, const QGxPoint3f& model) {
    const std::size_t n = static_cast<std::size_t>(Size());
    if (n == static_cast<std::size_t>(Capacity()) || m_screenCoords.size() == m_screenCoords.capacity() ||
        m_modelCoords.size() == m_modelCoords.capacity()) {
        // With 3 screen and 5 model points, n is 3 and the request is max(7, 4, 6) = 7. Both
        // arrays get their room before any element is touched, so a failed allocation leaves the
        // pairs as they were, and the two push_back calls below need no reallocation.
        const std::size_t grown = std::max({2 * n + 1, m_screenCoords.size() + 1, m_modelCoords.size() + 1});
        m_screenCoords.reserve(grown);
        m_modelCoords.reserve(grown);
    }
    // Both arrays keep the pair at one position, even when one of them was longer before.
    m_modelCoords.resize(n);
    // Cuts off the surplus of the longer array for good: 3 screen and 5 model points become 3 and
    // 3, and then 4 and 4 with the new pair.
    m_screenCoords.resize(n);
    m_modelCoords.push_back(model);
    m_screenCoords.push_back(screen);
    Changed();
    return true;
}
bool TNxCoordinatesPairSet::Get(std::int32_t index, BqGePoint2d& screen, QGxPoint3f& model) const {
    // A position that only the longer array has is refused, and both outputs stay untouched.
    if (!InRange(m_screenCoords, index) || !InRange(m_modelCoords, index))
        return false;
    screen = m_screenCoords[static_cast<std::size_t>(index)];
    model = m_modelCoords[static_cast<std::size_t>(index)];
    return true;
}
bool TNxCoordinatesPairSet::Set(std::int32_t index, const BqGePoint2d& screen, const QGxPoint3f& model) {
    if (!InRange(m_screenCoords, index) || !InRange(m_modelCoords, index))
        return false;
    m_screenCoords[static_cast<std::size_t>(index)] = screen;
    m_modelCoords[static_cast<std::size_t>(index)] = model;
    Changed();
    return true;
}
bool TNxCoordinatesPairSet::Insert(std::int32_t index, const BqGePoint2d& screen, const QGxPoint3f& model) {
    if (!InRange(m_screenCoords, index) || !InRange(m_modelCoords, index))
        return false;
    // A surplus in the longer array stays and moves along: inserting into 3 screen and 5 model
    // points gives 4 and 6. The same index in both arrays keeps the pairs together.
    m_screenCoords.insert(m_screenCoords.begin() + index, screen);
    m_modelCoords.insert(m_modelCoords.begin() + index, model);
    Changed();
    return true;
}
bool TNxCoordinatesPairSet::Remove(std::int32_t index) {
    // The same rule as the two InRange tests above, as Size() is the shorter length.
    if (index < 0 || index >= Size())
        return false;
    m_screenCoords.erase(m_screenCoords.begin() + index);
    m_modelCoords.erase(m_modelCoords.begin() + index);
    Changed();
    return true;
}
void TNxCoordinatesPairSet::Get(std::vector<BqGePoint2d>& screen, std::vector<BqGePoint3d>& model) const {
    // The screen points replace what the caller had while the model points go behind it, so
    // positions match only if `model` comes in empty. Both arrays are handed out at full length,
    // not cut to Size().
    screen.assign(m_screenCoords.begin(), m_screenCoords.end());
    model.reserve(model.size() + m_modelCoords.size());
    for (const QGxPoint3f& p : m_modelCoords)
        model.emplace_back(p.x, p.y, p.z);
}
void TNxCoordinatesPairSet::Get(std::vector<BqGePoint2d>& screen, std::vector<QGxPoint3f>& model) const {
    screen.assign(m_screenCoords.begin(), m_screenCoords.end());
    model.assign(m_modelCoords.begin(), m_modelCoords.end());
}
void TNxCoordinatesPairSet::Set(const std::vector<BqGePoint2d>& screen, const std::vector<QGxPoint3f>& model) {
    // Lengths are not compared; if they differ, the surplus is stored but lies outside Size()
    // until an Add cuts it off.
    m_screenCoords.assign(screen.begin(), screen.end());
    m_modelCoords.assign(model.begin(), model.end());
    Changed();
}
void TNxCoordinatesPairSet::Set(const std::vector<BqGePoint2d>& screen, const std::vector<BqGePoint3d>& model) {
    m_screenCoords.assign(screen.begin(), screen.end());
    m_modelCoords.clear();
    m_modelCoords.reserve(model.size());
    for (const BqGePoint3d& p : model)
        m_modelCoords.emplace_back(p);
    Changed();
}
void TNxCoordinatesPairSet::Reserve(std::int32_t count) {
    // Also turns away negative counts before the casts below.
    if (count <= Size())
        return;
    m_screenCoords.reserve(static_cast<std::size_t>(count));
    m_modelCoords.reserve(static_cast<std::size_t>(count));
}
void TNxCoordinatesPairSet::Clear() {
    Release(m_screenCoords);
    Release(m_modelCoords);
    Changed();
}
TNxCoordinatesPairSet* TNxCoordinatesPairSet::Clone(PKeSegment* segment) const {
    auto* copy = new (PKeMeta<TNxCoordinatesPairSet>::Get(), segment) TNxCoordinatesPairSet();
    // As in the coordinate set's Clone, the users stay behind and the revision drawn at
    // construction serves for the copied pairs.
    copy->PKeIDed::operator=(*this);
    copy->m_screenCoords.assign(m_screenCoords.begin(), m_screenCoords.end());
    copy->m_modelCoords.assign(m_modelCoords.begin(), m_modelCoords.end());
    copy->m_id = m_id;
    return copy;
}

QGxPoint3f TNxCoordinatesPairSet::ConvertScreenCoordToModelCoord(BqGePoint2d p, QGxDrawTarget& target) {
    // The point passes through float before the mapping, so fractions of large device coordinates
    // are rounded.
    const QGxPoint3f device(static_cast<float>(p.x), static_cast<float>(p.y), 0.0f);
    return QGxPoint3f(target.DeviceToWorld(BqGePoint3d(device.x, device.y, device.z)));
}

std::shared_ptr<std::vector<QGxPoint3f>> TNxCoordinatesPairSet::GenerateCoordSet(TNxGraphicsContext& gc) {
    // Sized in advance, because the update below fills existing elements and never appends.
    // Without a draw target the points come back just as they were constructed.
    auto out = std::make_shared<std::vector<QGxPoint3f>>(2 * static_cast<std::size_t>(Size()));
    // The copies are needed for the types: the members use PKeAllocator, while the virtual update
    // takes plain std::vector.
    const std::vector<BqGePoint2d> screen(m_screenCoords.begin(), m_screenCoords.end());
    const std::vector<QGxPoint3f> model(m_modelCoords.begin(), m_modelCoords.end());
    UpdateMixedCoordRegardingCameraState(gc, *out, screen, model);
    return out;
}

void TNxCoordinatesPairSet::UpdateMixedCoordRegardingCameraState(TNxGraphicsContext& gc, std::vector<QGxPoint3f>& out,
                                                                 const std::vector<BqGePoint2d>& screen,
                                                                 const std::vector<QGxPoint3f>& model) {
    QGxDrawTarget* target = gc.GetDrawTarget();
    // Fewer than two elements hold no pair, and without a target nothing can be mapped; in both
    // cases `out` keeps its contents.
    if (out.size() < 2 || !target)
        return;
    // Both inputs must reach every pair of `out`: the first position past either is reported, after the
    // pairs before it are filled.
    for (std::size_t i = 0; i < out.size() / 2; ++i) {
        // With 6 elements in `out`, 2 screen and 3 model points, pairs 0 and 1 fill out[0] to
        // out[3], and then i = 2 throws. GenerateCoordSet itself passes matching sizes, since it
        // asks for Size() pairs.
        if (i >= screen.size() || i >= model.size())
            throw std::out_of_range("invalid vector<T> subscript");
        // Even positions hold the mapped screen point and odd ones its model point. If `out` has
        // an odd length, the halved loop bound leaves its last element alone.
        out[2 * i] = ConvertScreenCoordToModelCoord(screen[i], *target);
        out[2 * i + 1] = model[i];
    }
}
