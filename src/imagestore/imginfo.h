// imginfo.h - the image information box.
#pragma once

struct VirtualImage;

// Shows the facts of an image and its file in a message box.
void ShowImageInformation(VirtualImage *record);
