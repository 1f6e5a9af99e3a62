#include "pke/ufr/Occurrence.h"

#include "pke/ufr/Rep.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

bool UFRxActiveOccPath::Contains(const UFRxInstance* instance) const {
    return std::find(m_instances.begin(), m_instances.end(), instance) != m_instances.end();
}

UFRxPassiveOccPath UFRxPassiveOccPath::Of(const UFRxRep* top, const UFRxActiveOccPath& path) {
    std::vector<std::uint32_t> ids;
    ids.reserve(path.Count());
    for (const UFRxInstance* instance : path.Instances())
        ids.push_back(instance ? instance->GetId() : 0);
    return UFRxPassiveOccPath(top ? top->GetName() : WBxString16(), std::move(ids));
}

WBxString16 UFRxPassiveOccPath::MakePassiveKey() const {
    // The length prefix keeps a top name that holds "|" from meeting another chain's key.
    std::wstring key = std::to_wstring(m_topName.GetLength()) + L":" + m_topName.str();
    for (std::uint32_t id : m_ids)
        key += L"|" + std::to_wstring(id);
    return WBxString16(key);
}

UFRxOccurrence* UFRxOccurrence::Intern(const UFRxPassiveOccPath& path, bool make) {
    // Made on first use, never destroyed: references may end during process exit.
    static auto* table = new std::unordered_map<WBxString16, std::unique_ptr<UFRxOccurrence>>;
    const WBxString16 key = path.MakePassiveKey();
    if (!make) {
        const auto it = table->find(key);
        return it == table->end() ? nullptr : it->second.get();
    }
    std::unique_ptr<UFRxOccurrence>& slot = (*table)[key];
    if (!slot)
        slot = std::make_unique<UFRxOccurrence>(path);
    return slot.get();
}

UFRxRep* UFRxOccurrence::TopRep() const { return UFRx::FindRep(m_path.TopName()); }

UFRxOccurrence::EStatus UFRxOccurrence::ActiveOccPath(UFRxActiveOccPath& path) const {
    path.Clear();
    UFRxRep* rep = TopRep();
    const std::vector<std::uint32_t>& ids = m_path.InstanceIds();
    if (rep == nullptr)
        return ePathNotOpen;
    if (ids.empty())
        return eActiveTop;
    bool suppressed = false;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (rep == nullptr)
            return ePathNotOpen;
        UFRxInstance* instance = rep->Component()->FindInstance(ids[i]);
        if (instance == nullptr)
            return eBroken;
        path.Append(instance);
        suppressed = suppressed || instance->IsSuppressed();
        rep = instance->RootRep();
    }
    if (rep == nullptr)
        return eLeafNotOpen;
    return suppressed ? eSuppressedOnPath : eActive;
}

UFRxRep* UFRxOccurrence::Rep() const {
    UFRxActiveOccPath path;
    const EStatus status = ActiveOccPath(path);
    if (status == eActiveTop)
        return TopRep();
    if (status == eActive || status == eSuppressedOnPath)
        return path[path.Count() - 1]->RootRep();
    return nullptr;
}

bool UFRxOccurrence::Contains(const UFRxInstance* instance) const {
    UFRxActiveOccPath path;
    ActiveOccPath(path);
    return path.Contains(instance);
}

bool UFRxOccurrence::Reaches(const UFRxRep* rep) const {
    if (rep == nullptr)
        return false;
    if (m_path.TopName() == rep->GetName())
        return true;
    UFRxActiveOccPath path;
    ActiveOccPath(path);
    for (const UFRxInstance* instance : path.Instances())
        if (instance->GetTargetName() == rep->GetName())
            return true;
    return false;
}
