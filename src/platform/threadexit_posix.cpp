// threadexit_posix.cpp - the thread's exit list as a pthread key's value.
#include "platform/threadexit.h"
#include <pthread.h>
#include <cstdlib>

namespace {
struct ExitWork {
    void (*fn)(void *);
    void *arg;
    ExitWork *next;
};

pthread_key_t ListKey;
pthread_once_t ListOnce = PTHREAD_ONCE_INIT;
bool ListKeyMade;

void RunList(void *value)
{
    for (ExitWork *w = (ExitWork *)value; w;) {
        ExitWork *next = w->next;
        w->fn(w->arg);
        std::free(w);
        w = next;
    }
}

void MakeKey()
{
    ListKeyMade = pthread_key_create(&ListKey, RunList) == 0;
}
}  // namespace

int ThreadAtExit(void (*fn)(void *), void *arg)
{
    if (!fn)
        return 0;
    pthread_once(&ListOnce, MakeKey);
    if (!ListKeyMade)
        return 0;
    ExitWork *w = (ExitWork *)std::malloc(sizeof(ExitWork));
    if (!w)
        return 0;
    w->fn = fn;
    w->arg = arg;
    w->next = (ExitWork *)pthread_getspecific(ListKey);
    if (pthread_setspecific(ListKey, w) != 0) {
        std::free(w);
        return 0;
    }
    return 1;
}
