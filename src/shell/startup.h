// startup.h - start-up, the frame window and shut-down.
//
// WinMain refuses a second running copy, brings the subsystems up in a
// fixed order around the MDI frame, runs the message loop and, after the
// frame closed, writes the configuration and releases the libraries.
#pragma once
#include <windows.h>

int PictavoreMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

// 1 when another copy runs (after bringing it forward), else 0.
int SingleInstanceCheck(const char *semaphoreName, const char *className, const char *title);
// The second start-up stage, once the frame exists: 1 on success.
int AppStartupInit(void);
// Installs the image store's outward hooks: trace lines, status text and
// the progress meter (the first step of AppStartupInit).
void ImageStoreHooksInstall(void);
LRESULT CALLBACK FrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Handles of task threads still running, collected by close-all.
struct CloseAllTaskList {
    HANDLE *cl_handles;
    int cl_count;
    int cl_capacity;
    int cl_reserved;        // 1 once a window refused to close
};

BOOL CALLBACK CloseAllCallback(HWND child, LPARAM taskList);
// Closes every image window; with `keepTasks`, windows whose image runs a
// task stay open and a waiter closes the frame again when they end.
void FrameCloseAll(bool keepTasks);
// Starts the thread that waits for the listed tasks, then posts WM_CLOSE
// to the frame. Takes the list; returns 0 or -3 (reported).
int TaskWaiterStart(CloseAllTaskList *list);
