#pragma once

#include "bqge/Matrix3d.h"
#include "jp/Selection.h"
#include "pke/Dump.h"
#include "pke/SmartPtr.h"
#include "scene/BBox.h"
#include "scene/SelectionSet.h"
#include "scene/traversal/ScenePath.h"

#include <cstdint>
#include <vector>

class TNxGraphicsContext;
class TNxManipulator;

/// One picked scene path with its pick point, the host manipulator attached to it and the selections that
/// depend on it. Counted through `SmartPtr`; the host subclass says how it draws and bounds itself.
class TNxSelection : public FWxSelection, public IDumpObj {
public:
    static constexpr std::int32_t SelectionTypeID = -2;

    /// A hook told when a selection ends, so that the host can destroy its manipulator. Hooks form a stack:
    /// a new one heads the chain; its end restores the head it replaced.
    class Extra {
    public:
        Extra();
        /// A copy remembers the same previous head and does not join the chain.
        Extra(const Extra& other);
        Extra& operator=(const Extra& other);
        virtual ~Extra();
        virtual void DestroyManipulator(TNxSelection*) {}

        static Extra* Head() { return c_pExtra; }

    private:
        Extra* m_previous = nullptr;
        bool m_linked = false;
        inline static Extra* c_pExtra = nullptr;
    };

    /// Copies the path without a leading view node.
    TNxSelection(const TNxScenePath& path, const BqGePoint3d& point);
    ~TNxSelection() override;

    const WBxHierPath* GetHierPath(const std::type_info& type, bool exact) const override;
    bool IsEqual(const WBxSelection* other) const override;
    bool IsComponentOf(const WBxSelection* other) const override;
    std::uint32_t HashKey() override;
    virtual const BqGePoint3d& ClosestPoint() const { return m_closestPoint; }
    virtual void SetClosestPoint(const BqGePoint3d& p) { m_closestPoint = p; }
    /// The point of the selection box's outline (in the plane of its minimum) nearest to `q`.
    virtual BqGePoint3d PositionForSelectionTag(const BqGePoint3d& q, const BqGeMatrix3d& matrix);
    std::int32_t GetSelectionType() const override { return SelectionTypeID; }
    bool IsKindOf(std::int32_t type) const override { return type == SelectionTypeID || FWxSelection::IsKindOf(type); }
    virtual WBxGUID SpecialDisplayFilter() const { return {}; }
    virtual TNxManipulator* GetManipulator() const { return m_manipulator; }
    virtual bool IsEqual(const SmartPtr<TNxSelection>& other) const;
    virtual bool IsComponentOf(const SmartPtr<TNxSelection>& other) const;
    virtual bool ExcludeManipulatorFromIsEqual() const { return false; }
    virtual void DrawSelection(TNxGraphicsContext* graphics, bool dependency) = 0;
    virtual BBox SelectionBox(const BqGePoint3d& q, const BqGeMatrix3d& matrix) = 0;
    /// The path, or the process-wide empty path.
    virtual const TNxScenePath& GetPath() const;
    virtual const TNxScenePath& GetSelectedPath() const { return GetPath(); }
    virtual BqGeMatrix3d NetXform() const { return GetSelectedPath().NetXform(); }
    EClass Classify() const override { return eClassModel; }
    virtual bool PreventsSelectOther(bool) { return false; }
    virtual bool TriggersSelectOther() { return true; }
    virtual void ReHash() { m_hashKey = 0; }

    void DestroyManipulator();
    void SetManipulator(TNxManipulator* manipulator) { m_manipulator = manipulator; }
    SmartPtr<FWxSelectionSet> GetDependenciesSelSet() const { return m_dependencies; }
    void SetDependenciesSelSet(SmartPtr<FWxSelectionSet> set) { m_dependencies = std::move(set); }
    void RenderUsingTwoPasses(bool on) { m_twoPasses = on; }
    /// True when this selection or any selection it depends on, at any depth, asks for two passes.
    bool ShouldRenderUsingTwoPasses() const;
    /// Draws the dependencies in the secondary selection colour through `graphics`'s draw target when that
    /// is the host's selection-set target (`TNxSelectionSetDrawTarget`), else nothing; the target's
    /// colour is put back.
    void DrawDependencySelections(TNxGraphicsContext* graphics);
    void SetPrivateFlag(std::uint32_t mask, bool on) {
        m_privateFlags = on ? m_privateFlags | mask : m_privateFlags & ~mask;
    }
    bool IsPrivateFlagOn(std::uint32_t mask) const { return (m_privateFlags & mask) != 0; }

private:
    /// `seen` holds the selections already on the way down, so that circular dependencies end.
    bool TwoPasses(std::vector<const TNxSelection*>& seen) const;

    TNxScenePath m_path{};
    SmartPtr<FWxSelectionSet> m_dependencies{};
    BqGePoint3d m_closestPoint{};
    TNxManipulator* m_manipulator = nullptr;
    std::uint32_t m_hashKey = 0;
    bool m_twoPasses = false;
    std::uint32_t m_privateFlags = 0;
};
