// helpsvc.h - the help service. The help file "PV.HLP" is not shipped:
// requests are recorded and traced instead of starting a help viewer, and
// never block on an error box. Tests read the record.
#pragma once
#include <windows.h>

// The help commands (HELP_CONTEXT, HELP_CONTENTS, HELP_QUIT...).
struct HelpRequest {
    char hr_file[MAX_PATH];
    UINT hr_command;
    ULONG_PTR hr_data;
};

// Handles a help request for `file`; returns TRUE as the help call would.
BOOL HelpRequestSend(HWND owner, const char *file, UINT command, ULONG_PTR data);

// Requests made so far (newest last) and how many; the log keeps the last
// 32 requests.
int HelpRequestCount(void);
const HelpRequest *HelpRequestAt(int index);
void HelpRequestClear(void);
