#pragma once

#include "win/Types.h"

#include <functional>
#include <string>

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

/// What a message box would show.
struct WinMessageBoxRequest {
    HWND owner = nullptr;
    std::wstring text;
    std::wstring caption;
    UINT type = MB_OK;
};

/// Answers a message box with the id of a button. Boxes never wait for a user: the host decides.
using WinMessageBoxHandler = std::function<int(const WinMessageBoxRequest&)>;

/// Installs the handler and answers the previous one. An empty handler restores the default, which
/// writes the caption and text to standard error and answers the default button.
WinMessageBoxHandler WinSetMessageBoxHandler(WinMessageBoxHandler handler);
/// The button a box of this type answers when nobody chooses (`MB_DEFBUTTONn` honoured).
int WinDefaultButton(UINT type);

int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
int AfxMessageBox(const wchar_t* text, UINT type = MB_OK, UINT helpId = 0);
