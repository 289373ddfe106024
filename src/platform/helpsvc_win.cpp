// helpsvc_win.cpp - help requests recorded in a small ring and traced.
#include "platform/helpsvc.h"
#include "shell/trace.h"
#include <cstring>
#include <mutex>

// Keeps the latest help requests in a fixed ring guarded by one mutex. HelpRequestSend writes at
// the total count modulo the ring size, and the readers derive from that count how many entries
// are held and where the oldest lies.
enum { HELP_LOG_SIZE = 32 };

static std::mutex HelpLogMutex;
static HelpRequest HelpLog[HELP_LOG_SIZE];
static int HelpLogCount;   // total requests, the ring keeps the last 32

BOOL HelpRequestSend(HWND, const char *file, UINT command, ULONG_PTR data)
{
    {
        std::lock_guard<std::mutex> lock(HelpLogMutex);
        HelpRequest &r = HelpLog[HelpLogCount % HELP_LOG_SIZE];
        lstrcpynA(r.hr_file, file ? file : "", sizeof r.hr_file);
        r.hr_command = command;
        r.hr_data = data;
        ++HelpLogCount;
    }
    DebugTrace("help %s command %u data %lu", file ? file : "", command, (unsigned long)data);
    return TRUE;
}

int HelpRequestCount(void)
{
    std::lock_guard<std::mutex> lock(HelpLogMutex);
    return HelpLogCount < HELP_LOG_SIZE ? HelpLogCount : HELP_LOG_SIZE;
}

const HelpRequest *HelpRequestAt(int index)
{
    std::lock_guard<std::mutex> lock(HelpLogMutex);
    int kept = HelpLogCount < HELP_LOG_SIZE ? HelpLogCount : HELP_LOG_SIZE;
    if (index < 0 || index >= kept)
        return nullptr;
    // After 40 requests kept is 32 and first is 8: index 0 reads slot 8, the oldest, and index 31
    // reads slot 39 % 32 = 7, the newest.
    int first = HelpLogCount - kept;
    return &HelpLog[(first + index) % HELP_LOG_SIZE];
}

void HelpRequestClear(void)
{
    std::lock_guard<std::mutex> lock(HelpLogMutex);
    // The old entries stay in the array but can no longer be reached, as kept becomes 0.
    HelpLogCount = 0;
}
