/*
 * Implements copying, dumping and XML export for the attributes that control how scene occurrences
 * are shown, picked, cut and styled, and for the stacks cached per design view. Dump methods let
 * the base class write first and then add their own title and value, so the order of the lines is
 * part of the output. The kinds with a single exported value share one XML helper, which takes the
 * value already turned into text. Enumerated values become text through bounds-checked tables, and
 * each writer decides what to do with a value that has no name. Two classes also manage what they
 * hold: one a map of smart pointers, the other a use count taken and released by hand.
 */
#include "scene/attributes/SceneAttributes.h"

#include "pke/Dump.h"
#include "pke/Meta.h"
#include "pke/Segment.h"
#include "primattr/PrimAttrStack.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/nodes/SceneNode.h"
#include "win/String.h"
#include "xmlexport/XMLContext.h"

#include <algorithm>

namespace {
/// The XML form shared by the kinds with one named member: the kind's element (named "base"), the
/// occurrence-specific part, then the member.
void WriteMemberXML(TNxXMLContext* context, const TNxOccSpecAttribute& attribute, const wchar_t* type,
                    const wchar_t* member, const WBxString16* text) {
    context->nextIsBase();
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kAttr);
    node[TNxXMLKeys::kTypeAttr] = type;
    context->nextIsBase();
    // The qualified name switches off virtual dispatch. A plain attribute.AddToXML() would land in
    // the override that called this helper and recurse without end.
    attribute.TNxOccSpecAttribute::AddToXML(context);
    TNxXMLContext::XMLNode value = context->makeNewNode(TNxXMLKeys::kMember);
    value[TNxXMLKeys::kName] = member;
    // With a null text the member element is still written, carrying only its name, so a reader
    // can tell an unnamed value from a member that was left out.
    if (text)
        value.setText(*text);
}

void WriteBoolMemberXML(TNxXMLContext* context, const TNxOccSpecAttribute& attribute, const wchar_t* type,
                        const wchar_t* member, bool flag) {
    WBxString16 text;
    BoolToXMLString(text, flag);
    WriteMemberXML(context, attribute, type, member, &text);
}
} // namespace

// ---- visibility ----

TNxSceneVisibilityAttr& TNxSceneVisibilityAttr::operator=(const TNxSceneVisibilityAttr& other) {
    // The base assignment handles the inherited state; leaving it out would copy the flag alone.
    // The other assignment operators that begin this way follow the same rule.
    TNxOccSpecAttribute::operator=(other);
    m_visible = other.m_visible;
    return *this;
}

void TNxSceneVisibilityAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxOccSpecAttribute::Dump_Attributes(attrs);
    attrs.AddAttrBool(L"%FN7Visible", IsVisible());
}

const wchar_t* TNxSceneVisibilityAttr::DumpTitle() const {
    // The light-weight subclass inherits the dump and XML methods unchanged, so the title is
    // picked through a virtual query. This is what makes its output carry its own type name.
    return IsLightWeightVisibilityAttr() ? L"TNxLightWeightVisibilityAttr" : L"TNxSceneVisibilityAttr";
}

void TNxSceneVisibilityAttr::AddToDump(CStringArray& lines) const {
    TNxOccSpecAttribute::AddToDump(lines);
    lines.Add(DumpTitle());
    // Reads through the virtual IsVisible() rather than the field, so a subclass that overrides
    // the getter is dumped with the value it reports.
    lines.Add(IsVisible() ? L"visible" : L"invisible");
}

void TNxSceneVisibilityAttr::AddToXML(TNxXMLContext* context) const {
    WriteBoolMemberXML(context, *this, DumpTitle(), L"m_bVisible", IsVisible());
}

// ---- selectability ----

TNxSceneSelectabilityAttr& TNxSceneSelectabilityAttr::operator=(const TNxSceneSelectabilityAttr& other) {
    TNxOccSpecAttribute::operator=(other);
    m_selectable = other.m_selectable;
    return *this;
}

void TNxSceneSelectabilityAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxOccSpecAttribute::Dump_Attributes(attrs);
    attrs.AddAttrBool(L"Selectable", IsSelectable());
}

void TNxSceneSelectabilityAttr::AddToDump(CStringArray& lines) const {
    TNxOccSpecAttribute::AddToDump(lines);
    lines.Add(L"TNxSceneSelectabilityAttr");
    lines.Add(IsSelectable() ? L"selectable" : L"unselectable");
}

void TNxSceneSelectabilityAttr::AddToXML(TNxXMLContext* context) const {
    // The flag is turned into text by the shared helper, so its spelling in XML is the one
    // BoolToXMLString() gives, not the words used in the dump lines.
    WriteBoolMemberXML(context, *this, L"TNxSceneSelectabilityAttr", L"m_bSelectable", IsSelectable());
}

// ---- light-weight scene ----

TNxLightWeightSceneAttr& TNxLightWeightSceneAttr::operator=(const TNxLightWeightSceneAttr& other) {
    TNxOccSpecAttribute::operator=(other);
    m_lightWeight = other.m_lightWeight;
    return *this;
}

void TNxLightWeightSceneAttr::AddToDump(CStringArray& lines) const {
    TNxOccSpecAttribute::AddToDump(lines);
    lines.Add(L"TNxLightWeightSceneAttr");
    lines.Add(IsLightWeightScene() ? L"lightweight" : L"fully_resolved");
}

void TNxLightWeightSceneAttr::AddToXML(TNxXMLContext* context) const {
    WriteBoolMemberXML(context, *this, L"TNxLightWeightSceneAttr", L"m_bLightWeight", IsLightWeightScene());
}

// ---- slicing ----

const wchar_t* TNxSceneSlicingAttr::ModeName(std::uint32_t mode) {
    static const wchar_t* const names[] = {L"eNone", L"eHalfSpace", L"eQuarterSpace", L"eThreeQuarterSpace"};
    // Table positions must match the enumerator values: 2 gives "eQuarterSpace", and 4 is past the
    // end and gives null.
    return mode < std::size(names) ? names[mode] : nullptr;
}

TNxSceneSlicingAttr& TNxSceneSlicingAttr::operator=(const TNxSceneSlicingAttr& other) {
    TNxOccSpecAttribute::operator=(other);
    m_refNode = other.m_refNode;
    m_plane0 = other.m_plane0;
    m_plane1 = other.m_plane1;
    m_mode = other.m_mode;
    return *this;
}

// Only indexes 0 and 1 store a plane and reach Changed(). Index 2 returns early, leaving both
// planes as they were and reporting no change, although GetPlane(2) does answer, with plane 1.
void TNxSceneSlicingAttr::SetPlane(int i, const BqGePlane& plane) {
    if (i == 0)
        m_plane0 = plane;
    else if (i == 1)
        m_plane1 = plane;
    else
        return;
    Changed();
}

void TNxSceneSlicingAttr::Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const {
    TNxOccSpecAttribute::Dump_Children(type, label, children);
    // The reference node is listed only when owned children are asked for, and the null test comes
    // first so that no null child is put in the list.
    if (type == eOwnedChildren && m_refNode.IsNotNull())
        children.push_back(static_cast<PKeVMeta*>(m_refNode.GetTarget()));
}

void TNxSceneSlicingAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    // Mode 0 is written as "None", mode 1 as "eHalfSpace", and a value without a name adds no
    // entry at all. AddToDump() differs on both ends: it writes "eNone" for 0 and "(?)" for an
    // unnamed value.
    TNxOccSpecAttribute::Dump_Attributes(attrs);
    // The dump names the first mode "None", the others by their enumerator.
    if (m_mode == eNone)
        attrs.AddAttr(L"SlicingMode", L"None");
    else if (const wchar_t* name = ModeName(m_mode))
        attrs.AddAttr(L"SlicingMode", name);
}

void TNxSceneSlicingAttr::AddToDump(CStringArray& lines) const {
    TNxOccSpecAttribute::AddToDump(lines);
    lines.Add(L"TNxSceneSlicingAttr");
    const wchar_t* name = ModeName(m_mode);
    lines.Add(name ? name : L"(?)");
}

TNxSceneSliceCapAttr& TNxSceneSliceCapAttr::operator=(const TNxSceneSliceCapAttr& other) {
    // Goes through the slicing class, which copies the reference node, both planes and the mode
    // along with the inherited state, so only the material is left to copy here.
    TNxSceneSlicingAttr::operator=(other);
    m_capMaterial = other.m_capMaterial;
    return *this;
}

// ---- section view ----

const wchar_t* TNxSectionViewAttr::ModeName(std::uint32_t mode) {
    // The names differ from those of TNxSceneSlicingAttr although the numbers run alike: 1 is
    // "eHalf" here and "eHalfSpace" there. The two tables can't be exchanged without changing the
    // exported text.
    static const wchar_t* const names[] = {L"eNone", L"eHalf", L"eQuarter", L"eThreeQuarters"};
    return mode < std::size(names) ? names[mode] : nullptr;
}

void TNxSectionViewAttr::operator=(const TNxSectionViewAttr& other) {
    m_cappingStyle = other.m_cappingStyle;
    m_mode = other.m_mode;
    m_planes = other.m_planes;
    // The base assignment is not called, so the change has to be reported here, after all three
    // values are in place.
    Changed();
}

bool TNxSectionViewAttr::operator==(const TNxSectionViewAttr& other) const {
    if (m_mode != other.m_mode || !(m_cappingStyle == other.m_cappingStyle))
        return false;
    const auto& mine = m_planes.Get();
    const auto& theirs = other.m_planes.Get();
    // The empty test makes even an attribute compared with itself unequal when it has no planes,
    // so operator!= then yields true. The size test keeps the index below valid for both lists.
    // Order counts too: the same two planes swapped compare unequal unless they are equal to each
    // other.
    if (mine.empty() || mine.size() != theirs.size())
        return false;
    for (std::size_t i = 0; i < mine.size(); ++i)
        if (!(mine[i] == theirs[i]))
            return false;
    return true;
}

void TNxSectionViewAttr::AddToDump(CStringArray& lines) const {
    TNxOccSpecAttribute::AddToDump(lines);
    lines.Add(L"TNxSectionViewAttr");
}

void TNxSectionViewAttr::AddToXML(TNxXMLContext* context) const {
    const wchar_t* name = ModeName(m_mode);
    // The string is a named local because the helper takes a pointer to it, which must stay valid
    // during the call. For a mode without a name the pointer is null and the member gets no text.
    const WBxString16 text = name ? WBxString16(name) : WBxString16();
    WriteMemberXML(context, *this, L"TNxSectionViewAttr", L"mSlicingMode", name ? &text : nullptr);
}

// ---- edit targets ----

void TNxEditTargetAttr::AddToDump(CStringArray& lines) const {
    TNxOccSpecAttribute::AddToDump(lines);
    lines.Add(L"TNxEditTargetAttr");
    lines.Add(L"");
}

TNxSketchEditTargetAttr& TNxSketchEditTargetAttr::operator=(const TNxSketchEditTargetAttr& other) {
    // The class adds no fields of its own, so the inherited state is all there is to copy.
    TNxOccSpecAttribute::operator=(other);
    return *this;
}

void TNxSketchEditTargetAttr::AddToDump(CStringArray& lines) const {
    TNxOccSpecAttribute::AddToDump(lines);
    lines.Add(L"TNxSketchEditTargetAttr");
    lines.Add(L"");
}

// ---- visual style ----

TNxVisualStyleAttr& TNxVisualStyleAttr::operator=(const TNxVisualStyleAttr& other) {
    TNxOccSpecAttribute::operator=(other);
    m_style = other.m_style;
    return *this;
}

const WBxString16& TNxVisualStyleAttr::ToString() const {
    // The array size is tied to kLastStyle. A surplus name fails to compile, but raising
    // kLastStyle without adding a name leaves a null pointer at the end, so change both together.
    // Style 5 gives "Realistic", 10 the last entry, and 11 falls back to "No Visual Style".
    static const wchar_t* const names[kLastStyle + 1] = {L"Wireframe",
                                                         L"Shaded",
                                                         L"Shaded With Hidden Line",
                                                         L"Wireframe With Hidden Line",
                                                         L"Wireframe Without Hidden Line",
                                                         L"Realistic",
                                                         L"Shaded With Edges",
                                                         L"MonoChrome",
                                                         L"Water Color",
                                                         L"Illustration",
                                                         L"Technical Illustration"};
    static WBxString16 shared;
    shared = m_style <= kLastStyle ? names[m_style] : L"No Visual Style";
    return shared;
}

void TNxVisualStyleAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxOccSpecAttribute::Dump_Attributes(attrs);
    // Writes the style number, while the dump lines and the XML write its name.
    attrs.AddAttr(L"%FN7RenderingMode", m_style);
}

void TNxVisualStyleAttr::AddToDump(CStringArray& lines) const {
    TNxOccSpecAttribute::AddToDump(lines);
    lines.Add(L"TNxVisualStyleAttr");
    lines.Add(CString(ToString().c_str()));
}

void TNxVisualStyleAttr::AddToXML(TNxXMLContext* context) const {
    // Takes a copy because ToString() returns a reference to a string that its next call
    // overwrites.
    const WBxString16 text = ToString();
    WriteMemberXML(context, *this, L"TNxVisualStyleAttr", L"m_nRenderingMode", &text);
}

// ---- design views ----

TNxReferencedDVAttribute& TNxReferencedDVAttribute::operator=(const TNxReferencedDVAttribute& other) {
    TNxOccSpecAttribute::operator=(other);
    m_designView = other.m_designView;
    return *this;
}

void TNxReferencedDVAttribute::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxOccSpecAttribute::Dump_Attributes(attrs);
    attrs.AddAttr(L"DVName", m_designView);
}

void TNxReferencedDVAttribute::AddToDump(CStringArray& lines) const {
    TNxOccSpecAttribute::AddToDump(lines);
    lines.Add(L"Referenced DV");
    lines.Add(CString(m_designView.c_str()));
}

TNxDVAttribute::TNxDVAttribute(const TNxDVAttribute& other) : TNxAttribute(other) {
    // Copies the smart pointers, not the stacks behind them, so both attributes refer to the same
    // cached stacks until one replaces or removes an entry.
    m_cache.insert(other.m_cache.begin(), other.m_cache.end());
}

TNxDVAttribute& TNxDVAttribute::operator=(const TNxDVAttribute& other) {
    if (this == &other)
        return *this;
    TNxAttribute::operator=(other);
    // The copy is built completely before the swap, so if building it throws, the present cache
    // stays whole. It uses this map's own allocator because swapping maps whose allocators are
    // unequal and do not propagate is undefined. The old entries leave with the local at the end
    // of the method.
    Cache copy(other.m_cache.begin(), other.m_cache.end(), m_cache.get_allocator());
    m_cache.swap(copy);
    return *this;
}

TNxDVAttribute::~TNxDVAttribute() = default;

void TNxDVAttribute::ReleaseHeld() {
    // Moves the entries to a local, which lets go of them only when the method returns. By then
    // m_cache is empty, so code that runs while a stack is being released can't find half-removed
    // entries. The clear() is needed because a moved-from map is only guaranteed to be valid, not
    // empty.
    const Cache held(std::move(m_cache));
    m_cache.clear();
}

void TNxDVAttribute::Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const {
    TNxAttribute::Dump_Children(type, label, children);
    if (type != eOwnedChildren)
        return;
    // Wraps each stack in a newly allocated group so that its design-view name appears in the
    // dump. The attribute keeps no pointer to these groups.
    for (const auto& [name, stack] : m_cache)
        children.push_back(new PKeDumpGroup(name, {stack.Get()}));
}

void TNxDVAttribute::AddToDump(CStringArray& lines) const {
    TNxAttribute::AddToDump(lines);
    lines.Add(L"Cache");
    CString names;
    for (const auto& entry : m_cache)
        names.AppendFormat(L"%s, ", entry.first);
    lines.Add(names);
}

SmartPtr<TNxAttributeStack> TNxDVAttribute::AddCache(const WBxString16& name) {
    // The typed null pointer serves only to choose the _GetMeta() overload for the stack's class.
    // The meta type and the transient segment are then handed to the class's placement new.
    SmartPtr<TNxAttributeStack> stack(
        new (_GetMeta(static_cast<const TNxAttributeStack*>(nullptr)), PKe::TransientSegment()) TNxAttributeStack());
    // Overwrites an entry of the same name. A caller still holding a smart pointer to the earlier
    // stack keeps that one, and later lookups return the new stack.
    m_cache[name] = stack;
    Changed();
    return stack;
}

SmartPtr<TNxAttributeStack> TNxDVAttribute::GetCache(const WBxString16& name) const {
    // Looks up with find(), since operator[] would add an empty entry for an unknown name and is
    // not available on a const map.
    const auto it = m_cache.find(name);
    return it == m_cache.end() ? SmartPtr<TNxAttributeStack>() : it->second;
}

void TNxDVAttribute::RemoveCache(const WBxString16& name) {
    // erase() returns the number of entries removed, here 0 or 1, so an unknown name reports no
    // change.
    if (m_cache.erase(name) != 0)
        Changed();
}

std::uint64_t TNxDVAttribute::NewestRevision() const {
    // Starts from the attribute's own revision and raises it to the highest among the stacks: own
    // 5 with stacks at 3 and 9 gives 9. Null entries are skipped, and an empty cache gives the own
    // revision.
    std::uint64_t newest = Revision();
    for (const auto& [name, stack] : m_cache)
        if (stack)
            newest = std::max(newest, stack->NewestRevision());
    return newest;
}

// ---- primitive attributes at an occurrence ----

TNxScenePrimAttrStack::TNxScenePrimAttrStack(const TNxScenePrimAttrStack& other) : TNxOccSpecAttribute(other) {
    // The field is still null here, so this only takes a use for the copy. Copying the raw pointer
    // instead would make two destructors release a single use.
    SetPrimAttrStack(other.m_primAttrStack);
}

TNxScenePrimAttrStack::~TNxScenePrimAttrStack() { SetPrimAttrStack(nullptr); }

void TNxScenePrimAttrStack::SetPrimAttrStack(TNxPrimAttrStack* stack) {
    // The new use is taken before the old one is released. Setting the stack already held, with a
    // count of 1, goes 1, 2, 1; the other order would drop it to 0 and could destroy it. The field
    // is also switched before Release() runs, so it doesn't point to a stack that is going away.
    if (stack)
        stack->AddRef();
    if (TNxPrimAttrStack* old = std::exchange(m_primAttrStack, stack))
        old->Release();
}

void TNxScenePrimAttrStack::Dump_Children(ChildrenType type, WBxString16& label,
                                          std::vector<IDumpObj*>& children) const {
    TNxOccSpecAttribute::Dump_Children(type, label, children);
    if (type == eOwnedChildren && m_primAttrStack)
        children.push_back(m_primAttrStack);
}

void TNxScenePrimAttrStack::AddToDump(CStringArray& lines) const {
    TNxOccSpecAttribute::AddToDump(lines);
    lines.Add(L"TNxScenePrimAttrStack");
    lines.Add(L"(?)");
}

void TNxScenePrimAttrStack::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kAttr);
    node[TNxXMLKeys::kTypeAttr] = L"TNxScenePrimAttrStack";
    context->nextIsBase();
    // Writes the part of TNxAttribute directly, passing over TNxOccSpecAttribute, unlike the kinds
    // that go through WriteMemberXML().
    TNxAttribute::AddToXML(context);
    // Without a stack an empty element takes its place, so the export has a stack element here in
    // both cases.
    if (m_primAttrStack)
        m_primAttrStack->AddToXML(context);
    else
        TNxXMLContext::XMLNode empty = context->makeNewNode(TNxXMLKeys::kPrimAttrStack);
}
