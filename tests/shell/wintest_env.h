// wintest_env.h - the test frame window shared by the shell's Windows
// tests: it stands in for the program's frame (UM_TASKDONE runs task
// completions, UM_REFRESHUI and UM_HELPCONTENTS are counted).
#pragma once
#include <windows.h>
#include <functional>
#include <string>

struct TestFrameCounts {
    int refreshes;
    int helpContents;
    WPARAM lastHelpCode;
    std::string order;      // 'R' per UM_REFRESHUI, 'D' per UM_TASKDONE
};
extern TestFrameCounts FrameCounts;

// Pumps the calling thread's messages until done() holds (a deadline of a
// minute guards against a hang; it is not a timing condition).
bool PumpUntil(const std::function<bool()> &done);
// Pumps whatever is pending.
void PumpPending(void);
