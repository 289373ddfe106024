// msg_imagefiles.h - message texts of this subsystem.
// X(name, text): one MessageTable entry each; see shell/msgtable.h.
#pragma once

// Lists the texts of this subsystem once, as a macro that takes another macro. It produces nothing
// by itself: the code that expands it passes an X, which is applied to each name and text pair in
// turn. Every entry but the last must end in a backslash, and a line comment inside the list would
// swallow the entries after it. The %s and %d marks are part of the contract with the code that
// formats a text, so their number, order and type must keep matching the arguments. Blanks at the
// end of a text, as in "LZW ", belong to the string.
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
    X(MSG_TIF_COMP_UNKNOWN,    "Unknown") \
    X(MSG_LIB_READING,         "Reading '%s' %s...") \
    X(MSG_LIB_PRESS_ESC,       "Press <Esc> Key to Cancel...") \
    X(MSG_LIB_PAGES,           "The Selected Image Contains %d Image Pages. Which Page Do You Want to Open?") \
    X(MSG_LIB_WIDTH_LIMIT,     "Image Width Exceeds the Maximum Allowed") \
    X(MSG_LIB_BUSY_SAVE,       "The Program Is Busy Processing Another File...\nWait For It To Finish Or Cancel the Save?") \
    X(MSG_LIB_EXPORT_ERROR,    "Export Library Error") \
    X(MSG_LIB_NO_VI_STRUCT,    "Unable to Allocate Virtual Image Struct") \
    X(MSG_SAVING,              "Saving '%s' %s...") \
    X(MSG_PREALLOCATING,       "Pre-Allocating Space For '%s'") \
    X(MSG_NAME_BLANK,          "The Image Name is Blank or Missing.") \
    X(MSG_MUST_SAVE_AS,        "Image Must Be Saved Using The 'Save As' Command.") \
    X(MSG_TYPE_CANNOT_SAVE,    "Image Type Is Unknown or Cannot Be Saved.") \
    X(MSG_DLG_EXPORT_TITLE,    "Export Image File") \
    X(MSG_DLG_OPEN_TITLE,      "Open Image File") \
    X(MSG_DLG_EXISTS,          "'%s' Already Exists.\nDo You Want To Replace It?") \
    X(MSG_DLG_NOT_FOUND,       "'%s'\nFile Not Found.\nPlease Verify The Correct File Name Was Given.") \
    X(MSG_DLG_BAK,             "The Extension '%s' Is NOT Allowed on Image Names.") \
    X(MSG_DLG_BAK_OPEN,        "Rename This File to Another Name to Open It.") \
    X(MSG_DLG_NO_CMYK,         "CMYK Images Cannot Be Saved In This Format.") \
    X(MSG_INFO_CAPTION,        "File Information") \
    X(MSG_INFO_NAME,           "File Name:") \
    X(MSG_INFO_BUSY,           "The Program Is Busy Processing Another Image\nAnd Can Show Only the Following\nInformation For This Type Image Now:") \
    X(MSG_INFO_SIZE,           "File Size:  ") \
    X(MSG_INFO_DATE,           "File Date/Time:") \
    X(MSG_DLG_SAVE_OBJECTS,    "Save Object File") \
    X(MSG_DLG_OPEN_OBJECTS,    "Open Object File") \
    X(MSG_DLG_IMPORT_AI,       "Import Illustrator") \
    X(MSG_FILTER_OBJECTS,      "Object Files (*.SKT)") \
    X(MSG_FILTER_AI,           "Illustrator Files (*.AI)") \
    X(MSG_SO_KRD_TITLE,        "KRDS Save Options")
