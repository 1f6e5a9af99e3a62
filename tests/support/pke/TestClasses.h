#pragma once

// Small persistent classes that exercise the object runtime: counted and identified objects, a class
// with two bases, an embedded value, versions and migrations, and a transient class whose meta
// parent is not its C++ base.

#include "bqge/NurbCurve2d.h"
#include "bqge/NurbCurve3d.h"
#include "pke/Allocator.h"
#include "pke/Containers.h"
#include "pke/CountedObj.h"
#include "pke/IDed.h"
#include "pke/Meta.h"
#include "pke/Ref.h"
#include "pke/SmartPtr.h"
#include "pke/Stowage.h"

#include <cstdint>
#include <vector>

extern const WBxGUID kTestLibrary;

/// An embedded value without a persistence base.
struct TstPriority {
    TstPriority() = default;
    explicit TstPriority(const PKeStream*) {}
    std::int32_t level = 0;
    std::uint16_t bias = 0;
    PKeAuxDataPtr aux; ///< not stored
    PKeAuxDataPtr& AuxDataPtr() { return aux; }
    template <class Io> void Fields(Io& io) { io(level, bias); }
    void Save(PKeStream& s) const {
        PKeFieldSaver io{s};
        const_cast<TstPriority*>(this)->Fields(io);
    }
    void Load(PKeStream& s) {
        PKeFieldLoader io{s};
        Fields(io);
    }
};
PKeMetaType* _InitMeta(const TstPriority*);

/// A shared attribute.
class TstAttr : public PKeCountedObj {
public:
    TstAttr() = default;
    explicit TstAttr(std::int32_t v) : value(v) {}
    explicit TstAttr(const PKeStream*) {}
    PKeMetaType* GetMeta() const override { return PKeMeta<TstAttr>::Get(); }

    std::int32_t value = 0;
    TstPriority priority;
    WBxResult restoreResult; ///< what PostRestore answers (not stored)
    TstAttr* held = nullptr; ///< another attribute this one holds a use of (not stored)
    ~TstAttr() override {
        if (held)
            held->Release();
    }
    void Hold(TstAttr* other) {
        other->AddRef();
        held = other;
    }
    static inline int s_alive = 0;
    struct Alive {
        Alive() { ++s_alive; }
        ~Alive() { --s_alive; }
    } alive;

    template <class Io> void Fields(Io& io) { io(value, priority); }
    void Save(PKeStream& s) const { PKeSaveFields(this, s); }
    void Load(PKeStream& s) { PKeLoadFields(this, s); }
    WBxResult Clone(TstAttr* target, PKeCloneCommander* cmd) const { return PKeCloneFields(this, target, cmd); }
};
PKeMetaType* _InitMeta(const TstAttr*);

/// A second, non-persistent base, so that the node's `PKeVMeta` part is not at its start.
struct TstSecondBase {
    virtual ~TstSecondBase() = default;
    std::uint64_t tag = 0x5eed;
};

/// A node: identity, a tree of children (followed by a copy), a parent (not followed), a counted
/// attribute and some plain values.
class TstNode : public TstSecondBase, public PKeIDed {
public:
    TstNode() = default;
    explicit TstNode(const PKeStream*) {}
    ~TstNode() override;
    PKeMetaType* GetMeta() const override { return PKeMeta<TstNode>::Get(); }

    void AddChild(TstNode* child) {
        children.emplace_back(child);
        child->parent = this;
    }

    WBxString16 name;
    double weight = 0;
    PKeRef<TstNode> parent;
    PKeRef<TstNode> link; ///< any other node, not followed
    std::vector<PKeRef<TstNode>, PKeAllocator<PKeRef<TstNode>>> children;
    TstAttr* attr = nullptr; ///< holds one use
    std::vector<std::uint32_t, PKeAllocator<std::uint32_t>> values;
    std::vector<TstAttr*, PKeAllocator<TstAttr*>> extra; ///< each holds one use

    int restored = 0;   ///< PostRestore calls (not stored)
    int postCloned = 0; ///< PostClone calls (not stored)
    bool sawAllClones = true;
    static inline int s_cloneCalls = 0;
    static inline int s_postCloneCalls = 0;
    static inline TstNode* s_castInDestructor = nullptr;
    static inline bool s_castWorked = false;
    /// When set, a restored node enlists in the migration context under `s_migrationKey`.
    static inline bool s_enlistForMigration = false;
    static inline const char s_migrationKey = 0;

    void SetAttr(TstAttr* a) {
        if (a)
            a->AddRef();
        if (attr)
            attr->Release();
        attr = a;
    }

    template <class Io> void Fields(Io& io) {
        io(name, weight, PKeKeep(parent), PKeKeep(link), children, attr, values, extra);
    }
    void Save(PKeStream& s) const { PKeSaveFields(this, s); }
    void Load(PKeStream& s) { PKeLoadFields(this, s); }
    void FixPtrs(PKeMetaContext& c) { PKeFixFields(this, c); }
    WBxResult PostRestore(PKeMetaContext& c);
    WBxResult Clone(TstNode* target, PKeCloneCommander* cmd) const {
        ++s_cloneCalls;
        WBxResult r = PKeCloneFields(this, target, cmd);
        if (name == L"refuse to copy")
            r.Merge(WBxErrorN(0x4321, L"this node cannot be copied"));
        return r;
    }
    WBxResult PostClone(TstNode* source, PKeCloneCommander* cmd);
};
PKeMetaType* _InitMeta(const TstNode*);

/// A node at version 2. Version 0 stored only `count`; version 1 added `label`; version 2 `scale`.
class TstGroup : public TstNode {
public:
    TstGroup() = default;
    explicit TstGroup(const PKeStream* s) : TstNode(s) {}
    PKeMetaType* GetMeta() const override { return PKeMeta<TstGroup>::Get(); }
    std::int32_t count = 0;
    WBxString16 label;
    float scale = 1;
    template <class Io> void Fields(Io& io) { io(count, label, scale); }
    void Save(PKeStream& s) const { PKeSaveFields(this, s); }
    void Load(PKeStream& s) { PKeLoadFields(this, s); }
    void LoadMigrate(PKeStream& s);
};
PKeMetaType* _InitMeta(const TstGroup*);

/// A class that is not registered: it is stored as its nearest registered base.
class TstUnregistered : public TstGroup {
public:
    using TstGroup::TstGroup;
};

/// An abstract persistent base (no load constructor).
class TstAbstract : public PKeIDed {
public:
    PKeMetaType* GetMeta() const override { return PKeMeta<TstAbstract>::Get(); }
};
PKeMetaType* _InitMeta(const TstAbstract*);

/// Transient classes: the compiled node's meta parent is the compiled attribute, not its C++ base.
class TstCompiledAttr : public PKeVMeta {
public:
    PKeMetaType* GetMeta() const override { return PKeMeta<TstCompiledAttr>::Get(); }
};
class TstCompiledPrim : public PKeVMeta {
public:
    PKeMetaType* GetMeta() const override { return PKeMeta<TstCompiledPrim>::Get(); }
};
class TstCompiledNode : public TstCompiledPrim {
public:
    PKeMetaType* GetMeta() const override { return PKeMeta<TstCompiledNode>::Get(); }
};
PKeMetaType* _InitMeta(const TstCompiledAttr*);
PKeMetaType* _InitMeta(const TstCompiledPrim*);
PKeMetaType* _InitMeta(const TstCompiledNode*);

/// A class whose current version sits on `TstNode` but whose version 0 sat directly on `PKeIDed`
/// (and stored a double). Version 1 stores an int after the node part.
class TstReparented : public TstNode {
public:
    TstReparented() = default;
    explicit TstReparented(const PKeStream* s) : TstNode(s) {}
    PKeMetaType* GetMeta() const override { return PKeMeta<TstReparented>::Get(); }
    std::int32_t mark = 0;
    template <class Io> void Fields(Io& io) { io(mark); }
    void Save(PKeStream& s) const { PKeSaveFields(this, s); }
    void Load(PKeStream& s) { PKeLoadFields(this, s); }
    void LoadMigrate(PKeStream& s);
};
PKeMetaType* _InitMeta(const TstReparented*);

/// Geometry values as stored fields.
class TstShape : public PKeIDed {
public:
    TstShape() = default;
    explicit TstShape(const PKeStream*) {}
    PKeMetaType* GetMeta() const override { return PKeMeta<TstShape>::Get(); }
    BqGePoint3d origin;
    BqGeVector2d offset;
    BqGeMatrix3d placement;
    BqGePlane plane;
    std::vector<BqGePoint3d, PKeAllocator<BqGePoint3d>> outline;
    BqGeNurbCurve3d path;
    BqGeNurbCurve2d profile;
    template <class Io> void Fields(Io& io) { io(origin, offset, placement, plane, outline, path, profile); }
    void Save(PKeStream& s) const { PKeSaveFields(this, s); }
    void Load(PKeStream& s) { PKeLoadFields(this, s); }
    WBxResult Clone(TstShape* target, PKeCloneCommander* cmd) const { return PKeCloneFields(this, target, cmd); }
};
PKeMetaType* _InitMeta(const TstShape*);
