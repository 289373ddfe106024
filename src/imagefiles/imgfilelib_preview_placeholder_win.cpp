// imgfilelib_preview_placeholder_win.cpp - PLACEHOLDER of the image-format
// library's thumbnail until the library bridge defines it: no library, so
// a file the program does not read itself finishes with no thumbnail and
// the picture box keeps what it shows.
#include "imagefiles/imgfilelib.h"
#include "imagefiles/previewbuild.h"

int AccuPreviewFile(PreviewRecord *preview, const char *)
{
    if (preview)
        preview->pr_pixels = nullptr;
    return 1;
}
