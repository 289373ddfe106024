// msg_rastertools.h - message texts of this subsystem.
// X(name, text): one MessageTable entry each; see shell/msgtable.h.
#pragma once

#define PV_MSGS_RASTERTOOLS(X) \
    X(MSG_DENS_SAMPLE_TOO_LARGE, "Sample Area Too Large") \
    X(MSG_FILL_NO_MEMORY,        "Unable to Allocate Memory for Fill Tool") \
    X(MSG_WPL_TOO_SHORT,         "'%s' Is Not a Windows Palette File:\nIt Holds Fewer Than 64 Bytes.") \
    X(MSG_MASK_BAD_EXTENSION,    "The Extension '%s' Is NOT Allowed on Image Names.") \
    X(MSG_MASK_SAVE_TITLE,       "Save Alpha Mask") \
    X(MSG_MASK_LOAD_TITLE,       "Load Alpha Mask") \
    X(MSG_MASK_SAVING,           "Saving '%s' %s...")
