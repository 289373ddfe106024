// vimem.h - image memory: the memory budget, blocks with a fixed header,
// and VILock, the one lock of the image store.
//
// Every pixel of an image and every large work buffer lives in a block
// from AllocVIMemory. A block is preceded by a header (VIMemHeader); the
// caller sees only the data pointer behind it. Heap and global-memory
// blocks are charged against HeapAvailBytes, a budget computed once at
// start-up from the machine's physical memory; when it is spent the row
// stores give memory back by spilling or dropping strips (virow.h,
// vispill.h). File-mapped blocks live in temporary files and are not
// charged.
//
// All figures are 64-bit: hosts with many gigabytes of memory overflow
// 32-bit byte counts.
#pragma once
#include "platform/pvbase.h"

// Size of one strip block and of one spill-file slot.
enum : u32 { VIBlockSize = 0x40000 };
// Bytes in front of every block's data. The header is padded to a
// multiple of 16 so that the data keeps the heap's alignment.
enum : u32 { VI_HEADER_SIZE = 304 };
// Heap and global blocks place their data 16 bytes past a multiple of this
// (the header still just before it) and allocate this much more.
enum : u32 { VI_DATA_ALIGN = 64 };
// Strip blocks of budget that any request of another size leaves free.
enum : u32 { VIReserveBlocks = 4 };
// The largest budget the store accepts: what a pointer can address (half
// the address space of a 32-bit process, the user space of a 64-bit one).
extern const i64 VIBudgetLimit;

// Flags of AllocVIMemory.
enum VIMemFlags : u32 {
    VIMEM_HEAP        = 0x01,  // C heap, charged to the budget
    VIMEM_GLOBAL      = 0x02,  // fixed global memory, charged; only without 0x01
    VIMEM_MAPPED      = 0x04,  // file-mapped: at once without 0x01/0x02, else as fallback
    VIMEM_MAPFALLBACK = 0x08,  // file-mapped only when the 0x01/0x02 attempt fails
    VIMEM_ZERO        = 0x10,  // zero the data of a heap or global block
    VIMEM_STRIP       = 0x20,  // strip request: served as a heap block
};

// Kinds of block (the header's kind field).
enum VIMemKind : u32 {
    VIKIND_HEAP   = 0x20,
    VIKIND_GLOBAL = 0x40,
    VIKIND_MAPPED = 0x80,
};

// The header in front of every block.
struct VIMemHeader {
    u32 vh_headerSize;             // VI_HEADER_SIZE; checked on release
    u32 vh_kind;                   // one VIMemKind
    u64 vh_dataSize;               // bytes the caller asked for
    void *vh_base;                 // start of the block (of the view when mapped)
    char vh_tempName[PV_MAX_PATH]; // temporary file of a mapped block
    PvHandle vh_file;              // its file
    PvHandle vh_mapping;           // its mapping
};
static_assert(sizeof(VIMemHeader) <= VI_HEADER_SIZE, "block header fits its space");
static_assert(VI_HEADER_SIZE % 16 == 0, "block data stays 16-byte aligned");

// Budget left for heap and global-memory blocks (bytes).
extern i64 HeapAvailBytes;
// The budget as computed at start-up; never changes afterwards.
extern i64 StartMemoryBudget;
// Share of physical memory (percent) that becomes the budget; values
// outside 1..99 keep the whole figure. Default 50.
extern i32 MaxMemPercent;
// Configuration: base the budget on total (1, default) or available
// physical memory.
extern i32 ImageMemoryFromTotal;

// VILock: recursive; guards the budget, block headers, row stores, strips,
// spill files, the LRU clock and the list of row stores.
void VILockCreate(void);
void VILockDelete(void);
void VILockEnter(void);
void VILockLeave(void);
struct VILockGuard {
    VILockGuard() { VILockEnter(); }
    ~VILockGuard() { VILockLeave(); }
    VILockGuard(const VILockGuard &) = delete;
    VILockGuard &operator=(const VILockGuard &) = delete;
};

// The budget for a memory figure and percentage: the share, capped at
// VIBudgetLimit, rounded down to whole units of VIBlockSize + header.
i64 VIComputeBudget(u64 memory, i32 percent);
// Computes HeapAvailBytes and StartMemoryBudget at start-up; returns it.
i64 InitVIMemoryBudget(void);
// The memory figure the budget starts from.
u64 GetVIMemory(void);
i64 GetHeapAvailBytes(void);

// Allocates a block of `size` data bytes; returns the data pointer or
// null. Where `out` is given it receives the same pointer, except that a
// request of size 0 returns null and leaves it untouched.
void *AllocVIMemory(size_t size, void **out, u32 flags);
// Releases a block; 1 when released, 0 when `data` is null or no block.
int FreeVIMemory(void *data);
// The kind of a block, 0 when `data` is no block.
u32 VIMemBlockKind(const void *data);
// The temporary file of a mapped block; null for other kinds.
PvHandle GetVIFMOFileHandle(const void *data);
// Flushes a mapped block's view; non-zero on success, 0 for other kinds.
int FlushVIFMO(const void *data);

// Status line of the splash window. No splash window exists in this
// program, so it returns 0 without formatting.
int SplashStatus(const char *format, ...);
