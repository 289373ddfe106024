// queueplayer.h - the queue player's line loop.
//
// Playing a queue (queuerun_win.cpp does this on the player's task thread):
//   1. The state holds its lines (the queue store's) and its target window.
//      QueuePlayerReset clears the play's flags, files, names and loops and
//      sets the playing flag and the four stop classes.
//   2. QueuePlayerRun plays the lines while neither the stop nor the quit
//      mark is set: before each line it polls Escape and binds the target
//      image to the queue; it parses the line, handles the bracketed
//      keywords (loops, pauses, the log, error settings, suspension), runs
//      a command line through the host, and reports queue errors (message
//      boxes, or the queue log while logging is on), running the error
//      program after each.
//   3. QueuePlayerFinish closes the list file and clears the logging and
//      playing flags.
// Everything the loop needs of windows, images and threads goes through
// QueuePlayerHost, so the loop builds and is tested natively; the Windows
// player supplies the host that runs commands through FrameCommand on the
// queue's target window. All of it runs on the calling thread.
#pragma once
#include "platform/pvbase.h"

struct QueueState;
struct QueueRunRecord;

struct QueuePlayerHost {
    // 1 when a released Escape key waits for the calling thread.
    int  (*ph_escape)(QueueState *qs);
    // Checks the target window (one that is no longer a window becomes
    // none); bind 1 sets the target image's queue pointer to the queue,
    // bind 0 clears it.
    void (*ph_bindTarget)(QueueState *qs, int bind);
    // Runs command `id` for the queue's target; uiThread: the row runs on
    // the user-interface thread (the player waits for it).
    void (*ph_runCommand)(QueueState *qs, u32 id, int uiThread);
    // Sets the status bar message of the target window.
    void (*ph_status)(QueueState *qs, const char *text);
    // A suspension without a time: halts the player until it is resumed
    // or cancelled (flag 0x20000 set then).
    void (*ph_suspend)(QueueState *qs);
    // [UPDATE]: the thread's settings become the master settings.
    void (*ph_commit)(QueueState *qs);
    void (*ph_sleep)(u32 milliseconds);
};

// The host of this build (Windows: the real one; natively: a stand-in
// that runs nothing). Tests put their own.
extern const QueuePlayerHost *QueuePlayerHostSeam;
extern const QueuePlayerHost QueuePlayerDefaultHost;

// Resets the state for a play (flags, files, names, loops, line 0).
void QueuePlayerReset(QueueState *qs);
// Plays the lines while neither the stop nor the quit mark is set.
void QueuePlayerRun(PvHandle window, QueueState *qs);
// The end of a play: the list file closed, logging and playing cleared.
void QueuePlayerFinish(QueueState *qs);

// "[SUSPEND]" on the player thread.
void QueueSuspendStep(QueueState *qs);
// Runs the queue's error program, when it has one.
void QueueRunOnError(PvHandle window, QueueState *qs, int code);
