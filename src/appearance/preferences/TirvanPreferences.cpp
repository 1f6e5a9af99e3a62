/*
 * Loads and saves the view navigation settings, which are split between registry values below one
 * key and items of an application option group. The singleton's constructor opens the
 * system-preferences key and passes it to Read, which fills the member structures and hands the
 * default views to the local styles manager. Write stores them again and leaves the values that
 * clean-screen mode changes to a helper, which WriteBeforeCleanScreen also calls. Name tables and
 * templated item lists are shared by both directions. The view cube keeps each default view as a
 * vector and as a face index, linked by a face table.
 */
#include "appearance/preferences/TirvanPreferences.h"

#include "appearance/preferences/PrefTable.h"
#include "jp/LocalStylesManager.h"
#include "wbx/Host.h"
#include "wbx/Locale.h"

namespace {

// Name of the registry sub-key; the error results also carry it as their argument.
constexpr const wchar_t* kTirvanKey = L"TirvanNavTools";
constexpr const wchar_t* kOptionGroup = L"NavigationTools";

// The two views belonging to one face index. Front and up indexes are chosen separately, so a cube
// orientation normally combines the front of one row with the up of another.
struct CubeFace {
    BqGeVector3d front;
    BqGeVector3d up;
};
// The position in this table is the face index that the options store, so reordering rows would
// change the meaning of saved settings. Up is the opposite of front in each row. Front index 0
// gives (0,0,-1) and up index 2 gives (0,1,0), the class defaults.
constexpr CubeFace kCubeFaces[TNxCubitor::kFaceCount] = {
    {{0, 0, -1}, {0, 0, 1}}, {{0, 0, 1}, {0, 0, -1}}, {{0, -1, 0}, {0, 1, 0}},
    {{0, 1, 0}, {0, -1, 0}}, {{-1, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {-1, 0, 0}},
};

/// The face whose `Pick` view equals `v`, for a vector along one axis; `otherwise` for any other.
template <class Pick> int FaceOf(const BqGeVector3d& v, Pick pick, int otherwise) {
    // Counts the non-zero components: (0,0,-3) gives 1 and goes on, while (1,1,0) gives 2 and the
    // zero vector 0, so both return the fallback.
    const int nonZero = (v.x != 0.0) + (v.y != 0.0) + (v.z != 0.0);
    if (nonZero != 1)
        return otherwise;
    // Keeps only the sign of each component, so the length of the vector does not matter: (0,0,-3)
    // becomes (0,0,-1), which is front face 0 or up face 1.
    const BqGeVector3d axis(v.x > 0   ? 1
                            : v.x < 0 ? -1
                                      : 0,
                            v.y > 0   ? 1
                            : v.y < 0 ? -1
                                      : 0,
                            v.z > 0   ? 1
                            : v.z < 0 ? -1
                                      : 0);
    // Exact comparison works here because both sides hold only -1, 0 or 1.
    for (int i = 0; i < TNxCubitor::kFaceCount; ++i) {
        const BqGeVector3d& face = pick(kCubeFaces[i]);
        if (face.x == axis.x && face.y == axis.y && face.z == axis.z)
            return i;
    }
    return otherwise;
}

using Button = NavBarCustomizationPref::EButton;
// One button with its value names and the states it has before anything is read. A row without a
// 2D name must have kNotShown as its 2D default, because no stored value replaces it.
struct ButtonRow {
    Button button;
    const wchar_t* name3D = nullptr;
    std::uint32_t default3D = 0;
    const wchar_t* name2D = nullptr; ///< null: the 2D record does not show the button
    std::uint32_t default2D = 0;
};
/// In the order the values are read and written.
constexpr ButtonRow kButtonRows[] = {
    {NavBarCustomizationPref::eCubitor, L"3DCubitor", 1, nullptr, NavBarCustomizationPref::kNotShown},
    {NavBarCustomizationPref::eHelmring, L"3DNBHelmring", 1, L"2DNBHelmring", 1},
    {NavBarCustomizationPref::ePan, L"3DNBPan", 1, L"2DNBPan", 1},
    {NavBarCustomizationPref::eZoom, L"3DNBZoom", 1, L"2DNBZoom", 1},
    {NavBarCustomizationPref::eOrbit, L"3DNBOrbit", 1, nullptr, NavBarCustomizationPref::kNotShown},
    {NavBarCustomizationPref::eViewFace, L"3DNBViewFace", 1, nullptr, NavBarCustomizationPref::kNotShown},
    {NavBarCustomizationPref::eZoomAll, L"3DNBZoomAll", 0, L"2DNBZoomAll", 1},
    {NavBarCustomizationPref::eZoomWindow, L"3DNBZoomWindow", 0, L"2DNBZoomWindow", 1},
    {NavBarCustomizationPref::eZoomSelect, L"3DNBZoomSelect", 0, nullptr, NavBarCustomizationPref::kNotShown},
    {NavBarCustomizationPref::ePreviousView, L"3DNBPreviousView", 0, L"2DNBPreviousView", 0},
    {NavBarCustomizationPref::eNextView, L"3DNBNextView", 0, L"2DNBNextView", 0},
    {NavBarCustomizationPref::eShadedDisplay, L"3DNBShadedDisplay", 0, nullptr, NavBarCustomizationPref::kNotShown},
    {NavBarCustomizationPref::eOrthographic, L"3DNBOrthographic", 0, nullptr, NavBarCustomizationPref::kNotShown},
    {NavBarCustomizationPref::eGroundPlane, L"3DNBGroundPlane", 0, nullptr, NavBarCustomizationPref::kNotShown},
    {NavBarCustomizationPref::eLightingStyle, L"3DNBLightingStyle", 0, nullptr, NavBarCustomizationPref::kNotShown},
    {NavBarCustomizationPref::eGroundShadow, L"3DNBGroundShadow", 0, nullptr, NavBarCustomizationPref::kNotShown},
    {NavBarCustomizationPref::eComponentOpacity, L"3DNBComponentOpacity", 0, nullptr,
     NavBarCustomizationPref::kNotShown},
};
// Catches a button added to the enum without a row here. It compares counts only, so a button
// listed twice in place of another would still pass.
static_assert(std::size(kButtonRows) == NavBarCustomizationPref::kButtonCount);

/// The stored history entries: last-used wheel, zoom and orbit, as they are read.
constexpr const wchar_t* kHistoryNames[] = {L"3DNBMRUHelmring", L"3DNBMRUZoom", L"3DNBMRUOrbit"};
/// The order in which they are written.
constexpr int kHistoryWriteOrder[] = {0, 2, 1};

// Values read as a DWORD, written in their own kind.
void ReadSwitch(HKEY key, const wchar_t* name, bool& field) {
    // The local keeps the field unchanged when the read fails. Any non-zero number counts as on.
    DWORD stored = 0;
    if (WBxPref_Reg::Read(key, name, stored).IsOk())
        field = stored != 0;
}
// The cast also restores negative numbers: a stored 0xFFFFFFFF read into a 32-bit signed field
// becomes -1.
template <class T> void ReadDword(HKEY key, const wchar_t* name, T& field) {
    DWORD stored = 0;
    if (WBxPref_Reg::Read(key, name, stored).IsOk())
        field = static_cast<T>(stored);
}

/// Stops at the first failed write and remembers it.
class Writer {
public:
    // The key is borrowed: the caller must keep it open while writing and close it afterwards.
    explicit Writer(HKEY key) : m_key(key) {}
    // The type of the argument decides the kind in which the value is stored, which is why callers
    // convert to DWORD or LONG explicitly.
    template <class T> void operator()(const wchar_t* name, T value) {
        // After one failure the remaining calls do nothing, so a caller can list its writes
        // without checks and ask Failed once at the end. Values written earlier stay written.
        if (m_failed)
            return;
        if (!WBxPref_Reg::Write(m_key, name, value).IsOk())
            m_failed = true;
    }
    bool Failed() const { return m_failed; }

private:
    HKEY m_key;
    bool m_failed = false;
};

} // namespace

int TNxCubitor::GetFrontIndexByVector(BqGeVector3d v) {
    return FaceOf(
        v, [](const CubeFace& f) -> const BqGeVector3d& { return f.front; }, 0);
}
// The fallbacks differ on purpose of geometry: up face 2 is (0,1,0), perpendicular to the fallback
// front face 0, (0,0,-1).
int TNxCubitor::GetTopIndexByVector(BqGeVector3d v) {
    return FaceOf(
        v, [](const CubeFace& f) -> const BqGeVector3d& { return f.up; }, 2);
}
// The index is not checked, so it must be 0 to 5; the index setters below test the range before
// calling.
BqGeVector3d TNxCubitor::FrontViewOf(int index) { return kCubeFaces[index].front; }
BqGeVector3d TNxCubitor::UpViewOf(int index) { return kCubeFaces[index].up; }

// Keeps the vector exactly as given, even when it matches no face: (1,1,0) is stored with index 0.
// Write saves the index, not the vector.
void TNxTirvanCubitorAppPreferences::SetDefaultFrontView(const BqGeVector3d& view) {
    m_defaultFrontView = view;
    m_frontViewIndex = TNxCubitor::GetFrontIndexByVector(view);
}
void TNxTirvanCubitorAppPreferences::SetDefaultUpView(const BqGeVector3d& view) {
    m_defaultUpView = view;
    m_upViewIndex = TNxCubitor::GetTopIndexByVector(view);
}
// An index outside 0 to 5 is still stored, but the vector keeps its previous value, so the two
// agree only for real faces.
void TNxTirvanCubitorAppPreferences::SetFrontViewIndex(std::int32_t index) {
    m_frontViewIndex = index;
    if (index >= 0 && index < TNxCubitor::kFaceCount)
        m_defaultFrontView = TNxCubitor::FrontViewOf(index);
}
// Follows the same rule as the front view: index 2 sets the up view to (0,1,0), and index 9
// changes only the index.
void TNxTirvanCubitorAppPreferences::SetUpViewIndex(std::int32_t index) {
    m_upViewIndex = index;
    if (index >= 0 && index < TNxCubitor::kFaceCount)
        m_defaultUpView = TNxCubitor::UpViewOf(index);
}

// Fills the array by button rather than by row position, so the table order is free to follow the
// storage order. eZoomAll, for instance, starts as 0 in 3D and 1 in 2D.
NavBarCustomizationPref::NavBarCustomizationPref(bool is3D) : m_is3D(is3D) {
    for (const ButtonRow& row : kButtonRows)
        m_buttons[row.button] = is3D ? row.default3D : row.default2D;
}

// The local static makes the constructor, and with it the first read, run once, even when several
// threads make the first call together.
TNxTirvanPreferences* TNxTirvanPreferences::GetTirvanPreferences() {
    static TNxTirvanPreferences* const instance = new TNxTirvanPreferences();
    return instance;
}

// When either key does not open, Read is not called and the members keep their initial values.
TNxTirvanPreferences::TNxTirvanPreferences() {
    HKEY systemKey = nullptr;
    if (WBxUtil::GetSystemKey(HKEY_CURRENT_USER, &systemKey).IsOk()) {
        TNxRegKey preferences;
        if (preferences.Open(systemKey, WBxUtil::GetSystemPreferencesKeyString().c_str()).IsOk())
            Read(preferences.Get());
        // Closes the child key before its parent. The guard alone would close it only at the end
        // of the block, after the parent handle is gone.
        preferences.Close();
        WBxPref_Reg::CloseKey(systemKey);
    }
    m_valid = true;
}

// Zeroes the outputs first because the scan sets only the components it finds: "1,2" gives 1, 2,
// 0. A null text is treated as empty and gives three zeros.
void TNxTirvanPreferences::_GetVector3dfromString(wchar_t* text, float& x, float& y, float& z) {
    x = y = z = 0.0f;
    WinScan(text ? text : L"", L"%f,%f,%f", &x, &y, &z);
}

// The option items of the navigation tools.
struct TNxTirvanRows {
    // Read and Write both take the item names from here, so a renamed item stays the same in both
    // directions.
    static constexpr const wchar_t* kShowOnCreate = L"CubitorShowOnCreate";
    static constexpr const wchar_t* kShowMode = L"CubitorShowMode";
    static constexpr const wchar_t* kLocation = L"CubitorLocation";
    static constexpr const wchar_t* kSize = L"CubitorSize";
    static constexpr const wchar_t* kMinOpacity = L"CubitorMinOpacity";
    static constexpr const wchar_t* kSnap = L"CubitorSnapToClosestView";
    static constexpr const wchar_t* kFit = L"CubitorFitToViewOnViewChange";
    static constexpr const wchar_t* kAnimated = L"CubitorAnimatedTransitions";
    static constexpr const wchar_t* kRightSideUp = L"CubitorKeepSceneRightSideUp";
    static constexpr const wchar_t* kFrontIndex = L"CubitorFrontViewIndex";
    static constexpr const wchar_t* kUpIndex = L"CubitorUpViewIndex";

    // Goes through the setters so that the view vectors follow the indexes. The fallbacks 0 and 2
    // match the initial indexes of the cube settings.
    static void ReadViewIndexes(TNxTirvanPreferences& p, const WBxOptionGroup& group) {
        p.m_cubitor.SetFrontViewIndex(group.Get(kFrontIndex, std::int32_t{0}));
        p.m_cubitor.SetUpViewIndex(group.Get(kUpIndex, std::int32_t{2}));
    }

    /// The wheel's option items in the order they are read: values 1-4 and flags 1-3 before the
    /// docking switch, flags 4-9 and values 5-8 after it.
    template <class Io> static void WheelBefore(TNxTirvanHelmringPreferences& h, Io& io) {
        // Io is called with an item name and a reference to its field. Read passes a callable that
        // fills the field and Write one that stores it, so one list serves both.
        io(L"HelmringValue1", h.wheelValue1);
        io(L"HelmringValue2", h.wheelValue2);
        io(L"HelmringValue3", h.wheelValue3);
        io(L"HelmringValue4", h.wheelValue4);
        io(L"HelmringFlag1", h.wheelFlag1);
        io(L"HelmringFlag2", h.wheelFlag2);
        io(L"HelmringFlag3", h.wheelFlag3);
    }
    // Kept apart from the first half because the docking switch, a registry value and not an
    // option item, is handled between the two.
    template <class Io> static void WheelAfter(TNxTirvanHelmringPreferences& h, Io& io) {
        io(L"HelmringFlag4", h.wheelFlag4);
        io(L"HelmringFlag5", h.wheelFlag5);
        io(L"HelmringFlag6", h.wheelFlag6);
        io(L"HelmringFlag7", h.wheelFlag7);
        io(L"HelmringFlag8", h.wheelFlag8);
        io(L"HelmringFlag9", h.wheelFlag9);
        io(L"HelmringValue5", h.wheelValue5);
        io(L"HelmringValue6", h.wheelValue6);
        io(L"HelmringValue7", h.wheelValue7);
        io(L"HelmringValue8", h.wheelValue8);
    }
};

WBxResult TNxTirvanPreferences::Read(HKEY key) {
    // Puts the English number format in force until the function returns, so numbers kept as text
    // do not depend on the user's locale.
    const WBxLocaleEnglishSwitch english;
    // Starts each read as valid, so a successful read after a failed one allows Write again.
    m_valid = true;
    WBxOptionSettingsPtr options = WBxGetOptionSettings();
    WBxOptionGroup group = options->GetGroup(kOptionGroup);
    TNxRegKey tirvan;
    WBxResult opened = tirvan.Open(key, kTirvanKey);
    if (opened.IsOk()) {
        const HKEY k = tirvan.Get();
        ReadSwitch(k, L"QNT Disable", m_navigationToolsDisabled);
        ReadSwitch(k, L"GraphicsAutomation", m_graphicsAutomation);
        ReadDword(k, L"MiscPreferences", m_miscPreferences);

        using R = TNxTirvanRows;
        TNxTirvanCubitorAppPreferences& cube = m_cubitor.AppPreferences();
        // The fallbacks here are fixed values, not the current fields, unlike the registry readers
        // above, which leave a field alone when its value cannot be read.
        cube.m_showOnCreate = group.Get(R::kShowOnCreate, false);
        cube.m_showMode = TNxTirvanNavToolTypes::CTShowMode(group.Get(R::kShowMode, std::int32_t{0}));
        cube.m_location = TNxTirvanNavToolTypes::Location(group.Get(R::kLocation, std::int32_t{0}));
        cube.m_size = TNxTirvanNavToolTypes::Size(group.Get(R::kSize, std::int32_t{0}));
        cube.m_minOpacity = group.Get(R::kMinOpacity, 0.0f);
        cube.m_snapToClosestView = group.Get(R::kSnap, false);
        cube.m_fitToViewOnViewChange = group.Get(R::kFit, false);
        cube.m_animatedTransitions = group.Get(R::kAnimated, false);
        cube.m_keepSceneRightSideUp = group.Get(R::kRightSideUp, false);
        R::ReadViewIndexes(*this, group);

        auto readOption = [&group](const wchar_t* item, auto& field) { group.Read(item, field); };
        R::WheelBefore(m_helmring, readOption);
        ReadSwitch(k, L"HRWheelDocking", m_helmring.wheelDocking);
        R::WheelAfter(m_helmring, readOption);
        // Reads through a float local because the field is a double, and assigns it only on
        // success.
        float textScale = 0.0f;
        if (WBxPref_Reg::Read(k, L"HRTextScale", textScale).IsOk())
            m_helmring.textScale = textScale;
        ReadSwitch(k, L"HRShowJustOneHR", m_helmring.showJustOneWheel);
        ReadSwitch(k, L"HRDoMMBToggleHR", m_helmring.middleButtonTogglesWheel);

        for (const auto& row : kButtonRows)
            ReadDword(k, row.name3D, m_buttons3D.m_buttons[row.button]);
        // Only the first three of the six history entries are stored; the others keep their
        // current values.
        for (int i = 0; i < 3; ++i)
            ReadDword(k, kHistoryNames[i], m_buttons3D.m_history[static_cast<std::size_t>(i)]);
        for (const auto& row : kButtonRows)
            if (row.name2D)
                ReadDword(k, row.name2D, m_buttons2D.m_buttons[row.button]);

        WBxPref_Reg::Read(k, L"NBInactiveOpacity", m_navigationBar.inactiveOpacity);
        WBxPref_Reg::Read(k, L"NBActiveOpacity", m_navigationBar.activeOpacity);
        ReadDword(k, L"NBLocation", m_navigationBar.location);
        WBxPref_Reg::Read(k, L"NBLocationOffsetX", m_navigationBar.locationOffsetX);
        WBxPref_Reg::Read(k, L"NBLocationOffsetY", m_navigationBar.locationOffsetY);
        // Starts from the current state so that a missing value changes nothing, then reduces the
        // result to 0 or 1: a stored 5 becomes 1.
        bool visible = m_navigationBar.visibility != 0;
        ReadSwitch(k, L"NBVisibility", visible);
        m_navigationBar.visibility = visible ? 1 : 0;

        ReadDword(k, L"LMTProgressbarPopupTime", m_progressBarPopupTime);
        ReadDword(k, L"LMTTextShowTime", m_textShowTime);
        ReadSwitch(k, L"LMTProgressBarEnabled", m_progressBarEnabled);
        tirvan.Close();
    } else {
        // During registration a missing key is expected, so there is no alert and the object stays
        // valid. Otherwise the object becomes invalid and Write refuses to store it.
        if (!TNxPref::IsRegistering()) {
            m_valid = false;
            TNxPref::AlertUnreadable(L"Cannot read Tirvan preferences. Line: %d in %s", __LINE__, __FILE__);
        }
        // The option group does not depend on the registry key, so the view indexes can be read
        // even when the key did not open.
        TNxTirvanRows::ReadViewIndexes(*this, group);
    }
    // Runs on both paths and after the indexes are read, because the index setters have just
    // updated the two vectors passed here.
    JPxLocalStylesManager::SetSystemDefaultFrontAndUpViews(m_cubitor.DefaultFrontView(), m_cubitor.DefaultUpView());
    return opened;
}

WBxResult TNxTirvanPreferences::Write(HKEY key) {
    // Keeps settings that were never properly read from replacing stored ones. Registration is
    // exempt, since it may write even then.
    if (!m_valid && !WBxRegister::Reregistered())
        return WBxErrorN(kInvalidPreferences, kTirvanKey);
    const WBxLocaleEnglishSwitch english;
    TNxRegKey tirvan;
    if (WBxResult opened = tirvan.OpenOrCreate(key, kTirvanKey); !opened.IsOk())
        return opened;

    WBxOptionSettingsPtr options = WBxGetOptionSettings();
    WBxOptionGroup group = options->GetGroup(kOptionGroup);
    WBxResult optionsResult;
    using R = TNxTirvanRows;
    const TNxTirvanCubitorAppPreferences& cube = m_cubitor.AppPreferences();
    // Merging lets the remaining options be stored after one fails. Show-on-create, location and
    // minimum opacity are absent here because WriteCSInterestedPreferences stores them.
    optionsResult.Merge(group.Set(R::kShowMode, std::int32_t{cube.m_showMode}));
    optionsResult.Merge(group.Set(R::kSize, std::int32_t{cube.m_size}));
    optionsResult.Merge(group.Set(R::kSnap, cube.m_snapToClosestView));
    optionsResult.Merge(group.Set(R::kFit, cube.m_fitToViewOnViewChange));
    optionsResult.Merge(group.Set(R::kAnimated, cube.m_animatedTransitions));
    optionsResult.Merge(group.Set(R::kRightSideUp, cube.m_keepSceneRightSideUp));
    optionsResult.Merge(group.Set(R::kFrontIndex, cube.m_frontViewIndex));
    optionsResult.Merge(group.Set(R::kUpIndex, cube.m_upViewIndex));
    auto giveOption = [&](const wchar_t* item, auto& field) { optionsResult.Merge(group.Set(item, field)); };
    R::WheelBefore(m_helmring, giveOption);

    Writer write(tirvan.Get());
    write(L"HRWheelDocking", m_helmring.wheelDocking);
    R::WheelAfter(m_helmring, giveOption);
    write(L"HRTextScale", m_helmring.textScale);
    write(L"HRShowJustOneHR", m_helmring.showJustOneWheel);
    write(L"HRDoMMBToggleHR", m_helmring.middleButtonTogglesWheel);
    for (const auto& row : kButtonRows)
        write(row.name3D, DWORD{m_buttons3D.m_buttons[row.button]});
    // The cast carries the unset entry -1 as 0xFFFFFFFF, which ReadDword turns back into -1.
    for (const int i : kHistoryWriteOrder)
        write(kHistoryNames[i], static_cast<DWORD>(m_buttons3D.m_history[static_cast<std::size_t>(i)]));
    for (const auto& row : kButtonRows)
        if (row.name2D)
            write(row.name2D, DWORD{m_buttons2D.m_buttons[row.button]});
    // Only the active opacity is written here; the inactive opacity, visibility and offsets of the
    // bar belong to the clean-screen group.
    write(L"NBActiveOpacity", m_navigationBar.activeOpacity);
    write(L"QNT Disable", m_navigationToolsDisabled);
    write(L"GraphicsAutomation", m_graphicsAutomation);
    write(L"LMTProgressbarPopupTime", LONG{m_progressBarPopupTime});
    write(L"LMTTextShowTime", LONG{m_textShowTime});
    write(L"LMTProgressBarEnabled", m_progressBarEnabled);

    // A failed registry write takes precedence, and the merged option result is reported only when
    // all writes before this point succeeded.
    WBxResult result = write.Failed() ? WBxErrorN(kWriteFailed, L"Display") : optionsResult;
    // In clean-screen mode these fields may hold temporary values, so saving them would replace
    // the ones that WriteBeforeCleanScreen stored.
    if (!WBxUtil::IsInCleanScreenMode()) {
        const WBxResult cleanScreen = WriteCSInterestedPreferences(tirvan.Get());
        result.Merge(cleanScreen);
    }
    return result;
}

// Expects the open navigation key, not its parent, and relies on both callers to have switched to
// the English number format already.
WBxResult TNxTirvanPreferences::WriteCSInterestedPreferences(HKEY key) {
    if (!key)
        return WBxErrorN(kWriteFailed, kTirvanKey);
    WBxOptionSettingsPtr options = WBxGetOptionSettings();
    WBxOptionGroup group = options->GetGroup(kOptionGroup);
    const TNxTirvanCubitorAppPreferences& cube = m_cubitor.AppPreferences();
    WBxResult optionsResult;
    // Uses its own Writer, so an earlier registry failure in Write does not stop these values from
    // being tried.
    Writer write(key);
    optionsResult.Merge(group.Set(TNxTirvanRows::kShowOnCreate, cube.m_showOnCreate));
    write(L"CTLocation", static_cast<DWORD>(cube.m_location));
    optionsResult.Merge(group.Set(TNxTirvanRows::kMinOpacity, cube.m_minOpacity));
    write(L"NBVisibility", m_navigationBar.visibility != 0);
    optionsResult.Merge(group.Set(TNxTirvanRows::kLocation, std::int32_t{cube.m_location}));
    write(L"NBInactiveOpacity", m_navigationBar.inactiveOpacity);
    write(L"NBLocationOffsetX", m_navigationBar.locationOffsetX);
    write(L"NBLocationOffsetY", m_navigationBar.locationOffsetY);
    // As in Write, a registry failure hides the result of the option items.
    if (write.Failed())
        return WBxErrorN(kWriteFailed, kTirvanKey);
    return optionsResult;
}

// Takes no key, so it opens the system-preferences key itself and has to close it on every path
// after that succeeds.
WBxResult TNxTirvanPreferences::WriteBeforeCleanScreen() {
    const WBxLocaleEnglishSwitch english;
    HKEY preferences = nullptr;
    if (WBxResult opened = WBxUtil::GetSystemPreferencesKey(HKEY_CURRENT_USER, &preferences); !opened.IsOk())
        return opened;
    WBxResult result;
    {
        // The inner block makes the guard close the sub-key before the parent key is closed below.
        TNxRegKey tirvan;
        result = tirvan.OpenOrCreate(preferences, kTirvanKey);
        if (result.IsOk())
            result = WriteCSInterestedPreferences(tirvan.Get());
    }
    WBxPref_Reg::CloseKey(preferences);
    return result;
}
