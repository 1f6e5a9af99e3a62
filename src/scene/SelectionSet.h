#pragma once

#include "jp/Selection.h"
#include "pke/CountedObj.h"
#include "pke/SmartPtr.h"

#include <cstddef>
#include <vector>

/// The selections a pick fills, in the order they were added. Counted through `SmartPtr`; the host's
/// subclass may keep them in an order of its own and decide which it accepts.
class FWxSelectionSet : public PKeCountedObj {
public:
    ~FWxSelectionSet() override;

    /// Appends the selection unless it is null; false when nothing was added.
    virtual bool Add(const SmartPtr<WBxSelection>& selection);
    virtual void Clear() { m_selections.clear(); }
    std::size_t GetCount() const { return m_selections.size(); }
    bool IsEmpty() const { return m_selections.empty(); }
    /// A copy of the list, which callers walk while the set may change under them.
    std::vector<SmartPtr<WBxSelection>> GetList() const { return m_selections; }

private:
    std::vector<SmartPtr<WBxSelection>> m_selections{};
};
