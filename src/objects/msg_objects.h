// msg_objects.h - message texts of this subsystem.
// X(name, text): one MessageTable entry each; see shell/msgtable.h.
#pragma once

#define PV_MSGS_OBJECTS(X) \
    X(MSG_OBJ_SOURCE_ERROR, "File: '%s', Line: %d")
