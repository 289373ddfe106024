// imgio.cpp - file and memory back-ends of ImgIo.
#include "imagefiles/imgio.h"
#include "shell/mem.h"
#include "shell/report.h"
#include <cstring>

// {==== files

static i64 FileReadAt(ImgIo *io, u64 offset, void *buffer, size_t count)
{
    if (count == 0)
        return 0;
    // Each call seeks first, so the result depends on offset and not on where an earlier access
    // left the file.
    if (FileSeek(io->io_file, (i64)offset, FSEEK_SET) < 0)
        return SaveLastError(-1);
    return (i64)FileRead(io->io_file, buffer, count);
}

static i64 FileWriteAt(ImgIo *io, u64 offset, const void *buffer, size_t count)
{
    if (FileSeek(io->io_file, (i64)offset, FSEEK_SET) < 0)
        return SaveLastError(-1);
    size_t n = FileWrite(io->io_file, buffer, count);
    // A short write counts as failure even though part of the data may already be in the file.
    return n == count ? (i64)n : SaveLastError(-1);
}

static i64 FileSizeOf(ImgIo *io) { return FileLength(io->io_file); }

static const ImgIoProcs FileProcs = { FileReadAt, FileWriteAt, FileSizeOf };

void ImgIoFromFile(ImgIo *io, PvFile file)
{
    std::memset(io, 0, sizeof *io);
    io->io_procs = &FileProcs;
    io->io_file = file;
}

// }==== files
// {==== memory

static i64 MemReadAt(ImgIo *io, u64 offset, void *buffer, size_t count)
{
    if (offset >= io->io_size)
        return 0;
    // The check above keeps this subtraction from wrapping; size 10, offset 8 and count 4 give n =
    // 2.
    size_t n = io->io_size - (size_t)offset;
    if (n > count)
        n = count;
    std::memcpy(buffer, io->io_data + offset, n);
    return (i64)n;
}

static i64 MemNoWrite(ImgIo *, u64, const void *, size_t) { return -1; }

static i64 MemWriteAt(ImgIo *io, u64 offset, const void *buffer, size_t count)
{
    // The counter stops at 1 and stays there: 3 lets two calls past this check, then every later
    // one fails.
    if (io->io_failAfter) {
        if (io->io_failAfter == 1)
            return -1;
        io->io_failAfter--;
    }
    u64 end = offset + count;
    if (end > ((u64)1 << 40))
        return -1;
    if (end > io->io_capacity) {
        // Capacity doubles from 4096, so end = 10000 allocates 16384 bytes.
        size_t cap = io->io_capacity ? io->io_capacity : 4096;
        while (cap < end)
            cap *= 2;
        // The old buffer is freed only after this succeeds, so a failed allocation leaves the
        // contents and size intact.
        u8 *grown = (u8 *)MemAlloc(cap);
        if (!grown)
            return -1;
        if (io->io_size)
            std::memcpy(grown, io->io_buffer, io->io_size);
        MemFree(io->io_buffer);
        io->io_buffer = grown;
        io->io_capacity = cap;
        // MemReadAt reads through io_data, so it must follow the buffer when it moves.
        io->io_data = grown;
    }
    // Bytes past io_size were never set; size 10 and offset 16 clear bytes 10 to 15.
    if (offset > io->io_size)
        std::memset(io->io_buffer + io->io_size, 0, (size_t)offset - io->io_size);
    if (count)
        std::memcpy(io->io_buffer + offset, buffer, count);
    if (end > io->io_size)
        io->io_size = (size_t)end;
    return (i64)count;
}

static i64 MemSize(ImgIo *io) { return (i64)io->io_size; }

static const ImgIoProcs MemReadProcs = { MemReadAt, MemNoWrite, MemSize };
static const ImgIoProcs MemWriteProcs = { MemReadAt, MemWriteAt, MemSize };

void ImgIoFromMemory(ImgIo *io, const void *data, size_t size)
{
    std::memset(io, 0, sizeof *io);
    io->io_procs = &MemReadProcs;
    io->io_file = PV_INVALID_FILE;
    io->io_data = (const u8 *)data;
    io->io_size = size;
}

void ImgIoMemoryWriter(ImgIo *io)
{
    std::memset(io, 0, sizeof *io);
    io->io_procs = &MemWriteProcs;
    io->io_file = PV_INVALID_FILE;
}

void ImgIoFree(ImgIo *io)
{
    // Only a writer owns its bytes. io_procs stays set, so a freed writer can be written again
    // from empty.
    if (io->io_procs == &MemWriteProcs)
        MemFree(io->io_buffer);
    io->io_buffer = nullptr;
    io->io_data = nullptr;
    io->io_size = io->io_capacity = 0;
}

// }==== memory
