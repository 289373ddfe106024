// threaddata.h - ThreadData: the block every thread carries in
// thread-local storage.
//
// The shell's fields live here. Subsystems keep their own per-thread
// scratch (codec, renderer and engine state) as thread_local variables in
// their own modules, so that this header does not pull in every subsystem.
#pragma once
#include "platform/pvbase.h"

struct SettingsBlock;
struct QueueState;

enum { THREAD_RESSTRING_MAX = 256, THREAD_QUEUELOG_MAX = 1024, THREAD_CAPTION_MAX = 600 };

struct ThreadData {
    u8 *td_rowBufferA;               // 5 x MaxImageWidth bytes, zeroed
    u8 *td_rowBufferB;
    char td_progressText[80];        // "Rendering Strip %d of %d, ..."
    SettingsBlock *td_settings;      // the thread's settings copy
    u32 td_savedError;               // SaveLastError / ReportError
    char td_resString[THREAD_RESSTRING_MAX];   // LoadResString result
    void *td_lentBlock;              // row-store block lent to the thread
    u32 td_lentBlockSize;
    char td_caption[THREAD_CAPTION_MAX];       // image window caption scratch
    QueueState *td_queue;            // the queue state this thread works with
    char td_queueLog[THREAD_QUEUELOG_MAX];     // queue log formatting
    char *td_queueCursor;            // queue tokenizer cursor
};

// The calling thread's block (created zeroed with the thread).
ThreadData *ThreadDataGet(void);

// Shorthands.
inline SettingsBlock *ThreadSettings(void) { return ThreadDataGet()->td_settings; }
inline QueueState *ThreadQueue(void) { return ThreadDataGet()->td_queue; }

// Row buffers of a thread: 5 x MaxImageWidth bytes each, zeroed.
// Returns 1, or 0 when either cannot be allocated (none is kept then).
int  ThreadRowBuffersAlloc(void);
void ThreadRowBuffersFree(void);
// A row of `bytes` for the calling thread: its first row buffer when that
// can take the row, else a scratch buffer of the thread's own (grown as
// needed, kept until the thread ends).
u8 *ThreadRowScratch(size_t bytes);

// Largest image width allowed (4096 at start).
extern u32 MaxImageWidth;
