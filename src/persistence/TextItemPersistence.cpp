// Stored form, migrations and copies of the text item.

#include "appearance/styles/TextStyleManager.h"
#include "displaylist/items/Text.h"
#include "persistence/MetaTypes.h"
#include "pke/Clone.h"
#include "pke/Containers.h"
#include "pke/HostServices.h"
#include "pke/Meta.h"
#include "pke/Stowage.h"
#include "pke/Stream.h"
#include "scene/DocumentServices.h"
#include "wbx/InterfaceIds.h"

PKeMetaType* _InitMeta(const TNxDisplayListText*) {
    return PKeMeta<TNxDisplayListText>::InitPersistent<TNxDisplayListItem>(
        L"TNxDisplayListText", 3, 0xF18, {2812194005u, 3263238609u, 2325938272u, 2966318004u}, GetLibraryGUID(), {});
}
PKeMetaType* _GetMeta(const TNxDisplayListText*) { return _InitMeta(static_cast<const TNxDisplayListText*>(nullptr)); }

void TNxRegisterTextItemMetaTypes() { _InitMeta(static_cast<const TNxDisplayListText*>(nullptr)); }

namespace {

/// The stored version of the class whose part is being read.
std::uint16_t StoredVersion(const PKeMetaContext* context) {
    // Without a context or a meta type the answer is 0, so LoadMigrate then takes the data for
    // version 0 and sends its hot spot through the old table.
    const PKeMetaType* meta = context ? context->GetMT() : nullptr;
    return meta ? meta->GetRevID() : 0;
}

/// Version 0 numbered the hot spots differently: its value's current one.
constexpr std::int32_t kVersion0Hotspots[10] = {4, 0, 2, 1, 6, 3, 8, 7, 5, 0};

/// Versions 0 and 1 had no baseline row: their lower left and lower right sat on the baseline.
std::int32_t FromVersion1(std::int32_t h) {
    if (h == TNxDisplayListText::eLowerLeft)
        return TNxDisplayListText::eBaselineLeft;
    if (h == TNxDisplayListText::eLowerRight)
        return TNxDisplayListText::eBaselineRight;
    return h;
}

// Null when the object has no interface set or the set offers no document; Clone then leaves the
// style id as copied.
IFxDocument* DocumentOf(const void* object) {
    IFxInterfaceSet* services = PKe::InterfaceSet(object);
    return services ? services->Query<IFxDocument>(WBxGuidForIFxDocument()) : nullptr;
}

} // namespace

void TNxDisplayListText::Save(PKeStream& s) const {
    // The order and widths below are the stored format, and Load has to read them in step: the hot
    // spot takes 16 bits, the style id 32, and a flag says whether a matrix follows.
    PKeSaveBase(this, s);
    s.Write(m_text);
    PKeSaveData(m_position, s);
    PKeSaveData(m_direction, s);
    s.Write(static_cast<std::int16_t>(m_eHotSpot));
    // A negative id survives the unsigned form: -1 is written as 4294967295 and the cast in Load
    // makes it -1 again.
    s.Write(static_cast<std::uint32_t>(m_styleId));
    const bool hasTransform = m_pTransform != nullptr;
    s.Write(hasTransform);
    if (hasTransform)
        PKeSaveData(GetTransform(), s);
}

void TNxDisplayListText::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    s.Read(m_text);
    PKeLoadData(m_position, s);
    PKeLoadData(m_direction, s);
    std::int16_t hotSpot = 0;
    s.Read(hotSpot);
    m_eHotSpot = hotSpot;
    std::uint32_t styleId = 0;
    s.Read(styleId);
    m_styleId = static_cast<std::int32_t>(styleId);
    ForgetAppliedStyle();
    // Dropped before the flag is read: a stored flag of false sets no matrix, so one held from
    // earlier would stay on the item.
    FreeTransform();
    bool hasTransform = false;
    s.Read(hasTransform);
    if (hasTransform) {
        BqGeMatrix3d m;
        PKeLoadData(m, s);
        SetTransform(m);
    }
    CheckText();
}

void TNxDisplayListText::LoadMigrate(PKeStream& s) {
    PKeLoadBase(this, s);
    const std::uint16_t version = StoredVersion(s.GetMetaContext());
    if (version <= 2) {
        s.Read(m_text);
        PKeLoadData(m_position, s);
        PKeLoadData(m_direction, s);
        std::int16_t h = 0;
        s.Read(h);
        std::uint32_t styleId = 0;
        s.Read(styleId);
        m_styleId = static_cast<std::int32_t>(styleId);
        // Version 0 takes two steps, the table and then FromVersion1: a stored 4 becomes 6, and 6
        // is then checked for the two lower corners. A stored 10 or -1 lies outside the ten
        // entries. Version 2 already uses the current numbers and is taken as read.
        if (version == 0) // a value beyond the old table is the default hot spot
            m_eHotSpot = h >= 0 && h < 10 ? FromVersion1(kVersion0Hotspots[h]) : eBaselineLeft;
        else if (version == 1)
            m_eHotSpot = FromVersion1(h);
        else
            m_eHotSpot = h;
        // These versions read no matrix, so the item must not keep one it held before.
        FreeTransform();
    }
    ForgetAppliedStyle();
    CheckText();
}

WBxResult TNxDisplayListText::Clone(TNxDisplayListText* copy, PKeCloneCommander* commander) const {
    const WBxResult result = PKeCloneBase(this, copy, commander);
    copy->m_text = m_text;
    copy->m_position = m_position;
    copy->m_direction = m_direction;
    copy->m_eHotSpot = m_eHotSpot;
    copy->m_styleId = m_styleId;

    // A copy into another document that keeps its own text styles takes its style there.
    IFxDocument* from = DocumentOf(this);
    IFxDocument* to = DocumentOf(copy);
    if (from && to && from != to && from->GetType() == IFxDocument::kOwnTextStyles &&
        to->GetType() == IFxDocument::kOwnTextStyles) {
        IFxInterfaceSet* services = PKe::InterfaceSet(this);
        auto* util = services ? services->Query<IFxStandardUtil>(WBxGuidForIFxStandardUtil()) : nullptr;
        TNxTextStyleManager* source = util ? util->GetTextStyleManager(from) : nullptr;
        TNxTextStyleManager* target = util ? util->GetTextStyleManager(to) : nullptr;
        QGxTextStyleTemplate style;
        // Style ids count only within one manager, so the style is matched by its template. If the
        // target holds an equal one under 12, a source id of 5 becomes 12 in the copy; otherwise
        // the template is added under a free id. When the source id has no template, the copy
        // keeps the number unchanged.
        if (source && target && source->GetStyleTemplate(m_styleId, style)) {
            std::int32_t id = kNoStyle;
            if (!target->Exists(style, &id)) {
                // A fresh id: -1 would mean "no style" and be taken over by the next copy.
                id = target->GetAvailableId();
                target->AddStyle(id, style);
            }
            copy->m_styleId = id;
        }
    }
    // Comes after the last change of the copy's style id, so that nothing applied for an earlier
    // id is left.
    copy->ForgetAppliedStyle();
    copy->SetTransform(GetTransform());
    return result;
}
