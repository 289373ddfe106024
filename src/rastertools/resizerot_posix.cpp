// resizerot_posix.cpp - the native build has no internal clipboard to
// resize from.
#include "rastertools/resizerot.h"
#include "shell/errors.h"

int ResizeClipboardSource(ComposeParams *)
{
    return PV_ERR_REPORTED;
}
