// jpegenc.h - the image-format library's own JPEG writer: baseline
// sequential JPEG (one scan, Huffman coded, no restart markers) in a JFIF
// file.
//
// accuimr5.dll writes every JPEG with it rather than through the platform's
// encoder, because the Imaging Component under Wine ignores the quality it
// is given (every quality wrote the same file) and Windows scales its own
// tables its own way: with this writer the quality word alone decides the
// file, byte for byte the same wherever the program runs.
//
//   std::vector<u8> bytes;
//   int e = JpegEncode(picture, quality, &bytes);   // appends a whole file
//
// What it writes:
//   - quantisation: the luminance and chrominance tables of the JPEG
//     standard (Annex K, K.1 and K.2) scaled by the quality as the IJG
//     library scales them (quality below 50: 5000 / quality per cent, else
//     200 - 2 x quality per cent, each entry rounded and held to 1..255),
//     so ImageMagick and others estimate the quality that was asked for;
//   - Huffman coding with the standard's typical tables (Annex K, K.3 to
//     K.6);
//   - colour pictures as Y, Cb, Cr (the JFIF conversion) with the chroma
//     halved both ways (4:2:0) below quality 90 and kept whole (4:4:4)
//     from 90 on, as ImageMagick and GIMP choose; grey pictures (palette
//     pictures whose colours are all grey) as one component;
//   - a JFIF APP0 header with the picture's resolution in dots per inch,
//     rounded from its pixels per metre (11811 is stored as 300); a
//     picture without a resolution gets a 1:1 aspect and no unit.
// A 32-bit picture loses its alpha; palette pictures are written as the
// colours of their indices. Nothing here touches a file or Windows.
#pragma once
#include <vector>
#include "imagefiles/libcodecs.h"
#include "platform/pvbase.h"

enum JpegSampling {
    JPEG_SAMPLING_AUTO = 0,   // 4:2:0 below quality 90, 4:4:4 from 90
    JPEG_SAMPLING_420 = 1,    // chroma halved across and down
    JPEG_SAMPLING_444 = 2,    // chroma at full resolution
};

// Quality held to 1..100.
int  JpegClampQuality(int quality);
// The per-cent scale of the standard tables for a quality (held first).
int  JpegQualityScale(int quality);
// The quantisation table of a quality in natural (row by row) order:
// the luminance table, or the chrominance table when chroma is set.
void JpegQuantTable(int quality, bool chroma, u16 out[64]);
// The sampling that AUTO chooses for a quality.
JpegSampling JpegSamplingFor(int quality);

// Appends the JPEG file of the picture (1, 4, 8, 24 or 32 bits) to out:
// LIB_OK, LIB_ERR_DEPTH for another depth, LIB_ERR_FORMAT for a side above
// 65535 pixels (beyond JPEG's header), LIB_ERR_MEMORY. On failure out is as
// it was.
int  JpegEncode(const LibPicture &pic, int quality, std::vector<u8> *out,
                JpegSampling sampling = JPEG_SAMPLING_AUTO);
