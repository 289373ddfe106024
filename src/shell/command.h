// command.h - command dispatch: FrameCommand runs a command id for an
// image window.
#pragma once
#include <windows.h>

struct QueueState;

// Returns 0 when the command was handled (or refused silently), 1 when it
// has no case for it.
int FrameCommand(HWND window, UINT message, WPARAM commandId, LPARAM queueState);
