#pragma once

#include "bqge/Vector3d.h"
#include "wbx/Result.h"
#include "win/Types.h"

#include <array>
#include <cstdint>

/// Maps view directions to the faces of the view cube.
class TNxCubitor {
public:
    /// The face whose front view is `v`: `v` must have exactly one non-zero component (the sign picks
    /// the face); any other vector gives 0.
    static int GetFrontIndexByVector(BqGeVector3d v);
    /// The face whose up view is `v`, likewise; any other vector gives 2.
    static int GetTopIndexByVector(BqGeVector3d v);
    /// The front and up views of face `index` (0 to 5).
    static BqGeVector3d FrontViewOf(int index);
    static BqGeVector3d UpViewOf(int index);
    static constexpr int kFaceCount = 6;
};

struct TNxTirvanNavToolTypes {
    enum CTShowMode : std::int32_t {};
    enum Location : std::int32_t {};
    enum Size : std::int32_t {};
};

/// The application part of the view-cube settings.
class TNxTirvanCubitorAppPreferences {
public:
    bool ShowOnCreate() const { return m_showOnCreate; }
    void SetShowOnCreate(bool on) { m_showOnCreate = on; }
    TNxTirvanNavToolTypes::CTShowMode ShowMode() const { return m_showMode; }
    void SetShowMode(TNxTirvanNavToolTypes::CTShowMode mode) { m_showMode = mode; }
    TNxTirvanNavToolTypes::Location Location() const { return m_location; }
    void SetLocation(TNxTirvanNavToolTypes::Location location) { m_location = location; }
    TNxTirvanNavToolTypes::Size Size() const { return m_size; }
    void SetSize(TNxTirvanNavToolTypes::Size size) { m_size = size; }
    float MinOpacity() const { return m_minOpacity; }
    void SetMinOpacity(float opacity) { m_minOpacity = opacity; }
    bool SnapToClosestView() const { return m_snapToClosestView; }
    void SetSnapToClosestView(bool on) { m_snapToClosestView = on; }
    bool FitToViewOnViewChange() const { return m_fitToViewOnViewChange; }
    void SetFitToViewOnViewChange(bool on) { m_fitToViewOnViewChange = on; }
    bool AnimatedTransitions() const { return m_animatedTransitions; }
    void SetAnimatedTransitions(bool on) { m_animatedTransitions = on; }
    bool KeepSceneRightSideUp() const { return m_keepSceneRightSideUp; }
    void SetKeepSceneRightSideUp(bool on) { m_keepSceneRightSideUp = on; }
    bool LockToSelection() const { return m_lockToSelection; }
    void SetLockToSelection(bool on) { m_lockToSelection = on; }
    const BqGeVector3d& DefaultFrontView() const { return m_defaultFrontView; }
    /// Also sets the front view index from the vector.
    void SetDefaultFrontView(const BqGeVector3d& view);
    const BqGeVector3d& DefaultUpView() const { return m_defaultUpView; }
    void SetDefaultUpView(const BqGeVector3d& view);
    std::int32_t FrontViewIndex() const { return m_frontViewIndex; }
    /// Stores the index; a face index 0 to 5 also sets the default front view.
    void SetFrontViewIndex(std::int32_t index);
    std::int32_t UpViewIndex() const { return m_upViewIndex; }
    void SetUpViewIndex(std::int32_t index);

private:
    friend class TNxTirvanPreferences;
    bool m_showOnCreate = true;
    TNxTirvanNavToolTypes::CTShowMode m_showMode{};
    TNxTirvanNavToolTypes::Location m_location{};
    TNxTirvanNavToolTypes::Size m_size{};
    float m_minOpacity = 0.5f;
    bool m_snapToClosestView = true;
    bool m_fitToViewOnViewChange = true;
    bool m_animatedTransitions = true;
    bool m_keepSceneRightSideUp = false;
    bool m_lockToSelection = false;
    BqGeVector3d m_defaultFrontView{0.0, 0.0, -1.0};
    BqGeVector3d m_defaultUpView{0.0, 1.0, 0.0};
    std::int32_t m_frontViewIndex = 0;
    std::int32_t m_upViewIndex = 2;
};

/// The document part of the view-cube settings; not stored here.
class TNxTirvanCubitorDocPreferences {
public:
    TNxTirvanCubitorDocPreferences() = default;
    TNxTirvanCubitorDocPreferences(bool showCompass, float compassAngle)
        : m_showCompass(showCompass), m_compassAngle(compassAngle) {}
    bool ShowCompass() const { return m_showCompass; }
    void SetShowCompass(bool on) { m_showCompass = on; }
    float CompassAngle() const { return m_compassAngle; }
    void SetCompassAngle(float angle) { m_compassAngle = angle; }
    friend bool operator==(const TNxTirvanCubitorDocPreferences&, const TNxTirvanCubitorDocPreferences&) = default;

private:
    bool m_showCompass = false;
    float m_compassAngle = 0.0f;
};

/// The view-cube settings: the application part, a flag and the document part.
class TNxTirvanCubitorPreferences {
public:
    TNxTirvanCubitorAppPreferences& AppPreferences() { return m_app; }
    const TNxTirvanCubitorAppPreferences& AppPreferences() const { return m_app; }
    TNxTirvanCubitorDocPreferences& DocPreferences() { return m_doc; }
    const TNxTirvanCubitorDocPreferences& DocPreferences() const { return m_doc; }

    bool ShowOnCreate() const { return m_app.ShowOnCreate(); }
    void SetShowOnCreate(bool on) { m_app.SetShowOnCreate(on); }
    TNxTirvanNavToolTypes::CTShowMode ShowMode() const { return m_app.ShowMode(); }
    void SetShowMode(TNxTirvanNavToolTypes::CTShowMode mode) { m_app.SetShowMode(mode); }
    TNxTirvanNavToolTypes::Location Location() const { return m_app.Location(); }
    void SetLocation(TNxTirvanNavToolTypes::Location location) { m_app.SetLocation(location); }
    TNxTirvanNavToolTypes::Size Size() const { return m_app.Size(); }
    void SetSize(TNxTirvanNavToolTypes::Size size) { m_app.SetSize(size); }
    float MinOpacity() const { return m_app.MinOpacity(); }
    void SetMinOpacity(float opacity) { m_app.SetMinOpacity(opacity); }
    bool SnapToClosestView() const { return m_app.SnapToClosestView(); }
    void SetSnapToClosestView(bool on) { m_app.SetSnapToClosestView(on); }
    bool FitToViewOnViewChange() const { return m_app.FitToViewOnViewChange(); }
    void SetFitToViewOnViewChange(bool on) { m_app.SetFitToViewOnViewChange(on); }
    bool AnimatedTransitions() const { return m_app.AnimatedTransitions(); }
    void SetAnimatedTransitions(bool on) { m_app.SetAnimatedTransitions(on); }
    bool KeepSceneRightSideUp() const { return m_app.KeepSceneRightSideUp(); }
    void SetKeepSceneRightSideUp(bool on) { m_app.SetKeepSceneRightSideUp(on); }
    bool LockToSelection() const { return m_app.LockToSelection(); }
    void SetLockToSelection(bool on) { m_app.SetLockToSelection(on); }
    const BqGeVector3d& DefaultFrontView() const { return m_app.DefaultFrontView(); }
    void SetDefaultFrontView(const BqGeVector3d& view) { m_app.SetDefaultFrontView(view); }
    const BqGeVector3d& DefaultUpView() const { return m_app.DefaultUpView(); }
    void SetDefaultUpView(const BqGeVector3d& view) { m_app.SetDefaultUpView(view); }
    std::int32_t FrontViewIndex() const { return m_app.FrontViewIndex(); }
    void SetFrontViewIndex(std::int32_t index) { m_app.SetFrontViewIndex(index); }
    std::int32_t UpViewIndex() const { return m_app.UpViewIndex(); }
    void SetUpViewIndex(std::int32_t index) { m_app.SetUpViewIndex(index); }
    bool ShowCompass() const { return m_doc.ShowCompass(); }
    void SetShowCompass(bool on) { m_doc.SetShowCompass(on); }
    float CompassAngle() const { return m_doc.CompassAngle(); }
    void SetCompassAngle(float angle) { m_doc.SetCompassAngle(angle); }

private:
    TNxTirvanCubitorAppPreferences m_app;
    [[maybe_unused]] bool m_flag = false;
    TNxTirvanCubitorDocPreferences m_doc;
};

/// The navigation-wheel settings. The numbered values and flags are the host's; most are kept by the
/// application options.
struct TNxTirvanHelmringPreferences {
    std::int32_t wheelValue1 = 1;
    std::int32_t wheelValue2 = 1;
    std::int32_t wheelValue3 = 50;
    float wheelValue4 = 1.0f;
    std::int32_t wheelValue5 = -1;
    double wheelValue6 = 0.65;
    double wheelValue7 = 0.65;
    double wheelValue8 = 4.0;
    double textScale = 1.0;
    bool wheelFlag1 = false;
    bool wheelFlag2 = true;
    bool wheelFlag3 = true;
    bool wheelDocking = false;
    bool wheelFlag4 = false;
    bool wheelFlag5 = false;
    bool wheelFlag6 = true;
    bool wheelFlag7 = true;
    bool wheelFlag8 = false;
    bool wheelFlag9 = false;
    bool showJustOneWheel = true;
    bool middleButtonTogglesWheel = false;

    friend bool operator==(const TNxTirvanHelmringPreferences&, const TNxTirvanHelmringPreferences&) = default;
};

/// The navigation bar's visibility, place and opacity.
struct TNxTirvanNavigationBarPreferences {
    /// 0 or 1.
    std::uint32_t visibility = 1;
    std::uint32_t location = 0;
    float locationOffsetX = 0.0f;
    float locationOffsetY = 0.0f;
    float inactiveOpacity = 0.5f;
    float activeOpacity = 1.0f;
};

/// The state of every navigation-bar button, for 2D or for 3D views, and the last-used tools.
class NavBarCustomizationPref {
public:
    enum EButton : int {
        eCubitor,
        eHelmring,
        ePan,
        eZoom,
        eZoomAll,
        eZoomWindow,
        eZoomSelect,
        eOrbit,
        eViewFace,
        eShadedDisplay,
        eOrthographic,
        eGroundShadow,
        eComponentOpacity,
        ePreviousView,
        eNextView,
        eGroundPlane,
        eLightingStyle,
        kButtonCount
    };
    /// The last-used wheel, zoom and orbit, then three that are not stored.
    static constexpr int kHistoryCount = 6;
    /// A button that a 2D record does not show.
    static constexpr std::uint32_t kNotShown = 2;

    NavBarCustomizationPref() : NavBarCustomizationPref(true) {}
    explicit NavBarCustomizationPref(bool is3D);

    bool Is3DCustomizationPref() const { return m_is3D; }
    std::uint32_t GetButtonState(EButton button) const { return m_buttons[button]; }
    void SetButtonState(EButton button, std::uint32_t state) { m_buttons[button] = state; }
    std::int32_t GetHistory(int index) const { return m_history[static_cast<std::size_t>(index)]; }
    void SetHistory(int index, std::int32_t value) { m_history[static_cast<std::size_t>(index)] = value; }

private:
    friend class TNxTirvanPreferences;
    std::array<std::uint32_t, kButtonCount> m_buttons{};
    bool m_is3D = true;
    std::array<std::int32_t, kHistoryCount> m_history{-1, -1, -1, -1, -1, -1};
};

/// The process-wide settings of the view navigation widgets: the view cube, the navigation wheel, the
/// navigation bar with its buttons for 2D and 3D views, and a few switches. Part lies in the registry
/// key "TirvanNavTools" below the system-preferences key, the rest in the application options.
class TNxTirvanPreferences {
public:
    /// Made and read on the first call, never destroyed.
    static TNxTirvanPreferences* GetTirvanPreferences();

    TNxTirvanPreferences(const TNxTirvanPreferences&) = default;
    TNxTirvanPreferences& operator=(const TNxTirvanPreferences&) = default;

    /// Both take the system-preferences key.
    WBxResult Read(HKEY key);
    WBxResult Write(HKEY key);
    /// Stores the values that clean-screen mode changes, before it changes them.
    WBxResult WriteBeforeCleanScreen();

    TNxTirvanCubitorPreferences& GetCubitorPreferences() { return m_cubitor; }
    void SetCubitorPreferences(const TNxTirvanCubitorPreferences& preferences) { m_cubitor = preferences; }
    void SetCubitorAppPreferences(const TNxTirvanCubitorAppPreferences& preferences) {
        m_cubitor.AppPreferences() = preferences;
    }
    void SetCubitorDocPreferences(const TNxTirvanCubitorDocPreferences& preferences) {
        m_cubitor.DocPreferences() = preferences;
    }
    TNxTirvanHelmringPreferences& GetHelmringPreferences() { return m_helmring; }
    void SetHelmringPreferences(const TNxTirvanHelmringPreferences& preferences) { m_helmring = preferences; }
    TNxTirvanNavigationBarPreferences& GetNavigationBarPreferences() { return m_navigationBar; }
    void SetNavigationBarPreferences(const TNxTirvanNavigationBarPreferences& preferences) {
        m_navigationBar = preferences;
    }
    NavBarCustomizationPref& Get2DNavBarCustomizationPreferences() { return m_buttons2D; }
    void Set2DNavBarCustomizationPreferences(const NavBarCustomizationPref& buttons) { m_buttons2D = buttons; }
    NavBarCustomizationPref& Get3DNavBarCustomizationPreferences() { return m_buttons3D; }
    void Set3DNavBarCustomizationPreferences(const NavBarCustomizationPref& buttons) { m_buttons3D = buttons; }

    bool GetQNTDisabled() const { return m_navigationToolsDisabled; }
    void SetQNTDisabled(bool on) { m_navigationToolsDisabled = on; }
    bool GetQNTGraphicsAutomation() const { return m_graphicsAutomation; }
    void SetQNTGraphicsAutomation(bool on) { m_graphicsAutomation = on; }
    std::uint32_t GetMiscPreferences() const { return m_miscPreferences; }
    std::int32_t GetLMTProgressBarPopupTime() const { return m_progressBarPopupTime; }
    std::int32_t GetLMTTextShowTime() const { return m_textShowTime; }
    bool IsLMTProgressBarEnabled() const { return m_progressBarEnabled; }
    void SetLMTProgressBarEnabled(bool on) { m_progressBarEnabled = on; }

    /// Answered by `Write` when a failed `Read` left the object invalid.
    static constexpr std::uint32_t kInvalidPreferences = 0x200500DD;
    /// Answered when a value could not be written.
    static constexpr std::uint32_t kWriteFailed = 0xE01500D3;

private:
    friend struct TNxPreferencesTestAccess;
    friend struct TNxTirvanRows;
    TNxTirvanPreferences();

    WBxResult WriteCSInterestedPreferences(HKEY key);
    /// "x,y,z" into three floats, 0 for those the text does not give.
    static void _GetVector3dfromString(wchar_t* text, float& x, float& y, float& z);

    bool m_valid = false;
    TNxTirvanCubitorPreferences m_cubitor;
    TNxTirvanHelmringPreferences m_helmring;
    TNxTirvanNavigationBarPreferences m_navigationBar;
    NavBarCustomizationPref m_buttons3D{true};
    NavBarCustomizationPref m_buttons2D{false};
    bool m_navigationToolsDisabled = false;
    bool m_graphicsAutomation = false;
    std::uint32_t m_miscPreferences = 0;
    std::int32_t m_progressBarPopupTime = 0;
    std::int32_t m_textShowTime = 0;
    bool m_progressBarEnabled = true;
};
