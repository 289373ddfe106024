// imageinfocmd.h - the Image Info command (6514): the facts of an image
// record and its file, shown in the image information box.
#pragma once

struct VirtualImage;

// Gathers the facts of the record (its file's size, date and read-only
// attribute when it has a file on disk) and shows them for its window.
// Nothing without a record.
void ImageInfoCommand(VirtualImage *record);
