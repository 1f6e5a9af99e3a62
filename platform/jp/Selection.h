#pragma once

#include "wbx/GUID.h"
#include "wbx/HierPath.h"
#include "wbx/Result.h"
#include "wbx/String16.h"

#include <cstdint>
#include <typeinfo>
#include <vector>

class WBxSelection;

/// One thing the user has picked, as the application framework sees it: counted (held through `SmartPtr`),
/// compared, hashed, and asked about the paths it names and what may be done with it. Subclasses say what
/// the picked thing is.
class WBxSelection {
public:
    WBxSelection() = default;
    /// A copy starts unheld.
    WBxSelection(const WBxSelection&) {}
    WBxSelection& operator=(const WBxSelection&) { return *this; }
    virtual ~WBxSelection() = default;

    void AddRef() const { ++m_uses; }
    /// Deletes the selection when the last holder lets go.
    std::uint32_t Release() const {
        const std::uint32_t left = --m_uses;
        if (left == 0)
            delete this;
        return left;
    }
    std::uint32_t GetUseCount() const { return m_uses; }

    /// The path of the given kind that the selection names, or null.
    virtual const WBxHierPath* GetHierPath(const std::type_info& type, bool exact) const;
    /// Every path the selection names.
    virtual void GetAllHierPaths(std::vector<const WBxHierPath*>& paths) const;
    virtual bool CanDelete() const { return false; }
    virtual bool CanRename() const { return false; }
    /// Whether the selection still names something that exists.
    virtual bool OnTarget() const { return true; }
    virtual bool IsEqual(const WBxSelection* other) const { return other == this; }
    virtual bool AllowSorterToDistinguishEqualSelections() const { return false; }
    virtual bool IsComponentOf(const WBxSelection*) const { return false; }
    virtual WBxResult Delete() { return WBxResult::Error(1, L"The selection cannot be deleted", __FILE__, __LINE__); }
    virtual WBxResult Rename(const WBxString16&) {
        return WBxResult::Error(1, L"The selection cannot be renamed", __FILE__, __LINE__);
    }
    virtual WBxGUID GetStyle() const { return {}; }
    virtual WBxResult SetStyle(const WBxGUID&) { return WBxResult::Error(1, L"No style", __FILE__, __LINE__); }
    virtual WBxGUID GetLayer() const { return {}; }
    virtual WBxResult SetLayer(const WBxGUID&) { return WBxResult::Error(1, L"No layer", __FILE__, __LINE__); }
    virtual bool IsHealthy() const { return true; }
    /// The selection that stands in for this one while it is unhealthy; itself by default.
    virtual const WBxSelection* GetPatient() const { return this; }
    virtual std::uint32_t HashKey() { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this)); }
    virtual std::int32_t GetSelectionType() const { return 0; }
    virtual bool IsKindOf(std::int32_t type) const { return type == 0; }

private:
    mutable std::uint32_t m_uses = 0;
};

/// The framework's selection, with the sorting class that selection sets order by.
class FWxSelection : public WBxSelection {
public:
    /// The order in which selection sets list kinds of selections; lower first.
    enum EClass : std::int32_t { eClassNone = 0, eClassModel = 5 };

    static constexpr std::int32_t kSelectionTypeID = -1;

    std::int32_t GetSelectionType() const override { return kSelectionTypeID; }
    bool IsKindOf(std::int32_t type) const override { return type == kSelectionTypeID || WBxSelection::IsKindOf(type); }
    virtual EClass Classify() const { return eClassNone; }
};
