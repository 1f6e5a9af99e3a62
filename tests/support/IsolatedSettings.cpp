// Linked into every test executable: tests never read or write the user's settings, and every test process
// starts from a fresh settings folder of its own, which it removes when it ends. The folder lies under
// `$TND_TEST_CONFIG_ROOT` (ctest names one in the build tree), else in the temporary folder. A
// `TND_CONFIG_HOME` set by hand is used as it is, and kept.
//
// The library opens its settings while it loads, before any initialiser of the executable runs, so the
// folder must be in the environment when the process starts: the executable's pre-initialisation step
// (which runs before every shared library's initialisers) starts the program again with it. Only system
// calls and plain memory are used there, as the C library is not initialised yet.

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

constexpr const char kHome[] = "TND_CONFIG_HOME=";
constexpr const char kRoot[] = "TND_TEST_CONFIG_ROOT=";
constexpr const char kTmp[] = "TMPDIR=";
/// Marks the environment of a process whose folder this code made, and which removes it.
constexpr const char kOwned[] = "TND_TEST_CONFIG_OWNED=1";

const char* Value(char** envp, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    for (char** e = envp; e && *e; ++e)
        if (std::strncmp(*e, prefix, n) == 0)
            return *e + n;
    return nullptr;
}

/// Appends `text` at `at` within `end`; null when it does not fit.
char* Append(char* at, char* end, const char* text) {
    for (; at && *text; ++text, ++at)
        if (at + 1 >= end)
            return nullptr;
        else
            *at = *text;
    if (at)
        *at = '\0';
    return at;
}

void IsolateSettings(int, char** argv, char** envp) {
    if (Value(envp, kHome))
        return;
    const char* root = Value(envp, kRoot);
    if (!root || !*root)
        root = Value(envp, kTmp);
    if (!root || !*root)
        root = "/tmp";
    static char home[4096];
    char digits[24] = {};
    char* d = digits + sizeof digits - 1;
    for (long pid = ::getpid(); d > digits && (pid > 0 || d == digits + sizeof digits - 1); pid /= 10)
        *--d = char('0' + pid % 10);
    char* end = home + sizeof home;
    char* at = Append(home, end, kHome);
    at = Append(at, end, root);
    at = Append(at, end, "/tnd-test-config-");
    at = Append(at, end, d);
    static char exe[4096];
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    static char* environment[4096];
    std::size_t count = 0;
    for (char** e = envp; e && *e && count + 3 < sizeof environment / sizeof *environment; ++e)
        environment[count++] = *e;
    if (!at || length <= 0 || (envp && envp[count]))
        return; // no room: run on with the default folder rather than not at all
    exe[length] = '\0';
    environment[count++] = home;
    environment[count++] = const_cast<char*>(kOwned);
    environment[count] = nullptr;
    ::execve(exe, argv, environment);
}

__attribute__((section(".preinit_array"), used)) void (*const g_isolate)(int, char**, char**) = &IsolateSettings;

std::filesystem::path& OwnFolder() {
    static std::filesystem::path folder;
    return folder;
}

void RemoveOwnFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(OwnFolder(), ignored);
}

__attribute__((constructor)) void RemoveAtExit() {
    const char* owned = std::getenv("TND_TEST_CONFIG_OWNED");
    const char* home = std::getenv("TND_CONFIG_HOME");
    if (!owned || !home)
        return;
    ::unsetenv("TND_TEST_CONFIG_OWNED"); // processes this one starts keep the folder
    OwnFolder() = home;
    std::atexit(&RemoveOwnFolder);
}

} // namespace
