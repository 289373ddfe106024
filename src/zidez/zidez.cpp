// zidez.cpp - ZIDEZ.DLL entry: registers the control classes as global
// classes when a process attaches and removes them when it detaches, and
// holds the library-wide functions.
#include "zidez/zidez_internal.h"

// One table of window classes drives registration at process attach, removal at detach, and the
// search for the controls to repaint after a colour change. Registering also records the bitmap
// button's class atom, which the group latching uses to tell those buttons from other children.
// The colour generation and the row limit are process-wide numbers that exported functions change
// with interlocked calls and the controls read through small accessors.
HINSTANCE ZidezInstance;

static volatile LONG ColorGeneration;
static volatile LONG RowCacheLimit = 50;

struct ZidezClassDef {
    const char *zc_name;
    WNDPROC zc_proc;
    UINT zc_style;
    HBRUSH zc_background;
};

static const ZidezClassDef ZidezClasses[] = {
    { ZCLASS_BITMAPBUTTON, BitmapButtonProc, CS_DBLCLKS, nullptr },
    { ZCLASS_PICTUREBOX,   PictureBoxProc,   CS_DBLCLKS, nullptr },
    { ZCLASS_SLIDERBAR,    SliderProc,       CS_HREDRAW | CS_VREDRAW, nullptr },
    { ZCLASS_SPINBUTTON,   SpinButtonProc,   CS_HREDRAW | CS_VREDRAW, nullptr },
    { ZCLASS_CAPTIONBAR,   CaptionBarProc,   CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, nullptr },
};

// Zero while the class is not registered.
static ATOM BitmapButtonAtom;

LONG ZidezColorGeneration(void)
{
    return ColorGeneration;
}

int ZidezRowCacheLimit(void)
{
    return (int)RowCacheLimit;
}

// Compares class atoms, so no name is read. The test for a nonzero atom matters because
// GetClassLongPtrA answers 0 on failure, which would otherwise match an unregistered class.
bool ZidezIsBitmapButton(HWND window)
{
    return window && BitmapButtonAtom &&
           (ATOM)GetClassLongPtrA(window, GCW_ATOM) == BitmapButtonAtom;
}

// Also serves as the rollback of a partial registration: for names not registered yet the call
// merely fails.
static void ZidezUnregisterClasses(HINSTANCE instance)
{
    for (const ZidezClassDef &def : ZidezClasses)
        UnregisterClassA(def.zc_name, instance);
    BitmapButtonAtom = 0;
}

static BOOL ZidezRegisterClasses(HINSTANCE instance)
{
    for (const ZidezClassDef &def : ZidezClasses) {
        WNDCLASSA wc = {};
        // CS_GLOBALCLASS lets other modules of the process create these controls by name, without
        // passing this library's instance.
        wc.style = CS_GLOBALCLASS | def.zc_style;
        wc.lpfnWndProc = def.zc_proc;
        // Room for two pointer-sized values; ZidezState and ZidezSetState use the one at offset 0.
        wc.cbWndExtra = 2 * sizeof(LONG_PTR);
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
        wc.hbrBackground = def.zc_background;
        wc.lpszClassName = def.zc_name;
        ATOM atom = RegisterClassA(&wc);
        if (!atom) {
            // FALSE at process attach makes the load fail, so classes already registered must go
            // first, or they would keep pointing at unloaded procedures.
            ZidezUnregisterClasses(instance);
            return FALSE;
        }
        if (def.zc_proc == BitmapButtonProc)
            BitmapButtonAtom = atom;
    }
    return TRUE;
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

ZIDEZ_API BOOL WINAPI CrackCCMessage(HWND, UINT *message, WPARAM *wParam, LPARAM *lParam)
{
    // The controls send and take their messages in Win32 form already:
    // there is nothing to unpack.
    return message && wParam && lParam;
}

// ---- EnableGroupButton ---------------------------------------------------------

static bool RunReaches(HWND from, HWND to)
{
    // Counts the starting window itself, so a group of one button is found.
    for (HWND w = from; w; w = GetWindow(w, GW_HWNDNEXT))
        if (w == to)
            return true;
    return false;
}

static void SetLatch(HWND button, bool latched)
{
    if (ZidezIsBitmapButton(button))
        SendMessageA(button, latched ? ZBM_LATCH : ZBM_RELEASE, 0, 0);
}

ZIDEZ_API void WINAPI EnableGroupButton(HWND dialog, int firstId, int lastId, int chosenId)
{
    if (!dialog || !IsWindow(dialog))
        return;
    HWND first = GetDlgItem(dialog, firstId);
    HWND last = GetDlgItem(dialog, lastId);
    bool chosenInGroup = false;
    if (first && last) {
        // The group is the run of children between the two in dialog
        // order, whichever of them comes first.
        HWND from = first, to = last;
        // If firstId is 12 and lastId is 10, but 10 comes earlier among the siblings, the walk
        // from 12 never meets 10 and the ends are swapped.
        if (!RunReaches(first, last)) {
            from = last;
            to = first;
        }
        for (HWND w = from; w; w = GetWindow(w, GW_HWNDNEXT)) {
            bool chosen = GetDlgCtrlID(w) == chosenId;
            // Only a bitmap button counts as found; another control with the chosen id leaves the
            // fallback at the end active.
            chosenInGroup |= chosen && ZidezIsBitmapButton(w);
            SetLatch(w, chosen);
            if (w == to)
                break;
        }
    } else {
        // Ids 20 and 10 give the range 10 to 20, both ends included.
        int lo = firstId < lastId ? firstId : lastId;
        int hi = firstId < lastId ? lastId : firstId;
        for (HWND w = GetWindow(dialog, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
            int id = GetDlgCtrlID(w);
            if (id < lo || id > hi)
                continue;
            chosenInGroup |= id == chosenId && ZidezIsBitmapButton(w);
            SetLatch(w, id == chosenId);
        }
    }
    // A missing id yields a null window, which SetLatch ignores.
    if (!chosenInGroup)
        SetLatch(GetDlgItem(dialog, chosenId), true);
}

// ---- system colours -------------------------------------------------------------

static BOOL CALLBACK RepaintIfOurs(HWND hwnd, LPARAM)
{
    char name[64];
    if (GetClassNameA(hwnd, name, sizeof name)) {
        for (const ZidezClassDef &def : ZidezClasses) {
            // Window class names ignore case, so the comparison does too.
            if (lstrcmpiA(name, def.zc_name) == 0) {
                InvalidateRect(hwnd, nullptr, TRUE);
                break;
            }
        }
    }
    return TRUE;
}

static BOOL CALLBACK RepaintTopLevel(HWND hwnd, LPARAM)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == GetCurrentProcessId()) {
        // EnumChildWindows skips the window it is given but descends to all nested children, so
        // the top-level window is checked separately.
        RepaintIfOurs(hwnd, 0);
        EnumChildWindows(hwnd, RepaintIfOurs, 0);
    }
    return TRUE;
}

ZIDEZ_API void WINAPI ZIDEZUpdateSystemColors(void)
{
    // Raised before any window is invalidated, so that a repaint already finds the new generation.
    InterlockedIncrement(&ColorGeneration);
    // InvalidateRect may be called for windows of any thread: each control
    // repaints on its own thread and reloads its colours there.
    EnumWindows(RepaintTopLevel, 0);
}

ZIDEZ_API void WINAPI SetCCRowCacheLimit(int rows)
{
    if (rows > 0)
        InterlockedExchange(&RowCacheLimit, rows);
}
