// threaddata.cpp - the per-thread block and its row buffers.
#include "shell/threaddata.h"
#include <vector>
#include "platform/threadexit.h"
#include "shell/mem.h"

// Keeps one ThreadData block per thread and manages the two row buffers in it, both sized from
// MaxImageWidth. ThreadRowScratch lends out the first buffer when a row fits and otherwise falls
// back to a growing vector of the same thread.
u32 MaxImageWidth = PV_DEFAULT_MAX_IMAGE_WIDTH;

static thread_local ThreadData CurrentThreadData;

ThreadData *ThreadDataGet(void)
{
    return &CurrentThreadData;
}

int ThreadRowBuffersAlloc(void)
{
    ThreadData *td = ThreadDataGet();
    size_t bytes = (size_t)5 * MaxImageWidth;
    td->td_rowBufferA = (u8 *)MemCalloc(1, bytes);
    td->td_rowBufferB = (u8 *)MemCalloc(1, bytes);
    if (!td->td_rowBufferA || !td->td_rowBufferB) {
        // One of the two may have been allocated; this releases it and clears both pointers.
        ThreadRowBuffersFree();
        return 0;
    }
    return 1;
}

u8 *ThreadRowScratch(size_t bytes)
{
    struct RowScratch { std::vector<u8> bytes; };
    std::vector<u8> &scratch = PerThread<RowScratch>().bytes;
    ThreadData *td = ThreadDataGet();
    // With a limit of 4096 the buffer takes rows up to 20480 bytes. Callers on one thread share
    // it, so a later row overwrites an earlier one.
    if (td->td_rowBufferA && bytes <= (size_t)5 * MaxImageWidth)
        return td->td_rowBufferA;
    if (scratch.size() < bytes)
        scratch.resize(bytes);
    return scratch.data();
}

void ThreadRowBuffersFree(void)
{
    ThreadData *td = ThreadDataGet();
    MemFree(td->td_rowBufferA);
    MemFree(td->td_rowBufferB);
    td->td_rowBufferA = nullptr;
    td->td_rowBufferB = nullptr;
}
