#include "win/Module.h"

#include "win/Path.h"
#include "win/Utf.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

struct WinModuleRecord {
    std::string path; // real path of the shared object, or of the message file of a resource-only module
    void* handle = nullptr;
    int loads = 0;
    bool attached = false;
    std::string resourceFile;
    const char* linkName = nullptr; // the loader's name of the object, to tell its own symbols apart
};

namespace {

thread_local DWORD t_lastError = 0;

struct ModuleTable {
    std::recursive_mutex mutex;
    std::vector<std::unique_ptr<WinModuleRecord>> records;
    std::vector<WinModuleRecord*> attachOrder;
};

// Made on first use and never destroyed: modules are detached by exit handlers.
ModuleTable& Table() {
    static auto* table = new ModuleTable;
    return *table;
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    std::string out = real ? real : path;
    std::free(real);
    return out;
}

std::string Lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

struct Candidates {
    std::string folder;
    std::vector<std::string> files; // shared-object names to try, in order
    std::string stem;
};

Candidates Resolve(const wchar_t* name) {
    std::string text = WinNarrowUtf8(name);
    for (auto& c : text)
        if (c == '\\')
            c = '/';
    Candidates out;
    const auto slash = text.rfind('/');
    std::string file = slash == std::string::npos ? text : text.substr(slash + 1);
    if (slash == std::string::npos) {
        out.folder = WinLibraryFolder();
    } else {
        std::string folder = text.substr(0, slash);
        if (folder.empty())
            folder = "/";
        else if (folder.front() != '/')
            folder = WinLibraryFolder() + "/" + folder;
        out.folder = WinNativePath(WinWidenUtf8(folder));
    }
    std::string stem = file;
    if (Lower(stem).ends_with(".dll")) {
        stem.resize(stem.size() - 4);
        out.files = {"lib" + stem + ".so", stem + ".so"};
    } else {
        out.files = {file, "lib" + file + ".so", file + ".so"}; // a shared object named as it is
    }
    out.stem = stem;
    return out;
}

std::string FindFile(const std::string& folder, const std::string& file) {
    const std::string path = WinNativePath(WinWidenUtf8(folder + "/" + file));
    return IsFile(path) ? RealPath(path) : std::string();
}

WinModuleRecord* FindRecord(const std::string& path) {
    for (auto& r : Table().records)
        if (r->path == path)
            return r.get();
    return nullptr;
}

WinModuleRecord* AddRecord(std::string path, void* handle, const Candidates& names) {
    auto record = std::make_unique<WinModuleRecord>();
    record->path = std::move(path);
    record->handle = handle;
    link_map* map = nullptr;
    if (handle && ::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map)
        record->linkName = map->l_name;
    record->resourceFile = FindFile(names.folder, names.stem + ".msg");
    if (record->resourceFile.empty() && handle) {
        // A linked module lies where it lies: look beside it too.
        const auto slash = record->path.rfind('/');
        record->resourceFile = FindFile(record->path.substr(0, slash), names.stem + ".msg");
    }
    Table().records.push_back(std::move(record));
    return Table().records.back().get();
}

bool IsModule(HMODULE m) {
    for (auto& r : Table().records)
        if (r.get() == m)
            return true;
    return false;
}

void DetachLast() {
    ModuleTable& table = Table();
    WinModuleRecord* record = nullptr;
    {
        std::lock_guard lock(table.mutex);
        if (table.attachOrder.empty())
            return;
        record = table.attachOrder.back();
        table.attachOrder.pop_back();
    }
    if (auto* entry = reinterpret_cast<WinModuleEntry>(GetProcAddress(record, "DllMain")))
        entry(record, DLL_PROCESS_DETACH, nullptr);
    record->attached = false;
}

BOOL Attach(WinModuleRecord* record) {
    if (record->attached || !record->handle)
        return TRUE;
    if (auto* entry = reinterpret_cast<WinModuleEntry>(GetProcAddress(record, "DllMain"))) {
        if (!entry(record, DLL_PROCESS_ATTACH, nullptr)) {
            SetLastError(ERROR_DLL_INIT_FAILED);
            return FALSE;
        }
        record->attached = true;
        Table().attachOrder.push_back(record);
        std::atexit(DetachLast);
    } else {
        record->attached = true;
    }
    return TRUE;
}

struct LoadedSearch {
    std::vector<std::string> names; // lower case
    std::string found;
};

int VisitLoaded(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<LoadedSearch*>(data);
    if (!info->dlpi_name || !*info->dlpi_name)
        return 0;
    std::string path = info->dlpi_name;
    const auto slash = path.rfind('/');
    const std::string base = Lower(slash == std::string::npos ? path : path.substr(slash + 1));
    for (auto& n : search->names)
        if (base == n) {
            search->found = RealPath(path);
            return 1;
        }
    return 0;
}

std::string MainProgramPath() { return RealPath("/proc/self/exe"); }

} // namespace

HMODULE LoadLibraryW(const wchar_t* name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard lock(Table().mutex);
    const Candidates names = Resolve(name);
    for (const auto& file : names.files) {
        const std::string path = FindFile(names.folder, file);
        if (path.empty())
            continue;
        WinModuleRecord* record = FindRecord(path);
        if (!record) {
            void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle)
                continue;
            record = AddRecord(path, handle, names);
        }
        if (!Attach(record))
            return nullptr;
        ++record->loads;
        return record;
    }
    // A resource library of messages only.
    const std::string messages = FindFile(names.folder, names.stem + ".msg");
    if (!messages.empty()) {
        WinModuleRecord* record = FindRecord(messages);
        if (!record) {
            record = AddRecord(messages, nullptr, names);
            record->resourceFile = messages;
        }
        ++record->loads;
        return record;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
    std::lock_guard lock(Table().mutex);
    if (!IsModule(module) || module->loads <= 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    --module->loads;
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (!module || !name || !module->handle) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = ::dlsym(module->handle, name);
    Dl_info info{};
    // dlsym also searches the module's dependencies; only the module's own exports count (the main
    // program's handle stands for the whole process).
    if (symbol && module->linkName && *module->linkName && ::dladdr(symbol, &info) &&
        (!info.dli_fname || std::strcmp(info.dli_fname, module->linkName) != 0))
        symbol = nullptr;
    if (!symbol)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(symbol);
}

HMODULE GetModuleHandleW(const wchar_t* name) {
    std::lock_guard lock(Table().mutex);
    if (!name) {
        const std::string path = MainProgramPath();
        if (auto* r = FindRecord(path))
            return r;
        auto* r = AddRecord(path, ::dlopen(nullptr, RTLD_NOW), Candidates{});
        r->attached = true;
        return r;
    }
    const Candidates names = Resolve(name);
    const std::string text = WinNarrowUtf8(name);
    const bool bare = text.find_first_of("/\\") == std::string::npos;
    std::string path;
    if (bare) {
        LoadedSearch search;
        for (auto& f : names.files)
            search.names.push_back(Lower(f));
        ::dl_iterate_phdr(VisitLoaded, &search);
        path = search.found;
    } else {
        for (const auto& file : names.files)
            if (!(path = FindFile(names.folder, file)).empty())
                break;
    }
    if (path.empty()) {
        // A resource-only module is "in the process" once loaded.
        for (auto& r : Table().records)
            if (!r->handle && r->loads > 0 && Lower(r->path).ends_with("/" + Lower(names.stem) + ".msg"))
                return r.get();
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (auto* r = FindRecord(path))
        return r;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return AddRecord(path, handle, names);
}

std::wstring WinGetModuleFileName(HMODULE module) {
    if (!module)
        module = GetModuleHandleW(nullptr);
    std::lock_guard lock(Table().mutex);
    if (!IsModule(module))
        return {};
    return WinWidenUtf8(module->path);
}

DWORD GetModuleFileNameW(HMODULE module, wchar_t* buffer, DWORD size) {
    if (!buffer || size == 0)
        return 0;
    const std::wstring path = WinGetModuleFileName(module);
    if (path.empty()) {
        buffer[0] = 0;
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const std::size_t n = std::min<std::size_t>(path.size(), size - 1);
    path.copy(buffer, n);
    buffer[n] = 0;
    return static_cast<DWORD>(n);
}

BOOL DisableThreadLibraryCalls(HMODULE module) { return module ? TRUE : FALSE; }

BOOL WinAttachModule(HMODULE module) {
    std::lock_guard lock(Table().mutex);
    if (!IsModule(module))
        return FALSE;
    return Attach(module);
}

std::string WinModuleResourceFile(HMODULE module) {
    std::lock_guard lock(Table().mutex);
    return IsModule(module) ? module->resourceFile : std::string();
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }
