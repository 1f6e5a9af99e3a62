/*
 * Gives scene attributes their common behaviour: ranking by priority, merging, change tracking and
 * diagnostic output. Assignment, merging and the setters end in Changed, which stamps a new
 * revision so that derived data can tell it is out of date. The virtual queries answer with
 * neutral defaults, and the text dump is built from those queries, so a derived class that
 * overrides them shows up in it without writing its own dump.
 */
#include "scene/attributes/Attribute.h"

#include "pke/Dump.h"
#include "pke/Segment.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/nodes/SceneNode.h"
#include "win/String.h"
#include "xmlexport/XMLContext.h"

namespace {
/// |p| in 32-bit two's complement: the magnitude of -2147483648 wraps to itself.
std::int32_t Magnitude(std::int32_t p) {
    // Negating in unsigned arithmetic avoids signed overflow, which would be undefined for the
    // lowest value. For example, -5 gives 5.
    const std::uint32_t bits = static_cast<std::uint32_t>(p);
    return static_cast<std::int32_t>(p < 0 ? 0u - bits : bits);
}
} // namespace

bool TNxAttributePriority::Outranks(const TNxAttributePriority& a, const TNxAttributePriority& b) {
    const std::int32_t ma = Magnitude(a.m_priority);
    const std::int32_t mb = Magnitude(b.m_priority);
    if (ma != mb)
        return ma > mb;
    // Reached on equal magnitudes. For 3 and 3 the answer is false, while for 3 and -3 it is true
    // whichever comes first.
    return a.m_priority < 0 || b.m_priority < 0;
}

// ---- attribute ----

TNxAttribute::TNxAttribute(const TNxAttribute& other)
    : PKeCountedObj(other), m_priority(other.m_priority), m_docSpecific(other.m_docSpecific) {}

// The PKeCountedObj part is not assigned. Self-assignment gives no new revision; any other
// assignment does, even if the values are equal.
TNxAttribute& TNxAttribute::operator=(const TNxAttribute& other) {
    if (this != &other) {
        m_priority = other.m_priority;
        m_docSpecific = other.m_docSpecific;
        Changed(); // what a derived class's assignment takes over
    }
    return *this;
}

TNxAttribute::~TNxAttribute() = default;

// Compares the stored fields directly, not through the virtual getters, and ignores the revision.
bool TNxAttribute::operator==(const TNxAttribute& other) const {
    return m_priority.GetPriority() == other.m_priority.GetPriority() && m_docSpecific == other.m_docSpecific;
}

void TNxAttribute::Dump_Attributes(PKeDumpAttrs& attrs) const {
    PKeCountedObj::Dump_Attributes(attrs);
    attrs.AddAttr(L"%FN4Priority", m_priority.GetPriority());
    attrs.AddAttrBool(L"DocSpecific", m_docSpecific);
}

PKeMetaType* TNxAttribute::GetMeta() const { return _GetMeta(this); }

TNxAttributePriority TNxAttribute::GetPriority() const { return m_priority; }

void TNxAttribute::SetPriority(const TNxAttributePriority& priority) {
    m_priority = priority;
    Changed();
}

void TNxAttribute::Merge(const TNxAttribute& other) {
    const TNxAttributePriority mine = GetPriority();
    const TNxAttributePriority theirs = other.GetPriority();
    // On equal positive priorities the other's values are taken; if one of the two is negative,
    // this attribute keeps its own. With 2 against 5 it becomes 5, and with 3 against -3 it stays
    // 3.
    if (!TNxAttributePriority::Outranks(mine, theirs)) {
        m_priority = theirs;
        m_docSpecific = other.m_docSpecific;
        Changed();
    }
}

const std::type_info& TNxAttribute::GetTypeId() const { return typeid(*this); }

const TNxScenePath* TNxAttribute::GetOccurrencePath() const { return nullptr; }

TNxAttribute::PathVector TNxAttribute::GetExceptionPaths() const {
    // Created once and never deleted, so it also remains usable while other statics are destroyed
    // at exit. The caller gets a copy.
    static const PathVector* const empty = new PathVector(PKeAllocator<TNxScenePath>(PKe::TransientSegment(1)));
    return *empty;
}

void TNxAttribute::InvalidatePaths() const {}

// Makes a counted pointer from `this`, so the attribute should already be held through counted
// pointers. A null stack is ignored.
void TNxAttribute::AddTo(SmartPtr<TNxAttributeStack> stack) {
    if (stack)
        stack->Push(SmartPtr<TNxAttribute>(this));
}

void TNxAttribute::SetDocSpecific(bool docSpecific) {
    m_docSpecific = docSpecific;
    Changed();
}
bool TNxAttribute::IsDocSpecific() const { return m_docSpecific; }
bool TNxAttribute::IsVisibilityAttr() const { return false; }
bool TNxAttribute::IsSelectabilityAttr() const { return false; }
bool TNxAttribute::IsSlicingAttr() const { return false; }
bool TNxAttribute::IsEditTargetAttr() const { return false; }
bool TNxAttribute::IsLightWeightSceneAttr() const { return false; }
bool TNxAttribute::IsLightWeightVisibilityAttr() const { return false; }

// Adds two lines, the class name and then the state, which for a doc-specific visible attribute of
// priority 3 ends in "doc-specific, visible, priority 3".
void TNxAttribute::AddToDump(CStringArray& lines) const {
    CString name;
    TNxSceneNodeUtil::GetPointerClassName(this, name);
    lines.Add(name);
    CString state;
    // Only the low 32 bits of the address are printed, so in a 64-bit process two objects can show
    // the same number.
    state.Format(L"%08lx, ", static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this)));
    state.AppendFormat(L"seg %08x, ",
                       static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(PKe::SegmentOf(this))));
    if (IsDocSpecific())
        state.AppendFormat(L"doc-specific, ");
    if (IsVisibilityAttr()) {
        const auto* visibility = dynamic_cast<const TNxSceneVisibilityAttr*>(this);
        // If the cast fails the text is "visible"; "invisible" needs an actual
        // TNxSceneVisibilityAttr that says so. Selectability below works the same way.
        state.AppendFormat(visibility && !visibility->IsVisible() ? L"invisible, " : L"visible, ");
    }
    if (IsSelectabilityAttr()) {
        const auto* selectability = dynamic_cast<const TNxSceneSelectabilityAttr*>(this);
        state.AppendFormat(selectability && !selectability->IsSelectable() ? L"unselectable, " : L"selectable, ");
    }
    if (IsSlicingAttr())
        state.AppendFormat(L"slicing, ");
    CString line;
    line.Format(L"%spriority %d", state, GetPriority().GetPriority());
    lines.Add(line);
}

void TNxAttribute::AddToXML(TNxXMLContext* context) const {
    // Runs for types that do not override this method; they are recorded as not handled, and only
    // the type names are written.
    RecordNotHandledType(context, this);
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kAttr);
    node[TNxXMLKeys::kRtti] = GetRuntimeTypeName(this);
    node[TNxXMLKeys::kTypeAttr] = L"TNxAttribute";
}

std::uint32_t TNxAttribute::GetInclusionFilter() const { return 0; }
std::uint32_t TNxAttribute::GetExclusionFilter() const { return 0; }
bool TNxAttribute::IsAlwaysRelevant() const { return false; }
bool TNxAttribute::HasBadPendingPathTarget() const { return false; }
bool TNxAttribute::HasBadExceptionPathTarget() const { return false; }
// A plain attribute holds no others, so its own revision is the newest.
std::uint64_t TNxAttribute::NewestRevision() const { return m_revision; }
