// msgtable.h - MessageTable: every user-visible message text.
//
// Each subsystem lists its texts in its own msg_<subsystem>.h as
// X(name, text) rows; the names become MessageId constants and the texts
// the entries of MessageTable, in one writable array ending in a null.
#pragma once
#include "shell/msg_shell.h"
#include "imagestore/msg_imagestore.h"
#include "objects/model/msg_objects.h"
#include "imagefiles/msg_imagefiles.h"
#include "rastertools/msg_rastertools.h"
#include "queue/msg_queue.h"

#define PV_MSGS_ALL(X) \
    PV_MSGS_SHELL(X) \
    PV_MSGS_IMAGESTORE(X) \
    PV_MSGS_OBJECTS(X) \
    PV_MSGS_IMAGEFILES(X) \
    PV_MSGS_RASTERTOOLS(X) \
    PV_MSGS_QUEUE(X)

enum MessageId {
#define PV_MSG_ENUM(name, text) name,
    PV_MSGS_ALL(PV_MSG_ENUM)
#undef PV_MSG_ENUM
    MSG_COUNT
};

// The texts, indexed by MessageId; MessageTable[MSG_COUNT] is null.
extern const char *MessageTable[MSG_COUNT + 1];

// The text of a message (never null).
inline const char *Msg(MessageId id) { return MessageTable[id]; }
