// saveopts.h - the SaveOptions record of an image save and the Image Save
// Options dialogs.
//
// A SaveOptions holds ten words laid out like an ImageFormatTable entry,
// so that an entry copies into a record and back. ImageSaveOptionsDialog
// first brings a record into the shape its format allows (SaveOptionsShape,
// portable), then lets the user edit a working copy in the format's layout;
// only an accepted record is written back.
#pragma once
#include "platform/pvbase.h"

struct SaveOptions;
struct VirtualImage;

// Words of a SaveOptions.
enum SaveOptionsWord {
    SO_EXTENSIONS = 0,   // the format's extension list (the table's)
    SO_TYPE = 1,         // format type code
    SO_BITS = 2,         // 8, 16, 24, 32 or 40
    SO_PHOTOMETRIC = 3,  // 0 grey, 1 colour, 2 CMYK
    SO_COMPRESSION = 4,  // bit 0 compressed, bit 1 LZW
    SO_QUALITY = 5,      // JPEG quality 1..100
    SO_DITHER = 6,       // 0 ordered (or none), 1 error diffusion
    SO_PLUGIN = 7,
    SO_DESCRIPTION = 8,
    SO_FLAGS = 9,        // the entry's capability flags; 8: grey-only options
};

enum { SO_GREY_ONLY = 8, SO_CASE_GREY = 99 };

// Normalises the record for its format and names the dialog template and
// layout that edit it: 0 when the format has no dialog (accept at once).
// The grey-only (32154) and CMYK TIFF (32156) templates do not exist.
void SaveOptionsShape(SaveOptions *options, int *templateId, int *layout);

// The options an export to a format starts from: each format keeps its
// own. `options` holds the format's table entry
// (FormatSaveOptionsGet), `tableBits` the entry's depth, and `kept` says
// whether the user accepted options for this format earlier in the run:
//  - kept: the format's own options stand as they were accepted, whatever
//    another format's export wrote before; only the photometric word
//    follows the image's colour model (2 for a CMYK image, never 2 else);
//  - not kept: they are adapted to the image: its depth when
//    8 or more (else tableBits), grey for an 8-bit grey or 1-bit image,
//    CMYK for a CMYK one, colour otherwise, its compression and 16-bit
//    dithering. What the image is comes from its record only when the
//    record's file is of this format, or it has none; a file of another
//    format that an export wrote says nothing of this one, and the image's
//    own pixels count (8 x bytes per pixel, their colour model), with the
//    format's compression and dithering.
void SaveOptionsForImage(SaveOptions *options, u32 tableBits, bool kept, const VirtualImage *image);

#ifdef _WIN32
#include <windows.h>
// 1 accepted (OK, or at once without a dialog), 2 cancelled, -1 when the
// format's dialog layout is absent. Only 1 writes the record back.
int ImageSaveOptionsDialog(HWND owner, SaveOptions *options);
#endif
