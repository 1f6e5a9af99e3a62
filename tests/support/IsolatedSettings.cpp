// Linked into every test executable: tests never read or write the user's settings, and every test process
// starts from a fresh settings folder of its own, which it removes when it ends. The folder lies under
// `$TND_TEST_CONFIG_ROOT` (ctest names one in the build tree), else in the temporary folder. A
// `TND_CONFIG_HOME` set by hand is used as it is, and kept.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path& OwnFolder() {
    static std::filesystem::path folder;
    return folder;
}

void RemoveOwnFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(OwnFolder(), ignored);
}

// Before any static initialiser of the tests, so that nothing can open the settings first.
__attribute__((constructor(101))) void IsolateSettings() {
    if (std::getenv("TND_CONFIG_HOME"))
        return;
    std::error_code ignored;
    const char* root = std::getenv("TND_TEST_CONFIG_ROOT");
    const std::filesystem::path base =
        root && *root ? std::filesystem::path(root) : std::filesystem::temp_directory_path(ignored);
    OwnFolder() = base / ("tnd-test-config-" + std::to_string(::getpid()));
    std::filesystem::remove_all(OwnFolder(), ignored);
    ::setenv("TND_CONFIG_HOME", OwnFolder().c_str(), 1);
    std::atexit(&RemoveOwnFolder);
}

} // namespace
