// resstring_win.cpp - string resources and the popup note.
#include "shell/resstring.h"
#include "shell/frame.h"
#include "shell/threaddata.h"
#include <cstdarg>
#include <cstdio>

// Loads string resources into a per-thread buffer and runs a modal text balloon that fits itself
// to its text. PopupNote formats the text on its own stack and hands a state record to the dialog
// procedure, which keeps the pointer in DWLP_USER; placing, painting and destroying then share the
// text, font and rectangle through it. The stack storage lasts long enough because DialogBoxParamA
// returns only after the dialog has ended. Each LoadResString call overwrites the thread's
// previous result, so copy a string that must last longer.
const char *LoadResString(UINT id)
{
    char *buffer = ThreadDataGet()->td_resString;
    // A failed load then yields an empty string instead of the previous one.
    buffer[0] = 0;
    LoadStringA(AppInstance ? AppInstance : GetModuleHandleA(nullptr), id, buffer, THREAD_RESSTRING_MAX);
    return buffer;
}

// ---- popup note ---------------------------------------------------------

struct PopupNoteState {
    const char *text;
    HFONT font;
    RECT textBox;
};

// Pixels: the width at which text wraps, the border around the text, and the gap kept to the right
// and bottom screen edges.
enum { NOTE_WIDTH = 200, NOTE_MARGIN = 7, NOTE_EDGE = 10 };

static void PopupNotePlace(HWND dlg, PopupNoteState *st)
{
    st->font = CreateFontA(16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                           DEFAULT_PITCH | FF_SWISS, "ARIAL");
    HDC dc = GetDC(dlg);
    HGDIOBJ old = SelectObject(dc, st->font);
    RECT box = { 0, 0, NOTE_WIDTH, 0 };
    // DT_CALCRECT draws nothing: it sets the bottom to the wrapped height and narrows the right
    // side for short text. The flags must match those in WM_PAINT, or the lines would break
    // differently there.
    DrawTextA(dc, st->text, -1, &box, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(dlg, dc);
    st->textBox = { NOTE_MARGIN, NOTE_MARGIN, NOTE_MARGIN + box.right, NOTE_MARGIN + box.bottom };
    int w = box.right + 2 * NOTE_MARGIN, h = box.bottom + 2 * NOTE_MARGIN;
    POINT at;
    GetCursorPos(&at);
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // On a screen 1024 wide, a note 134 wide at x 1000 would end at 1134, past 1014, so it moves
    // to x 880.
    if (at.x + w > sw - NOTE_EDGE)
        at.x = sw - NOTE_EDGE - w;
    if (at.y + h > sh - NOTE_EDGE)
        at.y = sh - NOTE_EDGE - h;
    SetWindowPos(dlg, HWND_TOP, at.x, at.y, w, h, SWP_NOACTIVATE);
}

static void PopupNoteClose(HWND dlg)
{
    ReleaseCapture();
    EndDialog(dlg, 2);
}

static INT_PTR CALLBACK PopupNoteProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    // Null for messages that arrive before WM_INITDIALOG, hence the tests of st below.
    PopupNoteState *st = (PopupNoteState *)GetWindowLongPtrA(dlg, DWLP_USER);
    switch (msg) {
    case WM_INITDIALOG: {
        st = (PopupNoteState *)lp;
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)st);
        SetCapture(dlg);
        PopupNotePlace(dlg, st);
        MSG pending;
        // A click that opened the note also closes it.
        if (PeekMessageA(&pending, nullptr, WM_LBUTTONUP, WM_MBUTTONDBLCLK, PM_NOREMOVE) &&
            pending.message != WM_MOUSEMOVE)
            PostMessageA(dlg, WM_LBUTTONUP, 0, 0);
        return TRUE;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(dlg, &ps);
        if (st) {
            HGDIOBJ old = SelectObject(dc, st->font);
            SetBkMode(dc, TRANSPARENT);
            DrawTextA(dc, st->text, -1, &st->textBox, DT_WORDBREAK | DT_EXPANDTABS);
            SelectObject(dc, old);
        }
        EndPaint(dlg, &ps);
        return TRUE;
    }
    case WM_KEYUP: case WM_SYSKEYUP:
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONUP: case WM_NCRBUTTONUP: case WM_NCMBUTTONUP:
    case WM_NCLBUTTONDBLCLK: case WM_NCRBUTTONDBLCLK: case WM_NCMBUTTONDBLCLK:
        PopupNoteClose(dlg);
        return TRUE;
    case WM_DESTROY:
        // The font lives from PopupNotePlace until here, since every repaint selects it.
        if (st && st->font) {
            DeleteObject(st->font);
            st->font = nullptr;
        }
        return FALSE;
    }
    (void)wp;
    return FALSE;
}

int PopupNote(HWND parent, int, int, const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 511 characters and the terminator.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    PopupNoteState st = { text, nullptr, {} };
    HWND focus = GetFocus();
    DialogBoxParamA(AppInstance ? AppInstance : GetModuleHandleA(nullptr),
                    MAKEINTRESOURCEA(IDD_POPUPNOTE), parent, PopupNoteProc, (LPARAM)&st);
    if (focus)
        SetFocus(focus);
    return 1;
}
