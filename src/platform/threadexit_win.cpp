// threadexit_win.cpp - the exit list's slot: fiber-local storage, whose
// callback runs on the thread when it ends.
#include "platform/threadexit.h"
#include <windows.h>
#include <cstdlib>

namespace {
DWORD ListIndex = FLS_OUT_OF_INDEXES;
INIT_ONCE ListOnce = INIT_ONCE_STATIC_INIT;
volatile LONG ProcessEnding;

void NoteProcessEnd()
{
    InterlockedExchange(&ProcessEnding, 1);
}

VOID WINAPI RunList(PVOID value)
{
    // The thread that ends the process gets its callback after the
    // runtime's statics and heap are gone: what its list would free goes
    // with the process.
    if (InterlockedCompareExchange(&ProcessEnding, 0, 0))
        return;
    ThreadExitRunList(value);
}

BOOL CALLBACK MakeIndex(PINIT_ONCE, PVOID, PVOID *)
{
    ListIndex = FlsAlloc(RunList);
    std::atexit(NoteProcessEnd);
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
