#pragma once

#include "win/Types.h"

#include <cstddef>

// Key state and the clipboard live in the process: the host tells the key state, and the clipboard holds
// what was put on it until it is emptied.

inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;

/// The host reports a key (virtual-key code 0-255) going down or up. A left or right Shift, Control or
/// Alt also moves the generic key.
void WinSetKeyState(int virtualKey, bool down);
/// `kWinKeyDown` (a negative answer) while the key is down, `kWinKeyToggled` flipped by each press.
short GetKeyState(int virtualKey);
inline constexpr unsigned kWinKeyDown = 0x8000;
inline constexpr unsigned kWinKeyToggled = 0x0001;

using HGLOBAL = void*;
using HANDLE = void*;
inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
/// A block whose handle is its address (every block is fixed here); null on failure.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
/// Null on success, the block back when it was not one.
HGLOBAL GlobalFree(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_UNICODETEXT = 13;
inline constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;

/// Fails while the clipboard is open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
/// Frees what the clipboard holds; it must be open.
BOOL EmptyClipboard();
/// The clipboard takes the block (from `GlobalAlloc`) and frees it when emptied. It must be open.
HANDLE SetClipboardData(UINT format, HANDLE data);
/// The block of that format, still owned by the clipboard; null when none. It must be open.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
