// tooltip.h - hover tips: when the mouse rests over a control, a small
// pale-yellow popup ("ZTWindowClass") shows the string resource whose id
// is the control's id.
//
// A thread mouse hook notes each move, a 500 ms timer decides whether a
// tip is due (TipDelay seconds of rest, no key held, no capture) and for
// which control; the tip takes the mouse capture while it shows and hides
// when the mouse leaves the control, or on a click or key, which then goes
// on to the window under the cursor. Everything runs on the user-interface
// thread.
#pragma once
#include <windows.h>

enum { TIP_SET_HOT_RECT = 5120, TIP_TIMER_MS = 500 };

extern HWND TipWindow;      // the tip window once made, or 0

// 1: installs the hook and starts the timer (1 on success or when already
// on); 0: stops both (the result of removing the hook, 0 when none).
int TooltipsEnable(int on);
LRESULT CALLBACK TooltipMouseHook(int code, WPARAM wParam, LPARAM lParam);
void CALLBACK TooltipTimerProc(HWND window, UINT msg, UINT_PTR id, DWORD time);
// Makes the tip window on first use and shows the text for the rectangle
// (screen coordinates of the control the tip belongs to).
void TooltipShow(const RECT *hotRect, const char *text);
LRESULT CALLBACK TooltipWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// Removes the pending mouse messages of the window, or of the thread
// (window 0); 1 when there were any.
int FlushMouseMessages(HWND window);
