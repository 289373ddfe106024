// Image memory: the budget figure, charging and refunds, block kinds and
// the refusal of pointers that are no block.
#include <gtest/gtest.h>
#include <cstring>
#include "imagestore/vimem.h"

namespace {

// Tests set the global HeapAvailBytes to a chosen figure, allocate through AllocVIMemory and read
// the same global again to see what was charged and, after FreeVIMemory, refunded. The fixture
// puts the starting figure back after each test, even one that a fatal assertion ended early, so a
// test may leave the budget at any value. VIComputeBudget is checked with fixed arguments and
// needs no fixture.
class MemTest : public ::testing::Test {
protected:
    void SetUp() override { saved = HeapAvailBytes; }
    void TearDown() override { HeapAvailBytes = saved; }
    i64 saved;
};

TEST(VIBudget, ShareCapAndRounding)
{
    const u64 MiB = 1ull << 20, GiB = 1ull << 30;
    // The figure is a whole number of units of 262448 bytes. Half of 64 MiB is 33554432, which
    // holds 127 units, so 127 * 262448 = 33330896 is expected. The share is taken before the cap:
    // half of the largest u64 still lies above the cap, so that row gets the full cap and not half
    // of it.
    struct { u64 memory; i32 percent; i64 expect; } rows[] = {
        { 64 * MiB, 50, 33330896 },          // 127 units of block + header
        { 64 * MiB, 0, 66924240 },           // outside 1..99: the whole figure
        { 64 * MiB, 100, 66924240 },
        { 64 * MiB, -5, 66924240 },
        { 24 * GiB, 50, 12884884560 },       // overflows any 32-bit figure
        { 64 * GiB, 99, 68032033008 },
        { 1ull << 60, 100, 140737488312368 },   // capped at what a pointer addresses
        { ~0ull, 50, 140737488312368 },
        { 0, 50, 0 },
        { 262447, 100, 0 },                  // one byte short of a unit
        { 262448, 100, 262448 },
    };
    ASSERT_EQ(8u, sizeof(void *)) << "cap figures assume a 64-bit process";
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.memory << " bytes at " << r.percent << "%");
        EXPECT_EQ(r.expect, VIComputeBudget(r.memory, r.percent));
    }
}

TEST_F(MemTest, StartUpBudgetComesFromThisMachine)
{
    i64 b = InitVIMemoryBudget();
    EXPECT_GT(b, 0);
    EXPECT_LE(b, VIBudgetLimit);
    EXPECT_EQ(0, b % ((i64)VIBlockSize + VI_HEADER_SIZE));
    EXPECT_EQ(b, HeapAvailBytes);
    EXPECT_EQ(b, StartMemoryBudget);
    EXPECT_EQ(b, VIComputeBudget(GetVIMemory(), MaxMemPercent));
}

TEST_F(MemTest, StripRequestsNeedOnlyTheirOwnSizeOthersLeaveReserve)
{
    // A request of exactly VIBlockSize passes with room for its data and header; one byte more, or
    // a mere 100 bytes, must also leave VIReserveBlocks blocks free. Each size is tried at its
    // exact limit and one byte below.
    const i64 hdr = VI_HEADER_SIZE, reserve = (i64)VIReserveBlocks * VIBlockSize;
    struct { i64 avail; size_t size; bool ok; } rows[] = {
        { VIBlockSize + hdr, VIBlockSize, true },
        { VIBlockSize + hdr - 1, VIBlockSize, false },
        { VIBlockSize + 1 + hdr + reserve, VIBlockSize + 1, true },
        { VIBlockSize + 1 + hdr + reserve - 1, VIBlockSize + 1, false },
        { 100 + hdr + reserve, 100, true },
        { 100 + hdr + reserve - 1, 100, false },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << "avail " << r.avail << " size " << r.size);
        HeapAvailBytes = r.avail;
        // The non-null start value shows that a refusal writes null to out, unlike size zero,
        // which leaves it alone.
        void *out = (void *)1;
        void *p = AllocVIMemory(r.size, &out, VIMEM_STRIP);
        EXPECT_EQ(p, out);
        ASSERT_EQ(r.ok, p != nullptr);
        if (!p)
            continue;
        EXPECT_EQ(0u, (uintptr_t)p % 16);
        EXPECT_EQ(r.avail - (i64)r.size, HeapAvailBytes);   // charged the data size only
        std::memset(p, 0xAB, r.size);
        EXPECT_EQ(1, FreeVIMemory(p));
        EXPECT_EQ(r.avail, HeapAvailBytes);
    }
}

TEST_F(MemTest, SizeZeroLeavesOutUntouched)
{
    HeapAvailBytes = (i64)1 << 30;
    void *out = (void *)0x1234;
    EXPECT_EQ(nullptr, AllocVIMemory(0, &out, VIMEM_STRIP));
    EXPECT_EQ((void *)0x1234, out);
}

TEST_F(MemTest, KindsByFlags)
{
    struct { i64 avail; u32 flags; u32 kind; } rows[] = {
        { (i64)1 << 30, VIMEM_STRIP, VIKIND_HEAP },
        { (i64)1 << 30, VIMEM_GLOBAL, VIKIND_GLOBAL },
        { (i64)1 << 30, VIMEM_MAPPED, VIKIND_MAPPED },                  // at once
        { 0, VIMEM_STRIP | VIMEM_MAPFALLBACK, VIKIND_MAPPED },          // after the budget refused
        { 0, VIMEM_HEAP | VIMEM_MAPPED, VIKIND_MAPPED },
        { 0, VIMEM_STRIP, 0 },
        { (i64)1 << 30, VIMEM_MAPFALLBACK, 0 },                         // no first attempt
        { (i64)1 << 30, 0, 0 },
    };
    // 12293 bytes is no whole number of 4096-byte pages, so the fill below also reaches into a
    // partly used last page of a mapped block.
    const size_t size = 3 * 4096 + 5;
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << "flags " << r.flags);
        HeapAvailBytes = r.avail;
        void *p = AllocVIMemory(size, nullptr, r.flags);
        ASSERT_EQ(r.kind != 0, p != nullptr);
        if (!p)
            continue;
        EXPECT_EQ(r.kind, VIMemBlockKind(p));
        // A mapped block takes nothing from the budget, which is why it can succeed with avail 0.
        i64 charged = r.kind == VIKIND_MAPPED ? 0 : (i64)size;
        EXPECT_EQ(r.avail - charged, HeapAvailBytes);
        bool mapped = r.kind == VIKIND_MAPPED;
        EXPECT_EQ(mapped, GetVIFMOFileHandle(p) != nullptr);
        std::memset(p, 0x5A, size);
        EXPECT_EQ(mapped, FlushVIFMO(p) != 0);
        EXPECT_EQ(1, FreeVIMemory(p));
        EXPECT_EQ(r.avail, HeapAvailBytes);   // mapped blocks are never refunded
    }
}

TEST_F(MemTest, ZeroFlagClearsData)
{
    HeapAvailBytes = (i64)1 << 30;
    // The first round hands back a block full of 0xFF; if the heap returns the same memory in the
    // second, stale bytes show unless the flag clears them.
    for (int round = 0; round < 2; round++) {
        u8 *p = (u8 *)AllocVIMemory(VIBlockSize, nullptr, VIMEM_STRIP | VIMEM_ZERO);
        ASSERT_TRUE(p);
        for (u32 i = 0; i < VIBlockSize; i += 997)
            ASSERT_EQ(0, p[i]);
        std::memset(p, 0xFF, VIBlockSize);
        FreeVIMemory(p);
    }
}

TEST_F(MemTest, PointersThatAreNoBlockAreRefused)
{
    HeapAvailBytes = (i64)1 << 30;
    u8 *p = (u8 *)AllocVIMemory(1000, nullptr, VIMEM_STRIP);
    ASSERT_TRUE(p);
    i64 before = HeapAvailBytes;

    // A damaged header: refused, nothing changes; repaired: released.
    VIMemHeader *h = (VIMemHeader *)(p - VI_HEADER_SIZE);
    // The header lies directly before the data, and a wrong size in it is enough for refusal. It
    // has to be restored before the release further down, which would otherwise be refused and
    // leave the 1000 bytes charged.
    h->vh_headerSize = 292;
    EXPECT_EQ(0, FreeVIMemory(p));
    EXPECT_EQ(nullptr, GetVIFMOFileHandle(p));
    EXPECT_EQ(0, FlushVIFMO(p));
    EXPECT_EQ(before, HeapAvailBytes);
    h->vh_headerSize = VI_HEADER_SIZE;

    // Not a block at all, and a block already released: its header is
    // never read.
    alignas(16) static u8 notBlock[VI_HEADER_SIZE + 64];
    EXPECT_EQ(0, FreeVIMemory(notBlock + VI_HEADER_SIZE));
    EXPECT_EQ(0, FreeVIMemory(nullptr));
    EXPECT_EQ(1, FreeVIMemory(p));
    EXPECT_EQ(0, FreeVIMemory(p));
    EXPECT_EQ(0u, VIMemBlockKind(p));
    // The figure in before was read after the allocation, so one refund gives before + 1000; a
    // second refund for the repeated release would give before + 2000.
    EXPECT_EQ(before + 1000, HeapAvailBytes);
}

}  // namespace
