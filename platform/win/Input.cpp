#include "win/Input.h"

#include "win/Module.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

struct Keys {
    std::mutex mutex;
    std::array<bool, 256> down{};
    std::array<bool, 256> toggled{};
};

Keys& TheKeys() {
    static auto* keys = new Keys;
    return *keys;
}

struct Memory {
    std::mutex mutex;
    std::map<void*, std::size_t> blocks;
};

Memory& TheMemory() {
    static auto* memory = new Memory;
    return *memory;
}

struct Clipboard {
    std::mutex mutex;
    bool open = false;
    std::map<UINT, HANDLE> data;
};

Clipboard& TheClipboard() {
    static auto* clipboard = new Clipboard;
    return *clipboard;
}

int Generic(int vk) {
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case 0xA4:
    case 0xA5: return VK_MENU;
    default: return -1;
    }
}

} // namespace

void WinSetKeyState(int vk, bool down) {
    if (vk < 0 || vk > 255)
        return;
    Keys& keys = TheKeys();
    std::lock_guard lock(keys.mutex);
    auto set = [&](int k) {
        const auto i = static_cast<std::size_t>(k);
        if (down && !keys.down[i])
            keys.toggled[i] = !keys.toggled[i];
        keys.down[i] = down;
    };
    set(vk);
    if (const int g = Generic(vk); g >= 0) {
        // The generic key is down while either side is.
        const int other = (vk & 1) ? vk - 1 : vk + 1;
        const bool either = down || keys.down[static_cast<std::size_t>(other)];
        const auto gi = static_cast<std::size_t>(g);
        if (either && !keys.down[gi])
            keys.toggled[gi] = !keys.toggled[gi];
        keys.down[gi] = either;
    }
}

short GetKeyState(int vk) {
    if (vk < 0 || vk > 255)
        return 0;
    Keys& keys = TheKeys();
    std::lock_guard lock(keys.mutex);
    const auto i = static_cast<std::size_t>(vk);
    return static_cast<short>((keys.down[i] ? kWinKeyDown : 0) | (keys.toggled[i] ? kWinKeyToggled : 0));
}

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p)
        return nullptr;
    if (flags & GMEM_ZEROINIT)
        std::memset(p, 0, bytes ? bytes : 1);
    std::lock_guard lock(TheMemory().mutex);
    TheMemory().blocks[p] = bytes;
    return p;
}

void* GlobalLock(HGLOBAL block) {
    std::lock_guard lock(TheMemory().mutex);
    return TheMemory().blocks.count(block) ? block : nullptr;
}

BOOL GlobalUnlock(HGLOBAL) { return FALSE; } // fixed blocks have no lock count

HGLOBAL GlobalFree(HGLOBAL block) {
    if (!block)
        return nullptr;
    {
        std::lock_guard lock(TheMemory().mutex);
        if (!TheMemory().blocks.erase(block)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return block;
        }
    }
    std::free(block);
    return nullptr;
}

std::size_t GlobalSize(HGLOBAL block) {
    std::lock_guard lock(TheMemory().mutex);
    auto it = TheMemory().blocks.find(block);
    return it == TheMemory().blocks.end() ? 0 : it->second;
}

BOOL OpenClipboard(HWND) {
    std::lock_guard lock(TheClipboard().mutex);
    if (TheClipboard().open)
        return FALSE;
    TheClipboard().open = true;
    return TRUE;
}

BOOL CloseClipboard() {
    std::lock_guard lock(TheClipboard().mutex);
    if (!TheClipboard().open) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    TheClipboard().open = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    std::map<UINT, HANDLE> old;
    {
        std::lock_guard lock(TheClipboard().mutex);
        if (!TheClipboard().open) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        old.swap(TheClipboard().data);
    }
    for (auto& [format, block] : old)
        GlobalFree(block);
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    if (!data || !GlobalSize(data)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HANDLE replaced = nullptr;
    {
        std::lock_guard lock(TheClipboard().mutex);
        if (!TheClipboard().open) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
        HANDLE& slot = TheClipboard().data[format];
        replaced = slot != data ? slot : nullptr;
        slot = data;
    }
    if (replaced)
        GlobalFree(replaced);
    return data;
}

HANDLE GetClipboardData(UINT format) {
    std::lock_guard lock(TheClipboard().mutex);
    if (!TheClipboard().open) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    auto it = TheClipboard().data.find(format);
    return it == TheClipboard().data.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    std::lock_guard lock(TheClipboard().mutex);
    return TheClipboard().data.count(format) ? TRUE : FALSE;
}
