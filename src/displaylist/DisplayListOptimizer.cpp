#include "displaylist/DisplayListOptimizer.h"

#include "displaylist/core/DisplayList.h"
#include "displaylist/items/DashLine.h"
#include "displaylist/items/Line.h"
#include "displaylist/items/PolyLine.h"
#include "displaylist/items/Text.h"
#include "pke/Clone.h"
#include "pke/Meta.h"
#include "pke/Segment.h"
#include "primattr/BillboardAttrs.h"
#include "primattr/ColorMaterialAttrs.h"
#include "primattr/DecalTexturePrimAttr.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/LayerPrimAttr.h"
#include "primattr/MultiPassPrimAttr.h"
#include "primattr/PrimAttrStack.h"
#include "primattr/TextureAttrs.h"
#include "primattr/VisibilityAttrs.h"

#include <initializer_list>
#include <string_view>
#include <typeindex>
#include <unordered_set>

namespace {

constexpr int kShareIterations = 2;
constexpr int kWideWindow = 20;

/// A list the passes may enter, dissolve, merge and move: a plain display list. Switches, levels of
/// detail, masks and the other special lists draw their items selectively and stay as they are.
bool IsList(const TNxDisplayListItem* item) {
    return item && item->is_display_list() && item->GetMeta() == _GetMeta(static_cast<const TNxDisplayList*>(nullptr));
}

/// Any list, special ones included: never treated as a plain item.
bool IsAnyList(const TNxDisplayListItem* item) { return item && item->is_display_list(); }

TNxDisplayList* AsList(TNxDisplayListItem* item) { return IsList(item) ? static_cast<TNxDisplayList*>(item) : nullptr; }

/// The attribute classes whose equality compares everything they draw with. Two distinct attributes of
/// any other class (a billboard's anchor, a view placement's position, a label's text are not compared)
/// draw alike only when they are one object.
bool EqualityCoversWhatItDraws(const TNxPrimitiveAttr& attr) {
    static const std::unordered_set<std::type_index> kClasses{
        typeid(TNxColorMaterialPrimAttr),  typeid(TNxTransparencyOverridePrimAttr),
        typeid(TNxLineStylePrimAttr),      typeid(TNxMarkerStylePrimAttr),
        typeid(TNxTextStylePrimAttr),      typeid(TNxDepthPriorityPrimAttr),
        typeid(TNxDepthRangePrimAttr),     typeid(TNxEnableDepthModifyPrimAttr),
        typeid(TNxFaceCullingPrimAttr),    typeid(TNxSlicingPlanePrimAttr),
        typeid(TNxMeshAspectsPrimAttr),    typeid(TNxNXDExportPrimAttr),
        typeid(TNxVisibilityPrimAttr),     typeid(TNxSelectablePrimAttr),
        typeid(TNxPrintablePrimAttr),      typeid(TNxChildrenAreSelectablePrimAttr),
        typeid(TNxSwitchCasePrimAttr),     typeid(TNxTexturePrimAttr),
        typeid(TNxDynamicTexturePrimAttr), typeid(TNxLayerPrimAttr),
    };
    return kClasses.count(typeid(attr)) != 0;
}

/// Whether one attribute stands for the other wherever it is applied: the same object, or of one class
/// and priority (which decides whether it takes its slot) and equal in everything it draws with.
bool DrawsAlike(const TNxPrimitiveAttr* a, const TNxPrimitiveAttr* b) {
    if (a == b)
        return true;
    return a && b && typeid(*a) == typeid(*b) && a->GetPriority() == b->GetPriority() &&
           EqualityCoversWhatItDraws(*a) && a->IsEqual(*b);
}

/// Two items have the same attributes when their stacks are one object (or both absent), or are equal
/// entry by entry in a way that draws alike, priorities included: a pass then lets one stack stand for both.
bool SameAttributes(const TNxDisplayListItem& a, const TNxDisplayListItem& b) {
    const SmartPtr<TNxPrimAttrStack> sa = a.GetAttributes(), sb = b.GetAttributes();
    if (sa.Get() == sb.Get())
        return true;
    if (!sa || !sb || sa->GetStackSize() != sb->GetStackSize())
        return false;
    const auto& ea = sa->GetAttrs();
    const auto& eb = sb->GetAttrs();
    for (std::size_t k = 0; k < ea.size(); ++k)
        if (!DrawsAlike(ea[k].Get(), eb[k].Get()))
            return false;
    return true;
}

/// The attribute kinds that read or change the modelling matrix in force when they are applied: moving a
/// transform in front of them changes what they draw.
constexpr std::uint32_t kMatrixReadingKinds =
    (1u << TNxPrimitiveAttrType::eNonScalable) | (1u << TNxPrimitiveAttrType::eBillboard) |
    (1u << TNxPrimitiveAttrType::eViewPlacement) | (1u << TNxPrimitiveAttrType::e3DAAlwaysReadable) |
    (1u << TNxPrimitiveAttrType::eWorkplaneLabel) | (1u << TNxPrimitiveAttrType::eRelativePosition) |
    (1u << TNxPrimitiveAttrType::eSlicingPlane);

bool ReadsModelingMatrix(const TNxPrimAttrStack* stack, int depth = 0) {
    if (!stack)
        return false;
    for (const SmartPtr<TNxPrimitiveAttr>& attr : stack->GetAttrs()) {
        if (!attr)
            continue;
        if ((kMatrixReadingKinds >> (attr->GetPrimitiveType() & 31)) & 1u)
            return true;
        // A decal sizes its image by the model's size on screen.
        if (dynamic_cast<const TNxDecalTexturePrimAttr*>(attr.Get()))
            return true;
        // A multi-pass attribute applies its passes' stacks where it is applied itself.
        if (const auto* passes = dynamic_cast<const TNxMultiPassPrimAttr*>(attr.Get()))
            for (const SmartPtr<TNxPrimAttrStack>& pass : passes->GetAttrStacks())
                if (depth > 8 || ReadsModelingMatrix(pass.Get(), depth + 1))
                    return true;
    }
    return false;
}

/// Whether `outer`'s attributes may be applied after `inner`'s transform instead of before it.
bool TransformMayMoveBefore(const TNxDisplayListItem& outer, const TNxDisplayList& inner) {
    return inner.IsTransformIdentity() || !ReadsModelingMatrix(outer.GetAttributes().Get());
}

bool HasAttributes(const TNxDisplayListItem& item) {
    const SmartPtr<TNxPrimAttrStack> stack = item.GetAttributes();
    return stack && stack->GetStackSize() > 0;
}

bool SameTransform(const TNxDisplayList& a, const TNxDisplayList& b) {
    if (a.IsTransformIdentity() || b.IsTransformIdentity())
        return a.IsTransformIdentity() && b.IsTransformIdentity();
    return a.GetTransform() == b.GetTransform();
}

/// What the passes make belongs to the optimised copy, which is never stored.
template <class T> T* Transient(T* object) {
    if (object)
        object->SetTransient(true);
    return object;
}
PKeRef<TNxDisplayListItem> Transient(PKeRef<TNxDisplayListItem> item) {
    Transient(item.GetTarget());
    return item;
}

/// A new stack in `home`'s segment holding `first`'s attributes, then `second`'s, marks left out.
SmartPtr<TNxPrimAttrStack> Concatenate(const TNxDisplayListItem& home, const SmartPtr<TNxPrimAttrStack>& first,
                                       const SmartPtr<TNxPrimAttrStack>& second) {
    SmartPtr<TNxPrimAttrStack> stack(Transient(
        new (_GetMeta(static_cast<const TNxPrimAttrStack*>(nullptr)), PKe::SegmentOf(&home)) TNxPrimAttrStack()));
    for (const SmartPtr<TNxPrimAttrStack>* part : {&first, &second})
        if (*part)
            for (const SmartPtr<TNxPrimitiveAttr>& attr : (*part)->GetAttrs())
                if (attr)
                    stack->Push(attr);
    return stack;
}

/// Appends the items of `from` to `to` (owned ones move, remote ones stay remote) and empties `from`.
void MoveItems(TNxDisplayList& from, TNxDisplayList& to) {
    if (&from == &to)
        return;
    const TNxDisplayList::ItemVector slots = from.GetItemList();
    for (std::size_t k = 0; k < slots.size(); ++k) {
        TNxDisplayListItem* item = from.ItemAt(k);
        if (!item)
            continue;
        if (item->GetParent().GetLoadedTarget() == &from)
            to.Add(PKeRef<TNxDisplayListItem>(item), 0);
        else
            to.AddRemoteItem(PKeRef<TNxDisplayListItem>(item));
    }
    from.RemoveAll(false);
}

/// Takes an item that has been removed from its list out of the document for good.
void Discard(const PKeRef<TNxDisplayListItem>& removed) {
    if (TNxDisplayListItem* item = removed.GetTarget(); item && item->GetParent().IsNull())
        TNxDestroyItem(item);
}

template <class T> T* NewLike(const TNxDisplayListItem& home) { return Transient(TNxNewIn<T>(PKe::SegmentOf(&home))); }

/// A copy of a non-list item that stands in for it: transient, with the item flags that say how it draws.
PKeRef<TNxDisplayListItem> Copy(TNxDisplayListItem& item) {
    PKeRef<TNxDisplayListItem> copy = Transient(item.Clone(PKe::SegmentOf(&item)));
    if (TNxDisplayListItem* c = copy.GetTarget())
        c->SetFlags(item.GetFlags());
    return copy;
}

bool IsMergeableLine(const TNxDisplayListItem* item) {
    return dynamic_cast<const TNxDisplayListLine*>(item) && !dynamic_cast<const TNxDisplayListDashLine*>(item);
}

/// A polyline that draws its points in pairs, to which a pair can be appended as one more line: not a
/// polyline set (whose points run on in its last polyline), and with no point left over from pairing.
TNxDisplayListPolyLine* AsDisjointPolyline(TNxDisplayListItem* item) {
    auto* polyline = dynamic_cast<TNxDisplayListPolyLine*>(item);
    return polyline && polyline->GetDisjoint() && !dynamic_cast<TNxDisplayListPolyLineSet*>(item) &&
                   polyline->GetNumPoints() % 2 == 0
               ? polyline
               : nullptr;
}

void AppendLine(TNxDisplayListPolyLine& to, const TNxDisplayListItem& line) {
    const auto& l = static_cast<const TNxDisplayListLine&>(line);
    to.AddPoint(l.GetStartPt());
    to.AddPoint(l.GetEndPt());
}

} // namespace

// ---- sharing ----

void DisplayListSharing::Count(TNxDisplayList* root) {
    m_slots.clear();
    std::unordered_set<const TNxDisplayList*> seen;
    std::vector<TNxDisplayList*> lists;
    if (root && seen.insert(root).second)
        lists.push_back(root);
    while (!lists.empty()) {
        TNxDisplayList* list = lists.back();
        lists.pop_back();
        for (std::size_t k = 0; k < list->Size(); ++k) {
            TNxDisplayListItem* item = list->ItemAt(k);
            if (!item)
                continue;
            ++m_slots[item];
            if (TNxDisplayList* inner = IsAnyList(item) ? item->display_list() : nullptr;
                inner && seen.insert(inner).second)
                lists.push_back(inner);
        }
    }
}

bool DisplayListSharing::IsShared(const TNxDisplayListItem* item) const {
    const auto it = m_slots.find(item);
    return it != m_slots.end() && it->second > 1;
}

// ---- transformers ----

bool DisplayListTransformer::Apply(TNxDisplayList&, int, int) { return false; }
int DisplayListTransformer::Iterations(TNxDisplayList&) { return 1; }
int DisplayListTransformer::Window(TNxDisplayList&) { return 1; }

bool DisplayListTransformer_demote1::Apply(TNxDisplayList& list, int i, int j) {
    TNxDisplayList* a = AsList(list.ItemAt(std::size_t(i)));
    TNxDisplayList* b = AsList(list.ItemAt(std::size_t(j)));
    if (!a || !b || SameTransform(*a, *b) || !SameAttributes(*a, *b) || !HasAttributes(*a))
        return false;
    // The attributes are applied before the transform that moves down: they must not read the matrix.
    if (!TransformMayMoveBefore(*a, *a) || !TransformMayMoveBefore(*b, *b))
        return false;
    for (TNxDisplayList* l : {a, b}) {
        if (l->IsTransformIdentity())
            continue;
        auto* inner = NewLike<TNxDisplayList>(*l);
        inner->SetTransform(l->GetTransform());
        l->SetTransform(BqGeMatrix3d::kIdentity);
        MoveItems(*l, *inner);
        l->Add(PKeRef<TNxDisplayListItem>(inner), 0);
    }
    return true;
}

int DisplayListTransformer_share1::Iterations(TNxDisplayList&) { return kShareIterations; }
int DisplayListTransformer_share1::Window(TNxDisplayList&) { return kWideWindow; }

bool DisplayListTransformer_share1::Apply(TNxDisplayList& list, int i, int j) {
    TNxDisplayListItem* a = list.ItemAt(std::size_t(i));
    TNxDisplayListItem* b = list.ItemAt(std::size_t(j));
    if (!a || !b || IsAnyList(a) || IsAnyList(b) || IsShared(a) || IsShared(b) || !HasAttributes(*a) ||
        !SameAttributes(*a, *b))
        return false;
    auto* shared = NewLike<TNxDisplayList>(*a);
    shared->SetAttributes(a->GetAttributes());
    const PKeRef<TNxDisplayListItem> first = list.RemoveAt(i, false);
    shared->Add(Copy(*a), 0);
    const PKeRef<TNxDisplayListItem> second = list.RemoveAt(j, false);
    shared->Add(Copy(*b), 0);
    list.Add(i, PKeRef<TNxDisplayListItem>(shared), 0);
    // The copies stand in for the originals, which would otherwise outlive every list.
    Discard(first);
    Discard(second);
    return true;
}

bool DisplayListTransformer_share2::Apply(TNxDisplayList& list, int i, int j) {
    TNxDisplayList* a = AsList(list.ItemAt(std::size_t(i)));
    TNxDisplayList* b = AsList(list.ItemAt(std::size_t(j)));
    if (!a || !b || IsShared(a) || IsShared(b) || !SameTransform(*a, *b) || !SameAttributes(*a, *b))
        return false;
    MoveItems(*b, *a);
    list.RemoveAt(j, true);
    return true;
}

bool DisplayListTransformer_share3::Apply(TNxDisplayList& list, int i, int j) {
    TNxDisplayList* a = AsList(list.ItemAt(std::size_t(i)));
    TNxDisplayListItem* b = list.ItemAt(std::size_t(j));
    if (!a || !b || IsAnyList(b) || IsShared(a) || IsShared(b) || !a->IsTransformIdentity() || !HasAttributes(*a) ||
        !SameAttributes(*a, *b))
        return false;
    const PKeRef<TNxDisplayListItem> moved = list.RemoveAt(j, false);
    a->Add(Copy(*b), 0);
    Discard(moved);
    return true;
}

int DisplayListTransformer_merge12::Window(TNxDisplayList&) { return kWideWindow; }

bool DisplayListTransformer_merge12::Apply(TNxDisplayList& list, int i, int j) {
    TNxDisplayListItem* a = list.ItemAt(std::size_t(i));
    TNxDisplayListItem* b = list.ItemAt(std::size_t(j));
    if (!a || !b || IsShared(a) || IsShared(b))
        return false;
    const bool lineA = IsMergeableLine(a), lineB = IsMergeableLine(b);
    TNxDisplayListPolyLine* polyA = lineA ? nullptr : AsDisjointPolyline(a);
    TNxDisplayListPolyLine* polyB = lineB ? nullptr : AsDisjointPolyline(b);
    if ((!lineA && !polyA) || (!lineB && !polyB) || (polyA && polyB) || !SameAttributes(*a, *b))
        return false;
    if (lineA && lineB) {
        auto* merged = NewLike<TNxDisplayListPolyLine>(*a);
        merged->SetAttributes(a->GetAttributes());
        merged->SetDisjoint(true);
        AppendLine(*merged, *a);
        AppendLine(*merged, *b);
        list.RemoveAt(i, true);
        list.RemoveAt(j, true);
        list.Add(i, PKeRef<TNxDisplayListItem>(merged), 0);
    } else if (polyA) {
        AppendLine(*polyA, *b);
        list.RemoveAt(j, true);
    } else {
        AppendLine(*polyB, *a);
        list.RemoveAt(i, true);
    }
    return true;
}

bool DisplayListTransformer_text1::Apply(TNxDisplayList& list, int i, int) {
    const auto* text = dynamic_cast<const TNxDisplayListText*>(list.ItemAt(std::size_t(i)));
    if (!text)
        return false;
    const WBxString16& s = text->GetString();
    for (const wchar_t c : std::wstring_view(s.c_str(), s.GetLength()))
        if (c != L' ' && c != L'\t')
            return false;
    list.RemoveAt(i, true);
    return true;
}

// ---- traversers ----

std::pair<TNxDisplayList*, int> DisplayListTransformerTraverser::Where(std::size_t up) const {
    return up < m_path.size() ? m_path[m_path.size() - 1 - up] : std::pair<TNxDisplayList*, int>{nullptr, -1};
}

void DisplayListTransformerTraverser::Traverse(DisplayListTransformer* transformer, PKeRef<TNxDisplayList> list) {
    TNxDisplayList* l = list.GetTarget();
    if (!IsList(l))
        return;
    for (std::size_t k = 0; k < l->Size(); ++k) {
        if (TNxDisplayList* child = AsList(l->ItemAt(k))) {
            m_path.emplace_back(l, static_cast<int>(k));
            Traverse(transformer, PKeRef<TNxDisplayList>(child));
            m_path.pop_back();
        }
    }
    Visit(transformer, list);
}

void DisplayListTransformerTraverser::Visit(DisplayListTransformer* transformer, PKeRef<TNxDisplayList> list) {
    Process(transformer, std::move(list));
}

void DisplayListTransformerTraverser::Process(DisplayListTransformer* transformer, PKeRef<TNxDisplayList> list) {
    TNxDisplayList* l = list.GetTarget();
    if (!l || !transformer)
        return;
    bool changed = false;
    for (std::size_t k = 0; k < l->Size(); ++k)
        if (l->ItemAt(k))
            changed |= transformer->Apply(*l, int(k), int(k));
    if (changed)
        l->Compact2();
}

void DisplayListPairwiseTransformerTraverser::Visit(DisplayListTransformer* transformer, PKeRef<TNxDisplayList> list) {
    TNxDisplayList* l = list.GetTarget();
    if (!l || !transformer)
        return;
    for (int n = transformer->Iterations(*l); n > 0; --n)
        Process(transformer, list);
}

void DisplayListPairwiseTransformerTraverser::Process(DisplayListTransformer* transformer,
                                                      PKeRef<TNxDisplayList> list) {
    TNxDisplayList* l = list.GetTarget();
    if (!l || !transformer)
        return;
    const int window = m_adjacentOnly ? 1 : transformer->Window(*l);
    bool changed = false;
    for (std::size_t i = 0; i < l->Size(); ++i) {
        int misses = 0;
        for (std::size_t j = i + 1; window > 0 && j < l->Size() && misses < window; ++j) {
            if (!l->ItemAt(i))
                break; // merged away: no more partners
            if (l->ItemAt(j) && transformer->Apply(*l, int(i), int(j))) {
                changed = true;
                misses = 0;
            } else {
                ++misses;
            }
        }
    }
    if (changed)
        l->Compact2();
}

void DisplayListFlatten1Traverser::Process(DisplayListTransformer*, PKeRef<TNxDisplayList> list) {
    TNxDisplayList* l = list.GetTarget();
    if (!l || l->Size() != 1)
        return;
    TNxDisplayList* child = AsList(l->ItemAt(0));
    // The child's transform comes before this list's attributes once the two are one list.
    if (!child || IsShared(child) || !TransformMayMoveBefore(*l, *child))
        return;
    const SmartPtr<TNxPrimAttrStack> own = l->GetAttributes(), inner = child->GetAttributes();
    if (!own && inner)
        l->SetAttributes(inner);
    else if (own && inner)
        l->SetAttributes(Concatenate(*l, own, inner));
    l->SetTransform(l->GetTransform() * child->GetTransform());
    const PKeRef<TNxDisplayListItem> removed = l->RemoveAt(0, false);
    MoveItems(*child, *l);
    Discard(removed);
}

void DisplayListFlatten2Traverser::Process(DisplayListTransformer*, PKeRef<TNxDisplayList> list) {
    TNxDisplayList* l = list.GetTarget();
    const auto [parent, slot] = Where();
    if (!l || !parent || l->Size() != 1 || !l->IsTransformIdentity() || l->GetAttributes())
        return;
    TNxDisplayListItem* only = l->ItemAt(0);
    if (!only || IsAnyList(only) || IsShared(l))
        return;
    // An item the list holds remotely stays remote: its owner still draws it and holds it.
    const bool owned = only->GetParent().GetLoadedTarget() == l;
    const PKeRef<TNxDisplayListItem> item = l->RemoveAt(0, false);
    if (owned)
        parent->Add(item, 0);
    else
        parent->AddRemoteItem(item);
    parent->RemoveAt(slot, true);
}

void DisplayListPromote1Traverser::Process(DisplayListTransformer*, PKeRef<TNxDisplayList> list) {
    TNxDisplayList* l = list.GetTarget();
    const auto [parent, slot] = Where();
    if (!l || !parent || l == m_root.GetTarget() || parent == m_root.GetTarget())
        return;
    // The list is moved into the list that holds its parent in this walk, which need not own the parent.
    TNxDisplayList* grandparent = Where(1).first;
    if (!IsList(grandparent) || IsShared(l) || IsShared(parent) || !TransformMayMoveBefore(*parent, *l))
        return;
    if (const SmartPtr<TNxPrimAttrStack> outer = parent->GetAttributes())
        l->SetAttributes(Concatenate(*l, outer, l->GetAttributes()));
    l->SetTransform(parent->GetTransform() * l->GetTransform());
    const PKeRef<TNxDisplayListItem> moved = parent->RemoveAt(slot, false);
    grandparent->Add(moved, 0);
}

void DisplayListCompact1Traverser::Process(DisplayListTransformer*, PKeRef<TNxDisplayList> list) {
    TNxDisplayList* l = list.GetTarget();
    if (!l)
        return;
    l->Compact2();
    const auto [parent, slot] = Where();
    if (l->Size() == 0 && parent && parent->ItemAt(std::size_t(slot)) == l)
        parent->RemoveAt(slot, true);
}

// ---- the optimiser ----

PKeRef<TNxDisplayList> TNxDisplayListOptimizer::Apply(PKeRef<TNxDisplayList> list, const EPasses* passes) {
    m_source = list;
    m_result = nullptr;
    TNxDisplayList* source = list.GetTarget();
    if (!source)
        return {};
    PKeDatabase* database = PKe::DatabaseOf(source);
    PKeCloneCommander commander(database ? PKe::TransientDocSegmentOf(database) : PKe::TransientSegment(1));
    m_result = commander.Run(list);
    TNxDisplayList* result = m_result.GetTarget();
    if (!result)
        return {};
    // The copy is the root of its own tree: passes must never reach the caller's lists above it.
    result->SetParent(nullptr);
    for (PKeVMeta* clone : commander.Clones())
        clone->SetTransient(true);

    DisplayListTransformer_demote1 demote1;
    DisplayListTransformer_share1 share1;
    DisplayListTransformer_share2 share2;
    DisplayListTransformer_share3 share3;
    DisplayListTransformer_merge12 merge12;
    DisplayListTransformer_text1 text1;
    DisplayListSharing sharing;
    for (DisplayListTransformer* t :
         std::initializer_list<DisplayListTransformer*>{&demote1, &share1, &share2, &share3, &merge12, &text1})
        t->SetSharing(&sharing);
    // Runs one pass with the sharing of the tree as it is now.
    const auto run = [&](DisplayListTransformerTraverser&& traverser, DisplayListTransformer* transformer) {
        sharing.Count(m_result.GetTarget());
        traverser.SetSharing(&sharing);
        traverser.Traverse(transformer, m_result);
    };
    for (const EPasses* pass = passes; pass && *pass != 0; ++pass) {
        switch (*pass) {
        case eFlatten1: run(DisplayListFlatten1Traverser(), nullptr); break;
        case eFlatten2: run(DisplayListFlatten2Traverser(), nullptr); break;
        case ePromote1: run(DisplayListPromote1Traverser(m_result), nullptr); break;
        case eDemote1: run(DisplayListPairwiseTransformerTraverser(), &demote1); break;
        case eShare1: run(DisplayListPairwiseTransformerTraverser(), &share1); break;
        case eShare2: run(DisplayListPairwiseTransformerTraverser(), &share2); break;
        case eShare3: run(DisplayListPairwiseTransformerTraverser(), &share3); break;
        case eMerge12: run(DisplayListPairwiseTransformerTraverser(), &merge12); break;
        case eText1: run(DisplayListTransformerTraverser(), &text1); break;
        case eCompact1: run(DisplayListCompact1Traverser(), nullptr); break;
        default: break;
        }
    }
    return m_result;
}
