// zidez.h - interface of ZIDEZ.DLL, the custom-control library.
//
// The library registers five global window classes when it loads (usable
// from every thread of the process) and exports four functions. The program
// resolves the functions by name at start-up (zidezlink_win.cpp), so that a
// missing library is reported instead of stopping the loader.
//
// Every control tells its parent about user actions with WM_COMMAND:
// the control id in the low word of wParam, the notification code (ZN_...)
// in the high word, and in lParam the control's window - except the picture
// box, which puts the mouse point there (client coordinates, x in the low
// and y in the high 16 bits, signed).
#pragma once
#include <windows.h>
#include <stdint.h>

#define ZIDEZ_DLL_NAME "ZIDEZ.DLL"

#define ZCLASS_BITMAPBUTTON "Bitmap Button Class"
#define ZCLASS_PICTUREBOX   "Picture Box Class"
#define ZCLASS_SLIDERBAR    "Sliderbar Class"
#define ZCLASS_SPINBUTTON   "Spin Button Class"
#define ZCLASS_CAPTIONBAR   "Tiny Caption Bar Class"

// Window texts:
//  - bitmap button: the name of a bitmap resource of the module that
//    creates the button (the hInstance given to CreateWindow or to the
//    dialog); the text itself is drawn when there is no such bitmap;
//  - slider and spin button: "min max step [buddy]", numbers separated by
//    blanks; buddy is the id of a sibling edit control that shows the value.
//    A spin button without a buddy shows its value in an edit of its own.
//    A number written with a decimal point puts a spin button into decimal
//    mode with as many decimals;
//  - caption bar: its title, or "CaptionBarMenus" N title: the title, with
//    popup N (counted from 0) of the menu resource "CAPTIONBARMENUS" of the
//    creating module as the bar's menu.
#define ZCAPTION_MENU_PREFIX   "CaptionBarMenus"
#define ZCAPTION_MENU_RESOURCE "CAPTIONBARMENUS"

// Messages understood by the controls. Bitmap buttons, sliders and spin
// buttons take both grey/enable pairs (1127/1128 and 1327/1328).
enum ZidezMessage {
    ZBM_SETPICTURE   = 1124,  // bitmap button: show this bitmap (wParam, or lParam when wParam is 0;
                              //   0 in both goes back to the resource picture); the caller keeps
                              //   ownership; answers the previous one
    ZBM_LATCH        = 1125,  // bitmap button: latch it pressed
    ZBM_RELEASE      = 1126,  // bitmap button: release the latch
    ZBM_GREY         = 1127,  // bitmap button, slider, spin: disable
    ZBM_ENABLE       = 1128,  // bitmap button, slider, spin: enable
    ZCM_SETVALUETEXT = 1129,  // any control: set its value text (lParam: text). Bitmap button:
                              //   drawn over its picture; slider, spin: the text is read as the new
                              //   value; picture box and caption bar: their text
    ZCB_ROLLUP       = 1224,  // caption bar: shrink the parent window to the bar (notifies ZN_ROLLEDUP)
    ZCB_ROLLDOWN     = 1225,  // caption bar: give the parent its height back (notifies ZN_ROLLEDDOWN)
    ZCB_SETTEXT      = 1226,  // caption bar: set its text (lParam), as WM_SETTEXT
    ZCB_ISROLLEDUP   = 1227,  // caption bar: answers 1 when rolled up
    ZCB_RELEASEMENU  = 1228,  // caption bar: answers its menu and keeps none
    ZCB_SETMENUBAR   = 1229,  // caption bar: show this menu (lParam, or wParam; the caller keeps it):
                              //   a menu bar is offered as a popup of its items; the bar's own
                              //   popup (from ZCB_RELEASEMENU) given back is shown as it is
    ZCB_SETMENUOWNER = 1230,  // caption bar: window that gets its menu commands (lParam, or
                              //   wParam; none: the parent)
    ZSM_SETMAX       = 1323,  // slider, spin: set maximum (lParam: i32*; spin in decimal mode: double*)
    ZSM_SETMIN       = 1324,  // slider, spin: set minimum (as ZSM_SETMAX)
    ZSM_SETVALUE     = 1325,  // slider, spin: set value (as ZSM_SETMAX; wParam ZSV_SILENT: no notification)
    ZSM_GETVALUE     = 1326,  // slider, spin: answers a pointer to the value (i32*, or double* for a
                              //   spin in decimal mode), valid while the control lives
    ZSM_DISABLE      = 1327,  // slider, spin (and bitmap button): disable
    ZSM_ENABLE       = 1328,  // slider, spin (and bitmap button): enable
    ZSM_INTMODE      = 1330,  // spin: integer mode
    ZSM_DECIMALMODE  = 1331,  // spin: decimal mode (values are doubles)
    ZSM_SETDECIMALS  = 1332,  // spin: number of decimals shown (lParam: count, 0..9)
    ZSM_SETSTEP      = 1333,  // spin: arrow step (lParam: i32*; in decimal mode double*)
    ZPM_SETPICTURE   = 1424,  // picture box: copy and show a picture (lParam: PictureImage*),
                              //   answers 1, or 0 for an unusable record (the old picture stays);
                              //   slider: colour of its filled track (lParam: COLORREF)
};

enum { ZSV_SILENT = 4 };      // wParam of ZSM_SETVALUE: set without notifying

// Notification codes (high word of WM_COMMAND's wParam).
enum ZidezNotify {
    ZN_DBLCLK        = 5,     // bitmap button: double click
    ZN_PRESSED       = 1000,  // bitmap button: mouse button (or space) went down on it
    ZN_ROLLEDUP      = 1000,  // caption bar: rolled up
    ZN_VALUECHANGED  = 1001,  // slider, spin: the value changed
    ZN_ROLLEDDOWN    = 1001,  // caption bar: rolled down
    ZN_GROUPSTATE    = 1002,  // bitmap button: a click ended (BM_GETCHECK tells its latch);
                              //   spin: an arrow press that changed the value ended
    ZN_CLICKED       = 1003,  // bitmap button: a click ended on the button
    ZN_PICLDOWN      = 2424,  // picture box: left button pressed (or double-clicked)
    ZN_PICRDOWN      = 2427,  // picture box: right button pressed
    ZN_PICLUP        = 2428,  // picture box: left button released
    ZN_PICRUP        = 2430,  // picture box: right button released
    ZN_PICCAPTURELOST = 2431, // picture box: another window took the mouse while a button was held
    ZN_PIC2431       = 2431,
    ZN_PICMOVE       = 2435,  // picture box: mouse moved over it, or anywhere while it holds the capture
};

// Bitmap button styles (low word of the window style). Other low bits are
// accepted and have no effect.
enum {
    ZBS_TOGGLE = 0x0002,      // a click flips the latch
    ZBS_RADIO  = 0x0004,      // a click latches the button
};

// Caption bar styles.
enum {
    ZCBS_MENUBOX  = 0x0001,   // menu box at the left (shown anyway while the bar has a menu)
    ZCBS_ROLLBOX  = 0x0002,   // roll up / down box at the right
    ZCBS_CLOSEBOX = 0x0004,   // close box at the right: WM_SYSCOMMAND SC_CLOSE to the parent
};

// The picture handed to a picture box with ZPM_SETPICTURE. The box copies
// it during the message, so the caller may free the pixels afterwards.
struct PictureImage {
    uint32_t pi_reserved0;    // 0
    uint32_t pi_reserved1;    // 0
    uint32_t pi_format;       // PICFMT_ bits
    void    *pi_pixels;       // width x height 32-bit pixels, rows packed
    uint32_t pi_bitsPerPixel; // 32
    int32_t  pi_width;
    int32_t  pi_height;
    uint32_t pi_reserved7;    // 0
    uint32_t pi_reserved8;    // 0
    uint32_t pi_reserved9;    // 0
};

// pi_format bits. Pixels are blue, green, red, unused - or with PICFMT_CMYK
// yellow, magenta, cyan, black (ink amounts). Callers send 67 ('C') and 83
// ('S') for top-first colour and CMYK pictures, 65 and 81 for bottom-first
// ones, 3 and 19 for plain fills.
enum {
    PICFMT_BASE     = 0x01,   // always set by the callers; no effect
    PICFMT_TOPFIRST = 0x02,   // the first row is the top one (else the bottom one)
    PICFMT_CMYK     = 0x10,
    PICFMT_CHARKIND = 0x40,   // set in the 'C'/'S' kinds; no effect
};

// Largest picture a box takes, in pixels.
#define ZPICTURE_MAX_PIXELS (64u * 1024u * 1024u)

#ifdef ZIDEZ_BUILD
#define ZIDEZ_API extern "C" __declspec(dllexport)
#else
#define ZIDEZ_API extern "C" __declspec(dllimport)
#endif

// CrackCCMessage: a dialog procedure hosting the controls passes its message
// arguments through it first. Win32 messages of the controls arrive in
// their final form, so it changes nothing; it answers FALSE for a null
// pointer, TRUE otherwise.
// EnableGroupButton: latches chosenId and releases the other bitmap buttons
// that lie between firstId and lastId in dialog order (either id may be the
// first in that order). When one of the two ids is not a child of the
// dialog, the group is the buttons whose ids lie numerically between them.
// A chosen id outside the group is still latched when it names a bitmap
// button of the dialog. Other controls are never touched.
// ZIDEZUpdateSystemColors: the system colours changed; every control of
// the process repaints with the new ones.
// SetCCRowCacheLimit: rows per band when a picture box draws its picture
// (values below 1 are ignored).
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
