#pragma once

#include "jp/MavrinAsset.h"
#include "pke/IDed.h"
#include "wbx/GUID.h"
#include "wbx/String16.h"
#include "wbx/XmlElement.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

class FWxStylesCollection;
class JPxAssetPropDataSet;
class JPxMavrinLib;
class PKeAddrMap;
class PKeCloneCommander;
class PKeMetaContext;
class PKeStream;

/// A named style of a document's style library: names with their translations, a category, a flag word
/// and the set of users that hold it. A user is known by the address of the member that refers to the
/// style, so counting one user twice is harmless and forgetting one releases exactly its use.
class FWxStyle : public PKeIDed {
public:
    /// Whether users may edit the style (kept as given, read by the host's editors).
    enum FWxStyleEditFlag : std::int32_t { eReadOnly = 0, eEditable = 1 };

    struct Translation {
        WBxString16 name;
        WBxString16 description;
        WBxString16 category;
        friend bool operator==(const Translation&, const Translation&) = default;
    };
    using LanguageText = std::pair<std::uint16_t, WBxString16>;

    explicit FWxStyle(const WBxString16& name = {}, std::int32_t editFlag = eReadOnly);
    explicit FWxStyle(const PKeStream*) {}
    /// A copy has the names, texts, flags and translations, but no users and no collection.
    FWxStyle(const FWxStyle& other);
    ~FWxStyle() override = default;
    PKeMetaType* GetMeta() const override;

    virtual FWxStyle& operator=(const FWxStyle& other);
    /// Same names, description, category, edit flag and translations.
    virtual bool operator==(const FWxStyle& other) const;

    const WBxString16& GetStyleName() const { return m_name; }
    virtual void SetStyleName(const WBxString16& name) { m_name = name; }
    const WBxString16& GetInternalName() const { return m_internalName; }
    void AssignInternalName(const WBxString16& name) { m_internalName = name; }
    const WBxString16& GetStyleDescription() const { return m_description; }
    void SetStyleDescription(const WBxString16& text) { m_description = text; }
    /// The category the library files the style under.
    virtual WBxString16 GetCategory() const { return m_category; }
    virtual void SetCategory(const WBxString16& name) { m_category = name; }
    std::int32_t GetEditFlag() const { return m_editFlag; }

    /// Translations by language id; a second text of one kind for a language replaces the first.
    void AddNameTranslation(const LanguageText& text) { m_translations[text.first].name = text.second; }
    void AddDescriptionTranslation(const LanguageText& text) { m_translations[text.first].description = text.second; }
    void AddCategoryTranslation(const LanguageText& text) { m_translations[text.first].category = text.second; }
    const std::map<std::uint16_t, Translation>& GetTranslations() const { return m_translations; }

    /// Makes a name fit for a style: blanks trimmed, control characters and \ / : * ? " < > | replaced by
    /// '_'. True when it changed the name.
    static bool RepairStyleName(WBxString16& name);
    /// Translations of texts of styles written before the library named its styles by language: the text in
    /// `language` put into the installed language. False when the style's kind has none.
    virtual bool TranslateNameBeforeR17(const WBxString16& text, std::uint32_t language, WBxString16& out) const {
        (void)text, (void)language, (void)out;
        return false;
    }
    virtual bool TranslateDescBeforeR17(const WBxString16& text, std::uint32_t language, WBxString16& out) const {
        (void)text, (void)language, (void)out;
        return false;
    }
    virtual bool TranslateCategoryBeforeR17(const WBxString16& text, std::uint32_t language, WBxString16& out) const {
        (void)text, (void)language, (void)out;
        return false;
    }
    /// Called once a style read from a styles file of that version is complete.
    virtual void PostLoadStyle(std::int32_t version) { (void)version; }

    std::uint32_t GetFlags() const { return m_flags; }
    void SetFlags(std::uint32_t flags) { m_flags = flags; }
    bool HasFlags(std::uint32_t mask) const { return (m_flags & mask) != 0; }
    /// Const: the legacy values of a style are derived again inside its getters, which clears flag bits.
    void SetFlagBits(std::uint32_t mask, bool on) const { m_flags = on ? (m_flags | mask) : (m_flags & ~mask); }

    /// Accumulates what changed since the dependents were last told; 0 clears it.
    void MarkEdited(std::uint32_t flags) { m_edited = flags == 0 ? 0 : (m_edited | flags); }
    std::uint32_t GetEditedFlags() const { return m_edited; }
    /// Tells the style's dependents what changed.
    virtual void UpdateDependents() {}

    /// Users. Each `AddUse` counts one use of its owner, each `ReleaseUse` ends one; the count is the number of
    /// uses in force, so that a user counted twice, or released without a use, shows in it.
    void AddUse(const void* owner);
    void ReleaseUse(const void* owner);
    std::int32_t GetUseCount() const { return m_useCount; }
    /// The uses `owner` holds.
    std::int32_t GetUseCountOf(const void* owner) const;
    /// Forgets every user, so that they count themselves again (after a load).
    void ResetUseCount() {
        m_users.clear();
        m_useCount = 0;
    }
    void IncrementUseCountAfterReset(const void* owner) { AddUse(owner); }
    /// Whether the style's data is in memory.
    bool IsCached() const { return true; }

    /// The collection that lists the style (not owned); null when none does.
    FWxStylesCollection* GetOwningCollection() const { return m_collection; }
    void SetOwningCollection(FWxStylesCollection* collection) { m_collection = collection; }

    /// The user-visible and the internal name of the collection the style belongs in.
    virtual WBxString16 GetStylesCollectionName() const { return {}; }
    virtual std::string GetInternalStylesCollectionName() const { return {}; }

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    /// Writes the style to its element ("Name", "InternalName", "Description", "EditFlag", "Category");
    /// answers the version a reader is handed back.
    virtual std::int32_t SaveAttributes(JPxXmlElement& element) const;

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult Clone(FWxStyle* clone, PKeCloneCommander* commander) const;

private:
    WBxString16 m_name;
    WBxString16 m_internalName;
    WBxString16 m_description;
    WBxString16 m_category;
    std::int32_t m_editFlag = eReadOnly;
    mutable std::uint32_t m_flags = 0;
    std::map<std::uint16_t, Translation> m_translations;
    std::uint32_t m_edited = 0;
    std::map<const void*, std::int32_t> m_users; ///< the uses each owner holds, none at 0
    std::int32_t m_useCount = 0;
    FWxStylesCollection* m_collection = nullptr;
};

/// A style whose look is a material asset of a library: the material id, the library id and the asset's
/// GUID name it there, and the instance the style holds may be the library's own or a private copy.
///
/// The stored form keeps the instance as text, so a document keeps its private materials.
class FWxMavrinStyleBase : public FWxStyle {
public:
    static constexpr std::uint32_t kLegacyValuesStale = 0x1;
    static constexpr std::uint32_t kCustomized = 0x2;
    static constexpr std::uint32_t kLibraryAssetCloned = 0x4;
    /// Set on styles stored before the asset became the master copy: derive the legacy values once.
    static constexpr std::uint32_t kLegacyValuesBeforeR18 = 0x8;
    static constexpr std::uint32_t kHidden = 0x20000;

    explicit FWxMavrinStyleBase(const WBxString16& name = {}, std::int32_t editFlag = eReadOnly,
                                const WBxString16& materialId = {}, const WBxString16& libraryId = {});
    explicit FWxMavrinStyleBase(const PKeStream* s) : FWxStyle(s) {}
    /// A copy shares a library's asset and has its own copy of a private one.
    FWxMavrinStyleBase(const FWxMavrinStyleBase& other);
    FWxMavrinStyleBase& operator=(const FWxMavrinStyleBase& other) {
        FWxMavrinStyleBase::operator=(static_cast<const FWxStyle&>(other));
        return *this;
    }
    PKeMetaType* GetMeta() const override;

    /// Copies the Mavrin information and shares the asset instance.
    FWxStyle& operator=(const FWxStyle& other) override;
    /// The framework comparison and the same material, library and asset.
    bool operator==(const FWxStyle& other) const override;

    const WBxString16& GetMavrinMaterialId() const { return m_materialId; }
    void SetMavrinMaterialId(const WBxString16& id) { m_materialId = id; }
    const WBxString16& GetMavrinLibraryId() const { return m_libraryId; }
    void SetMavrinLibraryId(const WBxString16& id) { m_libraryId = id; }
    const WBxGUID& GetMavrinAssetGUID() const { return m_assetGUID; }
    void SetMavrinAssetGUID(const WBxGUID& guid) { m_assetGUID = guid; }

    /// Holds the asset and marks the legacy values out of date. `fromLibrary` says the asset is a
    /// library's own instance, which edits must not change. False for a null asset (which is held too).
    virtual bool SetMavrinAssetInstance(const JPxMavrinAssetPtr& asset, bool fromLibrary) const;
    /// The asset held; when there is none and `load`, the library's instance of the style's material (for
    /// a style whose material was set up, so that it has the asset's GUID).
    virtual JPxMavrinAssetPtr GetMavrinAssetInstance(bool load) const;
    /// The asset to change: a library's own instance is first replaced by a private copy. It does not mark
    /// the legacy values out of date: the caller changes them itself.
    virtual JPxMavrinAssetPtr GetEditMavrinAssetInstance(bool load);
    /// Sets values on the asset (through `GetEditMavrinAssetInstance`) and marks the legacy values out of
    /// date. False without an asset or when a value could not be set.
    virtual bool SetMavrinData(JPxAssetPropDataSet* values);
    /// Whether the style holds an asset.
    bool IsMavrinInstanceValid() const { return static_cast<bool>(m_asset); }

    /// Names the library's material `id` as the style's material.
    void SetupMavrinInfo(const JPxMavrinLib* library, const WBxString16& id);
    /// Takes the style's material id, library id and GUID from the asset; answers the id.
    WBxString16 SetupMavrinId(const JPxMavrinAssetPtr& asset);

    // The migration of styles made before they carried materials; a kind of style without legacy values
    // answers that nothing was migrated.
    virtual bool MigrateStyleName(WBxString16& oldName, WBxString16& newName) {
        oldName = newName = GetStyleName();
        return false;
    }
    virtual bool MigrateMavrinDefinitions() { return false; }
    virtual bool IsStyleCustomized() const { return false; }
    virtual bool LegacyValueEqual(PKeRef<FWxMavrinStyleBase> other) { return other.GetTarget() == this; }
    virtual JPxMavrinAssetPtr ConvertToMavrinMaterial(bool& changed) {
        changed = false;
        return {};
    }

    /// Lets a style of another kind take its asset from `other`; nothing here.
    virtual void ReConnectAsset(PKeRef<FWxMavrinStyleBase> other) { (void)other; }
    virtual void ReConnectAsset() {}

    void SetAttributeDirty() const { SetFlagBits(kLegacyValuesStale, true); }
    /// Derives the legacy values from the asset when they are out of date (styles that have some).
    virtual void UpdateLegacyAttributes() const;

    /// The held asset as stored text; emptying it with a null asset forgets the stored material.
    const WBxString16& GetMavrinAssetData() const { return m_assetData; }
    void SetMavrinAssetData(const WBxString16& text) { m_assetData = text; }

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    /// Adds "MavrinMaterialId", "MavrinLibraryId" and "MavrinAssetGUID".
    std::int32_t SaveAttributes(JPxXmlElement& element) const override;

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult Clone(FWxMavrinStyleBase* clone, PKeCloneCommander* commander) const;

private:
    WBxString16 m_materialId;
    WBxString16 m_libraryId;
    WBxGUID m_assetGUID{};
    WBxString16 m_assetData;
    mutable JPxMavrinAssetPtr m_asset;
    mutable bool m_assetIsLibrarys = false;
};

PKeMetaType* _InitMeta(const FWxStyle*);
PKeMetaType* _GetMeta(const FWxStyle*);
PKeMetaType* _InitMeta(const FWxMavrinStyleBase*);
PKeMetaType* _GetMeta(const FWxMavrinStyleBase*);
/// The GUID under which the framework library's stored classes are registered.
const WBxGUID* JPxLibraryGUID();
