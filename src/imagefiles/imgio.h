// imgio.h - byte access for the image codecs: an open file or a buffer.
//
// The TGA and TIFF codecs read and write through an ImgIo so that the same
// code serves files (through platform/fileio.h) and memory buffers (tests,
// fuzzing, clipboard data). Every access names its offset: the codecs keep
// their own positions, and every read says how many bytes it really got,
// so callers check sizes against what the source holds.
//
//   ImgIo io;
//   ImgIoFromFile(&io, file);            // or ImgIoFromMemory / ImgIoMemoryWriter
//   i64 n = ImgIoReadAt(&io, off, buf, count);   // -1: system failure
//   ImgIoFree(&io);                      // frees a memory writer's buffer only
#pragma once
#include "platform/fileio.h"
#include "platform/pvbase.h"

struct ImgIo;

struct ImgIoProcs {
    // Reads up to count bytes at offset: the number read (fewer at the end
    // of the data, 0 past it), or -1 when the system failed.
    i64 (*ip_readAt)(ImgIo *io, u64 offset, void *buffer, size_t count);
    // Writes count bytes at offset (a gap before it reads as zeros): the
    // number written, or -1 when the system failed or the sink is read-only.
    i64 (*ip_writeAt)(ImgIo *io, u64 offset, const void *buffer, size_t count);
    // Current size of the data, or -1.
    i64 (*ip_size)(ImgIo *io);
};

struct ImgIo {
    const ImgIoProcs *io_procs;
    PvFile io_file;          // file-backed: the open file
    const u8 *io_data;       // memory-backed: the bytes
    u8 *io_buffer;           // memory writer: owned, growable (io_data aliases it)
    size_t io_size;          // memory-backed: bytes held
    size_t io_capacity;      // memory writer: bytes allocated
    u32 io_failAfter;        // memory writer: writes allowed before failing (0: never fail)
};

void ImgIoFromFile(ImgIo *io, PvFile file);
void ImgIoFromMemory(ImgIo *io, const void *data, size_t size);   // read-only
void ImgIoMemoryWriter(ImgIo *io);                               // empty, growable
void ImgIoFree(ImgIo *io);

inline i64 ImgIoReadAt(ImgIo *io, u64 offset, void *buffer, size_t count)
{
    return io->io_procs->ip_readAt(io, offset, buffer, count);
}
inline i64 ImgIoWriteAt(ImgIo *io, u64 offset, const void *buffer, size_t count)
{
    return io->io_procs->ip_writeAt(io, offset, buffer, count);
}
inline i64 ImgIoSize(ImgIo *io) { return io->io_procs->ip_size(io); }

// Little- and big-endian field access on byte arrays.
inline u16 GetLE16(const u8 *p) { return (u16)(p[0] | (p[1] << 8)); }
inline u32 GetLE32(const u8 *p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }
inline u16 GetBE16(const u8 *p) { return (u16)((p[0] << 8) | p[1]); }
inline u32 GetBE32(const u8 *p) { return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | (u32)p[3]; }
inline void PutLE16(u8 *p, u32 v) { p[0] = (u8)v; p[1] = (u8)(v >> 8); }
inline void PutLE32(u8 *p, u32 v) { p[0] = (u8)v; p[1] = (u8)(v >> 8); p[2] = (u8)(v >> 16); p[3] = (u8)(v >> 24); }
