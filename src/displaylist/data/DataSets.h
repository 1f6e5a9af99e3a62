#pragma once

#include "bqge/Point2d.h"
#include "bqge/Point3d.h"
#include "pke/Allocator.h"
#include "pke/IDed.h"
#include "pke/Ref.h"
#include "qg/Color.h"
#include "qg/Point3f.h"
#include "qg/TexCoord2.h"
#include "qg/Vector3f.h"
#include "wbx/Result.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class PKeCloneCommander;
class PKeMetaContext;
class PKeStream;
class QGxDrawTarget;
class TNxDisplayList;
class TNxGraphicsContext;
class TNxSceneNode;

/// The kind of a data set, named when a set leaves the items that use it.
enum EDataSetType : std::int32_t {
    eCoordinateDataSet = 0,
    eOtherDataSet = 1,
    eNormalDataSet = 2,
    eColorDataSet = 3,
    eTexCoordDataSet = 4,
    eIndexDataSet = 5,
};

/// An item that draws from data sets. A set that is going away asks each of its users' items to let go
/// of it; the item clears exactly the slots that hold that set.
class TNxDataSetUser {
public:
    virtual ~TNxDataSetUser() = default;
    virtual void ReleaseDataSet(EDataSetType type, const PKeIDed* set) = 0;
    /// The newest revision of the sets that place the item's geometry (its coordinates and their
    /// indices) and of the item's own choice of them (`Replaced`); 0 without any. Whatever holds the
    /// item's box compares it with the revision it noted.
    virtual std::uint64_t GeometryRevision() const = 0;

protected:
    /// For a change of what places the geometry that no set's revision shows: a set given, replaced or let
    /// go, or the way the item reads them changed. Takes a fresh revision from the sets' counter, so that a
    /// structure that noted the newest revision sees the item as changed since.
    void Replaced();
    std::uint64_t ReplacedRevision() const { return m_replaced; }

private:
    std::uint64_t m_replaced = 0; ///< not stored
};

/// The newest revision of the given sets, skipping null ones; 0 for none.
template <class... Sets> std::uint64_t TNxNewestRevision(const Sets*... sets);

/// What every persistent data set shares: the id the host gives it, the scene nodes that draw items
/// using it, with a use count each, so that a change of the data can invalidate exactly those nodes, and
/// the revision of its contents. Edits of a set notify nobody (the host calls `InvalidateAll` when it is
/// done); what is derived from a set compares revisions instead.
class TNxDataSet : public PKeIDed {
public:
    /// The state of the contents: every change of them (an element added, set, inserted or removed, the
    /// array replaced or emptied, an assignment) gives the set a new revision, and no revision is ever
    /// given twice in the process, not even to another set. A structure derived from the set keeps the
    /// revision it was built from and is current while the set still answers it. A set starts with a
    /// revision of its own. Reading it costs one load.
    std::uint64_t Revision() const { return m_revision; }
    /// The newest revision given to any set so far: a structure that noted it when it was built has seen
    /// every change of every set while this answers the same.
    static std::uint64_t LatestRevision();

    using UserMap = std::map<PKeRef<TNxSceneNode>, std::int32_t, std::less<PKeRef<TNxSceneNode>>,
                             PKeAllocator<std::pair<const PKeRef<TNxSceneNode>, std::int32_t>>>;

    TNxDataSet() = default;
    /// Copies the id and the users; the identity stays this object's own.
    TNxDataSet(const TNxDataSet& other);
    TNxDataSet& operator=(const TNxDataSet& other);
    ~TNxDataSet() override;

    std::int32_t GetId() const { return m_id; }
    void SetId(std::int32_t id) { m_id = id; }
    const UserMap& GetSceneNodes() const { return m_sceneNodes; }

    /// One more use by `node`.
    virtual void AddSceneNode(PKeRef<TNxSceneNode>& node);
    /// One use less; the entry goes with its last use. A node that is not registered is ignored.
    virtual void RemoveSceneNode(PKeRef<TNxSceneNode>& node);
    /// Invalidates every live user node, in map order.
    virtual void InvalidateAll();
    /// Before the set goes: every live user that is a display-list node lets go of this set in every
    /// item of its list, at any depth; the map ends empty. `set` is only informative (callers pass this
    /// set for index sets and null for the others).
    virtual void RemoveAllSceneNode(EDataSetType type, PKeIDed* set);

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;

    // Stored form of the users (the persistence code calls these).
    void SaveUsers(PKeStream& s) const;
    /// Reads the stored users into a pending list; `FixUsers` enters them once their references resolve.
    void LoadUsers(PKeStream& s);
    void FixUsers(PKeMetaContext& context);
    /// The users of `source` whose clones this copy made, as this clone's users.
    void CloneUsers(const TNxDataSet& source, PKeCloneCommander* commander);

protected:
    /// The kind `RemoveAllSceneNode` names to the items.
    virtual EDataSetType DataSetType() const = 0;
    virtual std::size_t DumpSize() const = 0;
    /// Gives the set a new revision: every change of the contents calls it.
    void Changed();
    /// `Changed()` when `done` (an edit that took place); answers `done`.
    bool Changed(bool done) {
        if (done)
            Changed();
        return done;
    }

    UserMap m_sceneNodes;
    std::int32_t m_id = -1;

public:
    /// A revision never given before, from the counter the sets share (`LatestRevision` moves to it): for
    /// the other sources of what is derived from sets, so that one noted revision covers them all.
    static std::uint64_t NextRevision();

private:
    using PendingUsers = std::vector<std::pair<PKeRef<TNxSceneNode>, std::int32_t>>;
    std::unique_ptr<PendingUsers> m_pendingUsers; ///< between a load and its fix-up only
    std::uint64_t m_revision = NextRevision();
};

/// Colours shared by indexed items, with the number of translucent ones (alpha below 0.999), which
/// turns transparency on where they are drawn.
class TNxColorSet : public TNxDataSet {
public:
    using Array = std::vector<QGxColor, PKeAllocator<QGxColor>>;
    static constexpr float kOpaqueAlpha = 0.999f;
    static bool IsTranslucent(const QGxColor& c) { return c.a < kOpaqueAlpha; }

    TNxColorSet() = default;
    explicit TNxColorSet(const PKeStream*) {}
    PKeMetaType* GetMeta() const override;

    bool Add(const QGxColor& c);
    bool Get(std::int32_t index, QGxColor& c) const;
    bool Set(std::int32_t index, const QGxColor& c);
    /// Before the element at `index`; it cannot append (use `Add`).
    bool Insert(std::int32_t index, const QGxColor& c);
    bool Remove(std::int32_t index);
    void Get(Array& out) const { out.assign(m_colors.begin(), m_colors.end()); }
    /// Replaces the colours and recounts the translucent ones.
    void Set(const Array& colors);
    /// Ignores a count below 1.
    void Reserve(std::int32_t count);
    std::int32_t Size() const { return static_cast<std::int32_t>(m_colors.size()); }
    /// Empties the set, releasing its storage; the translucent count becomes 0.
    void Clear();
    const Array& GetRef() const { return m_colors; }
    std::int32_t GetTranslucentCount() const { return m_auxValue; }

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;

    void Save(PKeStream& s) const;
    void Load(PKeStream& s);
    void LoadMigrate(PKeStream& s);
    void FixPtrs(PKeMetaContext& c);
    void FixPtrsMigrate(PKeMetaContext& c);
    WBxResult Clone(TNxColorSet* target, PKeCloneCommander* commander) const;
    WBxResult PostClone(TNxColorSet* source, PKeCloneCommander* commander);

protected:
    EDataSetType DataSetType() const override { return eColorDataSet; }
    std::size_t DumpSize() const override { return m_colors.size(); }

private:
    void Recount();

    Array m_colors;
    std::int32_t m_auxValue = 0; ///< the translucent count
};

/// Points shared by indexed items, in the model space of the items that draw them.
class TNxCoordinateSet : public TNxDataSet {
public:
    using Array = std::vector<QGxPoint3f, PKeAllocator<QGxPoint3f>>;

    TNxCoordinateSet() = default;
    explicit TNxCoordinateSet(const PKeStream*) {}
    TNxCoordinateSet(const TNxCoordinateSet&) = default;
    TNxCoordinateSet& operator=(const TNxCoordinateSet&) = default;
    PKeMetaType* GetMeta() const override;

    bool Add(const QGxPoint3f& p);
    bool Get(std::int32_t index, QGxPoint3f& p) const;
    bool Set(std::int32_t index, const QGxPoint3f& p);
    bool Insert(std::int32_t index, const QGxPoint3f& p);
    bool Remove(std::int32_t index);
    void Get(Array& out) const { out.assign(m_points.begin(), m_points.end()); }
    /// Appends the points, widened.
    void Get(std::vector<BqGePoint3d>& out) const;
    void Set(const Array& points) {
        if (&points != &m_points)
            m_points.assign(points.begin(), points.end());
        Changed();
    }
    /// Replaces the points, narrowed.
    void Set(const std::vector<BqGePoint3d>& points);
    /// Ignores a count not above the size.
    void Reserve(std::int32_t count);
    std::int32_t Size() const { return static_cast<std::int32_t>(m_points.size()); }
    std::int32_t Capacity() const { return static_cast<std::int32_t>(m_points.capacity()); }
    void Clear();
    const Array& GetRef() const { return m_points; }
    /// A copy of the points and the id in `segment`, with no users.
    TNxCoordinateSet* Clone(PKeSegment* segment) const;

    void Save(PKeStream& s) const;
    void Load(PKeStream& s);
    void LoadMigrate(PKeStream& s);
    void FixPtrs(PKeMetaContext& c);
    void FixPtrsMigrate(PKeMetaContext& c);
    WBxResult Clone(TNxCoordinateSet* target, PKeCloneCommander* commander) const;
    WBxResult PostClone(TNxCoordinateSet* source, PKeCloneCommander* commander);

protected:
    EDataSetType DataSetType() const override { return eCoordinateDataSet; }
    std::size_t DumpSize() const override { return m_points.size(); }

private:
    Array m_points;
};

/// 32-bit indices into the other sets, shared by indexed items.
class TNxIndexSet : public TNxDataSet {
public:
    using Array = std::vector<std::uint32_t, PKeAllocator<std::uint32_t>>;

    TNxIndexSet() = default;
    explicit TNxIndexSet(const PKeStream*) {}
    PKeMetaType* GetMeta() const override;

    bool Add(std::uint32_t i);
    bool Get(std::int32_t index, std::uint32_t& i) const;
    bool Set(std::int32_t index, std::uint32_t i);
    bool Insert(std::int32_t index, std::uint32_t i);
    bool Remove(std::int32_t index);
    void Get(Array& out) const { out.assign(m_coordIndices.begin(), m_coordIndices.end()); }
    void Set(const Array& indices) {
        if (&indices != &m_coordIndices)
            m_coordIndices.assign(indices.begin(), indices.end());
        Changed();
    }
    /// Ignores a negative count.
    void Reserve(std::int32_t count);
    std::int32_t Size() const { return static_cast<std::int32_t>(m_coordIndices.size()); }
    void Clear();
    const Array& GetRef() const { return m_coordIndices; }

    void Save(PKeStream& s) const;
    void Load(PKeStream& s);
    void LoadMigrate(PKeStream& s);
    void FixPtrs(PKeMetaContext& c);
    void FixPtrsMigrate(PKeMetaContext& c);
    WBxResult Clone(TNxIndexSet* target, PKeCloneCommander* commander) const;
    WBxResult PostClone(TNxIndexSet* source, PKeCloneCommander* commander);

protected:
    EDataSetType DataSetType() const override { return eIndexDataSet; }
    std::size_t DumpSize() const override { return m_coordIndices.size(); }

private:
    Array m_coordIndices;
};

/// Normals shared by indexed items.
class TNxNormalSet : public TNxDataSet {
public:
    using Array = std::vector<QGxVector3f, PKeAllocator<QGxVector3f>>;

    TNxNormalSet() = default;
    explicit TNxNormalSet(const PKeStream*) {}
    PKeMetaType* GetMeta() const override;

    bool Add(const QGxVector3f& n);
    bool Get(std::int32_t index, QGxVector3f& n) const;
    bool Set(std::int32_t index, const QGxVector3f& n);
    bool Insert(std::int32_t index, const QGxVector3f& n);
    bool Remove(std::int32_t index);
    void Get(Array& out) const { out.assign(m_normals.begin(), m_normals.end()); }
    void Set(const Array& normals) {
        if (&normals != &m_normals)
            m_normals.assign(normals.begin(), normals.end());
        Changed();
    }
    /// Ignores a count below 1.
    void Reserve(std::int32_t count);
    std::int32_t Size() const { return static_cast<std::int32_t>(m_normals.size()); }
    void Clear();
    const Array& GetRef() const { return m_normals; }

    void Save(PKeStream& s) const;
    void Load(PKeStream& s);
    void LoadMigrate(PKeStream& s);
    void FixPtrs(PKeMetaContext& c);
    void FixPtrsMigrate(PKeMetaContext& c);
    WBxResult Clone(TNxNormalSet* target, PKeCloneCommander* commander) const;
    WBxResult PostClone(TNxNormalSet* source, PKeCloneCommander* commander);

protected:
    EDataSetType DataSetType() const override { return eNormalDataSet; }
    std::size_t DumpSize() const override { return m_normals.size(); }

private:
    Array m_normals;
};

/// Texture coordinates shared by indexed items.
class TNxTexCoordSet : public TNxDataSet {
public:
    using Array = std::vector<QGxTexCoord2, PKeAllocator<QGxTexCoord2>>;
    /// Only the default is used here; the stored form keeps the low byte.
    enum DimensionEnum : std::int32_t { eOneDimension = 1 };

    TNxTexCoordSet() = default;
    explicit TNxTexCoordSet(const PKeStream*) {}
    PKeMetaType* GetMeta() const override;

    bool Add(const QGxTexCoord2& t);
    bool Get(std::int32_t index, QGxTexCoord2& t) const;
    bool Set(std::int32_t index, const QGxTexCoord2& t);
    bool Insert(std::int32_t index, const QGxTexCoord2& t);
    bool Remove(std::int32_t index);
    void Get(Array& out) const { out.assign(m_texCoords.begin(), m_texCoords.end()); }
    void Set(const Array& coords) {
        if (&coords != &m_texCoords)
            m_texCoords.assign(coords.begin(), coords.end());
        Changed();
    }
    /// Ignores a count not above the size.
    void Reserve(std::int32_t count);
    std::int32_t Size() const { return static_cast<std::int32_t>(m_texCoords.size()); }
    void Clear();
    const Array& GetRef() const { return m_texCoords; }
    const DimensionEnum& GetDimension() const { return m_dimension; }
    void SetDimension(const DimensionEnum& d) {
        m_dimension = d;
        Changed();
    }

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;

    void Save(PKeStream& s) const;
    void Load(PKeStream& s);
    void LoadMigrate(PKeStream& s);
    void FixPtrs(PKeMetaContext& c);
    void FixPtrsMigrate(PKeMetaContext& c);
    WBxResult Clone(TNxTexCoordSet* target, PKeCloneCommander* commander) const;
    WBxResult PostClone(TNxTexCoordSet* source, PKeCloneCommander* commander);

protected:
    EDataSetType DataSetType() const override { return eTexCoordDataSet; }
    std::size_t DumpSize() const override { return m_texCoords.size(); }

private:
    Array m_texCoords;
    DimensionEnum m_dimension = eOneDimension;
};

/// Pairs of a device-space point and a model point, drawn by semi-anchored lines as the segment from
/// the screen point (mapped into the model) to the model point. Its size is that of the shorter array.
class TNxCoordinatesPairSet : public TNxDataSet {
public:
    using ScreenArray = std::vector<BqGePoint2d, PKeAllocator<BqGePoint2d>>;
    using ModelArray = std::vector<QGxPoint3f, PKeAllocator<QGxPoint3f>>;

    TNxCoordinatesPairSet() = default;
    explicit TNxCoordinatesPairSet(const PKeStream*) {}
    TNxCoordinatesPairSet(const TNxCoordinatesPairSet&) = default;
    TNxCoordinatesPairSet& operator=(const TNxCoordinatesPairSet&) = default;
    PKeMetaType* GetMeta() const override;

    /// The screen point (x, y, 0) in device space, mapped into world space.
    virtual QGxPoint3f ConvertScreenCoordToModelCoord(BqGePoint2d p, QGxDrawTarget& target);
    /// 2·Size() points: each converted screen point followed by its model point.
    virtual std::shared_ptr<std::vector<QGxPoint3f>> GenerateCoordSet(TNxGraphicsContext& gc);
    /// Fills `out` in pairs, as many as it holds and both inputs reach; the rest of `out` is left as it was.
    virtual void UpdateMixedCoordRegardingCameraState(TNxGraphicsContext& gc, std::vector<QGxPoint3f>& out,
                                                      const std::vector<BqGePoint2d>& screen,
                                                      const std::vector<QGxPoint3f>& model);

    bool Add(const BqGePoint2d& screen, const QGxPoint3f& model);
    bool Get(std::int32_t index, BqGePoint2d& screen, QGxPoint3f& model) const;
    bool Set(std::int32_t index, const BqGePoint2d& screen, const QGxPoint3f& model);
    bool Insert(std::int32_t index, const BqGePoint2d& screen, const QGxPoint3f& model);
    bool Remove(std::int32_t index);
    /// Copies the screen points and appends the model points, widened.
    void Get(std::vector<BqGePoint2d>& screen, std::vector<BqGePoint3d>& model) const;
    void Get(std::vector<BqGePoint2d>& screen, std::vector<QGxPoint3f>& model) const;
    void Set(const std::vector<BqGePoint2d>& screen, const std::vector<QGxPoint3f>& model);
    void Set(const std::vector<BqGePoint2d>& screen, const std::vector<BqGePoint3d>& model);
    /// Ignores a count not above the size; reserves both arrays.
    void Reserve(std::int32_t count);
    std::int32_t Size() const;
    std::int32_t Capacity() const;
    void Clear();
    const ScreenArray& GetScreenCoordRef() const { return m_screenCoords; }
    const ModelArray& GetModelCoordRef() const { return m_modelCoords; }
    /// A copy of the pairs and the id in `segment`, with no users.
    TNxCoordinatesPairSet* Clone(PKeSegment* segment) const;

    void Save(PKeStream& s) const;
    void Load(PKeStream& s);
    void LoadMigrate(PKeStream& s);
    void FixPtrs(PKeMetaContext& c);
    void FixPtrsMigrate(PKeMetaContext& c);
    WBxResult Clone(TNxCoordinatesPairSet* target, PKeCloneCommander* commander) const;
    WBxResult PostClone(TNxCoordinatesPairSet* source, PKeCloneCommander* commander);

protected:
    EDataSetType DataSetType() const override { return eOtherDataSet; }
    std::size_t DumpSize() const override { return static_cast<std::size_t>(Size()); }

private:
    ScreenArray m_screenCoords;
    ModelArray m_modelCoords;
};

template <class... Sets> std::uint64_t TNxNewestRevision(const Sets*... sets) {
    std::uint64_t newest = 0;
    ((newest = sets && sets->Revision() > newest ? sets->Revision() : newest), ...);
    return newest;
}

// `PKeRefCast<TNxColorSet>(ref)` and the like test the target's meta type (pke/Ref.h).

PKeMetaType* _InitMeta(const TNxColorSet*);
PKeMetaType* _GetMeta(const TNxColorSet*);
PKeMetaType* _InitMeta(const TNxCoordinateSet*);
PKeMetaType* _GetMeta(const TNxCoordinateSet*);
PKeMetaType* _InitMeta(const TNxIndexSet*);
PKeMetaType* _GetMeta(const TNxIndexSet*);
PKeMetaType* _InitMeta(const TNxNormalSet*);
PKeMetaType* _GetMeta(const TNxNormalSet*);
PKeMetaType* _InitMeta(const TNxTexCoordSet*);
PKeMetaType* _GetMeta(const TNxTexCoordSet*);
PKeMetaType* _InitMeta(const TNxCoordinatesPairSet*);
PKeMetaType* _GetMeta(const TNxCoordinatesPairSet*);

/// Registers the data sets' meta types, in their registration order.
void TNxRegisterDataSetMetaTypes();
