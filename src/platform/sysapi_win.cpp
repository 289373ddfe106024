// sysapi_win.cpp - system services of sysapi.h on Windows.
#include "platform/sysapi.h"
#include "platform/columnbox.h"
#include <windows.h>
#include <cstring>

const u32 SysAccessDeniedCode = ERROR_ACCESS_DENIED;

u32 SysLastError(void)
{
    return GetLastError();
}

size_t SysErrorText(u32 code, char *out, size_t outSize)
{
    if (!outSize)
        return 0;
    out[0] = 0;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             out, (DWORD)outSize, nullptr);
    while (n > 0 && (out[n - 1] == '\n' || out[n - 1] == '\r' || out[n - 1] == ' '))
        out[--n] = 0;
    return n;
}

int SysMessageBox(PvHandle owner, const char *text, const char *caption, u32 style)
{
    // Lines of a label, tabs and a value: the system's box aligns them by
    // fixed tab stops of its font and cuts the longest; the column box
    // lines them up in its font.
    if (text && std::strchr(text, '\t') && (style & MB_TYPEMASK) == MB_OK)
        return SysColumnBox(owner, text, caption, style);
    return MessageBoxA((HWND)owner, text, caption, style);
}

u32 SysTickCount(void)
{
    return GetTickCount();
}
