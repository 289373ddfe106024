// msg_queue.h - message texts of this subsystem.
// X(name, text): one MessageTable entry each; see shell/msgtable.h.
#pragma once

#define PV_MSGS_QUEUE(X) \
    X(MSG_QUEUE_ERROR_CAPTION,   "Queue Error") \
    X(MSG_QUEUE_NO_FILE_NAME,    "You Have Not Selected a File Name\nSelect or Type In a File Name and Try Again") \
    X(MSG_QUEUE_COMMAND_MISSING, "(command missing)") \
    X(MSG_QUEUE_PAUSE_CAPTION,   "ZOL Queue") \
    X(MSG_QUEUE_PAUSE_TEXT,      "Pause in Queue\nContinue When Ready, Cancel to Stop Queue") \
    X(MSG_QUEUE_NO_PROGRAM,      "Program Name Missing") \
    X(MSG_QUEUE_TIME_ZERO,       "The 'TIME=' Parameter Must Be Set To a Non-Zero Value.")
