/*
 * Resolves numeric message ids to texts and shows alert boxes. A lookup falls through from the
 * module registered for the id's facility to the resource chain and at last to a built-in table,
 * and ends in an empty string rather than an error. The registrations sit in one mutex-guarded
 * map, so a module has to be registered before it is asked ahead of the others.
 */
#include "wbx/Message.h"

#include "win/ExtensionModule.h"
#include "win/MessageBox.h"
#include "win/Module.h"
#include "win/Resource.h"

#include <map>
#include <mutex>
#include <string>

namespace {

// The library's own texts.
const std::map<std::uint32_t, const wchar_t*>& OwnTexts() {
    // Built at first use and never freed, so that code running at process exit can still look up a
    // text.
    static const auto* texts = new std::map<std::uint32_t, const wchar_t*>{
        {0x600500EF, L"Default"},
        {0x600500F0, L"Classic"},
        {0x600500F1, L"Light"},
        {0x600500F2, L"Dark"},
        {0x600500F3, L"High Contrast"},
        {0x600500F4, L"Presentation"},
        {0x600500F5, L"Blueprint"},
        {0x60050151, L"Styles"},
        {0x60050192, L"The graphics driver did not report its settings, so no driver report can be made."},
        {0x60050193, L"This graphics driver is certified for hardware rendering."},
        {0x60050194, L"This graphics driver is known to cause problems; software rendering is recommended."},
        {0x60050195, L"This graphics driver has not been certified; some features may not display correctly."},
        {0x60050196, L"The graphics display could not be started with this driver."},
        {0x60050197, L"The graphics driver may not display models correctly. Software rendering will be used from the "
                     L"next start."},
        {0x60050198, L"Simplex;Complex;Monotxt"},
        {0x60150559, L"DejaVu Sans"},
        {0x6015055A, L"9"},
        {0x6015055B, L"The rating of this graphics driver is not known."},
        {0xE01500D3, L"The settings under \"%s\" could not be written."},
        {0xE015032C, L"Graphics driver report. Press OK to copy the full report to the clipboard."},
        {0xE015032D, L"The driver report could not be copied to the clipboard."},
        {0xA02F0018, L"The style name \"%s\" in %s could not be used as it was and became \"%s\"."},
        {0xE02F0005, L"A style has no \"%s\" element in %s."},
        {0xA02F0019, L"The style \"%s\" of %s was migrated and added to the library as \"%s\"."},
    };
    return *texts;
}

struct Messages {
    std::mutex mutex;
    std::map<int, HINSTANCE> facilities;
};

Messages& TheMessages() {
    static auto* messages = new Messages;
    return *messages;
}

bool Lookup(HMODULE module, std::uint32_t id, std::wstring& text) { return WinLoadResourceText(module, id, text); }

} // namespace

namespace WBx {

WBxString16 LoadWBxMessage(std::uint32_t id) {
    std::wstring text;
    // The shift and mask keep twelve bits: 0x60150559 and 0xE01500D3 both give 0x015, facility 21,
    // because the top four bits are dropped.
    if (Lookup(GetFacilityHInst(static_cast<int>((id >> 16) & 0xFFF)), id, text))
        return text;
    // The first module in chain order that has the id wins.
    for (HMODULE m : AfxResourceChain())
        if (Lookup(m, id, text))
            return text;
    const auto& own = OwnTexts();
    auto it = own.find(id);
    return it == own.end() ? WBxString16() : WBxString16(it->second);
}

WBxString16 LoadMessage(HMODULE module, std::uint32_t id) {
    std::wstring text;
    return Lookup(module, id, text) ? WBxString16(text) : WBxString16();
}

bool RegisterLibrary(HINSTANCE module, int facility) {
    if (!module)
        return false;
    std::lock_guard lock(TheMessages().mutex);
    // Registering a facility again replaces its earlier module. Nothing here removes an entry.
    TheMessages().facilities[facility] = module;
    return true;
}

HINSTANCE GetFacilityHInst(int facility) {
    // The lock covers just the map lookup; LoadWBxMessage loads the text after it has been
    // released.
    std::lock_guard lock(TheMessages().mutex);
    auto it = TheMessages().facilities.find(facility);
    return it == TheMessages().facilities.end() ? nullptr : it->second;
}

int BugAlertBox(const WBxString16& text, bool bug, HWND owner) {
    // Both forms offer the OK button alone; `bug` changes only the title and the icon.
    return MessageBoxW(owner, text.c_str(), bug ? L"Internal error" : L"Warning",
                       MB_OK | (bug ? MB_ICONERROR : MB_ICONWARNING));
}

} // namespace WBx

namespace WBxUtil {

// Calling an empty std::function would throw, so it is tested first and counts as a failed load.
bool LoadResModule(const std::function<bool()>& loader) { return loader && loader(); }

} // namespace WBxUtil
