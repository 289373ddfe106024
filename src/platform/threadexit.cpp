// threadexit.cpp - the thread's exit list. Each platform keeps the list's
// head in a slot of its own whose value is handed back to
// ThreadExitRunList when the thread ends, so running the list needs no
// thread-local storage.
#include "platform/threadexit.h"
#include <cstdlib>

namespace {
struct ExitWork {
    void (*fn)(void *);
    void *arg;
    ExitWork *next;
};
}  // namespace

void ThreadExitRunList(void *head)
{
    for (ExitWork *w = (ExitWork *)head; w;) {
        ExitWork *next = w->next;
        w->fn(w->arg);
        std::free(w);
        w = next;
    }
}

int ThreadAtExit(void (*fn)(void *), void *arg)
{
    if (!fn || !ThreadExitSlotReady())
        return 0;
    ExitWork *w = (ExitWork *)std::malloc(sizeof(ExitWork));
    if (!w)
        return 0;
    w->fn = fn;
    w->arg = arg;
    w->next = (ExitWork *)ThreadExitSlotGet();
    if (!ThreadExitSlotSet(w)) {
        std::free(w);
        return 0;
    }
    return 1;
}
