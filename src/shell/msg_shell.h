// msg_shell.h - message texts of the application shell.
// X(name, text): one MessageTable entry each; see shell/msgtable.h.
#pragma once

// Holds the shell's user-visible texts as rows that a caller-supplied macro expands. PV_MSGS_ALL
// runs the same rows once to make the MessageId constants and once to fill MessageTable, so a
// row's position is its index on both sides and a row can be added or moved here without touching
// anything else. Some texts are printf formats, and their conversions must keep matching the
// arguments: MSG_ERR_UNKNOWN_CODE is formatted with one int. The readout labels are joined without
// separators, so the leading space in " Urc=" is what parts it from the pair before it. Each row
// but the last needs its trailing backslash.
#define PV_MSGS_SHELL(X) \
    X(MSG_PRODUCT_NAME,        "Pictavore") \
    X(MSG_READOUT_LLC,         "Llc=") \
    X(MSG_READOUT_URC,         " Urc=") \
    X(MSG_READOUT_SIZ,         " Siz=") \
    X(MSG_READOUT_SCA,         "Sca=") \
    X(MSG_READOUT_ANG,         " Ang=") \
    X(MSG_READOUT_SKW,         " Skw=") \
    X(MSG_READOUT_LOC,         " Loc=") \
    X(MSG_ERR_CANCELLED,       "Cancelled By User") \
    X(MSG_ERR_NOMEM,           "Out Of Memory") \
    X(MSG_ERR_BADTYPE,         "Image Type Is Not Supported or Is Unknown") \
    X(MSG_ERR_SPILLFULL,       "Virtual Image Spill File Is Full") \
    X(MSG_ERR_NOVIMEM,         "Out of Virtual Memory.\nPossible Causes:\n1. Your System May Have Too Little Memory.\n2. The Swap File May Be Full.") \
    X(MSG_ERR_UNDOROW,         "UNDO Row Not Found") \
    X(MSG_ERR_UNDOSPILL,       "UNDO Spill File Is Full") \
    X(MSG_ERR_CLIPSPILL,       "Clipboard Spill File Is Full") \
    X(MSG_ERR_NOTEMPBUF,       "Out of Memory\nUnable to Allocate Temporary Buffer") \
    X(MSG_ERR_DISKFULL,        "Not Enough Space On Disk to Write File\nFree Up Some Space and Try Again") \
    X(MSG_ERR_NOFILEINFO,      "Invalid (null) File Info Struct") \
    X(MSG_ERR_EOF,             "Unexpected End of File") \
    X(MSG_ERR_UNKNOWN_CODE,    "Unknown Error (code %d)") \
    X(MSG_DISPLAY_V3,          "This Software Needs A Display Driver V3.00 Or Higher") \
    X(MSG_DISPLAY_BITBLT,      "This Software Requires Raster Capabilities 'RC_BITBLT'") \
    X(MSG_CREATEDIB_FAILED,    "Call To CreateDIBitmap() Failed") \
    X(MSG_NO_DC,               "Unable to get a Device Context.") \
    X(MSG_MISSING_FILE,        "Unable to Locate Required File '%s'") \
    X(MSG_CREATEWINDOW_FAILED, "Call to CreateWindow() failed.") \
    X(MSG_REGISTERCLASS_FAILED,"Call to RegisterClass() for class name '%s' failed.") \
    X(MSG_REGISTER_FRAME,      "Unable to register class '%s'\n") \
    X(MSG_MEASURING_MEMORY,    "Measuring Memory...") \
    X(MSG_OPENING_SPILL,       "Opening spill file...") \
    X(MSG_OPENING_CLIPSPILL,   "Opening clipboard spill file...") \
    X(MSG_INIT_TOOLS,          "Initializing tools...") \
    X(MSG_NEXT_START,          "The Change to This Item Will Take Affect the Next Time ZOL is Started") \
    X(MSG_PRESS_ESC,           "Press <Esc> Key to Cancel...") \
    X(MSG_SAMPLE_TOO_LARGE,    "Sample Area Too Large") \
    X(MSG_FULL_MENUS,          "&Full Menus") \
    X(MSG_SOURCE_ERROR,        "File: '%s', Line: %d") \
    X(MSG_TASK_START_FAILED,   "Unable to Start the Task") \
    X(MSG_TM_CAPTION,          "CaptionBarMenus 4 Task Manager") \
    X(MSG_TM_ROLL_UP,          "Roll Up") \
    X(MSG_TM_ROLL_DOWN,        "Roll Down") \
    X(MSG_TM_ENTRY,            " (%s) %ld%% %s") \
    X(MSG_TM_QUEUE_ENTRY,      " Q-(%s) %ld%% %s") \
    X(MSG_MENU_CANCEL_TYPING,  "Cancel Typing\tEsc") \
    X(MSG_MENU_CANCEL_RENDER,  "Cancel Render\tEsc") \
    X(MSG_MENU_PASTE_OPTIONS,  "Paste &Options...\tCtrl+V") \
    X(MSG_MENU_FROM_CLIPBOARD, "From &Clipboard...\tCtrl+V") \
    X(MSG_MENU_CANCEL_APPLY,   "Ca&ncel Apply \tEsc") \
    X(MSG_MENU_CANCEL_PRINT,   "Ca&ncel Printing\tEsc") \
    X(MSG_MENU_CANCEL_TOOL,    "Ca&ncel Tool  \tEsc") \
    X(MSG_MENU_CANCEL_TYPE2,   "Ca&ncel Typing\tEsc") \
    X(MSG_MENU_RESUME_UNDO,    "Re&sume Undo") \
    X(MSG_MENU_SUSPEND_UNDO,   "&Suspend Undo") \
    X(MSG_MENU_RECORD_OFF,     "&Record Off\tCtrl+F2") \
    X(MSG_MENU_RECORD_ON,      "&Record On\tCtrl+F2") \
    X(MSG_MENU_FULL_MENUS,     "&Full Menus\tF2") \
    X(MSG_MENU_FULL_SCREEN,    "&Full Screen\tF2") \
    X(MSG_MENU_LAYOUT,         "&Layout\tCtrl+L") \
    X(MSG_MENU_OUTLINE,        "Out&line\tCtrl+L") \
    X(MSG_CMD_IMPORTING,       "Importing '%s'...") \
    X(MSG_CMD_READING_OBJS,    "Reading Objects '%s'...") \
    X(MSG_CMD_SAVING_OBJS,     "Saving Objects '%s'...") \
    X(MSG_CMD_SAVE_OBJS_ASK,   "Save These Objects?") \
    X(MSG_CMD_ERASE_CLIPBOARD, "Erase Contents of Clipboard?") \
    X(MSG_MODE_LEAVE_DRAW,     "Objects Have Changed Since Last Render\nLeave Draw Mode Now?")
