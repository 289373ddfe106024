// imginfotext.cpp - the lines of the image information box.
#include "imagestore/imginfotext.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

enum : u32 {
    TF_COMPRESSED = 0x1, TF_COLORMAPPED = 0x2, TF_RIGHT_TO_LEFT = 0x4, TF_TOP_DOWN = 0x8,
    TF_MONOCHROME = 0x100, TF_CMYK = 0x2000, TF_LZW = 0x4000, TF_GREY8 = 0x20000,
    TF_READ_ONLY = 0x40000,
};

// Appends to a bounded buffer and counts what the whole text needs.
struct Text {
    char *t_out;
    size_t t_size, t_length;
    void add(const char *format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
    {
        va_list ap;
        va_start(ap, format);
        // Once the text has outgrown the buffer, vsnprintf gets a null pointer and no room: it
        // stores nothing but still returns the length it needs. With t_size 8 and t_length 10, a
        // piece of 5 characters brings t_length to 15.
        char *at = t_length < t_size ? t_out + t_length : nullptr;
        size_t room = t_length < t_size ? t_size - t_length : 0;
        int n = std::vsnprintf(at, room, format, ap);
        va_end(ap);
        if (n > 0)
            t_length += (size_t)n;
    }
};

} // namespace

size_t ImageInfoText(const ImageInfoFacts *f, u32 flags, char *out, size_t size)
{
    Text t = { out, size, 0 };
    // With size 0 nothing is written, so out may be null and the call only measures. The result
    // leaves out the closing zero: a result of size or more means the text was cut.
    if (size)
        out[0] = 0;
    if (f->if_name && f->if_name[0]) {
        t.add("File Name:\t%s\n", f->if_name);
        t.add("File Access:\t%s\n", (f->if_typeFlags & TF_READ_ONLY) ? "Read Only" : "Read and Write");
    }
    if (!(flags & IMGINFO_WINDOW))
        t.add("File Type:  \t%s\n", f->if_typeText ? f->if_typeText : "Unknown");
    if ((flags & IMGINFO_WINDOW) && f->if_hasRecord) {
        if (f->if_objectsName)
            t.add("Objects Name:\t%s\n", f->if_objectsName);
        if (f->if_zoomText)
            t.add("Window:   \t%s\n", f->if_zoomText);
        t.add("Memory Used:\t%llu bytes\n", (unsigned long long)f->if_memoryUsed);
    }
    if (f->if_fileSize)
        t.add("File Size:  \t%u bytes\n", f->if_fileSize);
    if (f->if_dateText) {
        // A date text that brings its own newline gets no second one, which would leave an empty
        // line in the box.
        bool newline = std::strchr(f->if_dateText, '\n') != nullptr;
        t.add("File Date/Time:\t%s%s", f->if_dateText, newline ? "" : "\n");
    }

    u32 tf = f->if_typeFlags;
    t.add("Image Type:  \t");
    // LZW is named only together with the compressed flag: 0x4001 gives "LZW Compressed,True
    // Color", 0x4000 alone just "True Color". Of the colour kinds below, the first match wins, so
    // 0x20002 reads "Color Mapped".
    if (tf & TF_COMPRESSED)
        t.add("%sCompressed,", (tf & TF_LZW) ? "LZW " : "");
    if (tf & TF_COLORMAPPED)
        t.add("Color Mapped");
    else if (tf & TF_MONOCHROME)
        t.add("Monochrome");
    else if (tf & TF_GREY8)
        t.add("Grayscale");
    else if (tf & TF_CMYK)
        t.add("%s", f->if_bitsPerPixel == 40 ? "CMYK+Alpha" : "CMYK");
    else
        t.add("True Color");
    t.add("\n");
    t.add("Bit Depth:  \t%u bits\n", f->if_bitsPerPixel);
    t.add("Dimensions:\t%u cols, %u rows\n", f->if_width, f->if_height);
    if (f->if_xResolution > 0 && f->if_yResolution > 0)
        t.add("Resolution:\tX=%d dpi, Y=%d dpi\n", f->if_xResolution, f->if_yResolution);
    else
        t.add("Resolution:\tUnknown\n");
    t.add("Origin:\t\t%s%s\n", (tf & TF_TOP_DOWN) ? "Top" : "Bottom",
          (tf & TF_RIGHT_TO_LEFT) ? " Right" : " Left");
    t.add("Offset:\t\tX=%d, Y=%d\n", f->if_offsetX, f->if_offsetY);
    return t.t_length;
}

void ImageInfoZoomText(const char *caption, char *out, size_t size)
{
    if (!size)
        return;
    out[0] = 0;
    const char *open = caption ? std::strchr(caption, '(') : nullptr;
    if (!open)
        return;
    // The caption "sky (1:2) [a]" gives "(1:2)": open stands at the bracket and end at the blank
    // before "[".
    const char *end = std::strstr(open, " [");
    size_t n = end ? (size_t)(end - open) : std::strlen(open);
    // The copy is cut to leave one byte for the closing zero; size is at least 1 here, so size - 1
    // cannot wrap.
    if (n >= size)
        n = size - 1;
    std::memcpy(out, open, n);
    out[n] = 0;
}
