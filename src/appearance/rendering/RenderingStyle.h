#pragma once

#include "jp/MavrinAsset.h"
#include "jp/Style.h"
#include "pke/Event.h"
#include "qg/Color.h"
#include "qg/ImmediateContexts.h"
#include "qg/Material.h"
#include "wbx/Result.h"
#include "wbx/String16.h"
#include "wbx/XmlElement.h"

#include <cstdint>
#include <string>

class JPxAssetPropDataSet;
class PKeCloneCommander;
class PKeMetaContext;
class PKeSegment;
class PKeStream;
class QGxImage;
class QGxTextureStyle;

/// A document's material style. It keeps one appearance twice: the legacy colour-style values that the
/// colour-style attributes draw with (a material, texture, reflection, bump and cutout images with their
/// transforms), and the material asset of its base, which is the master copy. Setters write through to the
/// asset; when the asset changes, the legacy values are derived again by the next legacy getter.
///
/// Each image path is kept with a path state that says how to read it (`EPathState`), so that documents
/// stay portable: an entry of the document's path table, relative to the application texture folder, an
/// absolute path, or a path of the material library.
class FWxRenderingStyle : public FWxMavrinStyleBase, public QGxStyleAssetProxy {
public:
    /// How a path is written in the XML form, and the base folder of the relative kinds.
    enum EXmlFileTexturePaths : std::int32_t {
        eNoPath = 0,
        eAppTexturePath = 1,
        eContentCenterPath = 2,
        eStylesPath = 3,
        eAbsolutePath = 4,
    };
    /// Path states below 1 (1 and more are 1-based indices of the document's path table).
    enum EPathState : std::int32_t {
        kPathAsGiven = 0,
        kPathInTextureFolder = -2,
        /// A full path of an old document, kept as it is.
        kPathLegacyFull = -3,
        kPathAbsolute = -4,
        kPathMavrinLibrary = -5,
    };
    /// What the setters tell `MarkEdited`.
    enum EEditFlags : std::uint32_t {
        kEditMaterial = 1,
        kEditTextureMask = 4,
        kEditTextureOpacity = 8,
        kEditTextureScale = 16,
        kEditTextureRotation = 32,
        kEditShowBackFaces = 64,
    };
    /// The material new styles get from the system library.
    static const wchar_t* const kDefaultMaterialId;
    /// The texture style of the scene's texture table that holds the styles' images.
    static constexpr std::int32_t kTextureStyleId = 43002;
    /// What 1 / scale writes for a scale of 0.
    static constexpr double kZeroScaleInverse = 1e6;

    /// The legacy values of a style as one record (the XML form, the migration table and the migrations
    /// pass them so).
    struct LegacyValues {
        WBxString16 internalName;
        std::int32_t editFlag = 0;
        QGxMaterial material{};
        WBxString16 textureFile;
        bool textureMasked = false;
        QGxColor textureMask{0.0f, 0.0f, 0.0f, 0.0f};
        float textureOpacity = 0.0f;
        float textureScale = 0.0f;
        float textureRotation = 0.0f;
        bool showBackFaces = false;
        WBxString16 category;
        WBxString16 reflectionFile;
        double refraction = 1.0;
        WBxString16 bumpFile;
        double bumpAmount = 1.0;
        double bumpScale = 1.0;
        double bumpRotation = 0.0;
        WBxString16 cutoutFile;
        double cutoutScale = 0.0;
        double cutoutRotation = 0.0;
        bool cutoutInverted = false;
        WBxString16 mavrinMaterialId;
        float mavrinScale = 1.0f;
        float mavrinRotation = 0.0f;
    };

    // ---- Creation: styles live in the given segment; the creators answer null on failure ----

    static FWxRenderingStyle* CreateStyle(PKeSegment* segment, const WBxString16& name, std::int32_t editFlag);
    static FWxRenderingStyle* CreateStyle(PKeSegment* segment, const WBxString16& name, std::int32_t editFlag,
                                          const FWxRenderingStyle* source);
    static FWxRenderingStyle* CreateStyle(PKeSegment* segment, const WBxString16& name, std::int32_t editFlag,
                                          const JPxMavrinAssetPtr& asset);
    /// Named after the asset.
    static FWxRenderingStyle* CreateStyle(PKeSegment* segment, std::int32_t editFlag, const JPxMavrinAssetPtr& asset);
    static FWxRenderingStyle* CreateStyle(PKeSegment* segment, const WBxString16& name, std::int32_t editFlag,
                                          const QGxMaterial& material, const WBxString16& textureFile,
                                          bool textureMasked, const QGxColor& textureMask, float textureOpacity,
                                          float textureScale, float textureRotation, bool showBackFaces,
                                          const WBxString16& category, const WBxString16& reflectionFile,
                                          double refraction, const WBxString16& bumpFile, double bumpAmount,
                                          double bumpScale, double bumpRotation, const WBxString16& cutoutFile,
                                          double cutoutScale, double cutoutRotation, bool cutoutInverted,
                                          const WBxString16& mavrinMaterialId, float mavrinScale, float mavrinRotation);
    /// The legacy-values creator with a record.
    static FWxRenderingStyle* CreateStyle(PKeSegment* segment, const WBxString16& name, const LegacyValues& values);
    /// A style of the system library's default material.
    static FWxRenderingStyle* CreateDefaultStyle(PKeSegment* segment, std::int32_t editFlag);
    /// A transient style naming a library material.
    static FWxStyle* CreateStyleFromLib(const WBxString16& materialId, const WBxString16& libraryId);

    /// Load path of the persistence runtime: the base part, empty strings; the loader sets the rest.
    explicit FWxRenderingStyle(const PKeStream* stream);
    /// Releases the style's entries of the document's path table.
    ~FWxRenderingStyle() override;
    PKeMetaType* GetMeta() const override;

    FWxRenderingStyle& operator=(const FWxRenderingStyle& other);
    /// Assigns only from another rendering style.
    FWxStyle& operator=(const FWxStyle& other) override;
    /// The framework base's comparison: the legacy values are not compared.
    bool operator==(const FWxStyle& other) const override;

    // ---- Legacy values (the refreshing getters derive them from the asset first when it changed) ----

    const QGxMaterial& GetRenderAttributes() const;
    void SetRenderAttributes(const QGxMaterial& material);
    float GetTextureOpacity() const;
    float GetTextureScale() const;
    float GetTextureRotation() const;
    void SetTextureOpacity(float value);
    void SetTextureScale(float value);
    void SetTextureRotation(float degrees);
    double GetRefraction() const;
    double GetBumpMapAmount() const;
    double GetBumpMapScale() const;
    double GetBumpMapRotation() const;
    double GetCutoutMaskScale() const;
    double GetCutoutMaskRotation() const;
    bool IsCutoutImageInverted() const;
    void SetRefraction(double value);
    void SetBumpMapAmount(double value);
    void SetBumpMapScale(double value);
    void SetBumpMapRotation(double degrees);
    /// True when the style asks for back faces, or the named settings show the insides of cut-out or
    /// transparent surfaces.
    bool GetShowBackFaces() const;
    void SetShowBackFaces(bool on);
    const QGxColor& GetTextureMask() const { return m_textureMask; }
    void SetTextureMask(const QGxColor& color);
    bool GetIsTextureMasked() const { return m_textureMasked; }
    void SetIsTextureMasked(bool on) { m_textureMasked = on; }
    float GetMavrinScale() const { return m_mavrinScale; }
    float GetMavrinRotation() const { return m_mavrinRotation; }
    void SetMavrinScale(float value) { m_mavrinScale = value; }
    void SetMavrinRotation(float value) { m_mavrinRotation = value; }
    bool IsHidden() const { return HasFlags(kHidden); }
    void SetHidden(bool hidden) { SetFlagBits(kHidden, hidden); }
    /// The category as last set on the style.
    WBxString16 GetCategory() const override { return m_categoryCopy; }
    void SetCategory(const WBxString16& name) override { SetCategory(name, false); }
    /// With `updateAsset`, the asset's category too.
    void SetCategory(const WBxString16& name, bool updateAsset);

    // ---- Image paths: resolved names; setting one stores it in the style's path state ----

    WBxString16 GetTextureFileName() const;
    WBxString16 GetBumpMapImageFile() const;
    WBxString16 GetCutoutImageFileName() const;
    WBxString16 GetReflectionImageFilename() const;
    void SetTextureFileName(const WBxString16& name, bool updateAsset);
    void SetBumpMapImageFile(const WBxString16& name, bool updateAsset);
    /// The asset has no cutout image of its own, so `updateAsset` changes nothing.
    void SetCutoutImageFileName(const WBxString16& name, bool updateAsset);
    void SetReflectionImageFilename(const WBxString16& name);
    /// True when the texture, bump or reflection image is set (the cutout does not count).
    bool UsesTextures() const;
    /// The average colour of the first image set (texture, bump, reflection); false without an image.
    bool GetTextureAverageColor(QGxColor& color) const;
    /// The library's thumbnail of the style's material; cached.
    WBxString16 GetThumbnailPath() const;

    /// The stored paths and states as they are, without resolving (for stored forms and tests).
    const WBxString16& GetStoredTexturePath() const { return m_textureFile; }
    const WBxString16& GetStoredReflectionPath() const { return m_reflectionFile; }
    const WBxString16& GetStoredBumpPath() const { return m_bumpFile; }
    const WBxString16& GetStoredCutoutPath() const { return m_cutoutFile; }
    std::int32_t GetTexturePathState() const { return m_texturePathIndex; }
    std::int32_t GetReflectionPathState() const { return m_reflectionPathIndex; }
    std::int32_t GetBumpPathState() const { return m_bumpPathIndex; }
    std::int32_t GetCutoutPathState() const { return m_cutoutPathIndex; }

    /// Image ids of the scene's texture table: -1 not loaded, 0 no image.
    std::int32_t GetTextureSessionID() const { return m_textureSession; }
    std::int32_t GetBumpTextureSessionID() const { return m_bumpSession; }
    std::int32_t GetReflectiomMapSessionID() const { return m_reflectionSession; }
    std::int32_t GetCutoutMaskSessionID() const { return m_cutoutSession; }
    void SetTextureSessionID(std::int32_t id) const { m_textureSession = id; }
    void SetBumpTextureSessionID(std::int32_t id) const { m_bumpSession = id; }
    void SetReflectiomMapSessionID(std::int32_t id) const { m_reflectionSession = id; }
    void SetCutoutMaskSessionID(std::int32_t id) const { m_cutoutSession = id; }

    /// The path of the document's path table under `index`; empty for an index below 1 or without a database.
    WBxString16 GetExternalizedPathAbsolute(std::int32_t index) const;
    /// Enters a path in the document's path table: its index, or 0 for an empty path or without a database.
    std::int32_t AddExternalizedPath(const WBxString16& path) const;
    void ForgetExternalizedPath(std::int32_t index) const;

    /// The texture folder of the display preferences followed by "\surfaces".
    static void GetAppSurfaceTextureDir(WBxString16& folder);
    /// Whether the image carries transparency that cuts the surface away.
    static bool IsCutoutTextureImage(const WBxString16& name);
    /// The form of `path` relative to the folder of `kind`; false when it does not lie below it.
    static bool IsRelativeToDirectory(EXmlFileTexturePaths kind, const WBxString16& path, WBxString16& relative);
    /// The texture-folder-relative form of `path` when there is one, else `path`.
    static WBxString16 MakeAbsoluteAppPathRelative(const WBxString16& path);
    /// Makes the image urls of the asset and its connected assets relative to the texture folder.
    static void MakeTexturePathsRelative(const JPxMavrinAssetPtr& asset);
    /// The image of a file in the scene's texture table; `session` is the image id, -1 to load it.
    static QGxImage* GetTextureImage(const WBxString16& name, std::int32_t& session);
    /// The scene manager's texture style of style images (`kTextureStyleId`); with `create`, made and set
    /// up when missing. Null without a scene manager.
    static QGxTextureStyle* GetStyleTextures(bool create);
    /// The texture folder, a backslash when needed, then `path`.
    static WBxString16 MakeAppTexturePath(const WBxString16& path);

    // ---- XML form ----

    /// Adds the style's attributes after the base's; answers the stored version of the class.
    std::int32_t SaveAttributes(JPxXmlElement& element) const override;
    /// Reads the legacy values of a style element of that version (fields the element lacks keep the
    /// values given). Always true.
    static bool ParseStyleDataFromXml(const JPxXmlElement& element, std::int32_t version, LegacyValues& values);
    /// A transient style, without a name, from a style element of that version.
    static FWxStyle* CreateStyle(const JPxXmlElement& element, std::int32_t version);

    // ---- Legacy values and Generic materials ----

    /// Derives the legacy values and the asset-proxy values from the asset when they are out of date; clears
    /// the out-of-date marks in any case.
    void UpdateLegacyAttributes() const override;
    /// The same, for styles stored before the asset became the master copy.
    void UpdateLegacyAttributesForR18() const;
    /// A new Generic material made from legacy values; null when any part of it cannot be made.
    /// `keepPaths` keeps the image paths as given and the image sizes out of the real-world sizes.
    static JPxMavrinAssetPtr ConvertToMavrinMaterial(const LegacyValues& values, bool keepPaths);
    /// The same from a style element of that version.
    static JPxMavrinAssetPtr ConvertToMavrinMaterial(const JPxXmlElement& element, std::int32_t version);
    /// Applies a rotation (degrees, added) and a scale (texture maps shrink by it) to the texture maps of
    /// the asset and of the assets connected to it.
    static void RescaleTextureMaps(const JPxMavrinAssetPtr& asset, float rotation, float scale);

    // ---- Migration of legacy styles ----

    /// A new transient style migrated from a legacy style element, with its translations, added to the
    /// rendering collection of the library when that has no such style. The caller owns `style` whatever
    /// the result says (warnings: a repaired name, the addition; error: no name).
    static WBxResult MigrateStyleFromXML(const JPxXmlElement& element, std::int32_t version,
                                         const WBxString16& libraryId, FWxRenderingStyle*& style, bool& nameMigrated,
                                         bool& alreadyInCollection);
    bool MigrateStyleName(WBxString16& oldName, WBxString16& newName) override;
    bool MigrateMavrinDefinitions() override;
    bool IsStyleCustomized() const override;
    static bool IsStyleCustomized(const LegacyValues& values, const WBxString16& displayName);
    static bool IsStyleCustomized(const JPxXmlElement& element, std::int32_t version);
    bool LegacyValueEqual(PKeRef<FWxMavrinStyleBase> other) override;
    /// Whether the legacy values (not the names or materials) are the same.
    bool IsValueEqualTo(PKeRef<FWxRenderingStyle> other) const;
    JPxMavrinAssetPtr ConvertToMavrinMaterial(bool& changed) override;
    bool TranslateNameBeforeR17(const WBxString16& text, std::uint32_t language, WBxString16& out) const override;
    bool TranslateDescBeforeR17(const WBxString16& text, std::uint32_t language, WBxString16& out) const override;
    bool TranslateCategoryBeforeR17(const WBxString16& text, std::uint32_t language, WBxString16& out) const override;

    // ---- Framework operations ----

    bool SetMavrinAssetInstance(const JPxMavrinAssetPtr& asset, bool fromLibrary) const override;
    bool SetMavrinData(JPxAssetPropDataSet* values) override;
    /// Tells observers what the setters changed since the last call.
    void UpdateDependents() override;
    /// Lets a style of another kind reconnect its asset to this one.
    void ReConnectAsset(PKeRef<FWxMavrinStyleBase> other) override;
    /// Reconnects the material styles of the document's styles manager to this style.
    void ReConnectAsset() override;
    WBxString16 GetStylesCollectionName() const override;
    std::string GetInternalStylesCollectionName() const override;

    // ---- Asset proxy ----

    veltrin::platform::assets::IAssetInstance* GetStyleAssetInstance(WBxGUID& guid) const override;
    QGxColor GetTintColor() const override { return m_tintColor; }
    void SetTintColor(const QGxColor& c) override { m_tintColor = c; }
    QGxColor GetGenericDiffuseColor() const override { return m_genericDiffuse; }
    void SetGenericDiffuseColor(const QGxColor& c) override { m_genericDiffuse = c; }
    float GetGenericDiffuseFade() const override { return m_genericDiffuseFade; }
    void SetGenericDiffuseFade(float v) override { m_genericDiffuseFade = v; }
    float GetGenericGlossiness() const override { return m_genericGlossiness; }
    void SetGenericGlossiness(float v) override { m_genericGlossiness = v; }
    bool GetGenericIsMetal() const override { return m_genericIsMetal; }
    void SetGenericIsMetal(bool v) override { m_genericIsMetal = v; }
    float GetGenericReflectivityAt0Deg() const override { return m_genericReflectivity0; }
    void SetGenericReflectivityAt0Deg(float v) override { m_genericReflectivity0 = v; }
    float GetGenericReflectivityAt90Deg() const override { return m_genericReflectivity90; }
    void SetGenericReflectivityAt90Deg(float v) override { m_genericReflectivity90 = v; }
    float GetGenericTransparency() const override { return m_genericTransparency; }
    void SetGenericTransparency(float v) override { m_genericTransparency = v; }
    float GetGenericTranslucency() const override { return m_genericTranslucency; }
    void SetGenericTranslucency(float v) override { m_genericTranslucency = v; }
    float GetGenericRefraction() const override { return m_genericRefraction; }
    void SetGenericRefraction(float v) override { m_genericRefraction = v; }
    float GetGenericSelfIllumLuminance() const override { return m_genericSelfIllumLuminance; }
    void SetGenericSelfIllumLuminance(float v) override { m_genericSelfIllumLuminance = v; }
    float GetGenericSelfIllumTemp() const override { return m_genericSelfIllumTemp; }
    void SetGenericSelfIllumTemp(float v) override { m_genericSelfIllumTemp = v; }

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;

    // ---- Stored form (persistence/RenderingStylePersistence.cpp) ----

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    WBxResult Clone(FWxRenderingStyle* clone, PKeCloneCommander* commander) const;

private:
    friend struct FWxRenderingStyleStored;

    FWxRenderingStyle(const WBxString16& name, std::int32_t editFlag);
    FWxRenderingStyle(const WBxString16& name, std::int32_t editFlag, const JPxMavrinAssetPtr& asset);

    enum class ImageKind { kTexture, kBump, kCutout, kReflection };
    WBxString16 ResolvePath(ImageKind kind) const;
    void SetPath(ImageKind kind, const WBxString16& name, bool updateAsset);
    /// The full name of a stored path and state, without changing the style.
    WBxString16 FullFileName(ImageKind kind, const WBxString16& path, std::int32_t index) const;
    WBxString16& StoredPath(ImageKind kind) const;
    std::int32_t& PathState(ImageKind kind) const;
    std::int32_t& Session(ImageKind kind) const;
    /// Whether the style lives where no document path table applies.
    bool LivesOutsideDocuments() const;
    void RefreshLegacyValues() const;
    /// The material for legacy values: the library's that replaces the style, the library's of its own
    /// material id, or a new Generic one; scaled and rotated by the Mavrin values.
    JPxMavrinAssetPtr MigrateStyle(const LegacyValues& values, bool& changed);
    JPxMavrinAssetPtr MigrateStyle(const JPxXmlElement& element, std::int32_t version, bool& changed);
    /// The style's legacy values with full image names.
    LegacyValues CurrentLegacyValues() const;
    void DeriveLegacyValues(const JPxMavrinAssetPtr& asset);
    /// Takes an image path from a bitmap's url; false when the url does not name a file.
    bool DeriveImagePath(ImageKind kind, const JPxMavrinAssetPtr& bitmap, WBxString16& file,
                         std::int32_t* otherSession);
    /// The state of a clone's path: the same file, a path-table entry of the clone's own.
    std::int32_t ClonedPathState(const FWxRenderingStyle& clone, std::int32_t state, const WBxString16& absolute) const;

    QGxMaterial m_material{};
    mutable WBxString16 m_textureFile;
    mutable WBxString16 m_reflectionFile;
    mutable WBxString16 m_bumpFile;
    mutable WBxString16 m_cutoutFile;
    mutable std::int32_t m_texturePathIndex = 0;
    mutable std::int32_t m_reflectionPathIndex = 0;
    mutable std::int32_t m_bumpPathIndex = 0;
    mutable std::int32_t m_cutoutPathIndex = 0;
    mutable std::int32_t m_textureSession = -1;
    mutable std::int32_t m_bumpSession = -1;
    mutable std::int32_t m_reflectionSession = -1;
    mutable std::int32_t m_cutoutSession = -1;
    bool m_textureMasked = false;
    QGxColor m_textureMask{0.0f, 0.0f, 0.0f, 0.0f};
    float m_textureOpacity = 100.0f;
    float m_textureScale = 1.0f;
    float m_textureRotation = 0.0f;
    bool m_showBackFaces = false;
    WBxString16 m_categoryCopy;
    double m_refraction = 1.0;
    double m_bumpAmount = 1.0;
    double m_bumpScale = 1.0;
    double m_bumpRotation = 0.0;
    double m_cutoutScale = 1.0;
    double m_cutoutRotation = 0.0;
    bool m_cutoutInverted = false;
    float m_mavrinScale = 1.0f;
    float m_mavrinRotation = 0.0f;
    mutable WBxString16 m_thumbnailPath;
    QGxColor m_tintColor = QGxColor::notAColor;
    QGxColor m_genericDiffuse = QGxColor::notAColor;
    float m_genericDiffuseFade = 1.0f;
    float m_genericGlossiness = 0.0f;
    bool m_genericIsMetal = false;
    float m_genericReflectivity0 = 0.0f;
    float m_genericReflectivity90 = 1.0f;
    float m_genericTransparency = 0.0f;
    float m_genericTranslucency = 0.0f;
    float m_genericRefraction = 1.0f;
    float m_genericSelfIllumLuminance = 0.0f;
    float m_genericSelfIllumTemp = 0.0f;
};

/// Sent by a rendering style when its values were edited; the code is 0 and the flags say what changed.
class FWxStyleEditEvent : public PKeEvent {
public:
    FWxStyleEditEvent(PKeIDed* style, std::uint32_t flags) : PKeEvent(style, 0), m_flags(flags) {}
    std::uint32_t GetEditFlags() const { return m_flags; }
    std::unique_ptr<PKeEvent> Clone() const override;

private:
    std::uint32_t m_flags = 0;
};

PKeMetaType* _InitMeta(const FWxRenderingStyle*);
PKeMetaType* _GetMeta(const FWxRenderingStyle*);
