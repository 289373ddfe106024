// imgfilelib_win.cpp - image-format library bridge.
#include "imagefiles/imgfilelib.h"

void ImageFileMutexClose(void) {}
