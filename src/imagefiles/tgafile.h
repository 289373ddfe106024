// tgafile.h - the TGA driver of the format operations (type code 0): TGA
// files opened as images, read in order or by position, written whole or
// rewritten in place, and probed.
//
// Rows are delivered in the layouts of rowlayout.h in the wanted bytes per
// pixel; colour-mapped files are expanded through their map. The stored
// order is kept: row numbers of the operations are image rows (0 the
// bottom), mapped through the top-down flag, and a right-to-left file's
// rows come as stored (the image memory's row hooks mirror them).
#pragma once
#include "imagefiles/tgacodec.h"
#include "platform/fileio.h"
#include "platform/pvbase.h"

struct VirtualImage;
struct ImageFileInfo;

int  TgaOpenRead(const char *path, VirtualImage *image, u32 wantedBytesPerPixel, u32 openFlags);
int  TgaOpenWrite(const char *path, VirtualImage *image, u32 suppliedBytesPerPixel);
// 0, or -1 when the file cannot be opened or is not an acceptable TGA.
int  TgaGetFileInfo(const char *path, ImageFileInfo *info);
// Opens a file read-only and reads its header and image ID (id: 256
// bytes or null); the open file (the caller closes it), or
// PV_INVALID_FILE. The header is not checked.
PvFile TgaOpenReadHeader(const char *path, TgaHeader *header, char *id);
// Installs the driver in ImageFormatProcs (start-up).
void TgaInstallDriver(void);
