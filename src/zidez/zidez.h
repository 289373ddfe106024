// zidez.h - interface of ZIDEZ.DLL, the custom-control library.
//
// The library registers five global window classes when it loads and
// exports four functions. The program resolves the functions by name at
// start-up (zidezlink_win.cpp), so that a missing library is reported
// instead of stopping the loader.
#pragma once
#include <windows.h>

#define ZIDEZ_DLL_NAME "ZIDEZ.DLL"

#define ZCLASS_BITMAPBUTTON "Bitmap Button Class"
#define ZCLASS_PICTUREBOX   "Picture Box Class"
#define ZCLASS_SLIDERBAR    "Sliderbar Class"
#define ZCLASS_SPINBUTTON   "Spin Button Class"
#define ZCLASS_CAPTIONBAR   "Tiny Caption Bar Class"

// Messages understood by the controls.
enum ZidezMessage {
    ZBM_SETPICTURE   = 1124,  // bitmap button: set its picture
    ZBM_LATCH        = 1125,  // bitmap button: latch pressed
    ZBM_RELEASE      = 1126,  // bitmap button: release
    ZBM_GREY         = 1127,  // bitmap button: disable
    ZBM_ENABLE       = 1128,  // bitmap button: enable
    ZCM_SETVALUETEXT = 1129,  // any control: set its value text (lParam text)
    ZCB_ROLLUP       = 1224,  // caption bar: roll up
    ZCB_ROLLDOWN     = 1225,  // caption bar: roll down
    ZCB_SETTEXT      = 1226,  // caption bar: set its text
    ZCB_ISROLLEDUP   = 1227,  // caption bar: 1 when rolled up
    ZCB_RELEASEMENU  = 1228,  // caption bar: give up its menu
    ZCB_SETMENUBAR   = 1229,  // caption bar: take a menu bar
    ZCB_SETMENUOWNER = 1230,  // caption bar: window that receives its menu commands
    ZSM_SETMAX       = 1323,  // slider, spin: set maximum
    ZSM_SETMIN       = 1324,  // slider, spin: set minimum
    ZSM_SETVALUE     = 1325,  // slider, spin: set value (lParam points at it; wParam 4: silently)
    ZSM_GETVALUE     = 1326,  // slider, spin: answers a pointer to the value
    ZSM_DISABLE      = 1327,
    ZSM_ENABLE       = 1328,
    ZSM_INTMODE      = 1330,  // spin: integer mode
    ZSM_DECIMALMODE  = 1331,  // spin: decimal mode (wParam 1)
    ZSM_SETDECIMALS  = 1332,  // spin: number of decimals
    ZSM_SETSTEP      = 1333,  // spin: step (wParam 1)
    ZPM_SETPICTURE   = 1424,  // picture box: show a picture; slider: set its colour
};

// Notification codes (high word of WM_COMMAND's wParam).
enum ZidezNotify {
    ZN_DBLCLK        = 5,
    ZN_PRESSED       = 1000,
    ZN_VALUECHANGED  = 1001,
    ZN_GROUPSTATE    = 1002,
    ZN_CLICKED       = 1003,
    ZN_PICLDOWN      = 2424,
    ZN_PICRDOWN      = 2427,
    ZN_PICLUP        = 2428,
    ZN_PICRUP        = 2430,
    ZN_PIC2431       = 2431,
    ZN_PICMOVE       = 2435,
};

#ifdef ZIDEZ_BUILD
#define ZIDEZ_API extern "C" __declspec(dllexport)
#else
#define ZIDEZ_API extern "C" __declspec(dllimport)
#endif

typedef BOOL (WINAPI *CrackCCMessageFn)(HWND window, UINT *message, WPARAM *wParam, LPARAM *lParam);
typedef void (WINAPI *EnableGroupButtonFn)(HWND dialog, int firstId, int lastId, int chosenId);
typedef void (WINAPI *ZIDEZUpdateSystemColorsFn)(void);
typedef void (WINAPI *SetCCRowCacheLimitFn)(int rows);

#ifdef ZIDEZ_BUILD
ZIDEZ_API BOOL WINAPI CrackCCMessage(HWND window, UINT *message, WPARAM *wParam, LPARAM *lParam);
ZIDEZ_API void WINAPI EnableGroupButton(HWND dialog, int firstId, int lastId, int chosenId);
ZIDEZ_API void WINAPI ZIDEZUpdateSystemColors(void);
ZIDEZ_API void WINAPI SetCCRowCacheLimit(int rows);
#endif
