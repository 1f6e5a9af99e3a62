/*
 * Checks how modules are found, counted and released, and what they expose. Loading accepts
 * Windows names in any case and maps them to shared objects, or to a message file that carries
 * resources alone. The tests share one process and its loaded modules, so the exact counts of
 * loads and frees in the first test matter.
 */
#include "win/Module.h"

#include "win/ExtensionModule.h"
#include "win/Path.h"
#include "win/Utf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace {

// The cast is unchecked, so Fn must match the real signature of the export. A name that is not
// found gives a null pointer, which the tests assert against before they call it.
template <class Fn> Fn Export(HMODULE m, const char* name) { return reinterpret_cast<Fn>(GetProcAddress(m, name)); }

// Runs a body with the working directory somewhere that holds no module.
struct InEmptyFolder {
    InEmptyFolder() : saved(std::filesystem::current_path()) {
        std::filesystem::current_path(std::filesystem::temp_directory_path());
    }
    // Runs on an early return from a failed ASSERT too, so later tests start in the original
    // folder.
    ~InEmptyFolder() { std::filesystem::current_path(saved); }
    std::filesystem::path saved;
};

} // namespace

TEST(WinModule, LoadsByDllNameFromBesideTheLibraryAndRunsTheEntryOnce) {
    const InEmptyFolder elsewhere;
    HMODULE m = LoadLibraryW(L"wintestmodule.DLL");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(LoadLibraryW(L"WinTestModule.dll"), m);
    EXPECT_EQ(LoadLibraryW(L"libWinTestModule.so"), m); // a shared object by its own name
    auto attaches = Export<int (*)()>(m, "WinTestModuleAttaches");
    auto instance = Export<HINSTANCE (*)()>(m, "WinTestModuleInstance");
    ASSERT_NE(attaches, nullptr);
    ASSERT_NE(instance, nullptr);
    // Three loads by three spellings have run the entry once.
    EXPECT_EQ(attaches(), 1);
    EXPECT_EQ(instance(), m);
    EXPECT_EQ(GetModuleHandleW(L"WinTestModule.dll"), m);

    // Only the module's own exports: not those of the libraries it links.
    EXPECT_EQ(GetProcAddress(m, "malloc"), nullptr);
    EXPECT_EQ(GetProcAddress(m, "NoSuchExport"), nullptr);

    // Freed to zero, it stays mapped: its code can still be called.
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_TRUE(FreeLibrary(m));
    // The three loads above are balanced by three frees. GetModuleHandleW took no reference, so a
    // fourth free has nothing left to release.
    EXPECT_FALSE(FreeLibrary(m));
    EXPECT_EQ(attaches(), 1);
    const std::wstring path = WinGetModuleFileName(m);
    EXPECT_TRUE(path.ends_with(L"/libWinTestModule.so")) << WinNarrowUtf8(path);
}

TEST(WinModule, FailsForMissingModulesRefusingEntriesAndTheWorkingDirectory) {
    EXPECT_EQ(LoadLibraryW(L"NoSuchModule.dll"), nullptr);
    // The two failures differ: here no file was found, while the refusing module below is found
    // but its entry declines.
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryW(L"WinRefusingModule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
    EXPECT_EQ(LoadLibraryW(L""), nullptr);

    // A module in the working directory is not found by its bare name, but is by its path.
    const auto folder = std::filesystem::temp_directory_path() / ("win-module-test-" + std::to_string(::getpid()));
    // The process id in the name keeps test processes that run at the same time apart.
    std::filesystem::create_directories(folder);
    // The copy gets a new name because a bare WinTestModule.dll would be found beside the library
    // and prove nothing about the working directory.
    std::filesystem::copy_file(WinLibraryFolder() + "/libWinTestModule.so", folder / "libCwdModule.so",
                               std::filesystem::copy_options::overwrite_existing);
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    EXPECT_EQ(LoadLibraryW(L"CwdModule.dll"), nullptr);
    // Restored before the next load, so that only the full path can lead to the module.
    std::filesystem::current_path(saved);
    // The upper-case name, the backslash and the .dll ending must still reach libCwdModule.so.
    const std::wstring full = WinWidenUtf8(folder.string()) + L"\\CWDMODULE.dll";
    HMODULE m = LoadLibraryW(full.c_str());
    EXPECT_NE(m, nullptr);
    std::filesystem::remove_all(folder);
}

TEST(WinModule, KnowsLinkedModulesAndTheMainProgram) {
    HMODULE self = GetModuleHandleW(nullptr);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(GetModuleHandleW(nullptr), self);
    HMODULE win = GetModuleHandleW(L"WIN.dll");
    ASSERT_NE(win, nullptr);
    EXPECT_NE(win, self);
    EXPECT_TRUE(WinAttachModule(win));
    wchar_t buffer[8];
    // The buffer holds seven characters and the terminator, so a longer path is cut to fit.
    EXPECT_EQ(GetModuleFileNameW(win, buffer, 8), 7u);
    EXPECT_EQ(buffer[7], L'\0');
    EXPECT_EQ(GetModuleHandleW(L"NotLoaded.dll"), nullptr);
}

TEST(WinModule, AResourceLibraryMayBeAMessageFileAlone) {
    HMODULE res = LoadLibraryW(L"WinTestRes.dll");
    ASSERT_NE(res, nullptr);
    EXPECT_TRUE(WinModuleResourceFile(res).ends_with("/WinTestRes.msg"));
    EXPECT_EQ(GetProcAddress(res, "DllMain"), nullptr);
    EXPECT_EQ(GetModuleHandleW(L"WinTestRes.dll"), res);

    AFX_EXTENSION_MODULE ext;
    ASSERT_TRUE(AfxInitExtensionModule(ext, GetModuleHandleW(L"win.dll")));
    // Set before the object below is constructed, so that its entry in the chain carries res and
    // not the handle of win.dll.
    ext.hResource = res;
    // Constructing the object puts it at the front of the resource chain. No pointer is kept here:
    // AfxTermExtensionModule takes it out again.
    new CDynLinkLibrary(ext);
    ASSERT_FALSE(AfxResourceChain().empty());
    EXPECT_EQ(AfxResourceChain().front(), res);
    AfxTermExtensionModule(ext);
    for (HMODULE m : AfxResourceChain())
        EXPECT_NE(m, res);
    EXPECT_TRUE(AfxFreeLibrary(res));
}
