// zidez_internal.h - what the controls of ZIDEZ.DLL share: the window
// procedures the library entry registers, per-window state access, the
// parent notification, the range text reader, the creating module of a
// control and the library-wide settings.
#pragma once
#include "zidez/zidez.h"

// ---- library-wide state (zidez.cpp) ----------------------------------------
extern HINSTANCE ZidezInstance;
// Bumped by ZIDEZUpdateSystemColors; a control that sees a new value
// reloads what it derived from the system colours.
LONG ZidezColorGeneration(void);
int ZidezRowCacheLimit(void);
// True when the window is one of the library's bitmap buttons.
bool ZidezIsBitmapButton(HWND window);

// ---- window procedures -------------------------------------------------------
LRESULT CALLBACK BitmapButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK PictureBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK SliderProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK SpinButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK CaptionBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// ---- helpers (zidez_common.cpp) ------------------------------------------------
// Each control keeps a pointer to its state in the first window word.
template <class T> inline T *ZidezState(HWND hwnd)
{
    return reinterpret_cast<T *>(GetWindowLongPtrA(hwnd, 0));
}
inline void ZidezSetState(HWND hwnd, void *state)
{
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
}

// The paint messages of a control that draws all of itself with paint:
// WM_ERASEBKGND (nothing to erase), WM_PAINT and WM_PRINTCLIENT.
template <class T>
inline LRESULT ZidezPaintMessage(HWND hwnd, UINT msg, WPARAM wp, T *state, void (*paint)(HWND, T *, HDC))
{
    if (msg == WM_ERASEBKGND)
        return 1;
    if (msg == WM_PRINTCLIENT) {
        paint(hwnd, state, (HDC)wp);
        return 0;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    paint(hwnd, state, dc);
    EndPaint(hwnd, &ps);
    return 0;
}

// The window name a control is created with, or null when there is none
// or it is a resource number.
inline const char *ZidezCreateName(LPARAM lp)
{
    const CREATESTRUCTA *cs = (const CREATESTRUCTA *)lp;
    return cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? cs->lpszName : nullptr;
}

// Sends WM_COMMAND (id, code) to the parent; lParam is the control window
// unless a value is given. Answers false when the control was destroyed
// while the parent handled the notification.
bool ZidezNotify(HWND control, WORD code);
bool ZidezNotifyWith(HWND control, WORD code, LPARAM lParam);

// The module whose resources a control uses: the instance it was created
// with, else its parent's, else the program's.
HINSTANCE ZidezCreatorInstance(HWND hwnd, const CREATESTRUCTA *cs);

// "min max step [buddy]". Missing or unreadable numbers keep the defaults
// given in *out; decimals counts the most digits after a decimal point.
struct ZidezRangeText {
    double rt_min, rt_max, rt_step;
    int rt_buddy;        // 0: none
    int rt_decimals;     // -1: no number had a decimal point
    int rt_count;        // numbers read
};
void ZidezParseRangeText(const char *text, ZidezRangeText *out);

// Reads a whole text as a number; false when it is not one.
bool ZidezParseNumber(const char *text, double *value);

// Writes a value into a buddy edit unless the edit already shows that value
// (so typing in the edit is not disturbed by the echo).
void ZidezWriteBuddy(HWND buddy, const char *text, double value);

// The window text of a control, at most size - 1 characters.
void ZidezWindowText(HWND hwnd, char *buffer, int size);

// A small font for control texts, fitting a given height; the caller deletes it.
HFONT ZidezCreateSmallFont(int height, bool bold);
