#pragma once

#include "win/Rect.h"
#include "win/Types.h"

// Windows are off-screen: each has a class, a size, a parent and a place in the one message queue of the
// process, which the host feeds with `PostMessageW` (input included) and drains with `PeekMessageW` and
// `DispatchMessageW`. Nothing is drawn on a screen; a draw target binds to a window only by its size.

using ATOM = WORD;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSW {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    void* hIcon = nullptr;
    void* hCursor = nullptr;
    void* hbrBackground = nullptr;
    const wchar_t* lpszMenuName = nullptr;
    const wchar_t* lpszClassName = nullptr;
};

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    CPoint pt;
};

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_MOUSELAST = 0x020E;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
/// A window with a caption is a frame: `CWnd::GetParentFrame` stops at it.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;
inline constexpr UINT QS_KEY = 0x0001;
inline constexpr UINT QS_MOUSEMOVE = 0x0002;
inline constexpr UINT QS_MOUSEBUTTON = 0x0004;
inline constexpr UINT QS_POSTMESSAGE = 0x0008;
inline constexpr UINT QS_TIMER = 0x0010;
inline constexpr UINT QS_PAINT = 0x0020;
inline constexpr UINT QS_SENDMESSAGE = 0x0040;
inline constexpr UINT QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
inline constexpr UINT QS_INPUT = QS_MOUSE | QS_KEY | 0x0400;
inline constexpr UINT QS_ALLINPUT = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_SENDMESSAGE | 0x0080;
/// With `PeekMessageW`: only messages of these kinds (`PM_QS_INPUT`: keyboard and mouse).
inline constexpr UINT PM_QS_INPUT = QS_INPUT << 16;
inline constexpr UINT PM_QS_POSTMESSAGE = (QS_POSTMESSAGE | 0x0080 | QS_TIMER) << 16;

inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
inline constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;

/// 0 when the class name is empty or taken.
ATOM RegisterClassW(const WNDCLASSW* windowClass);
/// Fails while windows of the class exist.
BOOL UnregisterClassW(const wchar_t* className, HINSTANCE instance);
/// Sends WM_CREATE to the class's procedure; a -1 answer fails the creation. `CW_USEDEFAULT` sizes give
/// 640 × 480. A failure answers null.
HWND CreateWindowExW(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x, int y,
                     int width, int height, HWND parent, void* menu, HINSTANCE instance, void* param);
/// Destroys the children first, sends WM_DESTROY and drops the window's queued messages.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
/// WM_CLOSE destroys the window; everything else answers 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// Queues a message for the window (null: for the thread); any thread may post.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// The first queued message for the window (null: any) within [first, last] (both 0: all) and of the
/// kinds the high word of `flags` names (none: all); PM_REMOVE takes it out of the queue.
BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT flags);
/// Hands the message to its window's procedure.
LRESULT DispatchMessageW(const MSG* message);
/// The kinds of messages in the queue (low word: all queued, high word: the same) within `flags`.
/// Messages are never sent across threads, so QS_SENDMESSAGE is never reported.
DWORD GetQueueStatus(UINT flags);

/// Client area: (0, 0) to the size.
BOOL GetClientRect(HWND window, CRect* rect);
HWND GetParent(HWND window);
/// Answers the former parent; null also for a top-level window, or when the window or parent is not
/// valid (or the parent lies below the window).
HWND SetParent(HWND window, HWND parent);
BOOL IsWindowVisible(HWND window);
BOOL ShowWindow(HWND window, int show);
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

/// The framework's view of a window; one per window, owned by it.
class CWnd {
public:
    HWND m_hWnd = nullptr;

    /// Null for a null or destroyed handle.
    static CWnd* FromHandle(HWND window);
    HWND GetSafeHwnd() const { return m_hWnd; }
    /// The nearest ancestor that is a frame (has `WS_CAPTION`); null when there is none.
    CWnd* GetParentFrame() const;
    CWnd* GetParent() const;
    void GetClientRect(CRect* rect) const { ::GetClientRect(m_hWnd, rect); }
};
