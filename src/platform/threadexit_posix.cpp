// threadexit_posix.cpp - the exit list's slot: a pthread key, whose
// destructor runs on the thread when it ends.
#include "platform/threadexit.h"
#include <pthread.h>

namespace {
pthread_key_t ListKey;
pthread_once_t ListOnce = PTHREAD_ONCE_INIT;
bool ListKeyMade;

void MakeKey()
{
    ListKeyMade = pthread_key_create(&ListKey, ThreadExitRunList) == 0;
}
}  // namespace

int ThreadExitSlotReady(void)
{
    pthread_once(&ListOnce, MakeKey);
    return ListKeyMade ? 1 : 0;
}

void *ThreadExitSlotGet(void) { return pthread_getspecific(ListKey); }

int ThreadExitSlotSet(void *head) { return pthread_setspecific(ListKey, head) == 0 ? 1 : 0; }
