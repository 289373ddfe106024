// tiffstate.h - TiffState: the calling thread's TIFF reader and writer.
//
// Each thread has one reader and one writer, each tied to the ImgIo it was
// last used with, so any number of threads handle TIFF files at once.
// The reader keeps the layout, the strip buffers and the last decoded
// strip between calls; the writer keeps the strip arrays until the end.
#pragma once
#include "imagefiles/imgio.h"
#include "imagefiles/lzw.h"
#include "platform/pvbase.h"

// The layout of one directory's image data.
struct TiffLayout {
    u32 tl_compression;      // 1, 5 (LZW) or 32773 (PackBits)
    u32 tl_predictor;        // 1 none, 2 horizontal differencing
    u32 tl_width, tl_length;
    u32 tl_bitsPerSample;    // every sample has the first sample's bits
    u32 tl_samplesPerPixel;
    u32 tl_planar;           // 1 chunky, 2 one plane after another
    u32 tl_photometric;      // 0 white is zero, 1 black is zero, 2 RGB, 3 palette, 4 mask, 5 CMYK
    u32 tl_rowsPerStrip;
    u32 tl_rowBytes;         // one row (one plane's row for planar data)
    u32 tl_stripsPerPlane;
    u32 tl_stripCount;       // all planes
    u32 *tl_offsets;         // tl_stripCount each
    u32 *tl_byteCounts;
};

struct TiffState {
    // directory layer
    u32 ts_swap;             // the file is "MM"
    u64 ts_dirPos;           // directory found, or the next free position while writing
    int ts_status;           // CodecStatus of the last failure
    i64 ts_stripCount;       // last TiffStripCount
    // reader
    ImgIo *ts_readIo;        // the reader's file, null: none
    u32 ts_readKind;
    TiffLayout ts_read;
    u8 *ts_stripBuffer;      // one compressed strip
    size_t ts_stripBufferSize;
    u8 *ts_decoded;          // one decoded strip
    size_t ts_decodedSize;
    i64 ts_decodedStrip;     // strip held in ts_decoded, -1 none
    LzwDecoder *ts_lzwDecoder;
    // writer
    ImgIo *ts_writeIo;
    u32 ts_writeKind;
    TiffLayout ts_write;
    u32 ts_writeStrip;       // next strip
    u64 ts_writePos;         // where the next strip goes
    u8 *ts_encoded;
    size_t ts_encodedSize;
    LzwEncoder *ts_lzwEncoder;
};

// The calling thread's state (zeroed at thread start).
TiffState *TiffThreadState(void);
// Frees the calling thread's reader and writer buffers (thread end).
void TiffReleaseThreadState(void);
