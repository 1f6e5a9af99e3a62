/*
 * Implements a named style and, on top of it, a style whose look comes from a material asset. The
 * asset held is either a library's own instance or a private one, as m_assetIsLibrarys records:
 * copies share the first and duplicate the second, and an edit swaps a library instance for a
 * private copy. The library instance is fetched on demand and kept, which needs the material id
 * and asset GUID to be set beforehand. SetMavrinAssetInstance and SetMavrinData set a stale bit in
 * the flag word, which UpdateLegacyAttributes clears. Save and Load of each class must keep the
 * same member order.
 */
#include "jp/Style.h"

#include "jp/MavrinLib.h"
#include "jp/MavrinUtil.h"
#include "pke/Dump.h"
#include "pke/Meta.h"
#include "pke/Stream.h"

#include <string_view>

const WBxGUID* JPxLibraryGUID() {
    // A function-local static, so the returned pointer stays valid and is the same for every
    // caller.
    static const WBxGUID library{0x4a50c2e1, 0x7b3d, 0x4c8e, {0x91, 0x2f, 0x6d, 0x0a, 0x5e, 0x44, 0xb7, 0x21}};
    return &library;
}

PKeMetaType* _InitMeta(const FWxStyle*) {
    return PKeMeta<FWxStyle>::InitPersistent<PKeIDed>(
        L"FWxStyle", 0, 0xF18, {0x4a50c301u, 0x4c8e7b3du, 0x0a6d2f91u, 0x21b7445eu}, JPxLibraryGUID(), {});
}
// The argument only selects the overload and its value is not read, which is why a null pointer
// will do.
PKeMetaType* _GetMeta(const FWxStyle*) { return _InitMeta(static_cast<const FWxStyle*>(nullptr)); }
PKeMetaType* FWxStyle::GetMeta() const { return _GetMeta(this); }

PKeMetaType* _InitMeta(const FWxMavrinStyleBase*) {
    return PKeMeta<FWxMavrinStyleBase>::InitPersistent<FWxStyle>(
        L"FWxMavrinStyleBase", 0, 0xF18, {0x4a50c302u, 0x4c8e7b3du, 0x0a6d2f91u, 0x21b7445eu}, JPxLibraryGUID(), {});
}
PKeMetaType* _GetMeta(const FWxMavrinStyleBase*) { return _InitMeta(static_cast<const FWxMavrinStyleBase*>(nullptr)); }
PKeMetaType* FWxMavrinStyleBase::GetMeta() const { return _GetMeta(this); }

namespace {

// Written field by field, in the order ReadGUID expects.
void WriteGUID(PKeStream& s, const WBxGUID& g) {
    s.Write(g.Data1);
    s.Write(g.Data2);
    s.Write(g.Data3);
    for (std::uint8_t b : g.Data4)
        s.Write(b);
}

void ReadGUID(PKeStream& s, WBxGUID& g) {
    s.Read(g.Data1);
    s.Read(g.Data2);
    s.Read(g.Data3);
    for (std::uint8_t& b : g.Data4)
        s.Read(b);
}

/// The asset as stored text.
WBxString16 AssetText(const JPxMavrinAssetPtr& asset) {
    return asset ? WBxString16::FromUtf8(asset->ToXml().ToXml(false)) : WBxString16();
}

// The reverse of AssetText: empty text, which stands for no asset, and text that does not parse
// both give null.
JPxMavrinAssetPtr AssetFromText(const WBxString16& text) {
    if (text.IsEmpty())
        return {};
    JPxXmlElement root;
    if (!JPxXmlElement::Parse(text.ToUtf8(), root).IsOk())
        return {};
    return veltrin::platform::assets::IAssetInstance::FromXml(root);
}

// Tab (0x09) falls under the control characters here, so RepairStyleName has to exempt it to be
// able to trim it.
bool IsForbiddenInName(wchar_t c) {
    return c < 0x20 || c == 0x7f || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos;
}

} // namespace

// ---- FWxStyle ----

FWxStyle::FWxStyle(const WBxString16& name, std::int32_t editFlag) : m_name(name), m_editFlag(editFlag) {}

FWxStyle::FWxStyle(const FWxStyle& other)
    : PKeIDed(other), m_name(other.m_name), m_internalName(other.m_internalName), m_description(other.m_description),
      m_category(other.m_category), m_editFlag(other.m_editFlag), m_flags(other.m_flags),
      m_translations(other.m_translations) {}

// Leaves the target's users, edited flags and owning collection as they are, since these belong to
// the object and not to its content.
FWxStyle& FWxStyle::operator=(const FWxStyle& other) {
    if (this != &other) {
        m_name = other.m_name;
        m_internalName = other.m_internalName;
        m_description = other.m_description;
        m_category = other.m_category;
        m_editFlag = other.m_editFlag;
        m_flags = other.m_flags;
        m_translations = other.m_translations;
    }
    return *this;
}

// The flag word is left out, so a style whose legacy values are merely stale still equals its
// up-to-date twin.
bool FWxStyle::operator==(const FWxStyle& other) const {
    return m_name == other.m_name && m_internalName == other.m_internalName && m_description == other.m_description &&
           m_category == other.m_category && m_editFlag == other.m_editFlag && m_translations == other.m_translations;
}

// Works in three passes: forbidden characters other than blanks become '_', blanks are trimmed at
// both ends, then the tabs left inside become '_'. For example, "<tab>A<tab>B: " turns into
// "A_B_". A name of blanks alone becomes empty and counts as changed.
bool FWxStyle::RepairStyleName(WBxString16& name) {
    std::wstring repaired(name.c_str(), static_cast<std::size_t>(name.GetLength()));
    for (wchar_t& c : repaired)
        if (IsForbiddenInName(c) && c != L' ' && c != L'\t')
            c = L'_';
    const auto first = repaired.find_first_not_of(L" \t");
    const auto last = repaired.find_last_not_of(L" \t");
    repaired = first == std::wstring::npos ? std::wstring() : repaired.substr(first, last - first + 1);
    // This has to follow the trimming: replaced earlier, a leading or trailing tab would stay in
    // the name as '_'.
    for (wchar_t& c : repaired)
        if (c == L'\t')
            c = L'_';
    if (repaired == name.c_str())
        return false;
    name = WBxString16(std::move(repaired));
    return true;
}

// Raises the owner's own count and the total together. An owner that adds itself twice and another
// that adds itself once give a total of 3. A null owner is ignored.
void FWxStyle::AddUse(const void* owner) {
    if (!owner)
        return;
    ++m_users[owner];
    ++m_useCount;
}

void FWxStyle::ReleaseUse(const void* owner) {
    const auto it = m_users.find(owner);
    if (it == m_users.end())
        return; // a release without a use changes nothing
    // An owner's entry is dropped at zero, so the map lists just the owners that still hold a use.
    if (--it->second == 0)
        m_users.erase(it);
    --m_useCount;
}

std::int32_t FWxStyle::GetUseCountOf(const void* owner) const {
    const auto it = m_users.find(owner);
    return it == m_users.end() ? 0 : it->second;
}

void FWxStyle::Dump_Attributes(PKeDumpAttrs& attrs) const {
    PKeIDed::Dump_Attributes(attrs);
    attrs.AddAttr(L"Name", m_name);
    attrs.AddAttr(L"InternalName", m_internalName);
    attrs.AddAttr(L"Category", m_category);
    attrs.AddAttr(L"Flags", m_flags);
    attrs.AddAttr(L"UseCount", GetUseCount());
}

// Flags and translations are not written to the element; the stream form in Save carries them. The
// 0 returned is the version, which the derived class passes on.
std::int32_t FWxStyle::SaveAttributes(JPxXmlElement& element) const {
    element[L"Name"] = m_name;
    element[L"InternalName"] = m_internalName;
    element[L"Description"] = m_description;
    element[L"EditFlag"] = m_editFlag;
    element[L"Category"] = m_category;
    return 0;
}

void FWxStyle::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    s.Write(m_name);
    s.Write(m_internalName);
    s.Write(m_description);
    s.Write(m_category);
    s.Write(m_editFlag);
    s.Write(m_flags);
    // The count goes first because Load relies on it to know how many translations follow.
    s.Write(static_cast<std::uint32_t>(m_translations.size()));
    for (const auto& [language, t] : m_translations) {
        s.Write(language);
        s.Write(t.name);
        s.Write(t.description);
        s.Write(t.category);
    }
}

void FWxStyle::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    s.Read(m_name);
    s.Read(m_internalName);
    s.Read(m_description);
    s.Read(m_category);
    s.Read(m_editFlag);
    std::uint32_t flags = 0;
    s.Read(flags);
    m_flags = flags;
    std::uint32_t count = 0;
    s.Read(count);
    m_translations.clear();
    // The stream check ends the loop after a failed read, so a damaged count cannot keep it
    // running.
    for (std::uint32_t i = 0; i < count && s.IsOk(); ++i) {
        std::uint16_t language = 0;
        Translation t;
        s.Read(language);
        s.Read(t.name);
        s.Read(t.description);
        s.Read(t.category);
        m_translations.emplace(language, std::move(t));
    }
    m_users.clear();
}

WBxResult FWxStyle::Clone(FWxStyle* clone, PKeCloneCommander* commander) const {
    WBxResult result = PKeCloneBase(this, clone, commander);
    // The qualified call bypasses virtual dispatch. Without it, a material style as the clone
    // would run its own override here, although its Clone copies those members itself.
    clone->FWxStyle::operator=(*this);
    return result;
}

// ---- FWxMavrinStyleBase ----

FWxMavrinStyleBase::FWxMavrinStyleBase(const WBxString16& name, std::int32_t editFlag, const WBxString16& materialId,
                                       const WBxString16& libraryId)
    : FWxStyle(name, editFlag), m_materialId(materialId), m_libraryId(libraryId) {}

// A private asset is duplicated so that editing one style leaves the other unchanged; a library
// instance is shared, because GetEditMavrinAssetInstance copies it before an edit.
FWxMavrinStyleBase::FWxMavrinStyleBase(const FWxMavrinStyleBase& other)
    : FWxStyle(other), m_materialId(other.m_materialId), m_libraryId(other.m_libraryId), m_assetGUID(other.m_assetGUID),
      m_assetData(other.m_assetData),
      m_asset(other.m_asset && !other.m_assetIsLibrarys ? other.m_asset->Clone() : other.m_asset),
      m_assetIsLibrarys(other.m_assetIsLibrarys) {}

FWxStyle& FWxMavrinStyleBase::operator=(const FWxStyle& other) {
    if (this == &other)
        return *this;
    FWxStyle::operator=(other);
    // A plain style as the source has no material information, so the target then keeps its own
    // material and asset.
    if (const auto* o = dynamic_cast<const FWxMavrinStyleBase*>(&other)) {
        m_materialId = o->m_materialId;
        m_libraryId = o->m_libraryId;
        m_assetGUID = o->m_assetGUID;
        m_assetData = o->m_assetData;
        m_asset = o->m_asset;
        m_assetIsLibrarys = o->m_assetIsLibrarys;
        // A private asset stays private to each style.
        if (m_asset && !m_assetIsLibrarys)
            m_asset = m_asset->Clone();
    }
    return *this;
}

// Compares the cheap names and ids first and the assets last. Asking for the assets may fetch them
// from the library, and both styles then keep what they fetched.
bool FWxMavrinStyleBase::operator==(const FWxStyle& other) const {
    const auto* o = dynamic_cast<const FWxMavrinStyleBase*>(&other);
    if (!o || !FWxStyle::operator==(other))
        return false;
    if (m_materialId != o->m_materialId || m_libraryId != o->m_libraryId || m_assetGUID != o->m_assetGUID)
        return false;
    const JPxMavrinAssetPtr a = GetMavrinAssetInstance(true);
    const JPxMavrinAssetPtr b = o->GetMavrinAssetInstance(true);
    // Two styles that both lack an asset are equal; one with and one without are not.
    if (!a || !b)
        return !a && !b;
    return a == b || a->IsEqual(*b, false, false);
}

bool FWxMavrinStyleBase::SetMavrinAssetInstance(const JPxMavrinAssetPtr& asset, bool fromLibrary) const {
    m_asset = asset;
    // A null asset is never marked as the library's, whatever the caller passes.
    m_assetIsLibrarys = asset && fromLibrary;
    SetAttributeDirty();
    return static_cast<bool>(asset);
}

// Const although it fills the mutable m_asset: the first successful fetch is kept and later calls
// return it directly. A failed fetch stores nothing, so the next call with load set tries again.
JPxMavrinAssetPtr FWxMavrinStyleBase::GetMavrinAssetInstance(bool load) const {
    // Only a style set up with a library material (which gives it the asset's GUID) fetches it: a style
    // whose material is not set up yet keeps its own values.
    if (m_asset || !load || m_materialId.IsEmpty() || m_assetGUID.IsNull())
        return m_asset;
    const JPxMavrinLibManager* manager = JPxMavrinLibManager::GetMavrinLibManager(1);
    const JPxMavrinLib* lib = manager ? manager->GetLib(m_libraryId) : nullptr;
    // An unknown library id falls back to the system physical library.
    if (!lib && manager)
        lib = manager->GetSystemPhysicalLib();
    // The id together with the GUID is tried first; the id alone serves when that pair finds
    // nothing.
    JPxMavrinAssetPtr asset = lib ? lib->GetAssetInstance(m_materialId, m_assetGUID) : JPxMavrinAssetPtr();
    if (!asset && lib)
        asset = lib->GetAssetInstance(m_materialId);
    if (asset) {
        m_asset = asset;
        m_assetIsLibrarys = true;
    }
    return m_asset;
}

JPxMavrinAssetPtr FWxMavrinStyleBase::GetEditMavrinAssetInstance(bool load) {
    JPxMavrinAssetPtr asset = GetMavrinAssetInstance(load);
    // The copy is made once: clearing m_assetIsLibrarys makes later calls return the same private
    // instance, with the earlier edits in it.
    if (asset && m_assetIsLibrarys) {
        m_asset = asset->Clone();
        m_assetIsLibrarys = false;
    }
    return m_asset;
}

bool FWxMavrinStyleBase::SetMavrinData(JPxAssetPropDataSet* values) {
    JPxMavrinAssetPtr asset = GetEditMavrinAssetInstance(true);
    if (!asset || !values)
        return false;
    const bool set = JPxMavrinUtil::SetPropertyValues(asset, *values);
    // Marked even when a value failed, because the entries set before it stay on the asset.
    SetAttributeDirty();
    return set;
}

// Without a library only the material id changes. The held asset is not touched, so
// GetMavrinAssetInstance goes on returning it if there is one.
void FWxMavrinStyleBase::SetupMavrinInfo(const JPxMavrinLib* library, const WBxString16& id) {
    m_materialId = id;
    if (library) {
        m_libraryId = library->GetLibraryId();
        m_assetGUID = library->GetGUIDByID(id);
    }
}

// A null asset changes nothing, and the answer is then the id the style already had.
WBxString16 FWxMavrinStyleBase::SetupMavrinId(const JPxMavrinAssetPtr& asset) {
    if (asset) {
        m_materialId = asset->GetId();
        m_libraryId = asset->GetLibraryId();
        m_assetGUID = asset->GetGUID();
    }
    return m_materialId;
}

// There are no legacy values at this level, so clearing both bits is all that is needed to count
// as up to date.
void FWxMavrinStyleBase::UpdateLegacyAttributes() const {
    SetFlagBits(kLegacyValuesStale | kLegacyValuesBeforeR18, false);
}

void FWxMavrinStyleBase::Dump_Attributes(PKeDumpAttrs& attrs) const {
    FWxStyle::Dump_Attributes(attrs);
    attrs.AddAttr(L"MavrinMaterialId", m_materialId);
    attrs.AddAttr(L"MavrinLibraryId", m_libraryId);
    attrs.AddAttr(L"MavrinAssetGUID", m_assetGUID.ToString());
}

std::int32_t FWxMavrinStyleBase::SaveAttributes(JPxXmlElement& element) const {
    const std::int32_t version = FWxStyle::SaveAttributes(element);
    element[L"MavrinMaterialId"] = m_materialId;
    element[L"MavrinLibraryId"] = m_libraryId;
    element[L"MavrinAssetGUID"] = m_assetGUID.ToString();
    return version;
}

void FWxMavrinStyleBase::Save(PKeStream& s) const {
    PKeSaveBase(this, s);
    s.Write(m_materialId);
    s.Write(m_libraryId);
    WriteGUID(s, m_assetGUID);
    s.Write(m_assetIsLibrarys);
    // Without a live asset the stored text is written back as it was, so a material that could not
    // be turned into an asset survives a load and save.
    s.Write(m_asset ? AssetText(m_asset) : m_assetData);
}

void FWxMavrinStyleBase::Load(PKeStream& s) {
    PKeLoadBase(this, s);
    s.Read(m_materialId);
    s.Read(m_libraryId);
    ReadGUID(s, m_assetGUID);
    bool fromLibrary = false;
    s.Read(fromLibrary);
    s.Read(m_assetData);
    // The held asset must be cleared before the fetch below, since GetMavrinAssetInstance returns
    // an asset already held without asking the library. The ids and GUID it looks up were read
    // above.
    m_asset = {};
    m_assetIsLibrarys = false;
    // A library material is taken from the library when it has it; the stored copy serves otherwise.
    if (fromLibrary)
        (void)GetMavrinAssetInstance(true);
    // An asset built from the stored text counts as private, as m_assetIsLibrarys is still false,
    // so edits change it directly without another copy.
    if (!m_asset)
        m_asset = AssetFromText(m_assetData);
}

WBxResult FWxMavrinStyleBase::Clone(FWxMavrinStyleBase* clone, PKeCloneCommander* commander) const {
    WBxResult result = PKeCloneBase(this, clone, commander);
    clone->m_materialId = m_materialId;
    clone->m_libraryId = m_libraryId;
    clone->m_assetGUID = m_assetGUID;
    clone->m_assetData = m_assetData;
    clone->m_assetIsLibrarys = m_assetIsLibrarys;
    // The same rule as in the copy constructor: the clone gets its own private asset but shares a
    // library instance.
    clone->m_asset = m_asset && !m_assetIsLibrarys ? m_asset->Clone() : m_asset;
    return result;
}
