// stagetrace_win.cpp - stage stamps to the file named by PV_STAGE_TRACE.
#include "shell/stagetrace.h"
#include <windows.h>
#include <cstdio>

// Gathers time stamps in a fixed table and appends them to a file in one go, so stamping itself
// does no file work. The first call settles whether tracing is on, and while it is off both entry
// points return at once. The table has no lock.
enum { STAGE_MAX_STAMPS = 64 };

struct StageStampRec {
    const char *ss_name;
    LONGLONG ss_ticks;
};

// 0: not looked at yet, 1: tracing, -1: off. Stamps come from the
// user-interface thread only.
static int StageTraceState;
static char StageTracePath[MAX_PATH];
static StageStampRec StageStamps[STAGE_MAX_STAMPS];
static int StageStampCount;

static bool StageTraceOn(void)
{
    if (StageTraceState == 0) {
        DWORD n = GetEnvironmentVariableA("PV_STAGE_TRACE", StageTracePath, sizeof StageTracePath);
        // The call returns 0 for a missing variable and the needed size for a path that does not
        // fit; both turn tracing off.
        StageTraceState = n > 0 && n < sizeof StageTracePath ? 1 : -1;
    }
    return StageTraceState > 0;
}

void StageStamp(const char *name)
{
    // Once the table is full, further stamps are dropped until StageTraceWrite empties it.
    if (!StageTraceOn() || StageStampCount == STAGE_MAX_STAMPS)
        return;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    StageStamps[StageStampCount++] = { name, now.QuadPart };
}

void StageTraceWrite(void)
{
    if (!StageTraceOn() || StageStampCount == 0)
        return;
    HANDLE file = CreateFileA(StageTracePath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER freq;
        QueryPerformanceFrequency(&freq);
        char line[160];
        for (int i = 0; i < StageStampCount; ++i) {
            int n = snprintf(line, sizeof line, "%s %lld %lld\r\n", StageStamps[i].ss_name,
                             (long long)StageStamps[i].ss_ticks, (long long)freq.QuadPart);
            DWORD written;
            // A result of 160 or more means the line was cut, so it is left out whole.
            if (n > 0 && n < (int)sizeof line)
                WriteFile(file, line, (DWORD)n, &written, nullptr);
        }
        CloseHandle(file);
    }
    StageStampCount = 0;
}
