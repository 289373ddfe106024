// msg_rastertools.h - message texts of this subsystem.
// X(name, text): one MessageTable entry each; see shell/msgtable.h.
#pragma once

#define PV_MSGS_RASTERTOOLS(X) \
    X(MSG_DENS_SAMPLE_TOO_LARGE, "Sample Area Too Large")
