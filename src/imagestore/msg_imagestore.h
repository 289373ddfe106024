// msg_imagestore.h - message texts of this subsystem.
// X(name, text): one MessageTable entry each; see shell/msgtable.h.
#pragma once

#define PV_MSGS_IMAGESTORE(X) \
    X(MSG_VI_LRU_OVERFLOW,        "LRU Counter Overflow") \
    X(MSG_VI_SPILL_MIN_TOO_LARGE, "Minimum Image Spill File Size is Too Large") \
    X(MSG_VI_SPILL_NO_STATUS,     "Unable to Allocate Image Spill File Status Array") \
    X(MSG_VI_ALLOCATING,          "Allocating Memory Block...") \
    X(MSG_NI_SIZE_RANGE,          "Image height and width must be between 1 and %d.") \
    X(MSG_NI_ORIENT_COPY,         "Changing Orientation with '%s' Preset Is Not Allowed.\nSelect The '%s' Preset Instead.") \
    X(MSG_VI_NO_TABLES,           "Unable to Allocate Virtual Image Tables") \
    X(MSG_VI_NO_STRUCT,           "Unable to Allocate Virtual Image Struct") \
    X(MSG_VI_UNTITLED,            "(untitled)") \
    X(MSG_VI_WIDTH_TOO_LARGE,     "Image Width Exceeds the Maximum Allowed") \
    X(MSG_VI_CREATING,            "Creating New Image Edit Window") \
    X(MSG_VI_PHANTOM,             "Phantom Window") \
    X(MSG_VI_SAVE_OBJECTS,        "Objects Have Changed Since Last Save\nSave Objects Now?") \
    X(MSG_VI_SAVING_OBJECTS,      "Saving Objects '%s'...") \
    X(MSG_VI_CLOSE_LINKED,        "Unable To Close This Window...\nIt Is Linked to An Image That Is Still Processing.")
