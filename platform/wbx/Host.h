#pragma once

#include "wbx/String16.h"

#include <cstdint>

// What the library asks about the host application. The host sets the answers at start-up; until then
// each has the default given here. `WBxUtil` and `WBx` are namespaces that several headers of this library
// add to (paths, messages, the registry).

namespace WBxUtil {

/// The product variant the host runs as.
enum class EEdition : std::uint8_t { kStandard, kClassic, kX };

/// Running as a server without a user interface. Default false.
bool IsServer();
void SetServer(bool server);
/// A developer installation: folders lie below the fixed development tree. Default false.
bool IsDevelopment();
void SetDevelopment(bool development);
/// Clean-screen mode: the user has hidden the interface chrome. Default false.
bool IsInCleanScreenMode();
void SetCleanScreenMode(bool on);
/// Default `kStandard`.
EEdition GetEdition();
void SetEdition(EEdition edition);
bool IsCorvaneClassic();
bool IsCorvaneX();
/// The companion-product mode. Default false.
bool IsKoppel();
void SetKoppel(bool koppel);
/// The installed user-interface language, a language id (0x0409 English by default).
std::uint32_t GetCorvaneLangIDInstatlled();
void SetCorvaneLangIDInstalled(std::uint32_t languageId);
/// Numbered debug words that switch diagnostic behaviour; 0 unless the host set one.
std::uint32_t GetDebugNumber(int index);
void SetDebugNumber(int index, std::uint32_t value);

/// Equal within the tolerance (inclusive); NaN equals nothing.
bool FUZZ_EQ(double a, double b, double tolerance);
bool FUZZ_EQ(float a, float b, float tolerance);

} // namespace WBxUtil

/// Whether this run of the host only registers or unregisters its libraries.
namespace WBxRegister {

enum class ERun : std::uint8_t { kNormal, kReregister, kUnregister };

bool Reregistered();
bool Unregistered();
void SetRun(ERun run);

} // namespace WBxRegister
