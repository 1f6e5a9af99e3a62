// Linked into every test executable: tests never read or write the user's settings. Run by hand, outside
// ctest (which names a folder in the build tree), a test process gets a fresh folder of its own.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Before any static initialiser of the tests, so that nothing can open the settings first.
__attribute__((constructor(101))) void IsolateSettings() {
    if (std::getenv("TND_CONFIG_HOME"))
        return;
    std::error_code ignored;
    const std::string folder =
        (std::filesystem::temp_directory_path(ignored) / ("tnd-test-config-" + std::to_string(::getpid()))).string();
    ::setenv("TND_CONFIG_HOME", folder.c_str(), 1);
}

} // namespace
