// zidez.cpp - ZIDEZ.DLL entry: registers the control classes as global
// classes when a process attaches and removes them when it detaches, and
// holds the library-wide functions.
#include "zidez/zidez.h"

static HINSTANCE ZidezInstance;
static int ZidezRowCacheLimit = 50;

static LRESULT CALLBACK ZidezPlaceholderProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    return DefWindowProcA(hwnd, msg, wp, lp);
}

static const char *const ZidezClassNames[] = {
    ZCLASS_BITMAPBUTTON, ZCLASS_PICTUREBOX, ZCLASS_SLIDERBAR,
    ZCLASS_SPINBUTTON, ZCLASS_CAPTIONBAR,
};

static BOOL ZidezRegisterClasses(HINSTANCE instance)
{
    for (const char *name : ZidezClassNames) {
        WNDCLASSA wc = {};
        wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ZidezPlaceholderProc;
        wc.cbWndExtra = 2 * sizeof(LONG_PTR);
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = name;
        if (!RegisterClassA(&wc))
            return FALSE;
    }
    return TRUE;
}

static void ZidezUnregisterClasses(HINSTANCE instance)
{
    for (const char *name : ZidezClassNames)
        UnregisterClassA(name, instance);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        ZidezInstance = instance;
        return ZidezRegisterClasses(instance);
    case DLL_PROCESS_DETACH:
        ZidezUnregisterClasses(instance);
        break;
    }
    return TRUE;
}

ZIDEZ_API BOOL WINAPI CrackCCMessage(HWND, UINT *, WPARAM *, LPARAM *)
{
    // Win32 messages arrive unpacked already: nothing to translate.
    return TRUE;
}

ZIDEZ_API void WINAPI EnableGroupButton(HWND dialog, int firstId, int lastId, int chosenId)
{
    for (int id = firstId; id <= lastId; ++id) {
        HWND button = GetDlgItem(dialog, id);
        if (button)
            SendMessageA(button, id == chosenId ? ZBM_LATCH : ZBM_RELEASE, 0, 0);
    }
}

ZIDEZ_API void WINAPI ZIDEZUpdateSystemColors(void)
{
}

ZIDEZ_API void WINAPI SetCCRowCacheLimit(int rows)
{
    if (rows > 0)
        ZidezRowCacheLimit = rows;
}
