#include "win/Window.h"

#include "win/Module.h"
#include "win/System.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct WinWindowRecord {
    std::wstring className;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    CRect rect;
    HWND parent = nullptr;
    bool alive = true;
    bool destroying = false;
    CWnd wnd;
};

namespace {

struct ClassRecord {
    WNDPROC proc = nullptr;
    ATOM atom = 0;
};

struct Windows {
    std::recursive_mutex mutex;
    std::map<std::wstring, ClassRecord> classes;
    ATOM nextAtom = 0xC000;
    // Records stay allocated after destruction so that a stale handle is recognised, never reused.
    std::vector<std::unique_ptr<WinWindowRecord>> windows;
    std::deque<MSG> queue;
};

Windows& State() {
    static auto* state = new Windows;
    return *state;
}

bool Alive(HWND w) {
    if (!w)
        return false;
    for (auto& r : State().windows)
        if (r.get() == w)
            return r->alive;
    return false;
}

UINT KindOf(UINT message) {
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST)
        return QS_KEY;
    if (message == WM_MOUSEMOVE)
        return QS_MOUSEMOVE;
    if (message > WM_MOUSEMOVE && message <= WM_MOUSELAST)
        return QS_MOUSEBUTTON;
    if (message == WM_TIMER)
        return QS_TIMER;
    if (message == WM_PAINT)
        return QS_PAINT;
    return QS_POSTMESSAGE;
}

bool IsDescendantOrSelf(HWND w, HWND ancestor) {
    for (HWND p = w; p; p = p->parent)
        if (p == ancestor)
            return true;
    return false;
}

} // namespace

ATOM RegisterClassW(const WNDCLASSW* wc) {
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(State().mutex);
    auto [it, added] = State().classes.emplace(wc->lpszClassName, ClassRecord{wc->lpfnWndProc, 0});
    if (!added) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    it->second.atom = State().nextAtom++;
    return it->second.atom;
}

BOOL UnregisterClassW(const wchar_t* className, HINSTANCE) {
    if (!className)
        return FALSE;
    std::lock_guard lock(State().mutex);
    auto it = State().classes.find(className);
    if (it == State().classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    for (auto& w : State().windows)
        if (w->alive && w->className == className) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    State().classes.erase(it);
    return TRUE;
}

HWND CreateWindowExW(DWORD, const wchar_t* className, const wchar_t*, DWORD style, int x, int y, int width, int height,
                     HWND parent, void*, HINSTANCE, void*) {
    HWND w = nullptr;
    {
        std::lock_guard lock(State().mutex);
        auto it = className ? State().classes.find(className) : State().classes.end();
        if (it == State().classes.end()) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        if (parent && !Alive(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        auto record = std::make_unique<WinWindowRecord>();
        record->className = className;
        record->proc = it->second.proc;
        record->style = style;
        if (x == CW_USEDEFAULT)
            x = y = 0;
        if (width == CW_USEDEFAULT) {
            width = 640;
            height = 480;
        }
        record->rect = CRect(x, y, x + std::max(width, 0), y + std::max(height, 0));
        record->parent = parent;
        record->wnd.m_hWnd = record.get();
        w = record.get();
        State().windows.push_back(std::move(record));
    }
    if (w->proc(w, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    return w;
}

BOOL DestroyWindow(HWND w) {
    std::vector<HWND> children;
    {
        std::lock_guard lock(State().mutex);
        if (!Alive(w)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (w->destroying)
            return TRUE; // asked again from its own WM_DESTROY
        w->destroying = true;
        for (auto& r : State().windows)
            if (r->alive && r->parent == w)
                children.push_back(r.get());
    }
    for (HWND c : children)
        DestroyWindow(c);
    w->proc(w, WM_DESTROY, 0, 0);
    std::lock_guard lock(State().mutex);
    w->alive = false;
    auto& q = State().queue;
    q.erase(std::remove_if(q.begin(), q.end(), [w](const MSG& m) { return m.hwnd == w; }), q.end());
    return TRUE;
}

BOOL IsWindow(HWND w) {
    std::lock_guard lock(State().mutex);
    return Alive(w) ? TRUE : FALSE;
}

LRESULT DefWindowProcW(HWND w, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE)
        DestroyWindow(w);
    return 0;
}

BOOL PostMessageW(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard lock(State().mutex);
    if (w && !Alive(w)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    State().queue.push_back(MSG{w, message, wParam, lParam, GetTickCount(), {}});
    return TRUE;
}

BOOL PeekMessageW(MSG* out, HWND w, UINT first, UINT last, UINT flags) {
    std::lock_guard lock(State().mutex);
    const UINT kinds = flags >> 16;
    auto& q = State().queue;
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (w && !IsDescendantOrSelf(it->hwnd, w))
            continue;
        if ((first || last) && (it->message < first || it->message > last))
            continue;
        if (kinds && !(KindOf(it->message) & kinds))
            continue;
        if (out)
            *out = *it;
        if (flags & PM_REMOVE)
            q.erase(it);
        return TRUE;
    }
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* m) {
    if (!m || !IsWindow(m->hwnd))
        return 0;
    return m->hwnd->proc(m->hwnd, m->message, m->wParam, m->lParam);
}

DWORD GetQueueStatus(UINT flags) {
    std::lock_guard lock(State().mutex);
    UINT kinds = 0;
    for (const auto& m : State().queue)
        kinds |= KindOf(m.message);
    kinds &= flags & ~QS_SENDMESSAGE;
    return (kinds << 16) | kinds;
}

BOOL GetClientRect(HWND w, CRect* rect) {
    std::lock_guard lock(State().mutex);
    if (!Alive(w) || !rect)
        return FALSE;
    *rect = CRect(0, 0, w->rect.Width(), w->rect.Height());
    return TRUE;
}

HWND GetParent(HWND w) {
    std::lock_guard lock(State().mutex);
    return Alive(w) ? w->parent : nullptr;
}

HWND SetParent(HWND w, HWND parent) {
    std::lock_guard lock(State().mutex);
    if (!Alive(w) || (parent && (!Alive(parent) || IsDescendantOrSelf(parent, w))))
        return nullptr;
    HWND old = w->parent;
    w->parent = parent;
    return old;
}

BOOL IsWindowVisible(HWND w) {
    std::lock_guard lock(State().mutex);
    if (!Alive(w))
        return FALSE;
    for (HWND p = w; p; p = p->parent)
        if (!(p->style & WS_VISIBLE))
            return FALSE;
    return TRUE;
}

BOOL ShowWindow(HWND w, int show) {
    std::lock_guard lock(State().mutex);
    if (!Alive(w))
        return FALSE;
    const BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    if (show == SW_HIDE)
        w->style &= ~WS_VISIBLE;
    else
        w->style |= WS_VISIBLE;
    return was;
}

CWnd* CWnd::FromHandle(HWND w) {
    std::lock_guard lock(State().mutex);
    return Alive(w) ? &w->wnd : nullptr;
}

CWnd* CWnd::GetParentFrame() const {
    std::lock_guard lock(State().mutex);
    if (!Alive(m_hWnd))
        return nullptr;
    for (HWND p = m_hWnd->parent; p; p = p->parent)
        if (p->alive && (p->style & WS_CAPTION) == WS_CAPTION)
            return &p->wnd;
    return nullptr;
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
