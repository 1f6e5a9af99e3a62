/*
 * Keeps an ordered list of counted attributes, with null entries as marks, and works out which
 * attribute of a kind is in force. Push and Mark add at the top, PopToMark takes the top section
 * off again, and lookups run from the top through FindWinner, where priority decides. Edits to an
 * existing stack's entries end in Edited, so that NewestRevision can combine the stack's own
 * revision with those of its entries.
 */
#include "scene/attributes/AttributeStack.h"

#include "pke/Dump.h"
#include "pke/Meta.h"
#include "pke/Segment.h"
#include "scene/attributes/OccSpecAttribute.h"
#include "scene/attributes/SceneAttributes.h"
#include "wbx/Format.h"
#include "win/String.h"
#include "xmlexport/XMLContext.h"

#include <algorithm>

// A zero or negative capacity reserves nothing; cast to std::size_t, -1 would become a huge
// request that makes reserve throw.
TNxAttributeStack::TNxAttributeStack(int capacity) {
    if (capacity > 0)
        m_entries.reserve(static_cast<std::size_t>(capacity));
}

// The base part starts fresh instead of being copied. The capacity is taken over explicitly, since
// a plain vector copy does not promise to keep it.
TNxAttributeStack::TNxAttributeStack(const TNxAttributeStack& other) : TNxAttribute() {
    m_entries.reserve(other.m_entries.capacity());
    m_entries.assign(other.m_entries.begin(), other.m_entries.end());
}

TNxAttributeStack& TNxAttributeStack::operator=(const TNxAttributeStack& other) {
    if (this == &other)
        return *this;
    ClearAll();
    m_entries.insert(m_entries.end(), other.m_entries.begin(), other.m_entries.end());
    Edited();
    return *this;
}

// `m_loaded` holds stored indices only, never uses: the fix-up hands each attribute to the entries at once.
TNxAttributeStack::~TNxAttributeStack() = default;

void TNxAttributeStack::ReleaseHeld() {
    // The stack holds nothing any more when the entries end.
    const Entries held(std::move(m_entries));
    m_entries.clear();
    // Runs while `held` still keeps the attributes alive; they are let go at the closing brace,
    // when the stack is already empty.
    Edited();
}

// Entries are compared as pointers: two separate attributes with equal values differ, while two
// marks at the same place match.
bool TNxAttributeStack::operator==(const TNxAttributeStack& other) const {
    if (m_entries.size() != other.m_entries.size())
        return false;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].Get() != other.m_entries[i].Get())
            return false;
    return true;
}

void TNxAttributeStack::Dump_Name(std::vector<WBxString16>& names) const {
    TNxAttribute::Dump_Name(names);
    names.push_back(WBx::Format(L"attrs=%d", static_cast<std::int32_t>(m_entries.size())));
}

void TNxAttributeStack::Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const {
    TNxAttribute::Dump_Children(type, label, children);
    if (type != eOwnedChildren)
        return;
    for (const SmartPtr<TNxAttribute>& entry : m_entries)
        children.push_back(entry.Get());
}

PKeMetaType* TNxAttributeStack::GetMeta() const { return _GetMeta(this); }

void TNxAttributeStack::AddToDump(CStringArray& lines) const {
    lines.Add(L"segment");
    CString segment;
    segment.Format(L"0x%0lx", static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(PKe::SegmentOf(this))));
    lines.Add(segment);
    // IsEmpty ignores marks, so a stack of marks alone is dumped as empty, and null-element lines
    // appear only beside at least one real attribute.
    if (IsEmpty()) {
        lines.Add(L"TNxAttributeStack");
        lines.Add(L"(empty)");
        return;
    }
    lines.Add(L"begin TNxAttributeStack ===\\");
    CString count;
    count.Format(L"/======= %d ========\\", static_cast<std::int32_t>(m_entries.size()));
    lines.Add(count);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        lines.Add(L"TNxAttributeStack element ---");
        if (!m_entries[i]) {
            lines.Add(L"-(null elem)-");
            continue;
        }
        CString number;
        number.Format(L"------ %d -------", static_cast<std::int32_t>(i));
        lines.Add(number);
        m_entries[i]->AddToDump(lines);
    }
    lines.Add(L"end TNxAttributeStack ===/");
    lines.Add(L"\\===============/");
}

void TNxAttributeStack::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kAttr);
    node[TNxXMLKeys::kTypeAttr] = L"TNxAttributeStack";
    // Unlike the dump, this looks at the raw entries: a stack holding just one mark is not flagged
    // as empty.
    if (m_entries.empty())
        node[TNxXMLKeys::kEmpty] = TNxXMLKeys::kTrue;
    context->nextIsBase();
    TNxAttribute::AddToXML(context);
    for (const SmartPtr<TNxAttribute>& entry : m_entries) {
        if (entry)
            entry->AddToXML(context);
        else
            TNxXMLContext::XMLNode mark = context->makeNewNode(TNxXMLKeys::kAttr);
    }
}

// Scans top down and keeps the best match so far. With B above A and both passing the test, B is
// taken first and A replaces it only if its priority outranks B's. Marks do not end the search;
// they are skipped.
template <class Test> const TNxAttribute* TNxAttributeStack::FindWinner(Test&& test) const {
    const TNxAttribute* winner = nullptr;
    TNxAttributePriority best(TNxAttributePriority::kLowest);
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        const TNxAttribute* entry = it->Get();
        if (!entry || !test(*entry))
            continue;
        const TNxAttributePriority priority = entry->GetPriority();
        // The first match is taken whatever its priority, so a lone attribute at kLowest is still
        // found.
        if (!winner || TNxAttributePriority::Outranks(priority, best)) {
            winner = entry;
            best = priority;
        }
    }
    return winner;
}

const TNxAttribute* TNxAttributeStack::Find(const std::type_info& type) const {
    return FindWinner([&](const TNxAttribute& a) { return a.GetTypeId() == type; });
}

bool TNxAttributeStack::FindAll(const std::type_info& type, Entries& out) const {
    if (IsEmpty())
        return false;
    out.clear();
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (*it && (*it)->GetTypeId() == type)
            out.push_back(*it);
    return !out.empty();
}

const TNxAttribute* TNxAttributeStack::FindVisibilityAttr() const {
    return FindWinner([](const TNxAttribute& a) { return a.IsVisibilityAttr(); });
}
const TNxAttribute* TNxAttributeStack::FindSelectabilityAttr() const {
    return FindWinner([](const TNxAttribute& a) { return a.IsSelectabilityAttr(); });
}
const TNxAttribute* TNxAttributeStack::FindSlicingAttr() const {
    return FindWinner([](const TNxAttribute& a) { return a.IsSlicingAttr(); });
}
const TNxAttribute* TNxAttributeStack::FindEditTargetAttr() const {
    return FindWinner([](const TNxAttribute& a) { return a.IsEditTargetAttr(); });
}
const TNxAttribute* TNxAttributeStack::FindLightWeightSceneAttr() const {
    return FindWinner([](const TNxAttribute& a) { return a.IsLightWeightSceneAttr(); });
}
const TNxAttribute* TNxAttributeStack::FindLightWeightVisibilityAttr() const {
    return FindWinner([](const TNxAttribute& a) { return a.IsLightWeightVisibilityAttr(); });
}

bool TNxAttributeStack::Remove(const TNxAttribute* attribute) {
    if (!attribute)
        return false;
    const auto held = [&](const SmartPtr<TNxAttribute>& e) { return e.Get() == attribute; };
    if (std::none_of(m_entries.begin(), m_entries.end(), held))
        return false;
    // Held until the entries are closed up: the last use may be one of them.
    const SmartPtr<TNxAttribute> keep(const_cast<TNxAttribute*>(attribute));
    std::erase_if(m_entries, held);
    Edited();
    return true;
}

// Scans bottom up, so the first candidate is the lowest one, where Find starts with the top one.
// When neither of two priorities outranks the other, the two methods can pick different entries.
SmartPtr<TNxAttribute> TNxAttributeStack::Remove(const std::type_info& type, const TNxScenePath* path) {
    const TNxAttribute* winner = nullptr;
    TNxAttributePriority best(TNxAttributePriority::kLowest);
    for (const SmartPtr<TNxAttribute>& entry : m_entries) {
        if (!entry || entry->GetTypeId() != type)
            continue;
        if (path) {
            const auto* occSpec = dynamic_cast<const TNxOccSpecAttribute*>(entry.Get());
            if (!occSpec || !(*occSpec->GetOccurrencePath() == *path))
                continue;
        }
        const TNxAttributePriority priority = entry->GetPriority();
        if (!winner || TNxAttributePriority::Outranks(priority, best)) {
            winner = entry.Get();
            best = priority;
        }
    }
    if (!winner)
        return nullptr;
    // Takes a use before the erase, which may drop the stack's last one. Remove goes by pointer,
    // so the attribute leaves every entry that holds it, while others of the same type stay.
    SmartPtr<TNxAttribute> removed(const_cast<TNxAttribute*>(winner));
    Remove(winner);
    return removed;
}

void TNxAttributeStack::RemoveAt(std::size_t index) {
    if (index < m_entries.size()) {
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
        Edited();
    }
}

// Null is a usable argument here and erases the lowest mark, whereas Remove refuses null.
bool TNxAttributeStack::RemoveFirst(const TNxAttribute* attribute) {
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].Get() == attribute) {
            RemoveAt(i);
            return true;
        }
    }
    return false;
}

void TNxAttributeStack::Mark() {
    m_entries.emplace_back();
    Edited();
}

void TNxAttributeStack::Push(SmartPtr<TNxAttribute> attribute) {
    m_entries.push_back(std::move(attribute));
    Edited();
}

// From the bottom, A, mark, B, C becomes A and the result is 2, since the mark is removed but not
// counted. A mark on top gives 0 although the stack did change.
int TNxAttributeStack::PopToMark() {
    if (m_entries.empty())
        return 0;
    int removed = 0;
    while (!m_entries.empty()) {
        const bool mark = !m_entries.back();
        m_entries.pop_back();
        if (mark)
            break;
        ++removed;
    }
    Edited();
    return removed;
}

// Tests the raw entries, not IsEmpty, so leftover marks are cleared as well.
void TNxAttributeStack::ClearAll() {
    if (m_entries.empty())
        return;
    m_entries.clear();
    Edited();
}

bool TNxAttributeStack::IsEmpty() const {
    return std::none_of(m_entries.begin(), m_entries.end(), [](const SmartPtr<TNxAttribute>& e) { return bool(e); });
}

// Goes through the copy constructor, so clone and original share their attributes; an edit to one
// of these shows in both.
SmartPtr<TNxAttribute> TNxAttributeStack::Clone(PKeSegment* segment) const {
    return SmartPtr<TNxAttribute>(new (_GetMeta(this), segment) TNxAttributeStack(*this));
}

std::uint64_t TNxAttributeStack::NewestRevision() const {
    // Stacks may hold stacks, directly or through an attribute; one that comes back to itself is answered
    // as changed at its deepest level rather than followed for ever.
    static thread_local int depth = 0;
    constexpr int kDeepest = 64;
    // The depth is counted per thread over nested calls. This return comes before the increment,
    // so it needs no decrement.
    if (depth >= kDeepest)
        return LatestRevision();
    ++depth;
    // Starts from the stack's own revision, so that taking an entry out counts as a change though
    // that entry is no longer visited.
    std::uint64_t newest = Revision();
    for (const SmartPtr<TNxAttribute>& entry : m_entries)
        if (entry)
            newest = std::max(newest, entry->NewestRevision());
    --depth;
    return newest;
}

// No winner means visible, and so does a winner that is not a TNxSceneVisibilityAttr, because the
// cast then gives null.
bool TNxAttributeStack::IsVisible() const {
    const auto* winner = dynamic_cast<const TNxSceneVisibilityAttr*>(FindVisibilityAttr());
    return !winner || winner->IsVisible();
}

bool TNxAttributeStack::IsSelectable() const {
    const auto* winner = dynamic_cast<const TNxSceneSelectabilityAttr*>(FindSelectabilityAttr());
    return !winner || winner->IsSelectable();
}

bool TNxAttributeStack::IsLightWeightScene() const { return FindLightWeightSceneAttr() != nullptr; }
