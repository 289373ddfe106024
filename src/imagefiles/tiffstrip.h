// tiffstrip.h - TIFF pixel data: strips, uncompressed, LZW (with the
// horizontal predictor) and PackBits.
//
// Rows are counted in file order (0 is the first stored row) and travel
// as stored: samples in file order (R, G, B[, A] or C, M, Y, K[, A]),
// 1-bit rows packed high bit first. TiffSwapSamples02 and TiffInvertBytes
// give the format module the blue-first order and white-is-one grey.
//
// Reading:  TiffReadLayout(io, kind) (or let TiffReadRows do it), then
//           TiffReadRows(...) any number of times, TiffCloseReader(io).
// Writing:  the tags first (TiffSetTag: ImageWidth, ImageLength,
//           BitsPerSample, SamplesPerPixel, Photometric, RowsPerStrip,
//           Compression...), then TiffWriteRows once per strip,
//           TiffWriteEnd(io).
// Every size read from the file is checked before it is used: strips must
// lie in the file, counts must cover the image, decoded strips must have
// exactly their size. Failures return 0 with TiffLastStatus() set.
#pragma once
#include "imagefiles/imgio.h"
#include "imagefiles/tiffstate.h"
#include "platform/pvbase.h"

struct ImageFileInfo;

enum TiffCompression { TIFF_COMPRESSION_NONE = 1, TIFF_COMPRESSION_LZW = 5,
                       TIFF_COMPRESSION_PACKBITS = 32773 };

// Largest decoded strip the reader takes a buffer for; larger strips are
// refused as out of memory. Tests and fuzzing lower it.
extern size_t TiffMaxStripBytes;

// Reads and checks the layout of the directory of kind and takes the
// reader's buffers; 1 or 0. Layouts the program does not convert (16 bits
// per sample, grey with alpha, mixed sample sizes, YCbCr...) give
// CODEC_ERR_UNSUPPORTED; compressions other than 1, 5 and 32773
// CODEC_ERR_COMPRESSION (the value stays in TiffReaderLayout()->tl_compression).
int  TiffReadLayout(ImgIo *io, u32 kind);
// The reader's layout when the reader belongs to io, else null.
const TiffLayout *TiffReaderLayout(ImgIo *io);
// rowCount stored rows of one plane from firstRow into buffer (run cut at
// the last row): the number of rows read, 0 on failure.
u32  TiffReadRows(ImgIo *io, u32 kind, u32 plane, u32 firstRow, u32 rowCount,
                  u8 *buffer, size_t bufferSize);
int  TiffCloseReader(ImgIo *io);
// Writes count pixels from x0 of one stored row of one plane in place, in
// an uncompressed file of whole-byte pixels read by this thread's reader
// (in-place saving); 1 or 0.
int  TiffWriteInPlace(ImgIo *io, u32 kind, u32 plane, u32 row, u32 x0, u32 count, const u8 *pixels);

// One strip: firstRow a multiple of RowsPerStrip and rowCount exactly the
// strip's rows; plane 0 only. Returns rowCount, 0 on failure.
u32  TiffWriteRows(ImgIo *io, u32 kind, u32 plane, u32 firstRow, u32 rowCount, const u8 *rows);
// Completes StripOffsets and StripByteCounts and frees the writer; 1 or 0.
int  TiffWriteEnd(ImgIo *io);

// Encodes one strip of byteCount bytes by the writer's Compression into
// the encode buffer: the encoded size, 0 on failure.
size_t TiffStripEncode(const u8 *rows, size_t byteCount);

// Horizontal differencing undone on rows of 8-bit samples.
void TiffUndoPredictor(u8 *rows, u32 rowBytes, u32 rowCount, u32 stride);

// Row helpers for the format module.
void TiffSwapSamples02(u8 *pixels, size_t count, u32 bytesPerPixel);
void TiffInvertBytes(u8 *bytes, size_t count);

// Fills width, height, origins (0), resolution (0 when the file has none;
// the caller applies the default), bits per pixel and type flags, as the
// file's probe reports them. CODEC_OK or a CodecStatus.
int  TiffProbe(ImgIo *io, ImageFileInfo *info);
// Dots per inch from XResolution/YResolution and ResolutionUnit (3:
// centimetres), 0 for a missing tag, numerator or denominator.
int  TiffReadResolution(ImgIo *io, u32 kind, u32 *x, u32 *y);
