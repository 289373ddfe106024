// queueplayer_posix.cpp - the native player host: nothing to run or show.
#include "queue/queueplayer.h"
#include "queue/queuestate.h"

// Supplies a player host that shows and runs nothing and reports no Escape; only its suspend call
// touches the state, clearing the flag so the play continues at once.
static int  NoEscape(QueueState *) { return 0; }
static void NoBind(QueueState *, int) {}
static void NoRun(QueueState *, u32, int) {}
static void NoStatus(QueueState *, const char *) {}
static void NoSuspend(QueueState *qs) { qs->qs_flags &= ~(u32)QF_SUSPENDED; }
static void NoCommit(QueueState *) {}
static void NoSleep(u32) {}

const QueuePlayerHost QueuePlayerDefaultHost = { NoEscape, NoBind, NoRun, NoStatus, NoSuspend, NoCommit, NoSleep };
