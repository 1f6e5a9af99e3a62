// Any file is either read or kept aside whole; what was read is saved, and the saved file reads again.
#include "wbx/Registry.h"
#include "wbx/SettingsStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = "/tmp/tnd-fuzz-settings-" + std::to_string(::getpid());
    static const std::string path = folder + "/settings.xml";
    ::mkdir(folder.c_str(), 0700);
    ::unlink((path + ".damaged").c_str());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    WBxSettingsStore store(path);
    if (!store.LoadProblem().IsEmpty()) {
        if (Contents(path + ".damaged") != std::string(reinterpret_cast<const char*>(data), size))
            std::abort(); // a damaged file must be kept as it was
        return 0;
    }
    // Force a save of what was read, then read it again: the text must not change.
    WBxSettingsNode* key = nullptr;
    bool created = false;
    if (!store.CreateKey(store.RegistryRoot(), L"fuzz", key, created).IsOk())
        return 0;
    WBxSettingsStore again(path);
    if (!again.LoadProblem().IsEmpty())
        std::abort();
    WBxSettingsNode* same = nullptr;
    if (!again.CreateKey(again.RegistryRoot(), L"fuzz", same, created).IsOk() || created)
        std::abort();
    if (!again.SetValue(*same, L"probe", WBxSettingsValue{}).IsOk())
        std::abort();
    return 0;
}
