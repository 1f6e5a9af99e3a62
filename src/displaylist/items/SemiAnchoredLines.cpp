/*
 * Backs a line mesh whose points are generated for each view from a set of coordinate pairs, with
 * the indexed mesh base supplying the other arrays. At draw time the base fills its arrays first
 * and the pair set then provides the points for the graphics context. Picking and bounding ignore
 * the lines. The pair set is held by plain pointer, so it must be detached through ReleaseDataSet
 * before it goes away.
 */
#include "displaylist/items/SemiAnchoredLines.h"

namespace {

// The copy carries the source's id and is filled from its data reference. Null gives null, so
// Clone can hand the result straight to a setter for a set the item lacks.
template <class T> T* CopySet(const T* source, PKeSegment* segment) {
    if (!source)
        return nullptr;
    T* copy = TNxNewIn<T>(segment);
    copy->SetId(source->GetId());
    copy->Set(source->GetRef());
    return copy;
}

} // namespace

TNxDisplayListSemiAnchoredLines::TNxDisplayListSemiAnchoredLines() { SetStyle(kStyle); }

TNxDisplayListSemiAnchoredLines::TNxDisplayListSemiAnchoredLines(const TNxDisplayListSemiAnchoredLines* source)
    : TNxDisplayListIndexedMesh(source), m_pCoordinatesPairSet(source->m_pCoordinatesPairSet) {
    SetStyle(kStyle);
}

BBox TNxDisplayListSemiAnchoredLines::BoundingBox(TNxDLContext*) { return BBox(BqGePoint3d(), BqGePoint3d()); }

bool TNxDisplayListSemiAnchoredLines::OnQualify(TNxDLSelectionContext*, BqGePoint3d&) { return false; }

bool TNxDisplayListSemiAnchoredLines::OnFrustumQualify(TNxDLSelectionContext*, TNxFrustumContext*) { return false; }

std::int32_t TNxDisplayListSemiAnchoredLines::GetNumCoords() const {
    return m_pCoordinatesPairSet ? m_pCoordinatesPairSet->Size() : 0;
}

void TNxDisplayListSemiAnchoredLines::Clear() {
    TNxDisplayListIndexedMesh::Clear();
    // The pair set itself is emptied, not just detached, so an item that shares it through the
    // copying constructor loses its pairs too.
    if (m_pCoordinatesPairSet)
        m_pCoordinatesPairSet->Clear();
}

void TNxDisplayListSemiAnchoredLines::GetGeometryDataSets(TNxGraphicsContext* graphics, TNxIndexedMeshArrays& arrays,
                                                          std::shared_ptr<std::vector<QGxPoint3f>>& shared) const {
    TNxDisplayListIndexedMesh::GetGeometryDataSets(graphics, arrays, shared);
    // This runs after the base call so that the generated points replace whatever the base put in
    // `shared`. Without a graphics context there is no view to place them by, and the base's
    // result stands.
    if (m_pCoordinatesPairSet && graphics)
        shared = m_pCoordinatesPairSet->GenerateCoordSet(*graphics);
}

void TNxDisplayListSemiAnchoredLines::SetCoordinatesPairSet(TNxCoordinatesPairSet* set) {
    m_pCoordinatesPairSet = set;
    SetCoordinateSet(GetCoordinateSet()); // marks the pick data stale
}

void TNxDisplayListSemiAnchoredLines::ReleaseDataSet(EDataSetType type, const PKeIDed* set) {
    TNxDisplayListIndexedMesh::ReleaseDataSet(type, set);
    // A null `set` releases whichever pair set is held; otherwise only the very one named is let
    // go.
    if (type == eOtherDataSet && m_pCoordinatesPairSet &&
        (!set || static_cast<const PKeIDed*>(m_pCoordinatesPairSet) == set))
        m_pCoordinatesPairSet = nullptr;
}

PKeRef<TNxDisplayListItem> TNxDisplayListSemiAnchoredLines::Clone(PKeSegment* segment) {
    auto* copy = TNxNewIn<TNxDisplayListSemiAnchoredLines>(segment);
    copy->SetStyle(static_cast<std::int32_t>(GetStyle()));
    copy->SetEnableSilhouettes(GetEnableSilhouettes());
    copy->SetCoordinateSet(CopySet(GetCoordinateSet(), segment));
    copy->SetCoordinateIndexSet(CopySet(GetCoordinateIndexSet(), segment));
    copy->SetNormalSet(CopySet(GetNormalSet(), segment));
    copy->SetNormalIndexSet(CopySet(GetNormalIndexSet(), segment));
    copy->SetColorSet(CopySet(GetColorSet(), segment));
    copy->SetColorIndexSet(CopySet(GetColorIndexSet(), segment));
    // CopySet does not carry the dimension over, so it is set before the copy is attached. A
    // non-null copy also proves that the source set exists.
    if (TNxTexCoordSet* texCoords = CopySet(GetTexCoordSet(), segment)) {
        texCoords->SetDimension(GetTexCoordSet()->GetDimension());
        copy->SetTexCoordSet(texCoords);
    }
    copy->SetTexCoordIndexSet(CopySet(GetTexCoordIndexSet(), segment));
    copy->SetImageSet(GetImageSet()); // the image set is shared, not copied
    copy->SetImageIndex(GetImageIndex());
    std::vector<std::int32_t> strips;
    GetStripLengths(strips);
    copy->SetStripLengths(std::move(strips));
    copy->SetColorBinding(GetColorBinding());
    copy->SetNormalBinding(GetNormalBinding());
    // Unlike the copying constructor, a clone gets a pair set of its own in the target segment.
    if (m_pCoordinatesPairSet)
        copy->m_pCoordinatesPairSet = m_pCoordinatesPairSet->Clone(segment);
    return PKeRef<TNxDisplayListItem>(copy);
}
