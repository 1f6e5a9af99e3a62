/*
 * Holds one in-memory copy of the display settings, which drawing code reaches through
 * `GetDisplayPreferences`. The first call builds the object and loads it with `Read`; from then on
 * the inline getters and setters work on plain fields, and a value changed by an inline setter
 * reaches the registry only when `Write` runs. A failed `Read` leaves a mark in `m_valid` that
 * makes `Write` refuse. Many switches share packed 32-bit words, edited through a few private
 * static helpers that leave the neighbouring bits alone. None of the inline accessors takes a
 * lock, so callers on several threads have to arrange their own ordering.
 */
#pragma once

#include "appearance/preferences/VisualStyle.h"
#include "qg/Color.h"
#include "wbx/Registry.h"
#include "wbx/String16.h"
#include "win/String.h"

#include <algorithm>
#include <cstdint>
#include <set>

/// The user's display settings that drawing reads while it draws: display-style words with dimming and
/// opacity percentages, level-of-detail and faceting thresholds, frame-rate limits, fonts, folders,
/// viewing-command switches, screen-space scales, decal and OLE limits, print settings, the look of
/// inactive components, refaceting switches and the current visual style. Kept in the "Display" key
/// below the system-preferences key, about twenty items in the application options instead. Getters
/// only read fields: drawing asks them per item.
class TNxDisplayPreferences : public WBxRegPersist {
public:
    /// Flags of the three display-style words, bits 16 and up (byte 0 holds a hidden-edge dimming
    /// percentage, byte 1 an opacity percentage). Their readers give them meaning.
    enum EDisplayStyle : std::uint32_t {
        // Masks, not bit numbers, so several can be OR-ed into one argument. A test with several
        // flags answers true as soon as one of them is set; to ask whether all are set, test them
        // one by one. Flags start at bit 16 because the two bytes below carry the percentages: a
        // mask reaching under bit 16 would alter those numbers.
        eDisplayFlag16 = 1u << 16,
        eDisplayFlag17 = 1u << 17,
        eDisplayFlag18 = 1u << 18,
        eDisplayFlag19 = 1u << 19,
        eDisplayFlag20 = 1u << 20,
        eDisplayFlag21 = 1u << 21,
        eDisplayFlag22 = 1u << 22,
        eDisplayFlag23 = 1u << 23,
    };
    /// Flags of the general display word, bits 4 and up (bits 0-3 hold the chordal deviation in half
    /// pixels).
    enum EGeneralDisplay : std::uint32_t {
        // The first flag sits directly above the four bits covered by `kChordalDeviationMask`. A
        // new flag must go above bit 9, since anything below bit 4 would change the chordal
        // deviation instead of a switch.
        eGeneralFlag4 = 1u << 4,
        eGeneralFlag5 = 1u << 5,
        eGeneralFlag6 = 1u << 6,
        eGeneralFlag7 = 1u << 7,
        eGeneralFlag8 = 1u << 8,
        eGeneralFlag9 = 1u << 9,
    };

    /// Made and read on the first call (no lock), kept until the process ends.
    static TNxDisplayPreferences* GetDisplayPreferences();

    // Gives a full snapshot, `m_valid` and the visual style included. Setters called on a copy do
    // not change the shared object that `GetDisplayPreferences` answers, so drawing code reading
    // that object does not see them.
    TNxDisplayPreferences(const TNxDisplayPreferences&) = default;
    // Assigns member by member and so bypasses the setters: the font strings and the texture
    // folder change in the fields, but the graphics library and the folder preferences are not
    // told. Code that restores a snapshot and needs them informed has to call those setters as
    // well.
    TNxDisplayPreferences& operator=(const TNxDisplayPreferences&) = default;
    ~TNxDisplayPreferences() override = default;

    /// Both take the system-preferences key.
    WBxResult Read(HKEY key) override;
    // Refuses with `kInvalidPreferences` after a failed `Read`, so check the result before
    // assuming that the settings were stored. `m_valid` starts out true, so an object that was
    // never read is not refused on that ground and writes its initial values.
    WBxResult Write(HKEY key) override;

    // Display-style words.
    bool IsGeneralDisplayStyleOn(std::uint32_t flags) const { return IsDisplayStyleOn(m_generalDisplay, flags); }
    // Pass only `EGeneralDisplay` flags. The mask is applied to the whole word, so a value such as
    // 0x3 would change the chordal deviation held in bits 0 to 3.
    void SetGeneralDisplayStyle(std::uint32_t flags, bool on) { SetDisplayStyle(m_generalDisplay, flags, on); }
    bool IsActiveDisplayStyleOn(std::uint32_t flags) const { return IsDisplayStyleOn(m_activeDisplay, flags); }
    // Changes the active word alone. The active, enabled and background words keep separate flags,
    // so a switch meant for all three has to be set three times; only the hidden-edge dimming is
    // shared, between the active and the enabled word.
    void SetActiveDisplayStyle(std::uint32_t flags, bool on) { SetDisplayStyle(m_activeDisplay, flags, on); }
    bool IsEnabledDisplayStyleOn(std::uint32_t flags) const { return IsDisplayStyleOn(m_enabledDisplay, flags); }
    void SetEnabledDisplayStyle(std::uint32_t flags, bool on) { SetDisplayStyle(m_enabledDisplay, flags, on); }
    bool IsBackgroundDisplayStyleOn(std::uint32_t flags) const { return IsDisplayStyleOn(m_backgroundDisplay, flags); }
    void SetBackgroundDisplayStyle(std::uint32_t flags, bool on) { SetDisplayStyle(m_backgroundDisplay, flags, on); }
    int GetActiveHiddenEdgeDimming() const { return GetHiddenEdgeDimming(m_activeDisplay); }
    int GetEnabledHiddenEdgeDimming() const { return GetHiddenEdgeDimming(m_enabledDisplay); }
    /// Each sets the dimming of both the active and the enabled word; values are held to 0..255.
    void SetActiveHiddenEdgeDimming(int percent);
    void SetEnabledHiddenEdgeDimming(int percent);
    int GetEnabledOpaquePercentage() const { return GetOpaquePercentage(m_enabledDisplay); }
    // Touches the enabled word only, unlike the dimming setters, which keep two words in step. The
    // background word has its own opacity, and the active word has no opacity accessor although
    // its layout has room for one.
    void SetEnabledOpaquePercentage(int percent) { SetOpaquePercentage(m_enabledDisplay, percent); }
    int GetBackgroundOpaquePercentage() const { return GetOpaquePercentage(m_backgroundDisplay); }
    void SetBackgroundOpaquePercentage(int percent) { SetOpaquePercentage(m_backgroundDisplay, percent); }
    int GetChordalDeviationInHalfPixels() const { return static_cast<int>(m_generalDisplay & kChordalDeviationMask); }
    // Four bits hold the value, so the word can express 0 to 15 half pixels, that is up to 7.5
    // pixels in steps of 0.5. The flags above bit 3 share the word and have to survive the change.
    void SetChordalDeviationInHalfPixels(int halfPixels);
    /// Debug number 9 with bit 0 set fixes it at 16 pixels.
    double GetChordalDeviationInPixels() const;

    double GetMinShowPartsFrameRate() const { return m_minShowPartsFrameRate; }
    void SetMinShowPartsFrameRate(double rate) { m_minShowPartsFrameRate = rate; }
    const QGxColor& GetActiveAlternateEdgeColor() const { return m_activeAlternateEdgeColor; }
    void SetActiveAlternateEdgeColor(const QGxColor& color) { m_activeAlternateEdgeColor = color; }
    const QGxColor& GetEnabledAlternateEdgeColor() const { return m_enabledAlternateEdgeColor; }
    void SetEnabledAlternateEdgeColor(const QGxColor& color) { m_enabledAlternateEdgeColor = color; }

    // Fonts. The setters also tell the graphics library.
    const WBxString16& GetDefaultFont() const { return m_defaultFont; }
    void SetDefaultFont(const WBxString16& font);
    const WBxString16& GetStrokeFontList() const { return m_strokeFontList; }
    void SetStrokeFontList(const WBxString16& fonts);
    const WBxString16& GetAllowedFontList() const { return m_allowedFontList; }
    void SetAllowedFontList(const WBxString16& fonts);
    const WBxString16& GetFontSubstLogFile() const { return m_fontSubstLogFile; }
    void SetFontSubstLogFile(const WBxString16& file);
    const WBxString16& GetApplicationFont() const { return m_applicationFont; }
    /// Only an acceptable TrueType family of fewer than 32 characters is taken.
    bool SetApplicationFont(const WBxString16& font);
    unsigned char GetApplicationFontSize() const { return m_applicationFontSize; }
    /// Only 8 and 9 are taken.
    bool SetApplicationFontSize(unsigned char size);
    static WBxString16 GetDefaultApplicationFont();
    static unsigned char GetDefaultApplicationFontSize();
    static unsigned char MinApplicationFontSize() { return kMinApplicationFontSize; }
    static unsigned char MaxApplicationFontSize() { return kMaxApplicationFontSize; }
    /// The face names of every family that `SetApplicationFont` accepts.
    static void GetValidApplicationFonts(std::set<WBxString16>* fonts);

    // Level of detail and faceting.
    double GetLODSpacingFactor() const { return std::max(m_lodSpacingFactor, 1.0); }
    void SetLODSpacingFactor(double factor);
    // The floor of 1.0 is applied on reading, as for the spacing factor: a field holding 0.5 reads
    // as 1.0, while the initial 2.0 comes back unchanged. The field keeps its raw value, so code
    // that uses `m_dynamicLODFactor` directly may see less than this getter answers.
    double GetDynamicLODFactor() const { return std::max(m_dynamicLODFactor, 1.0); }
    void SetDynamicLODFactor(double factor);
    double GetIncrInvalidateThresh() const { return m_incrInvalidateThresh; }
    void SetIncrInvalidateThresh(double value) { m_incrInvalidateThresh = value; }
    double GetMinFullLODFrameRate() const { return m_minFullLODFrameRate; }
    void SetMinFullLODFrameRate(double rate) { m_minFullLODFrameRate = rate; }
    double GetMinFaceDiameterFactor() const { return m_minFaceDiameterFactor; }
    void SetMinFaceDiameterFactor(double value) { m_minFaceDiameterFactor = value; }
    double GetMinFaceWidthFactor() const { return m_minFaceWidthFactor; }
    void SetMinFaceWidthFactor(double value) { m_minFaceWidthFactor = value; }
    double GetMinLoopDiameterFactor() const { return m_minLoopDiameterFactor; }
    void SetMinLoopDiameterFactor(double value) { m_minLoopDiameterFactor = value; }
    std::uint32_t GetMinCircleSegments() const { return m_minCircleSegments; }
    void SetMinCircleSegments(std::uint32_t segments) { m_minCircleSegments = segments; }
    double GetMinIcosaWrapTolerance() const { return m_minIcosaWrapTolerance; }
    void SetMinIcosaWrapTolerance(double value) { m_minIcosaWrapTolerance = value; }
    // Answers a reference to the array itself, with its length of three in the type. It stays good
    // only as long as this object lives, and it shows later changes; copy the values if they must
    // stay fixed.
    const double (&GetIcosaWrapLimits() const)[3] { return m_icosaWrapLimits; }
    void SetIcosaWrapLimits(const double (&limits)[3]);
    double GetMinShowPartExtent() const { return m_minShowPartExtent; }
    void SetMinShowPartExtent(double value) { m_minShowPartExtent = value; }
    std::uint32_t GetFacetingOptions() const { return m_facetingOptions; }
    void SetFacetingOptions(std::uint32_t options) { m_facetingOptions = options; }
    std::uint32_t GetCappingFaceOptions() const { return m_cappingFaceOptions; }
    void SetCappingFaceOptions(std::uint32_t options) { m_cappingFaceOptions = options; }
    double GetMaxFacetingMagnification() const { return m_maxFacetingMagnification; }
    void SetMaxFacetingMagnification(double value) { m_maxFacetingMagnification = value; }
    double GetCameraTransitionTime() const { return m_cameraTransitionTime; }
    void SetCameraTransitionTime(double seconds) { m_cameraTransitionTime = seconds; }
    bool GetShow3DIndicator() const { return m_show3DIndicator; }
    void SetShow3DIndicator(bool on) { m_show3DIndicator = on; }
    bool GetShow3DIndicatorLabels() const { return m_show3DIndicatorLabels; }
    void SetShow3DIndicatorLabels(bool on) { m_show3DIndicatorLabels = on; }
    int GetHiddenLinePattern() const { return m_hiddenLinePattern; }
    void SetHiddenLinePattern(int pattern) { m_hiddenLinePattern = pattern; }
    int GetConstructionLineFont() const { return m_constructionLineFont; }
    void SetConstructionLineFont(int font) { m_constructionLineFont = font; }
    int GetConstructionLineScale() const { return m_constructionLineScale; }
    void SetConstructionLineScale(int scale) { m_constructionLineScale = scale; }
    double GetWireframeDepthOffsetL() const { return m_wireframeDepthOffset; }
    void SetWireframeDepthOffsetL(double offset) { m_wireframeDepthOffset = offset; }
    std::int32_t GetMaxOLERenderSize() const { return m_maxOLERenderSize; }
    void SetMaxOLERenderSize(std::int32_t size) { m_maxOLERenderSize = size; }
    double GetMinOLETextureRatio() const { return m_minOLETextureRatio; }
    void SetMinOLETextureRatio(double ratio) { m_minOLETextureRatio = ratio; }
    /// Always 1.0; the stored ratio is kept only.
    double GetPrintDisplayResRatio() const { return 1.0; }
    void SetPrintDisplayResRatio(double ratio) { m_printDisplayResRatio = ratio; }
    double GetDrawingRasterQuality() const { return m_drawingRasterQuality; }
    void SetDrawingRasterQuality(double quality) { m_drawingRasterQuality = quality; }

    // Folders.
    const CString& GetTextureDir() const { return m_textureDir; }
    /// Also tells the graphics library and the folder preferences.
    void SetTextureDir(const CString& folder);
    const CString& GetBackgroundDir() const { return m_backgroundDir; }
    // Only stores the folder. Unlike the texture folder, no other component hears of the change,
    // so code that has already used the old path must ask again.
    void SetBackgroundDir(const CString& folder) { m_backgroundDir = folder; }
    // Returned by value because this class has no field for the folder, and the same goes for the
    // environment folder below. A snapshot or assignment of this object therefore does not carry
    // either of them along.
    WBxString16 GetJPxLibraryDir() const;
    void SetJPxLibraryDir(const WBxString16& folder);
    WBxString16 GetIBLEnvironmentDir() const;
    void SetIBLEnvironmentDir(const WBxString16& folder);

    // Screen-space scales: entries 0 to 2, 1.0 for any other index.
    double GetAppOptionScreenSpaceScale(int index) const;
    // Entry 0 serves as the scale for callers that give no index. It is the raw option, without
    // the UI scale factor; use `GetScreenSpaceScale` where that factor has to count.
    double GetAppOptionScreenSpaceScale() const { return m_screenSpaceScales[0]; }
    void SetAppOptionScreenSpaceScale(int index, double scale);
    void SetAppOptionScreenSpaceScale(double scale) { m_screenSpaceScales[0] = scale; }
    /// The entry times the UI scale factor.
    double GetScreenSpaceScale(int index) const { return GetAppOptionScreenSpaceScale(index) * m_uiScaleFactor; }
    // The factor is applied on each read and never folded into the stored entry, so changing it
    // rescales later reads without touching the options. With an entry of 1.5 and a factor of 1.25
    // the answer is 1.875, and `GetAppOptionScreenSpaceScale` still gives 1.5.
    double GetScreenSpaceScale() const { return m_screenSpaceScales[0] * m_uiScaleFactor; }
    /// The entry times the actual image size factor.
    double GetActualImageScale(int index) const {
        // The index rule is inherited from the getter: index 7 counts as 1.0, so the answer is the
        // factor alone. While the factor has its initial value 0.0 the product is 0.0 for every
        // index, so set the factor before using the result as a divisor or a size.
        return GetAppOptionScreenSpaceScale(index) * m_actualImageSizeFactor;
    }
    // The last valid index, 2, and not the number of entries: a loop over the scales has to run up
    // to and including it.
    static int GetMaxScaleIndex() { return kScreenSpaceScaleCount - 1; }
    double GetTriadSizeScale() const { return m_triadSizeScale; }
    void SetTriadSizeScale(double scale) { m_triadSizeScale = scale; }
    std::uint32_t GetMeshCoalesceOptions() const { return m_meshCoalesceOptions; }
    void SetMeshCoalesceOptions(std::uint32_t options) { m_meshCoalesceOptions = options; }

    // Viewing commands.
    bool GetViewCommandOption(int bit) const { return Bit(m_viewingCommandOptions, bit); }
    // The named viewing-command setters below all come through here with a bit number, not a mask.
    // A number outside 0 to 31 changes nothing and raises no error, and the matching getter
    // answers false for it, so a wrong index goes unnoticed.
    void SetViewCommandOption(int bit, bool on) { SetBit(m_viewingCommandOptions, bit, on); }
    bool GetZoomToCursor() const { return GetViewCommandOption(kZoomToCursorBit); }
    void SetZoomToCursor(bool on) { SetViewCommandOption(kZoomToCursorBit, on); }
    bool GetReverseZoomDirection() const { return GetViewCommandOption(kReverseZoomBit); }
    void SetReverseZoomDirection(bool on) { SetViewCommandOption(kReverseZoomBit, on); }
    bool GetSolidLinesForHiddenEdges() const { return GetViewCommandOption(kSolidHiddenEdgesBit); }
    void SetSolidLinesForHiddenEdges(bool on) { SetViewCommandOption(kSolidHiddenEdgesBit, on); }
    bool GetConstrainedOrbit() const { return GetViewCommandOption(kConstrainedOrbitBit); }
    void SetConstrainedOrbit(bool on) { SetViewCommandOption(kConstrainedOrbitBit, on); }
    bool GetEnableGlassCube() const { return GetViewCommandOption(kGlassCubeBit); }
    void SetEnableGlassCube(bool on) { SetViewCommandOption(kGlassCubeBit, on); }
    bool GetTrackSelection() const { return GetViewCommandOption(kTrackSelectionBit); }
    void SetTrackSelection(bool on) { SetViewCommandOption(kTrackSelectionBit, on); }
    bool GetShadowOption(int bit) const { return Bit(m_shadowOptions, bit); }
    // Same range rule as for the viewing commands, but on a word of its own: bit 0 here has
    // nothing to do with zoom to cursor.
    void SetShadowOption(int bit, bool on) { SetBit(m_shadowOptions, bit, on); }

    bool GetSliceContent() const { return m_sliceContent; }
    void SetSliceContent(bool on) { m_sliceContent = on; }
    std::uint32_t GetImageExportOptions() const { return m_imageExportOptions; }
    // Replaces the whole word, including bit 0, which `SetScaleAnnotationsByResolution` controls.
    // When both are called, call this one first: passing 0 afterwards switches the scaling of
    // annotations off again.
    void SetImageExportOptions(std::uint32_t options) { m_imageExportOptions = options; }
    bool GetScaleAnnotationsByResolution() const { return Bit(m_imageExportOptions, 0); }
    void SetScaleAnnotationsByResolution(bool on) { SetBit(m_imageExportOptions, 0, on); }
    std::uint32_t GetThumbnailOptions() const { return m_thumbnailOptions; }
    void SetThumbnailOptions(std::uint32_t options) { m_thumbnailOptions = options; }
    std::uint32_t GetDisplayListOptions() const { return m_displayListOptions; }
    void SetDisplayListOptions(std::uint32_t options) { m_displayListOptions = options; }
    std::int32_t GetMinDecalTextureSize() const { return m_minDecalTextureSize; }
    void SetMinDecalTextureSize(std::int32_t size) { m_minDecalTextureSize = size; }
    double GetOLEDecalTextureDpi() const { return m_oleDecalTextureDpi; }
    void SetOLEDecalTextureDpi(double dpi) { m_oleDecalTextureDpi = dpi; }
    std::uint32_t GetDecalTextureOptions() const { return m_decalTextureOptions; }
    void SetDecalTextureOptions(std::uint32_t options) { m_decalTextureOptions = options; }
    double GetWheelZoomSpeed() const { return m_wheelZoomSpeed; }
    void SetWheelZoomSpeed(double speed) { m_wheelZoomSpeed = speed; }
    bool GetSelectionOptions() const { return m_selectionOptions; }
    void SetSelectionOptions(bool on) { m_selectionOptions = on; }
    bool GetCoincidentDotVis() const { return m_coincidentDotVis; }
    void SetCoincidentDotVis(bool on) { m_coincidentDotVis = on; }
    bool GetConstraintVis() const { return m_constraintVis; }
    void SetConstraintVis(bool on) { m_constraintVis = on; }
    bool GetDisplayBkgPic() const { return m_displayBkgPic; }
    void SetDisplayBkgPic(bool on) { m_displayBkgPic = on; }
    std::uint32_t GetProjectionType() const { return m_projectionType; }
    void SetProjectionType(std::uint32_t type) { m_projectionType = type; }
    std::uint32_t GetRenderingMode() const { return m_renderingMode; }
    void SetRenderingMode(std::uint32_t mode) { m_renderingMode = mode; }
    // Lets callers edit the style in place. Such an edit leaves `m_visualStyleFromDoc` as it was,
    // so a caller that changes where the style comes from has to set that flag too.
    TNxVisualStyle& GetVisualStyle() { return m_visualStyle; }
    const TNxVisualStyle& GetVisualStyle() const { return m_visualStyle; }
    bool IsVisualStyleFromDoc() const { return m_visualStyleFromDoc; }
    // The setter shares its name with the getter and differs only by the argument: with a bool it
    // stores and answers nothing, without one it reads. The `EnableInactiveComponent...` pairs
    // below follow the same pattern, so calling one of those without an argument enables nothing.
    void IsVisualStyleFromDoc(bool on) { m_visualStyleFromDoc = on; }

    // Inactive components.
    bool EnableInactiveComponentShaded() const { return m_inactiveComponentsShaded; }
    void EnableInactiveComponentShaded(bool on) { m_inactiveComponentsShaded = on; }
    std::uint32_t GetInactiveComponentShadedOpqPercent() const { return m_inactiveComponentShadedOpacity; }
    void SetInactiveComponentShadedOpqPercent(std::uint32_t percent) { m_inactiveComponentShadedOpacity = percent; }
    bool EnableInactiveComponentEdges() const { return m_inactiveComponentEdges; }
    void EnableInactiveComponentEdges(bool on) { m_inactiveComponentEdges = on; }
    // A writable reference, so assigning through it changes the setting without
    // `SetInactiveComponentEdgeColor`. Take a copy if the colour must not follow later changes.
    // Being non-const, it cannot be called on a const object.
    QGxColor& GetInactiveComponentEdgeColor() { return m_inactiveComponentEdgeColor; }
    void SetInactiveComponentEdgeColor(QGxColor color) { m_inactiveComponentEdgeColor = color; }

    std::int32_t GetShadowMapSize() const { return m_shadowMapSize; }
    void SetShadowMapSize(std::int32_t size) { m_shadowMapSize = size; }
    bool IsPreviewDisplay() const { return m_previewDisplay; }
    void SetIsPreviewDisplay(bool on) { m_previewDisplay = on; }
    double FacetDegradeFactor() const { return m_facetDegradeFactor; }
    void SetFacetDegradeFactor(double factor) { m_facetDegradeFactor = factor; }
    bool IsViewMinimumRotation() const { return m_viewMinimumRotation; }
    void SetViewMinimumRotation(bool on) { m_viewMinimumRotation = on; }

    // Refaceting.
    bool GetDisableAutoRefaceting() const { return Bit(m_refinement, kDisableAutoRefacetingBit); }
    // The stored sense is negative: true sets the bit and turns automatic refaceting off, and a
    // cleared word leaves it on.
    void SetDisableAutoRefaceting(bool on) { SetBit(m_refinement, kDisableAutoRefacetingBit, on); }
    bool GetRefacetAllFaces() const {
        // Refaceting all bodies implies refaceting all faces, so either bit is enough: a word of
        // 4, with only the bodies bit set, answers true here. That is why turning all faces off
        // must clear both bits; otherwise this getter would go on answering true.
        return Bit(m_refinement, kRefacetAllFacesBit) || Bit(m_refinement, kRefacetAllBodiesBit);
    }
    /// False also clears the all-bodies bit.
    void SetRefacetAllFaces(bool on);
    bool GetRefacetAllBodies() const { return Bit(m_refinement, kRefacetAllBodiesBit); }
    // Changes its own bit only. From a word of 6, with faces and bodies both set, passing false
    // leaves 2: `GetRefacetAllBodies` then answers false and `GetRefacetAllFaces` still answers
    // true.
    void SetRefacetAllBodies(bool on) { SetBit(m_refinement, kRefacetAllBodiesBit, on); }
    std::uint32_t GetRefacetingTimeout() const { return m_refacetingTimeout; }
    void SetRefacetingTimeout(std::uint32_t timeout) { m_refacetingTimeout = timeout; }
    std::uint32_t GetSceneRefacetingTimeout() const { return m_sceneRefacetingTimeout; }
    void SetSceneRefacetingTimeout(std::uint32_t timeout) { m_sceneRefacetingTimeout = timeout; }

    double GetUIScaleFactor() const { return m_uiScaleFactor; }
    void SetUIScaleFactor(double factor) { m_uiScaleFactor = factor; }
    bool GetDrawViewFrontOfFilledRegion() const { return m_drawViewFrontOfFilledRegion; }
    void SetDrawViewFrontOfFilledRegion(bool on) { m_drawViewFrontOfFilledRegion = on; }
    double GetActualImageSizeFactor() const { return m_actualImageSizeFactor; }
    void SetActualImageSizeFactor(double factor) { m_actualImageSizeFactor = factor; }
    bool GetUse2DRetained() const { return m_use2DRetained; }
    void SetUse2DRetained(bool on) { m_use2DRetained = on; }
    bool GetUseDrawingRetainedIDBuffer() const { return m_useDrawingRetainedIDBuffer; }
    void SetUseDrawingRetainedIDBuffer(bool on) { m_useDrawingRetainedIDBuffer = on; }

    // A fixed answer, as is the one below: no field or stored item stands behind either, so
    // nothing set on the object can change them.
    static std::uint32_t Get3daDisplayOption() { return 1; }
    static bool Is3daScaled() { return true; }

    /// Answered by `Write` when a failed `Read` left the object invalid.
    static constexpr std::uint32_t kInvalidPreferences = 0x200500DD;
    /// Answered by `Write` when a value could not be written.
    static constexpr std::uint32_t kWriteFailed = 0xE01500D3;

private:
    // Both friends can reach the private fields, so check them when a field is renamed, retyped or
    // removed.
    friend struct TNxPreferencesTestAccess;
    friend struct TNxDisplayPreferenceRows;
    // Private, so that ordinary callers get the shared object or a copy of it. The initialisers at
    // the fields take effect before the body runs, which leaves the body the values that need a
    // computation, such as the faceting options and the viewing-command bits of the edition.
    TNxDisplayPreferences();

    static constexpr std::uint32_t kChordalDeviationMask = 0xF;
    static constexpr unsigned char kMinApplicationFontSize = 8;
    static constexpr unsigned char kMaxApplicationFontSize = 9;
    static constexpr int kScreenSpaceScaleCount = 3;
    // Bit numbers for `Bit` and `SetBit`, unlike the ready-made masks in the public enums; do not
    // mix the two kinds. The words are stored between sessions, so renumbering an entry would give
    // a different meaning to settings already saved.
    enum : int {
        kZoomToCursorBit = 0,
        kReverseZoomBit = 1,
        kSolidHiddenEdgesBit = 2,
        kConstrainedOrbitBit = 3,
        kGlassCubeBit = 4,
        kTrackSelectionBit = 5,
    };
    enum : int { kDisableAutoRefacetingBit = 0, kRefacetAllFacesBit = 1, kRefacetAllBodiesBit = 2 };

    // Answers whether at least one of the given flags is set. An empty mask of 0 therefore always
    // answers false.
    static bool IsDisplayStyleOn(std::uint32_t word, std::uint32_t flags) { return (word & flags) != 0; }
    // Sets or clears exactly the bits in `flags`. Clearing flag 16 in 0x00211946 gives 0x00201946:
    // the percentages in the two low bytes and the other flags stay.
    static void SetDisplayStyle(std::uint32_t& word, std::uint32_t flags, bool on) {
        word = on ? word | flags : word & ~flags;
    }
    static int GetHiddenEdgeDimming(std::uint32_t word) { return static_cast<int>(word & 0xFFu); }
    // Shifts the second byte down and cuts off the flags above it: 0x00211946 becomes 0x2119, then
    // 0x19, which is 25. The byte can hold up to 255, so callers should not take 100 as a
    // guaranteed upper limit.
    static int GetOpaquePercentage(std::uint32_t word) { return static_cast<int>((word >> 8) & 0xFFu); }
    // The limit of 0 to 255 matters because the opacity byte comes next: an unlimited 256 would
    // leave the dimming at 0 and land in the lowest opacity bit.
    static void SetHiddenEdgeDimming(std::uint32_t& word, int value);
    static void SetOpaquePercentage(std::uint32_t& word, int value);
    // The range test must come first, since shifting a 32-bit value by a negative count or by 32
    // and more is undefined. The shift binds tighter than the `&`, so the wanted bit is moved to
    // position 0 and then isolated.
    static bool Bit(std::uint32_t word, int bit) { return bit >= 0 && bit < 32 && (word >> bit & 1u) != 0; }
    // Uses the same range test as `Bit` and ignores other numbers silently. The unsigned `1u`
    // keeps the shift well defined for bit 31 too.
    static void SetBit(std::uint32_t& word, int bit, bool on) {
        if (bit >= 0 && bit < 32)
            word = on ? word | (1u << bit) : word & ~(1u << bit);
    }
    void InitialiseFonts();
    void InitialiseFolders();

    // Ties `Read` to `Write`: once a read has failed, writing is refused with
    // `kInvalidPreferences`.
    bool m_valid = true;
    // 0x41 splits into a chordal deviation of 1 half pixel, which is 0.5 pixel, and
    // `eGeneralFlag6`.
    std::uint32_t m_generalDisplay = 0x41;
    // Dimming 0x46, which is 70 percent, an opacity byte of 0, and flags 16 and 19.
    std::uint32_t m_activeDisplay = 0x00090046;
    // The same dimming of 70 as the active word, in line with the setters that keep both equal;
    // opacity 0x19, which is 25 percent, and flags 16 and 21. Change the low byte here and in the
    // active word together.
    std::uint32_t m_enabledDisplay = 0x00211946;
    // Dimming 0, opacity 0x0F, which is 15 percent, and flag 21.
    std::uint32_t m_backgroundDisplay = 0x00200F00;
    double m_minShowPartsFrameRate = 8.0;
    QGxColor m_activeAlternateEdgeColor{0.0f, 0.0f, 0.0f, 1.0f};
    QGxColor m_enabledAlternateEdgeColor{0.0f, 0.0f, 0.0f, 1.0f};
    WBxString16 m_defaultFont;
    WBxString16 m_strokeFontList;
    WBxString16 m_allowedFontList;
    WBxString16 m_fontSubstLogFile;
    WBxString16 m_applicationFont;
    double m_lodSpacingFactor = 3.0;
    double m_dynamicLODFactor = 2.0;
    double m_incrInvalidateThresh = 0.9;
    double m_minFullLODFrameRate = 10.0;
    double m_minFaceDiameterFactor = 0.0;
    double m_minFaceWidthFactor = 0.0;
    double m_minLoopDiameterFactor = 0.0;
    std::uint32_t m_minCircleSegments = 9;
    double m_minIcosaWrapTolerance = 0.0;
    double m_icosaWrapLimits[3] = {20.0, 100.0, 500.0};
    double m_minShowPartExtent = 2.0;
    std::uint32_t m_facetingOptions = 0; // set by the constructor from the scene options' mask
    std::uint32_t m_cappingFaceOptions = 1;
    double m_maxFacetingMagnification = 100.0;
    double m_cameraTransitionTime = 0.35;
    bool m_show3DIndicator = true;
    bool m_show3DIndicatorLabels = true;
    std::int32_t m_hiddenLinePattern = 0x3FF;
    std::int32_t m_constructionLineFont = 0xAAAA;
    std::int32_t m_constructionLineScale = 3;
    double m_wireframeDepthOffset = 1.0;
    std::int32_t m_maxOLERenderSize = 1536;
    double m_minOLETextureRatio = -1.0;
    double m_printDisplayResRatio = 2.0;
    double m_drawingRasterQuality = 0.25;
    CString m_textureDir;
    CString m_backgroundDir;
    // The initialiser lists one neutral 1.0 per entry. Raising `kScreenSpaceScaleCount` without
    // adding values here would start the new entries at 0.0, and anything multiplied by them would
    // vanish.
    double m_screenSpaceScales[kScreenSpaceScaleCount] = {1.0, 1.0, 1.0};
    double m_triadSizeScale = 1.0;
    std::uint32_t m_meshCoalesceOptions = 100;
    /// Zoom to cursor; the constructor adds the bits of the edition: 3 in all but the classic one, 5 there.
    std::uint32_t m_viewingCommandOptions = 1;
    // No shadow switch is on at first. `GetShadowOption` answers false for every bit until one is
    // set.
    std::uint32_t m_shadowOptions = 0;
    // 0 lies outside the accepted sizes 8 and 9, so `SetApplicationFontSize` can never produce it.
    unsigned char m_applicationFontSize = 0;
    bool m_sliceContent = false;
    // Bit 0 is set, so annotations scale with the resolution unless that is switched off.
    std::uint32_t m_imageExportOptions = 1;
    std::uint32_t m_thumbnailOptions = 1;
    std::uint32_t m_displayListOptions = 0;
    std::int32_t m_minDecalTextureSize = 0;
    double m_oleDecalTextureDpi = 100.0;
    std::uint32_t m_decalTextureOptions = 0x2013;
    double m_wheelZoomSpeed = 1.0;
    bool m_selectionOptions = false;
    bool m_coincidentDotVis = false;
    bool m_constraintVis = true;
    bool m_displayBkgPic = true;
    std::uint32_t m_projectionType = 0;
    std::uint32_t m_renderingMode = 0;
    TNxVisualStyle m_visualStyle;
    bool m_visualStyleFromDoc = true;
    bool m_inactiveComponentsShaded = true;
    std::uint32_t m_inactiveComponentShadedOpacity = 25;
    bool m_inactiveComponentEdges = false;
    QGxColor m_inactiveComponentEdgeColor{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t m_shadowMapSize = 512;
    bool m_previewDisplay = false;
    double m_facetDegradeFactor = 1.0;
    bool m_viewMinimumRotation = true;
    // All bits clear: automatic refaceting is allowed, and neither all faces nor all bodies are
    // forced.
    std::uint32_t m_refinement = 0;
    std::uint32_t m_refacetingTimeout = 900;
    std::uint32_t m_sceneRefacetingTimeout = 2000;
    // Neutral in the products of `GetScreenSpaceScale`: at 1.0 they equal the stored options.
    double m_uiScaleFactor = 1.0;
    bool m_drawViewFrontOfFilledRegion = false;
    double m_actualImageSizeFactor = 0.0;
    bool m_use2DRetained = true;
    bool m_useDrawingRetainedIDBuffer = false;
};

/// Writes the display preferences for the current user, as an installer does: S_OK when the
/// system-preferences key opened and every value was written, else E_FAIL.
extern "C" HRESULT DllRegisterServer();
/// Nothing is undone.
extern "C" HRESULT DllUnregisterServer();
