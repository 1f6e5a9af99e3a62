#pragma once

#include "displaylist/picking/TraverserContext.h"

#include <cstdint>

class CRTree;
class TNxDLSelectAction;
class TNxGraphicsContext;
class TNxPrimAttrCtx;

/// What a walk of a list's R-tree hands each entry to. The flags say which entries are wanted.
class TNxDLSpatialDBTraverser {
public:
    enum Flags : std::uint8_t { kDataNodes = 1, kGroupNodes = 2 };

    explicit TNxDLSpatialDBTraverser(std::uint8_t flags) : m_flags(flags) {}
    virtual ~TNxDLSpatialDBTraverser() = default;
    virtual int OnGroupNode(CRTreeTraverseContext&) { return 1; }
    virtual int OnGroupNodePost(CRTreeTraverseContext&) { return 1; }
    virtual int OnDataNode(CRTreeTraverseContext&) { return 1; }
    virtual int OnDataNodePost(CRTreeTraverseContext&) { return 1; }

    std::uint8_t GetFlags() const { return m_flags; }

private:
    std::uint8_t m_flags = 0;
};

/// Draws each item of the view tube out of its list (its root list's state is already applied), leaving
/// out items whose box covers fewer device units than the display-list option threshold.
class TNxDLRenderSpatialDBTraverser : public TNxDLSpatialDBTraverser {
public:
    TNxDLRenderSpatialDBTraverser(std::uint8_t flags, TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs);
    int OnDataNode(CRTreeTraverseContext& record) override;

private:
    TNxGraphicsContext* m_graphics = nullptr;
    TNxPrimAttrCtx* m_attrs = nullptr;
    std::uint32_t m_threshold = 0;
};

/// Selects each item the walk reaches with the action; the record's owner is the selection context.
class TNxDLSelectionSpatialDBTraverser : public TNxDLSpatialDBTraverser {
public:
    TNxDLSelectionSpatialDBTraverser(std::uint8_t flags, TNxDLSelectAction* action)
        : TNxDLSpatialDBTraverser(flags), m_action(action) {}
    int OnDataNode(CRTreeTraverseContext& record) override;

private:
    TNxDLSelectAction* m_action = nullptr;
};

/// The traverser of an exclude-hidden pick walk: selects each item the walk reaches, as the plain one does.
class TNxExcludeHiddenDLSelectionSpatialDBTraverser : public TNxDLSpatialDBTraverser {
public:
    TNxExcludeHiddenDLSelectionSpatialDBTraverser(std::uint8_t flags, TNxDLSelectAction* action)
        : TNxDLSpatialDBTraverser(flags), m_action(action) {}
    int OnDataNode(CRTreeTraverseContext& record) override;

private:
    TNxDLSelectAction* m_action = nullptr;
};

/// Walks `tree` along the record's segment with its tolerance, handing the wanted entries to `traverser`.
void TraverseRTreeAlongSegment(TNxDLSpatialDBTraverser& traverser, const CRTree& tree, CRTreeTraverseContext& record);
