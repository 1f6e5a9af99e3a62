#pragma once

#include "wbx/String16.h"
#include "win/Types.h"

#include <cstdint>
#include <functional>

// User-visible texts by message id. An id names its facility in bits 16-27 (0x60050197 is facility 5);
// a resource library registered for the facility is asked first, then every resource library in the
// process's resource chain, then the library's own texts. A resource library's texts are those of its
// resource file (see win/Resource.h).

namespace WBx {

/// The text of the message; empty when no one has it.
WBxString16 LoadWBxMessage(std::uint32_t id);
/// The text from one resource library only; empty when it has none.
WBxString16 LoadMessage(HMODULE module, std::uint32_t id);
/// Makes the module the source of the facility's messages (and resources); false for a null module.
bool RegisterLibrary(HINSTANCE module, int facility);
/// The module registered for the facility, null when none.
HINSTANCE GetFacilityHInst(int facility);
/// An alert about an internal inconsistency (`bug`) or a failure the user should know of, shown through
/// the message-box handler (never blocking). Answers the button.
int BugAlertBox(const WBxString16& text, bool bug, HWND owner);

} // namespace WBx

namespace WBxUtil {

inline WBxString16 LoadWBxMessage(std::uint32_t id) { return WBx::LoadWBxMessage(id); }
/// Runs a module's resource loader (which loads and registers its resource library) and answers what it
/// answers; a module whose loader fails must fail its start.
bool LoadResModule(const std::function<bool()>& loader);

} // namespace WBxUtil
