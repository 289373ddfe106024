// vimem.cpp - the memory budget, image-memory blocks and VILock.
//
// Every live block's data pointer is kept in a set, so that a release or
// header query of a pointer that is no block (or no longer one) is
// refused before its would-be header is read: the check needs no trap
// for access faults.
#include "imagestore/vimem.h"
#include "imagestore/vihooks.h"
#include "imagestore/vios.h"
#include "shell/msgtable.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

const i64 VIBudgetLimit = sizeof(void *) == 4 ? (i64)0x7FFFFFFF : ((i64)1 << 47) - 1;

i64 HeapAvailBytes;
i64 StartMemoryBudget;
i32 MaxMemPercent = 50;
// ImageMemoryFromTotal is a configuration key (shell/config.cpp).

// The largest single request: keeps size + header arithmetic far from
// overflow.
static const u64 VIMaxRequest = (u64)1 << 46;

// ==== VILock ================================================================

static std::recursive_mutex &VIMutex(void)
{
    static std::recursive_mutex m;
    return m;
}

void VILockCreate(void) { VIMutex(); }
void VILockDelete(void) {}
void VILockEnter(void) { VIMutex().lock(); }
void VILockLeave(void) { VIMutex().unlock(); }

// ==== budget ================================================================

int SplashStatus(const char *, ...)
{
    // The splash window's handle is never set: nothing to show.
    return 0;
}

u64 GetVIMemory(void)
{
    u64 total = 0, avail = 0;
    VIOsMemoryStatus(&total, &avail);
    if (ImageMemoryFromTotal)
        return total;
    return avail ? avail : total;
}

i64 VIComputeBudget(u64 memory, i32 percent)
{
    u64 budget = memory;
    if (percent >= 1 && percent <= 99)
        budget = memory / 100 * (u64)percent;
    VITrace("After shrink HeapAvailBytes = %llu", (unsigned long long)budget);
    if (budget > (u64)VIBudgetLimit)
        budget = (u64)VIBudgetLimit;
    u64 unit = (u64)VIBlockSize + VI_HEADER_SIZE;
    VITrace("VIBlockSize = %llu", (unsigned long long)unit);
    budget -= budget % unit;
    VITrace("After round HeapAvailBytes = %llu", (unsigned long long)budget);
    return (i64)budget;
}

i64 InitVIMemoryBudget(void)
{
    SplashStatus("%s", Msg(MSG_MEASURING_MEMORY));
    u64 memory = GetVIMemory();
    VITrace("GetVIMemory() = %llu", (unsigned long long)memory);
    i64 budget = VIComputeBudget(memory, MaxMemPercent);
    VITrace("Memory: Available=%llu, We will use=%lld", (unsigned long long)memory, (long long)budget);
    VILockGuard lock;
    HeapAvailBytes = budget;
    StartMemoryBudget = budget;
    return budget;
}

i64 GetHeapAvailBytes(void)
{
    VILockGuard lock;
    return HeapAvailBytes;
}

// ==== blocks ================================================================

static std::unordered_set<const void *> &LiveBlocks(void)
{
    static std::unordered_set<const void *> s;
    return s;
}

static VIMemHeader *HeaderOf(const void *data)
{
    return (VIMemHeader *)((u8 *)data - VI_HEADER_SIZE);
}

// The header of a live block, or null (caller holds VILock).
static VIMemHeader *LiveHeader(const void *data, const char *who)
{
    if (!data)
        return nullptr;
    if (!LiveBlocks().count(data)) {
        VITrace("%s: not an image-memory block", who);
        return nullptr;
    }
    VIMemHeader *h = HeaderOf(data);
    if (h->vh_headerSize != VI_HEADER_SIZE) {
        VITrace("%s: VIMEMSTRUCT size mismatch.", who);
        return nullptr;
    }
    return h;
}

// Where a heap or global block's data goes: 16 bytes past a multiple of
// VI_DATA_ALIGN, the header just before it. Large buffers from the C heap
// (the callers' rows among them) start 16 bytes past a page, and glibc's
// memcpy of long rows (rep movsb) runs up to half as fast again between
// buffers that are not at the same place modulo 64; the data of a block
// straight after its header would start at 0 modulo 64.
static void *PlaceData(void *base)
{
    uintptr_t at = (uintptr_t)base + VI_HEADER_SIZE;
    at += (VI_DATA_ALIGN + 16 - at % VI_DATA_ALIGN) % VI_DATA_ALIGN;
    return (void *)at;
}

static bool BudgetAllows(size_t size)
{
    i64 need = (i64)size + VI_HEADER_SIZE;
    if (size != VIBlockSize)
        need += (i64)VIReserveBlocks * VIBlockSize;
    return HeapAvailBytes >= need;
}

static void *MapBlock(size_t size, const VIMemHeader &proto)
{
    VIMemHeader h = proto;
    int point = 0;
    void *view = VIOsMapTempMemory(size + VI_HEADER_SIZE, "ZOL", h.vh_tempName,
                                   &h.vh_file, &h.vh_mapping, &point);
    if (!view) {
        VITrace("AllocVIMemory() failed at point %d", point);
        return nullptr;
    }
    h.vh_kind = VIKIND_MAPPED;
    h.vh_base = view;
    std::memcpy(view, &h, sizeof h);
    VITrace("Memory allocated via FMO");
    return (u8 *)view + VI_HEADER_SIZE;
}

static void ReleaseBlock(VIMemHeader *h)
{
    switch (h->vh_kind) {
    case VIKIND_HEAP:
        HeapAvailBytes += (i64)h->vh_dataSize;
        std::free(h->vh_base);
        break;
    case VIKIND_GLOBAL:
        HeapAvailBytes += (i64)h->vh_dataSize;
        VIOsGlobalFree(h->vh_base);
        break;
    case VIKIND_MAPPED: {
        VIMemHeader copy = *h;   // the header lives inside the view
        VIOsUnmapTempMemory(copy.vh_base, copy.vh_dataSize + VI_HEADER_SIZE, copy.vh_file, copy.vh_mapping);
        VITrace("FreeVIMemory(): 'UnmapViewOfFile()/CloseHandle()' called");
        break;
    }
    }
}

void *AllocVIMemory(size_t size, void **out, u32 flags)
{
    if (size == 0)
        return nullptr;
    VILockGuard lock;
    if (out)
        *out = nullptr;
    if ((u64)size > VIMaxRequest)
        return nullptr;
    VIMemHeader proto;
    std::memset(&proto, 0, sizeof proto);
    proto.vh_headerSize = VI_HEADER_SIZE;
    proto.vh_dataSize = size;

    if (flags & VIMEM_STRIP)
        flags = (flags & ~(u32)VIMEM_STRIP) | VIMEM_HEAP;

    void *data = nullptr;
    bool tried = false;
    if (flags & (VIMEM_HEAP | VIMEM_GLOBAL)) {
        tried = true;
        if (BudgetAllows(size)) {
            bool heap = (flags & VIMEM_HEAP) != 0;
            void *base = heap ? std::malloc(size + VI_HEADER_SIZE + VI_DATA_ALIGN)
                              : VIOsGlobalAlloc(size + VI_HEADER_SIZE + VI_DATA_ALIGN);
            if (base) {
                VIMemHeader h = proto;
                h.vh_kind = heap ? VIKIND_HEAP : VIKIND_GLOBAL;
                h.vh_base = base;
                data = PlaceData(base);
                std::memcpy((u8 *)data - VI_HEADER_SIZE, &h, sizeof h);
                HeapAvailBytes -= (i64)size;
                if (flags & VIMEM_ZERO)
                    std::memset(data, 0, size);
            }
        }
    }
    if (!data && ((flags & VIMEM_MAPPED) || (tried && (flags & VIMEM_MAPFALLBACK))))
        data = MapBlock(size, proto);
    if (!data)
        return nullptr;
    try {
        LiveBlocks().insert(data);
    } catch (const std::bad_alloc &) {
        ReleaseBlock(HeaderOf(data));
        return nullptr;
    }
    if (out)
        *out = data;
    return data;
}

int FreeVIMemory(void *data)
{
    if (!data)
        return 0;
    VILockGuard lock;
    VIMemHeader *h = LiveHeader(data, "FreeVIMemory()");
    if (!h)
        return 0;
    LiveBlocks().erase(data);
    ReleaseBlock(h);
    return 1;
}

u32 VIMemBlockKind(const void *data)
{
    VILockGuard lock;
    VIMemHeader *h = LiveHeader(data, "VIMemBlockKind()");
    return h ? h->vh_kind : 0;
}

PvHandle GetVIFMOFileHandle(const void *data)
{
    VILockGuard lock;
    VIMemHeader *h = LiveHeader(data, "GetVIFMOFileHandle()");
    return h && h->vh_kind == VIKIND_MAPPED ? h->vh_file : nullptr;
}

int FlushVIFMO(const void *data)
{
    VILockGuard lock;
    VIMemHeader *h = LiveHeader(data, "FlushVIFMO()");
    if (!h || h->vh_kind != VIKIND_MAPPED)
        return 0;
    return VIOsFlushMapped(h->vh_base, h->vh_dataSize + VI_HEADER_SIZE);
}
