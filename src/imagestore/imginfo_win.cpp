// imginfo_win.cpp - the image information box.
#include "imagestore/imginfo.h"

void ShowImageInformation(VirtualImage *) {}
