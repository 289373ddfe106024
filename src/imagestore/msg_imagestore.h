// msg_imagestore.h - message texts of this subsystem.
// X(name, text): one MessageTable entry each; see shell/msgtable.h.
#pragma once

// Expands a caller-supplied macro X once per message, pairing an identifier with its English text,
// so the definition of X at the point of use decides what the list becomes. The list is one
// logical line: a new entry in the middle needs its trailing backslash, and a // comment inside
// would swallow the entries after it. Some texts hold printf-style placeholders, so the arguments
// given for a message must match them in number, type and order: MSG_NI_SIZE_RANGE takes one
// integer, MSG_NI_ORIENT_COPY two strings. Changing a placeholder means changing the places that
// format that message too.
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
    X(MSG_VI_CLOSE_LINKED,        "Unable To Close This Window...\nIt Is Linked to An Image That Is Still Processing.") \
    X(MSG_GUIDES_CAPTION,         "Ruler Guides") \
    X(MSG_GUIDES_MERGE_OVERFLOW,  "Unable to Merge All New Guides.\nSome Guides May Not Appear.\nDo You Want to Merge New Guides Anyway?") \
    X(MSG_GUIDES_RESIZE,          "Guides Were Created for a Different Size Image.\nResize Guides to Fit New Image?") \
    X(MSG_GUIDES_COPY,            "Copy Current Set of Guides to The New Edit Window?") \
    X(MSG_GUIDES_FULL,            "Unable to Add More Guides.\nA Maximum of %d Guides is Allowed.") \
    X(MSG_RULER_CLASS_FAILED,     "Call to RegisterClass() for class name '%s' failed.") \
    X(MSG_CLIP_NO_MEMORY,         "Unable to Allocate Memory for Clipboard") \
    X(MSG_CLIP_SPILL_MIN_TOO_LARGE, "Minimum Clipboard Spill File Size is Too Large") \
    X(MSG_CLIP_SPILL_NO_STATUS,   "Unable to Allocate Clipboard Spill File Status Array") \
    X(MSG_CLIP_READING,           "Reading '%s' %s...") \
    X(MSG_CLIP_PREALLOC,          "Pre-Allocating Space For '%s'") \
    X(MSG_CLIP_SAVING,            "Saving '%s' %s...") \
    X(MSG_CLIP_COPY_FROM,         "Copying From Clipboard,") \
    X(MSG_CLIP_PRESS_ESC,         "Press <Esc> Key to Cancel...") \
    X(MSG_CLIP_TO_SYSTEM,         "Copying To System Clipboard") \
    X(MSG_CLIP_FROM_SYSTEM,       "Copying From System Clipboard") \
    X(MSG_CLIP_IN_USE,            "The System Clipboard is in Use by Another Application\nAnd is Not Available at This Time.") \
    X(MSG_CLIP_NO_IMAGE,          "The System Clipboard Does Not Contain an Image Bitmap.") \
    X(MSG_CLIP_UNSUPPORTED,       "The System Clipboard Format is Unknown or Not Supported.") \
    X(MSG_CLIP_SYSTEM,            "System Clipboard") \
    X(MSG_CLIP_TEXT_OBJECTS,      "The System Clipboard Contains 'Text'.\n\nTo Paste Text as Objects:\n\n1. Select the Text Tool\n2. Click the Text Tool In The Image\n3. Select 'Paste System' Again") \
    X(MSG_CLIP_TEXT_LASSOS,       "The System Clipboard Contains 'Text'.\n\nTo Paste Text as Lassos:\n\n1. Select the Text Tool\n2. Click the Text Tool In The Image\n3. Select 'From System Clipboard...' Again")
