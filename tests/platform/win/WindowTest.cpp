/*
 * Checks window classes, the message queue and parent links without showing a window. Each test
 * registers a class whose procedure records the messages it gets, creates windows of it and posts
 * or peeks messages. The record and the queue outlive a single test, so tests clear or drain what
 * they go on to compare.
 */
#include "win/Window.h"

#include "win/System.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Shared by all windows of the test classes. A test that compares it clears it first.
std::vector<UINT> g_seen;

// The message is recorded before the nested DestroyWindow, so a second WM_DESTROY for the same
// window would show up as an extra entry in g_seen.
LRESULT Recording(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    g_seen.push_back(message);
    if (message == WM_DESTROY)
        DestroyWindow(w); // a procedure may end its window again while it ends
    return DefWindowProcW(w, message, wParam, lParam);
}

// Keeps the name pointer without copying the text, so the name must outlive the object, as the
// literals here do. Windows of the class must be gone before the destructor runs, because a class
// with a living window cannot be unregistered.
struct TestClass {
    explicit TestClass(const wchar_t* name) : name(name) {
        WNDCLASSW wc;
        wc.lpfnWndProc = Recording;
        wc.lpszClassName = name;
        atom = RegisterClassW(&wc);
    }
    ~TestClass() { UnregisterClassW(name, nullptr); }
    const wchar_t* name;
    ATOM atom = 0;
};

// Removes messages without dispatching them, so leftovers from an earlier test are neither read
// nor acted on.
void Drain() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        ;
}

} // namespace

TEST(WinWindow, AHiddenWindowClosesThroughItsQueue) {
    Drain();
    const TestClass cls(L"WinWindowTest.Hidden");
    ASSERT_NE(cls.atom, 0);
    WNDCLASSW again;
    again.lpfnWndProc = Recording;
    again.lpszClassName = cls.name;
    EXPECT_EQ(RegisterClassW(&again), 0); // names are unique

    g_seen.clear();
    HWND w = CreateWindowExW(0, cls.name, nullptr, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 256, 256,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    // WM_CREATE reaches the procedure during creation, with no message loop running.
    EXPECT_EQ(g_seen, std::vector<UINT>{WM_CREATE});
    CRect client;
    ASSERT_TRUE(GetClientRect(w, &client));
    EXPECT_EQ(client, CRect(0, 0, 256, 256));
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_FALSE(UnregisterClassW(cls.name, nullptr)); // while a window of it lives

    ASSERT_TRUE(PostMessageW(w, WM_CLOSE, 0, 0));
    EXPECT_TRUE(IsWindow(w)); // posting does not wait
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, w, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_CLOSE);
    // Recording passes WM_CLOSE to the default procedure, which destroys the window, so WM_DESTROY
    // has been recorded by the time this returns.
    DispatchMessageW(&m);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_CREATE, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(PostMessageW(w, WM_USER, 0, 0));
    EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(WinWindow, PeekingForInputLeavesTheQueueAsItWas) {
    Drain();
    const TestClass cls(L"WinWindowTest.Input");
    HWND w = CreateWindowExW(0, cls.name, nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    PostMessageW(w, WM_USER + 1, 0, 0);
    PostMessageW(w, WM_LBUTTONDOWN, 1, 2);
    PostMessageW(w, WM_KEYDOWN, 3, 4);

    MSG m;
    // The input filter passes over WM_USER + 1 although it was posted first.
    ASSERT_TRUE(PeekMessageW(&m, w, 0, 0, PM_NOREMOVE | PM_QS_INPUT));
    EXPECT_EQ(m.message, WM_LBUTTONDOWN);
    ASSERT_TRUE(PeekMessageW(&m, w, 0, 0, PM_NOREMOVE | PM_QS_INPUT));
    EXPECT_EQ(m.message, WM_LBUTTONDOWN); // not removed
    EXPECT_EQ(GetQueueStatus(QS_SENDMESSAGE), 0u);
    EXPECT_EQ(GetQueueStatus(QS_INPUT) & 0xFFFF, QS_KEY | QS_MOUSEBUTTON);
    // The range picks the key message from behind the two others. Its wParam of 3 identifies it.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u);
    ASSERT_TRUE(PeekMessageW(&m, w, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1); // queue order kept
    // The mouse message is still queued at this point, which gives the next check something to
    // find if it were not dropped.
    DestroyWindow(w);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)); // a destroyed window's messages go with it
}

TEST(WinWindow, AViewFindsItsParentFrame) {
    const TestClass cls(L"WinWindowTest.Frame");
    HWND frame =
        CreateWindowExW(0, cls.name, L"Frame", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    HWND pane = CreateWindowExW(0, cls.name, nullptr, WS_CHILD, 0, 0, 400, 600, frame, nullptr, nullptr, nullptr);
    HWND view = CreateWindowExW(0, cls.name, nullptr, WS_CHILD, 0, 0, 400, 300, pane, nullptr, nullptr, nullptr);
    ASSERT_NE(CWnd::FromHandle(view), nullptr);
    // The search must climb past the pane, which is itself only a child window, to reach the
    // frame.
    EXPECT_EQ(CWnd::FromHandle(view)->GetParentFrame()->GetSafeHwnd(), frame);
    EXPECT_EQ(CWnd::FromHandle(frame)->GetParentFrame(), nullptr);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    DestroyWindow(frame);
    EXPECT_FALSE(IsWindow(view)); // children go with their parent
    EXPECT_EQ(CWnd::FromHandle(view), nullptr);
}
