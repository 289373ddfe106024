// toolbox_placeholder_win.cpp - stand-in of the Tools toolbox until it is built: no
// window; toolbox positions kept in memory.
#include "shell/toolbox.h"

// Satisfies callers of the toolbox functions with empty bodies and a null window, and really does
// only one thing: it remembers and restores window positions.
HWND ToolboxWindow;

void ShowToolbox(void) {}
void ShowBrushesToolbox(void) {}
void EnableToolboxTools(VirtualImage *) {}
void PaintColorSwatches(void) {}
void ToolboxDestroy(void) {}
HCURSOR SetToolCursor(int) { return nullptr; }

static struct { int id; RECT rect; } Kept[16];

void SaveToolboxPosition(int dialogId, HWND window)
{
    RECT r;
    if (!window || !GetWindowRect(window, &r))
        return;
    // Id 0 marks a free slot. Slots fill from the front and are never released, so a known id is
    // met before the first free one.
    for (auto &k : Kept) {
        if (k.id == dialogId || k.id == 0) {
            k.id = dialogId;
            k.rect = r;
            return;
        }
    }
}

int RestoreToolboxPosition(int dialogId, HWND window)
{
    for (auto &k : Kept) {
        if (k.id == dialogId && window) {
            SetWindowPos(window, nullptr, k.rect.left, k.rect.top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return 1;
        }
    }
    return 0;
}
