// msg_queue.h - message texts of this subsystem.
// X(name, text): one MessageTable entry each; see shell/msgtable.h.
#pragma once

// Pairs each queue message name with its text in one list, and whoever expands the macro supplies
// X to decide what a pair becomes, so separate expansions keep the same order. Each row but the
// last must end in a backslash, and a line comment between rows would swallow the rows after it. A
// "\n" inside a text breaks the line where the message is shown. MSG_QUEUE_BATCH_PERCENT holds a
// bare '%', so it must be passed as an argument to "%s" and never as the format.
#define PV_MSGS_QUEUE(X) \
    X(MSG_QUEUE_ERROR_CAPTION,   "Queue Error") \
    X(MSG_QUEUE_NO_FILE_NAME,    "You Have Not Selected a File Name\nSelect or Type In a File Name and Try Again") \
    X(MSG_QUEUE_COMMAND_MISSING, "(command missing)") \
    X(MSG_QUEUE_PAUSE_CAPTION,   "ZOL Queue") \
    X(MSG_QUEUE_PAUSE_TEXT,      "Pause in Queue\nContinue When Ready, Cancel to Stop Queue") \
    X(MSG_QUEUE_NO_PROGRAM,      "Program Name Missing") \
    X(MSG_QUEUE_TIME_ZERO,       "The 'TIME=' Parameter Must Be Set To a Non-Zero Value.") \
    X(MSG_QUEUE_UNKNOWN_CMD,     "Unknown Command in Queue:") \
    X(MSG_QUEUE_SYNTAX,          "Syntax Error in Queue:") \
    X(MSG_QUEUE_BLANK_ARG,       "Argument Value Blank or Missing:") \
    X(MSG_QUEUE_RANGE,           "Out-of-Range Value in Queue:") \
    X(MSG_QUEUE_NESTED_LOOPS,    "Too Many Nested Loops in Queue.") \
    X(MSG_QUEUE_DIALOG_ALONE,    "Command Must Be On Same Line as [DIALOG] Keyword") \
    X(MSG_QUEUE_RUN_ASK,         "Run This Program?") \
    X(MSG_QUEUE_EXEC_CAPTION,    "EXEC:USER") \
    X(MSG_QUEUE_BATCH_PERCENT,   "The Arguments of a Batch Program Cannot Hold '%':\nThe Command Interpreter Would Replace Them.\nThe Program Was Not Run.") \
    X(MSG_QUEUE_RECORD_FAILED,   "Error Recording Queue") \
    X(MSG_QUEUE_UNTITLED,        "(untitled)") \
    X(MSG_QUEUE_SUSPENDED_TEXT,  "This Queue is Suspended...\nClick Resume to Re-start.\nClick Cancel to Stop Playing the Queue.") \
    X(MSG_QUEUE_OBJS_NAME_MISSING, "Objects File Name is Missing or Blank")
