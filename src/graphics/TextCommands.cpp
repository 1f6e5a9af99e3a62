// The text commands that switch the graphics system at run time, and the named setting "VXRCon" that
// keeps the consolidation switches from one run to the next. The objects are made in this order when the
// library loads: "mpr", "usevxr", "MultiSampLev", the setting, then "vxrcon", which applies the setting.

#include "graphics/BridgeUtility.h"
#include "graphics/DataUtil.h"
#include "graphics/NamedValue.h"
#include "qg/DriverSettings.h"
#include "qg/FontManager.h"
#include "scene/SceneManager.h"
#include "wbx/TextCommand.h"

#include <array>

using Corvane::Graphics::Utility::NamedObject;
using Corvane::Graphics::Utility::NamedValue;

namespace {

// These are sizes in characters including one place for a terminator, so a reply holds at most
// 4095 or 255 characters.
constexpr std::size_t kReplyBuffer = 4096;
constexpr std::size_t kShortReplyBuffer = 256;

/// A reply as it fits its buffer.
WBxString16 Reply(WBxString16 text, std::size_t buffer = kReplyBuffer) {
    // A text exactly as long as the buffer is cut too: 256 characters against a buffer of 256 come
    // back as 255.
    if (static_cast<std::size_t>(text.GetLength()) >= buffer)
        text = text.Left(static_cast<int>(buffer - 1));
    return text;
}

/// Whether a change of the graphics system may apply at once: no text is being measured on a registered
/// target of the current font manager.
bool CanApplyAtOnce() {
    // Uses the manager only if there is one already. With no scene manager, or one without a font
    // manager, nothing can be measuring and the answer is true.
    TNxSceneManager* manager = TNxDataUtil::ExistingSceneManager();
    QGxFontManager* fonts = manager ? manager->GetFontManager() : nullptr;
    return !fonts || !fonts->GetDrawTarget();
}

// ---- "mpr" ----

class TNxEnableMPRCmd : public WBxTextCommand {
public:
    TNxEnableMPRCmd() : WBxTextCommand(L"mpr", L"Enable multi pass rendering.") {}
    WBxString16 Execute(const WBxTextCommandParameters& parameters) override {
        // Exactly one known word switches the order. No word, several words or an unknown word
        // falls through to the usage text and changes nothing.
        if (parameters.GetCount() == 1 && parameters[0] == L"on") {
            TNxBridgeUtility::SetModuleOrder(true);
            return Reply(L"using VXRScene.dll", kShortReplyBuffer);
        }
        if (parameters.GetCount() == 1 && parameters[0] == L"off") {
            TNxBridgeUtility::SetModuleOrder(false);
            return Reply(L"using VXRBridge.dll", kShortReplyBuffer);
        }
        return Reply(L"Usage: mpr [ on | off ]\r\n", kShortReplyBuffer);
    }
} g_mprCommand;

// ---- "usevxr" ----

const wchar_t* DriverName(std::int32_t type) {
    static constexpr std::array<const wchar_t*, 5> kNames{L"D3D9", L"OpenGL", L"D3D10", L"D3D11", L"Larrabee"};
    // Types 0 to 4 index the table, so 3 gives "D3D11". A negative type is "unknown", and 5 or
    // more gets the name after the table.
    if (type < 0)
        return L"unknown";
    return type < static_cast<std::int32_t>(kNames.size()) ? kNames[static_cast<std::size_t>(type)] : L"Lumetra";
}

// Reads up to three words, stores the wanted state, applies it at once where text measuring
// allows, and answers with the state read back. Without words it only reports.
class VXRRegistryToggleCommand : public WBxTextCommand {
public:
    VXRRegistryToggleCommand() : WBxTextCommand(L"usevxr", L"Set the level of VXR support") {}
    WBxString16 Execute(const WBxTextCommandParameters& parameters) override {
        static constexpr const wchar_t* kUsage =
            L"Usage: usevxr [{off|dm|full}] [{dx9|dx10|dx11}] [soft] [multi|single]\r\n";
        if (parameters.GetCount() > 3)
            return Reply(kUsage);
        if (!parameters.IsEmpty()) {
            // Level and threading start from their present values, so a word that is not given
            // leaves its setting alone: "usevxr dx11" keeps both.
            std::int32_t level = GetVXRSupport();
            bool multi = Corvane::Graphics::ThreadsLib::IsMultiThreadingEnabled();
            // Words act from left to right. Level and threading are only collected here, while
            // driver words and "soft" take effect immediately. UseDriver sets the optimization
            // level to 3, so "dx11 soft" ends at 0 but "soft dx11" ends at 3.
            for (const WBxString16& word : parameters) {
                if (word == L"full")
                    level = 2;
                else if (word == L"dm")
                    level = 1;
                else if (word == L"off")
                    level = 0;
                else if (word == L"dx9")
                    UseDriver(QGxDriverSettings::eD3D9);
                else if (word == L"dx10")
                    UseDriver(QGxDriverSettings::eD3D10);
                else if (word == L"dx11")
                    UseDriver(QGxDriverSettings::eD3D11);
                else if (word == L"soft")
                    QGxDriverSettings::SetUserOptimizationLevel(0);
                else if (word == L"multi")
                    multi = true;
                else if (word == L"single")
                    multi = false;
                else
                    return Reply(kUsage);
            }
            SetVXRSupport(level);
            if (CanApplyAtOnce()) {
                // Relies on GetVXRSupport still giving the level in force until ResetVXRSupport
                // runs. Going from 2 to 0 crosses between on and off and closes the scene manager;
                // going from 2 to 1 does not by itself.
                const bool switchesOnOff = (GetVXRSupport() == 0) != (level == 0);
                if (switchesOnOff || multi != Corvane::Graphics::ThreadsLib::IsMultiThreadingEnabled())
                    TNxDataUtil::CloseSceneManager();
                // The resets come after the comparison, which needs the old level, and after the
                // scene manager that used the old state is closed.
                ResetVXRSupport();
                ResetVXRMultiSampleLevel();
            }
            // Must follow the comparison above: switched earlier, the threading state would
            // already equal the wanted one and the scene manager would not be closed for it.
            Corvane::Graphics::ThreadsLib::EnableMultiThreading(multi);
        }
        // The reply is built from the values in force, not from the words. When the change could
        // not apply at once, it can therefore still show the former level.
        WBxString16 reply = L"usevxr = ";
        switch (GetVXRSupport()) {
        case 0: reply += L"off "; break;
        case 1: reply += L"dm "; break;
        case 2: reply += L"full "; break;
        default: reply += L"unknown"; break;
        }
        reply += DriverName(QGxDriverSettings::GetHardwareDriverType());
        if (QGxDriverSettings::GetUserOptimizationLevel() == 0)
            reply += L" soft";
        reply += Corvane::Graphics::ThreadsLib::IsMultiThreadingEnabled() ? L" multithread" : L" singlethread";
        return Reply(reply);
    }

private:
    // Records the type both as the driver in use and as the user's own choice, and undoes an
    // earlier "soft" by raising the optimization level to 3.
    static void UseDriver(std::int32_t type) {
        QGxDriverSettings::SetHardwareDriverType(type);
        QGxDriverSettings::SetUserSpecifiedDriverType(type);
        QGxDriverSettings::SetUserOptimizationLevel(3);
    }
} g_useVXRCommand;

// ---- "MultiSampLev" ----

class VXRRegistryMultiSampCommand : public WBxTextCommand {
public:
    VXRRegistryMultiSampCommand() : WBxTextCommand(L"MultiSampLev", L"Set the level of VXR Multisample") {}
    WBxString16 Execute(const WBxTextCommandParameters& parameters) override {
        // The position in this table is the level: "1x" is 0 and "8x" is 3. Parsing and the reply
        // both use it, so reordering it changes what is stored.
        static constexpr std::array<const wchar_t*, 4> kLevels{L"1x", L"2x", L"4x", L"8x"};
        if (parameters.GetCount() > 1)
            return Reply(L"Usage: MultiSampLev [{1x|2x|4x|8x}]\r\n");
        if (parameters.GetCount() == 1) {
            std::int32_t level = -1;
            for (std::size_t i = 0; i < kLevels.size(); ++i)
                if (parameters[0] == kLevels[i])
                    level = static_cast<std::int32_t>(i);
            // An unknown word is turned away before anything is stored, so the level stays as it
            // was.
            if (level < 0)
                return Reply(L"Usage: MultiSampLev [{1x|2x|4x|8x}]\r\n");
            SetVXRMultiSampleLevel(level);
            if (CanApplyAtOnce()) {
                // As with "usevxr", the getter is expected to give the level in force until the
                // reset below. Asking for the level already in force keeps the scene manager open.
                if (GetVXRMultiSampleLevel() != level)
                    TNxDataUtil::CloseSceneManager();
                ResetVXRMultiSampleLevel();
            }
        }
        // Read again after a possible reset. The range check keeps a level outside 0 to 3 from
        // indexing past the table.
        const std::int32_t inForce = GetVXRMultiSampleLevel();
        const wchar_t* name = inForce >= 0 && inForce < static_cast<std::int32_t>(kLevels.size())
                                  ? kLevels[static_cast<std::size_t>(inForce)]
                                  : L"unknown";
        return Reply(WBxString16(L"MultiSampLev = ") + name);
    }
} g_multiSampleCommand;

// ---- "VXRCon" and "vxrcon" ----

/// 0 consolidation off, 1 on without level of detail, 2 on with it.
NamedValue<int> g_vxrCon(L"VXRCon", 2);

// Turns the one setting into the two switches and always sets both, so nothing remains from the
// former setting. Any other value, such as 7 from a stored setting, leaves both switches as they
// are.
void ApplyConsolidation(int setting) {
    switch (setting) {
    case 0:
        TNxBridgeUtility::EnableConsolidation(false);
        TNxBridgeUtility::EnableConsolidationLOD(false);
        break;
    case 1:
        TNxBridgeUtility::EnableConsolidation(true);
        TNxBridgeUtility::EnableConsolidationLOD(false);
        break;
    case 2:
        TNxBridgeUtility::EnableConsolidation(true);
        TNxBridgeUtility::EnableConsolidationLOD(true);
        break;
    default: break;
    }
}

class EnableVXRConsolidationCmd : public WBxTextCommand {
public:
    EnableVXRConsolidationCmd() : WBxTextCommand(L"vxrcon", L"Enable VXR Consolidation") {
        // Objects at namespace scope in one source file are constructed in the order of their
        // definitions. g_vxrCon must stay defined above this command, or its value would be read
        // before it exists.
        ApplyConsolidation(g_vxrCon.GetValue());
    }
    WBxString16 Execute(const WBxTextCommandParameters& parameters) override {
        static constexpr const wchar_t* kUsage = L"Usage: vxrcon [{on|off|lodon|save}]\r\n";
        if (parameters.GetCount() > 1)
            return Reply(kUsage);
        if (parameters.GetCount() == 1) {
            // The words "on", "off" and "lodon" change the setting and the switches together. Only
            // "save" calls NamedObject::Save, and it changes neither.
            const WBxString16& word = parameters[0];
            if (word == L"on")
                Set(1);
            else if (word == L"off")
                Set(0);
            else if (word == L"lodon")
                Set(2);
            else if (word == L"save")
                NamedObject::Save(L"VXRCon");
            else
                return Reply(kUsage);
        }
        WBxString16 reply = L"VXRConsolidation = ";
        // Reports the switches themselves rather than g_vxrCon. Level of detail is mentioned only
        // while consolidation is on.
        if (TNxBridgeUtility::EnableConsolidation())
            reply += TNxBridgeUtility::EnableConsolidationLOD() ? L"enable LOD = enable" : L"enable LOD = disable";
        else
            reply += L"disable";
        return Reply(reply);
    }

private:
    // Keeps the setting and the switches in step; changing only one would let a later "save" store
    // something other than what is in force.
    static void Set(int setting) {
        g_vxrCon = setting;
        ApplyConsolidation(setting);
    }
} g_vxrConCommand;

} // namespace
