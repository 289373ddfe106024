// trace_win.cpp - the trace client.
#include "shell/trace.h"
#include <windows.h>
#include <cstdarg>
#include <cstdio>
#include <mutex>

// Adds numbered, time-stamped lines to another program's list box. DebugTrace looks the window up
// again when the kept handle is missing or dead, so that program may start late or restart; if
// none is found, the line is dropped.
static HWND DebugWindow;
static HWND DebugList;
// Lines of two threads are kept apart by building and adding each line
// under one lock (the line buffer is shared).
static std::mutex TraceMutex;
static char TraceLine[2048];

enum { DEBUG_MSG_LINENUMBER = 5120 };

// The caller must hold TraceMutex. An error is treated as a full list: it is emptied and the line
// tried once more.
static void TraceAddLine(const char *line)
{
    LRESULT r = SendMessageA(DebugList, LB_ADDSTRING, 0, (LPARAM)line);
    if (r == LB_ERRSPACE || r == LB_ERR) {
        SendMessageA(DebugList, LB_RESETCONTENT, 0, 0);
        r = SendMessageA(DebugList, LB_ADDSTRING, 0, (LPARAM)line);
    }
    if (r >= 0)
        SendMessageA(DebugList, LB_SETTOPINDEX, (WPARAM)r, 0);
}

int DebugWindowAttach(void)
{
    std::lock_guard<std::mutex> lock(TraceMutex);
    DebugWindow = FindWindowA("ZOL Debug Class", "ZOL Debugging Window");
    DebugList = DebugWindow ? GetWindow(DebugWindow, GW_CHILD) : nullptr;
    if (!DebugList) {
        DebugWindow = nullptr;
        return 0;
    }
    snprintf(TraceLine, sizeof TraceLine, "Application %s started.", "ZURIRI");
    TraceAddLine(TraceLine);
    return 1;
}

void DebugWindowDetach(void)
{
    std::lock_guard<std::mutex> lock(TraceMutex);
    DebugWindow = nullptr;
    DebugList = nullptr;
}

void DebugTrace(const char *format, ...)
{
    if (!DebugWindow || !IsWindow(DebugWindow)) {
        // Attaching locks TraceMutex itself and the mutex is not recursive, so this must come
        // before the lock below.
        if (!DebugWindowAttach())
            return;
    }
    std::lock_guard<std::mutex> lock(TraceMutex);
    long lineNo = (long)SendMessageA(DebugWindow, DEBUG_MSG_LINENUMBER, 0, 0);
    SYSTEMTIME now;
    GetLocalTime(&now);
    int n = snprintf(TraceLine, sizeof TraceLine, "%04ld [%02u:%02u] ", lineNo,
                     (unsigned)now.wMinute, (unsigned)now.wSecond);
    if (n < 0 || n >= (int)sizeof TraceLine)
        return;
    va_list args;
    va_start(args, format);
    vsnprintf(TraceLine + n, sizeof TraceLine - n, format, args);
    va_end(args);
    TraceAddLine(TraceLine);
}
