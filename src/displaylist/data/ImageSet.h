#pragma once

#include "pke/IDed.h"
#include "qg/Color.h"
#include "win/Types.h"

#include <cstdint>
#include <vector>

class QGxImage;
class QGxMarkerStyle;
class TNxMarkerStyleManager;

/// The marker images of point items. The images live in a marker style of the scene manager's marker
/// style table, keyed by the set's address; the set maps its own image numbers to the style's. Never
/// stored: its meta type is transient.
class TNxImageSet : public PKeIDed {
public:
    TNxImageSet() = default;
    TNxImageSet(const TNxImageSet&) = delete;
    TNxImageSet& operator=(const TNxImageSet&) = delete;
    /// Removes the set's style from the table.
    ~TNxImageSet() override;
    PKeMetaType* GetMeta() const override;

    /// Appends a copy of the bitmap with its colour and hot spot; an `x` or `y` of -1 takes half the
    /// bitmap's width or height. False without a marker style table, for an `index` below `Size()`, or for
    /// a bitmap the style cannot read.
    bool Add(const HBITMAP& bitmap, const QGxColor& color, std::int32_t x, std::int32_t y, std::int32_t index);
    /// The style's image of entry `index`; false (and null) out of range or without a style.
    bool Get(std::int32_t index, QGxImage*& image) const;
    bool GetInternalIndex(std::int32_t index, std::int32_t& internal) const;
    /// Removes the entry; the style keeps the image.
    bool Remove(std::int32_t index);
    /// Images cannot be replaced or placed: these change nothing.
    bool Insert(std::int32_t index, const HBITMAP& bitmap);
    bool Set(std::int32_t index, const HBITMAP& bitmap);
    /// Empties the set and gives it a fresh style.
    void Clear();
    std::int32_t Size() const { return m_count; }
    std::int32_t GetId() const { return m_id; }
    void SetId(std::int32_t id) { m_id = id; }

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;

private:
    std::int64_t Key() const { return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(this)); }
    static TNxMarkerStyleManager* Styles(bool make);
    QGxMarkerStyle* Style() const;

    std::int32_t m_id = -1;
    std::int32_t m_count = 0;
    std::vector<std::int32_t> m_internalIndices;
};

PKeMetaType* _InitMeta(const TNxImageSet*);
PKeMetaType* _GetMeta(const TNxImageSet*);
