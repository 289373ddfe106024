// zidezlink_win.cpp - ZIDEZ.DLL is loaded by name at start-up and its
// functions resolved then, so that a missing library is reported with a
// message instead of stopping the loader before the program runs.
#include "shell/zidezlink.h"
#include "zidez/zidez.h"

// Forwards four calls through function pointers that ZidezLoad fills and ZidezFree clears. Once
// either returns, the module handle and the pointers are all set or all null, so each wrapper
// tests just its own pointer.
static HMODULE ZidezModule;
static CrackCCMessageFn PCrackCCMessage;
static EnableGroupButtonFn PEnableGroupButton;
static ZIDEZUpdateSystemColorsFn PUpdateSystemColors;
static SetCCRowCacheLimitFn PSetCCRowCacheLimit;

template <typename Fn>
static bool ZidezResolve(Fn &out, const char *name)
{
    out = reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(ZidezModule, name)));
    return out != nullptr;
}

BOOL ZidezLoad(void)
{
    // A repeated call takes no second reference on the library, so one ZidezFree undoes it.
    if (ZidezModule)
        return TRUE;
    ZidezModule = LoadLibraryA(ZIDEZ_DLL_NAME);
    if (!ZidezModule)
        return FALSE;
    if (!ZidezResolve(PCrackCCMessage, "CrackCCMessage") ||
        !ZidezResolve(PEnableGroupButton, "EnableGroupButton") ||
        !ZidezResolve(PUpdateSystemColors, "ZIDEZUpdateSystemColors") ||
        !ZidezResolve(PSetCCRowCacheLimit, "SetCCRowCacheLimit")) {
        // Drops the pointers already resolved; a handle left set would make the next ZidezLoad
        // return TRUE with functions missing.
        ZidezFree();
        return FALSE;
    }
    return TRUE;
}

void ZidezFree(void)
{
    if (ZidezModule)
        FreeLibrary(ZidezModule);
    ZidezModule = nullptr;
    // Stale addresses would pass the wrappers' null tests and jump into unloaded code.
    PCrackCCMessage = nullptr;
    PEnableGroupButton = nullptr;
    PUpdateSystemColors = nullptr;
    PSetCCRowCacheLimit = nullptr;
}

BOOL CrackCCMessage(HWND window, UINT *message, WPARAM *wParam, LPARAM *lParam)
{
    // Without the library the answer is TRUE, and the message and its parameters stay unchanged.
    return PCrackCCMessage ? PCrackCCMessage(window, message, wParam, lParam) : TRUE;
}

void EnableGroupButton(HWND dialog, int firstId, int lastId, int chosenId)
{
    if (PEnableGroupButton)
        PEnableGroupButton(dialog, firstId, lastId, chosenId);
}

void ZIDEZUpdateSystemColors(void)
{
    if (PUpdateSystemColors)
        PUpdateSystemColors();
}

void SetCCRowCacheLimit(int rows)
{
    if (PSetCCRowCacheLimit)
        PSetCCRowCacheLimit(rows);
}
