// msg_queue.h - message texts of this subsystem.
// X(name, text): one MessageTable entry each; see shell/msgtable.h.
#pragma once

#define PV_MSGS_QUEUE(X)
