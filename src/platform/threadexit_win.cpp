// threadexit_win.cpp - the thread's exit list in fiber-local storage: the
// list is the slot's value, handed to the slot's callback when the thread
// ends, so running it needs no thread-local storage.
#include "platform/threadexit.h"
#include <windows.h>
#include <cstdlib>

namespace {
struct ExitWork {
    void (*fn)(void *);
    void *arg;
    ExitWork *next;
};

DWORD ListIndex = FLS_OUT_OF_INDEXES;
INIT_ONCE ListOnce = INIT_ONCE_STATIC_INIT;

VOID WINAPI RunList(PVOID value)
{
    for (ExitWork *w = (ExitWork *)value; w;) {
        ExitWork *next = w->next;
        w->fn(w->arg);
        std::free(w);
        w = next;
    }
}

BOOL CALLBACK MakeIndex(PINIT_ONCE, PVOID, PVOID *)
{
    ListIndex = FlsAlloc(RunList);
    return TRUE;
}
}  // namespace

int ThreadAtExit(void (*fn)(void *), void *arg)
{
    if (!fn)
        return 0;
    InitOnceExecuteOnce(&ListOnce, MakeIndex, nullptr, nullptr);
    if (ListIndex == FLS_OUT_OF_INDEXES)
        return 0;
    ExitWork *w = (ExitWork *)std::malloc(sizeof(ExitWork));
    if (!w)
        return 0;
    w->fn = fn;
    w->arg = arg;
    w->next = (ExitWork *)FlsGetValue(ListIndex);
    if (!FlsSetValue(ListIndex, w)) {
        std::free(w);
        return 0;
    }
    return 1;
}
