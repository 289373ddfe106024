// msg_imagefiles.h - message texts of this subsystem.
// X(name, text): one MessageTable entry each; see shell/msgtable.h.
#pragma once

#define PV_MSGS_IMAGEFILES(X) \
    X(MSG_FMT_NOT_FOR_OP,      "This File Type:\n%s\nIs Not Supported For This Operation.") \
    X(MSG_FILTER_ALL_IMAGES,   "All Images") \
    X(MSG_FILTER_ALL_FILES,    "All Files (*.*)") \
    X(MSG_KIND_LZW,            "LZW ") \
    X(MSG_KIND_COMPRESSED,     "Compressed") \
    X(MSG_KIND_COLOR_MAPPED,   "Color Mapped") \
    X(MSG_KIND_MONOCHROME,     "Monochrome") \
    X(MSG_KIND_GRAYSCALE,      "Grayscale") \
    X(MSG_KIND_CMYK_ALPHA,     "CMYK+Alpha") \
    X(MSG_KIND_CMYK,           "CMYK") \
    X(MSG_KIND_TRUE_COLOR,     "True Color") \
    X(MSG_TGA_NOT_TGA,         "This Is Not a TGA Type Image") \
    X(MSG_TGA_DAMAGED,         "This TGA Image Is Damaged or Incomplete") \
    X(MSG_TIF_NOT_TIF,         "This Is Not a TIF Type Image") \
    X(MSG_TIF_DAMAGED,         "This TIF Image Is Damaged or Incomplete") \
    X(MSG_TIF_COMPRESSION,     "Unable To Open File\nThis Type of Compression is Not Supported") \
    X(MSG_TIF_COMP_HUFFMAN,    "Huffman") \
    X(MSG_TIF_COMP_FAX3,       "Fax Group 3") \
    X(MSG_TIF_COMP_FAX4,       "Fax Group 4") \
    X(MSG_TIF_COMP_UNKNOWN,    "Unknown")
