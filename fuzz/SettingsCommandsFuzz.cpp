// The settings file as the library finds it at start, and the text commands a user types against it. The
// input is the file's text, a zero byte, then command lines (UTF-8, one a line). Every command answers a
// reply; whatever the commands store must read back from the file.
#include "wbx/SettingsStore.h"
#include "wbx/String16.h"
#include "wbx/TextCommand.h"
#include "win/MessageBox.h"
#include "win/Module.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

/// The library's settings file: in a folder of the fuzzer's own unless TND_CONFIG_HOME names one.
const std::filesystem::path& File() {
    static const std::filesystem::path file = [] {
        if (!std::getenv("TND_CONFIG_HOME")) {
            const auto folder =
                std::filesystem::temp_directory_path() / ("tnd-fuzz-commands-" + std::to_string(::getpid()));
            ::setenv("TND_CONFIG_HOME", folder.c_str(), 1);
        }
        WinSetMessageBoxHandler([](const WinMessageBoxRequest& request) { return WinDefaultButton(request.type); });
        // The commands are the library's; nothing here calls it directly, so it is loaded by name.
        if (!LoadLibraryW(L"TNData.dll"))
            std::abort();
        const std::filesystem::path path = WBxSettingsStore::Get().Path();
        std::filesystem::create_directories(path.parent_path());
        return path;
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& file = File();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = std::min(input.find('\0'), input.size());
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ignored))
        if (entry.path().filename().string().starts_with(file.filename().string())) // and the damaged ones
            std::filesystem::remove(entry.path(), ignored);
    std::ofstream(file, std::ios::binary).write(input.data(), static_cast<std::streamsize>(split));

    WBxSettingsStore& store = WBxSettingsStore::Get();
    (void)store.Reload();
    std::string_view commands = input.substr(std::min(split + 1, input.size()));
    while (!commands.empty()) {
        const std::size_t end = std::min(commands.find('\n'), commands.size());
        WBxString16 reply;
        WBxTextCommand::Run(WBxString16::FromUtf8(std::string(commands.substr(0, end))), reply);
        commands.remove_prefix(std::min(end + 1, commands.size()));
    }
    // Whatever the commands stored, the file they left reads again.
    if (store.LoadProblem().IsEmpty()) {
        WBxSettingsStore again(file.string());
        if (!again.LoadProblem().IsEmpty())
            std::abort();
    }
    return 0;
}
