// densample.h - colour sampling under a point of an image view: the
// densitometer's readouts and the pick tool take their colour from here.
//
// A sample reduces the square of (2 x radius + 1) pixels around the point
// (the part inside the image) to one pixel by average, median or most
// frequent value, byte by byte in the image's own pixel layout, and puts
// it into a ColorRec: ink bytes for a CMYK image, B, G, R, A otherwise,
// with the other models brought in step.
#pragma once
#include "platform/pvbase.h"
#include "imagestore/vimage.h"
#include "rastertools/colorrec.h"


// Readout models, units and methods (ids of the options dialog).
enum DensitometerIds {
    DENS_TOP_OFF = 2931, DENS_TOP_RGB = 2932, DENS_TOP_HLS = 2933, DENS_TOP_CMYK = 2934,
    DENS_BOTTOM_OFF = 2935, DENS_BOTTOM_RGB = 2936, DENS_BOTTOM_HLS = 2937, DENS_BOTTOM_CMYK = 2938,
    DENS_COORDS_OFF = 2939, DENS_COORDS_PIXELS = 2940, DENS_COORDS_INCHES = 2941,
    DENS_COORDS_MM = 2942, DENS_COORDS_POINTS = 2943,
    DENS_METHOD_AVERAGE = 2945, DENS_METHOD_MEDIAN = 2946, DENS_METHOD_FREQUENT = 2947,
    DENS_RADIUS_MAX = 255,
};

enum { DENS_SLOT_BYTES = 8 };   // one sample slot: a pixel of up to 8 bytes

struct DensitometerSettings {
    i32 ds_radius;     // 0..255: half the side of the square
    i32 ds_top;        // DENS_TOP_*
    i32 ds_bottom;     // DENS_BOTTOM_*
    i32 ds_coords;     // DENS_COORDS_*
    i32 ds_method;     // DENS_METHOD_*
    u8 *ds_samples;    // owned: (2 x radius + 1)^2 slots of 8 bytes, or none
    u32 ds_sampleSlots;   // slots ds_samples holds
};

// The radius limited to 0..DENS_RADIUS_MAX.
i32 DensitometerClampRadius(i32 radius);

// Takes a sample buffer for the settings' method and radius (freeing the
// old one): none for radius 0 or the average; 1, or 0 when the memory
// could not be had (the buffer is then absent).
int  DensitometerSampleBuffer(DensitometerSettings *settings);
void DensitometerSampleBufferFree(DensitometerSettings *settings);

// Samples the image under `point`, which enters in view client
// coordinates (y down) and leaves in image coordinates (rows from the
// bottom). 1 when a colour was sampled into `out`; 0 when no image is
// given, the point lies outside the view, or no row could be read (out
// unchanged). A median or most-frequent sample whose buffer is missing or
// smaller than its square takes one of the size it needs; the average
// works without it. The buffer is guarded against the options command of
// another thread.
int DensitometerSample(VirtualImage *vi, DensitometerSettings *settings, ColorRec *out, PvPoint *point);

// Reduces n pixels of bpp bytes (at most 8), laid out one per 8-byte slot
// in `slots`, by the method into `result` (bpp bytes). The slots are
// reordered.
void DensitometerReduce(u8 *slots, u32 n, u32 bpp, i32 method, u8 *result);
