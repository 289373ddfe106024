// imgfilelib.h - the bridge to the image-format library.
#pragma once

// Closes the library's mutex (once, during the frame's teardown).
void ImageFileMutexClose(void);
