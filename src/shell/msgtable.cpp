// msgtable.cpp - the texts of MessageTable.
#include "shell/msgtable.h"

const char *MessageTable[MSG_COUNT + 1] = {
#define PV_MSG_TEXT(name, text) text,
    PV_MSGS_ALL(PV_MSG_TEXT)
#undef PV_MSG_TEXT
    nullptr
};
