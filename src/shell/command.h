// command.h - FrameCommand: every command of menus, accelerators,
// toolbars and queues runs through it.
#pragma once
#include <windows.h>
#include "platform/pvbase.h"

struct QueueState;

// Runs command id (low word of wParam; notification code in the high
// word) for the image edit window `window` (or none). Returns 0 when the
// command was handled or refused silently, 1 when it was not handled, or
// the object router's answer for commands handed to it.
int FrameCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Pixel aspect (percent, 50..200) that every new canvas gets.
extern u16 DefaultPixelAspect;

// The object router the commands hand on to (ObjChildProc by default) and
// the recorder (QueueRecord by default): tests watch them.
typedef LRESULT (*FrameRouterFn)(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
extern FrameRouterFn FrameRouter;
typedef int (*FrameRecorderFn)(void *window, QueueState *qs, void *message, int commandId, int operation);
extern FrameRecorderFn FrameRecorder;

// The Preferences dialog (every Preferences command opens the same one);
// its stand-in while a queue plays with a dialog allowed; the queue hook
// of the PREFERENCES: commands.
INT_PTR DoPreferences(HWND parent, int commandId);
void PreferencesSkipped(HWND parent, int commandId);

// Lets the user choose a folder, starting at `start` (none or empty: the
// current directory). The result ends in a backslash. Returns 1 (OK), 2
// (Cancel), or 0 when the buffer holds fewer than 259 characters.
INT_PTR SelectDirectory(const char *start, char *result, int length);
