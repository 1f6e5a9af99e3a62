/*
 * Stores marker images in a style looked up by the set's own key, and keeps a list that turns the
 * set's entry numbers into the style's image numbers. Add makes the style on first use, appends a
 * bitmap to it and records the number it returns; Get goes through that list to reach the image.
 * The entry count and the list change together, so an index checked against the count is valid in
 * the list.
 */
#include "displaylist/data/ImageSet.h"

#include "appearance/styles/MarkerStyleManager.h"
#include "graphics/DataUtil.h"
#include "pke/Dump.h"
#include "pke/Meta.h"
#include "qg/ImageStyle.h"
#include "scene/SceneManager.h"
#include "win/Gdi.h"

PKeMetaType* _InitMeta(const TNxImageSet*) {
    return PKeMeta<TNxImageSet>::InitTransient<PKeIDed>(L"TNxImageSet", 0x18);
}
// The null pointer only selects the overload by its type; the parameter is unnamed and never read.
PKeMetaType* _GetMeta(const TNxImageSet*) { return _InitMeta(static_cast<const TNxImageSet*>(nullptr)); }
PKeMetaType* TNxImageSet::GetMeta() const { return _GetMeta(this); }

TNxImageSet::~TNxImageSet() {
    // The key is this object's address, which a later set may reuse; a style left behind would
    // then be found as that set's own.
    if (TNxMarkerStyleManager* styles = Styles(false))
        styles->RemoveStyle(Key());
}

TNxMarkerStyleManager* TNxImageSet::Styles(bool make) {
    // Only adding makes the scene manager: without one there is no style of this set to use or remove.
    TNxSceneManager* manager = make ? TNxDataUtil::GetSceneManager() : TNxDataUtil::ExistingSceneManager();
    return manager ? manager->GetMarkerStyleMgr() : nullptr;
}

QGxMarkerStyle* TNxImageSet::Style() const {
    TNxMarkerStyleManager* styles = Styles(false);
    return styles ? styles->GetStyle(Key()) : nullptr;
}

bool TNxImageSet::Add(const HBITMAP& bitmap, const QGxColor& color, std::int32_t x, std::int32_t y,
                      std::int32_t index) {
    TNxMarkerStyleManager* styles = Styles(true);
    if (!styles)
        return false;
    QGxMarkerStyle* style = styles->GetStyle(Key());
    if (!style) {
        styles->AddStyle(Key());
        style = styles->GetStyle(Key());
        if (!style)
            return false;
        // Only a newly made style is reset; an existing one holds the images of earlier entries.
        style->Reset();
    }
    // The index is a guard, not a position: with two entries, 1 is refused, while 2 or 5 is
    // accepted and the image becomes entry 2.
    if (index < m_count)
        return false;
    if (x == -1 || y == -1) {
        BITMAP info;
        if (GetObjectW(bitmap, static_cast<int>(sizeof info), &info) == 0)
            return false;
        // Each coordinate is defaulted separately: for a 33 by 20 bitmap, (-1, 4) becomes (16, 4).
        if (x == -1)
            x = info.bmWidth / 2;
        if (y == -1)
            y = info.bmHeight / 2;
    }
    style->SetNextImageColorAndHotSpot(color, x, y);
    const std::int32_t id = style->AddBitmap(bitmap); // the style's next image number
    if (id < 0)
        return false; // nothing was added: the set stays as it was
    m_internalIndices.push_back(id);
    ++m_count;
    return true;
}

bool TNxImageSet::Get(std::int32_t index, QGxImage*& image) const {
    image = nullptr;
    QGxMarkerStyle* style = Style();
    if (!style || index < 0 || index >= m_count)
        return false;
    image = style->GetImage(m_internalIndices[static_cast<std::size_t>(index)]);
    return true;
}

bool TNxImageSet::GetInternalIndex(std::int32_t index, std::int32_t& internal) const {
    if (index < 0 || index >= m_count)
        return false;
    internal = m_internalIndices[static_cast<std::size_t>(index)];
    return true;
}

bool TNxImageSet::Remove(std::int32_t index) {
    if (index < 0 || index >= m_count)
        return false;
    // Later entries move down while their style numbers stay: removing entry 0 from {0, 1, 2}
    // leaves {1, 2}, so entry 0 now means style image 1.
    m_internalIndices.erase(m_internalIndices.begin() + index);
    --m_count;
    return true;
}

bool TNxImageSet::Insert(std::int32_t, const HBITMAP&) { return false; }
bool TNxImageSet::Set(std::int32_t, const HBITMAP&) { return false; }

void TNxImageSet::Clear() {
    if (TNxMarkerStyleManager* styles = Styles(false)) {
        styles->RemoveStyle(Key());
        styles->AddStyle(Key());
    }
    // The recorded numbers belong to the removed style, so they must go with it.
    m_count = 0;
    m_internalIndices.clear();
}

void TNxImageSet::Dump_Attributes(PKeDumpAttrs& attrs) const {
    PKeIDed::Dump_Attributes(attrs);
    attrs.AddAttr(L"Id", m_id);
    attrs.AddAttr(L"Images", m_count);
}
