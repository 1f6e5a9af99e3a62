/*
 * Registers the test classes' metas during static initialisation and defines the hooks too long
 * for the header. Restoring and cloning leave counters and flags on the nodes for tests to read,
 * while static switches on `TstNode` turn on extra behaviour. The two `LoadMigrate` functions read
 * older layouts into the current fields, so they must consume the stored values in exactly the
 * order they were written.
 */
#include "support/pke/TestClasses.h"

#include "pke/Migration.h"
#include "pke/Segment.h"

#include <cmath>

const WBxGUID kTestLibrary{0x7e570001, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

PKeMetaType* _InitMeta(const TstPriority*) {
    return PKeMeta<TstPriority>::InitPersistent<void>(L"TstPriority", 0, 0x200, {0x7e570010, 1, 2, 3}, &kTestLibrary,
                                                      {});
}
PKeMetaType* _InitMeta(const TstAttr*) {
    return PKeMeta<TstAttr>::InitPersistent<PKeCountedObj>(
        L"TstAttr", 0, 0xF08, {0x7e570011, 1, 2, 3}, &kTestLibrary,
        {[] { return _InitMeta(static_cast<const TstPriority*>(nullptr)); }});
}
PKeMetaType* _InitMeta(const TstNode*) {
    return PKeMeta<TstNode>::InitPersistent<PKeIDed>(L"TstNode", 0, 0xF18, {0x7e570012, 1, 2, 3}, &kTestLibrary, {});
}
PKeMetaType* _InitMeta(const TstGroup*) {
    return PKeMeta<TstGroup>::InitPersistent<TstNode>(L"TstGroup", 2, 0xF18, {0x7e570013, 1, 2, 3}, &kTestLibrary, {});
}
PKeMetaType* _InitMeta(const TstAbstract*) {
    return PKeMeta<TstAbstract>::InitPersistent<PKeIDed>(L"TstAbstract", 0, 0x8F18, {0x7e570014, 1, 2, 3},
                                                         &kTestLibrary, {});
}
PKeMetaType* _InitMeta(const TstReparented*) {
    return PKeMeta<TstReparented>::InitPersistent<TstNode>(L"TstReparented", 1, 0xF18, {0x7e570015, 1, 2, 3},
                                                           &kTestLibrary, {});
}
PKeMetaType* _InitMeta(const TstShape*) {
    return PKeMeta<TstShape>::InitPersistent<PKeIDed>(L"TstShape", 0, 0xF18, {0x7e570016, 1, 2, 3}, &kTestLibrary, {});
}
PKeMetaType* _InitMeta(const TstCompiledAttr*) {
    return PKeMeta<TstCompiledAttr>::InitTransient<void>(L"TstCompiledAttr", 0x8);
}
PKeMetaType* _InitMeta(const TstCompiledPrim*) {
    return PKeMeta<TstCompiledPrim>::InitTransient<void>(L"TstCompiledPrim", 0x8);
}
PKeMetaType* _InitMeta(const TstCompiledNode*) {
    return PKeMeta<TstCompiledNode>::InitTransient<TstCompiledAttr>(L"TstCompiledNode", 0x8);
}

namespace {
// Start-up registration, in the order a module's initialisers would run.
[[maybe_unused]] PKeMetaType* const kMetas[] = {
    _InitMeta(static_cast<const TstAttr*>(nullptr)),         _InitMeta(static_cast<const TstGroup*>(nullptr)),
    _InitMeta(static_cast<const TstAbstract*>(nullptr)),     _InitMeta(static_cast<const TstReparented*>(nullptr)),
    _InitMeta(static_cast<const TstCompiledNode*>(nullptr)), _InitMeta(static_cast<const TstCompiledPrim*>(nullptr)),
    _InitMeta(static_cast<const TstShape*>(nullptr)),
};
} // namespace

TstNode::~TstNode() {
    // Tried before anything is released, while the node is still whole. The answer goes to a
    // static because the node is gone when a test looks.
    if (s_castInDestructor == this)
        s_castWorked = PKeRefCast<TstNode>(PKeRefBase(this)).IsNotNull();
    SetAttr(nullptr);
    // Entries may be null. An attribute listed twice is released twice, as each entry holds its
    // own use.
    for (TstAttr* a : extra) {
        if (a)
            a->Release();
    }
}

WBxResult TstNode::PostRestore(PKeMetaContext& c) {
    WBxResult r = PKeRestoreBase(this, c);
    ++restored;
    if (s_enlistForMigration) {
        // The key is the address of `s_migrationKey`; its value plays no part. Without a context
        // the node is simply not enlisted.
        if (auto* ctx = PKe::SegmentMigrationContextPKeRef(PKe::SegmentOf(this), &s_migrationKey, false))
            ctx->Add(PKeRefBase(this));
    }
    // An attribute's failure becomes part of the result of each node that holds it as `attr`.
    if (attr && !attr->restoreResult.IsOk())
        r.Merge(attr->restoreResult);
    return r;
}

// `sawAllClones` starts out true, so it tells something only once `postCloned` is above 0. If this
// ran before the children were copied, 0 against the source's 3 would make it false.
WBxResult TstNode::PostClone(TstNode* source, PKeCloneCommander* cmd) {
    ++s_postCloneCalls;
    ++postCloned;
    // Every Clone has run: the clone's children are filled.
    sawAllClones = children.size() == source->children.size();
    return PKePostCloneBase(this, source, cmd);
}

void TstGroup::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    const std::uint16_t stored = s.GetMetaContext()->GetMT()->GetRevID();
    s.Read(count);
    // Stored version 0 has only `count`, so reading a label would run into whatever follows;
    // version 1 has both.
    if (stored >= 1)
        s.Read(label);
    else
        label = L"(old)";
    scale = 1; // not stored before version 2
}

void TstReparented::LoadMigrate(PKeStream& s) {
    // Version 0's base part was a bare identity, followed by a double that became `mark`.
    PKeLoadBase(this, s);
    double old = 0;
    s.Read(old);
    // Converting a double outside the int range is undefined, so NaN, infinities and large values
    // give 0. The rest lose their fraction: 7.9 becomes 7, -7.9 becomes -7, and 3e9 becomes 0.
    mark = std::isfinite(old) && std::fabs(old) < 2147483647.0 ? static_cast<std::int32_t>(old) : 0;
}
