#include "win/MessageBox.h"

#include "win/Utf.h"

#include <cstdio>
#include <mutex>

namespace {

struct Boxes {
    std::mutex mutex;
    WinMessageBoxHandler handler;
};

Boxes& TheBoxes() {
    static auto* boxes = new Boxes;
    return *boxes;
}

int ToStandardError(const WinMessageBoxRequest& r) {
    const std::string caption = WinNarrowUtf8(r.caption);
    const std::string text = WinNarrowUtf8(r.text);
    std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
    return WinDefaultButton(r.type);
}

} // namespace

WinMessageBoxHandler WinSetMessageBoxHandler(WinMessageBoxHandler handler) {
    std::lock_guard lock(TheBoxes().mutex);
    std::swap(TheBoxes().handler, handler);
    return handler;
}

int WinDefaultButton(UINT type) {
    static constexpr int kButtons[][3] = {
        {IDOK, IDOK, IDOK},      {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
    };
    const UINT kind = type & 0xF;
    const UINT which = (type >> 8) & 0xF;
    if (kind > 5)
        return IDOK;
    return kButtons[kind][which > 2 ? 0 : which];
}

int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    WinMessageBoxRequest request{owner, text ? text : L"", caption ? caption : L"", type};
    WinMessageBoxHandler handler;
    {
        std::lock_guard lock(TheBoxes().mutex);
        handler = TheBoxes().handler;
    }
    return handler ? handler(request) : ToStandardError(request);
}

int AfxMessageBox(const wchar_t* text, UINT type, UINT) { return MessageBoxW(nullptr, text, L"", type); }
