// tiffile.h - the TIFF driver of the format operations (type code 1):
// TIFF files opened as images, read in order or by position (compressed
// strips too: the strip reader decodes any strip), written whole or
// rewritten in place (uncompressed files), and probed.
//
// Rows are delivered in the layouts of rowlayout.h: samples blue first,
// white-is-zero grey inverted, planes interleaved, palette indices
// expanded through the ColorMap, CMYK as C, M, Y, K swapped to Y, M, C, K
// with the alpha byte of the 40-bit layout.
#pragma once
#include "platform/pvbase.h"

struct VirtualImage;
struct ImageFileInfo;

int  TifOpenRead(const char *path, VirtualImage *image, u32 wantedBytesPerPixel, u32 openFlags);
int  TifOpenWrite(const char *path, VirtualImage *image, u32 suppliedBytesPerPixel);
// 0, or -1 when the file cannot be opened or lacks ImageWidth or
// ImageLength.
int  TifGetFileInfo(const char *path, ImageFileInfo *info);
// Installs the driver in ImageFormatProcs (start-up).
void TifInstallDriver(void);
