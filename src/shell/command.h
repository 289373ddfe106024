// command.h - FrameCommand: every command of menus, accelerators,
// toolbars and queues runs through it.
#pragma once
#include <windows.h>

struct QueueState;

// Runs command `id` for the image window `window` (or none). Returns 0
// when the command was handled (or refused silently), 1 when not.
int FrameCommand(HWND window, UINT message, WPARAM id, LPARAM lParam);
