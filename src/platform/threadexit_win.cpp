// threadexit_win.cpp - the exit list's slot: fiber-local storage, whose
// callback runs on the thread when it ends.
#include "platform/threadexit.h"
#include <windows.h>

namespace {
DWORD ListIndex = FLS_OUT_OF_INDEXES;
INIT_ONCE ListOnce = INIT_ONCE_STATIC_INIT;

VOID WINAPI RunList(PVOID value)
{
    ThreadExitRunList(value);
}

BOOL CALLBACK MakeIndex(PINIT_ONCE, PVOID, PVOID *)
{
    ListIndex = FlsAlloc(RunList);
    return TRUE;
}
}  // namespace

int ThreadExitSlotReady(void)
{
    InitOnceExecuteOnce(&ListOnce, MakeIndex, nullptr, nullptr);
    return ListIndex != FLS_OUT_OF_INDEXES;
}

void *ThreadExitSlotGet(void) { return FlsGetValue(ListIndex); }

int ThreadExitSlotSet(void *head) { return FlsSetValue(ListIndex, head) ? 1 : 0; }
