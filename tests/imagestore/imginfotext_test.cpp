// The text of the image information box.
#include <gtest/gtest.h>
#include <string>
#include "imagestore/imginfotext.h"

namespace {

// Formats into a buffer with room to spare and checks that the returned length is the length of
// the text. The check runs inside the helper, so every test that uses it covers the return value
// as well.
std::string Text(const ImageInfoFacts &f, u32 flags)
{
    char out[2048];
    size_t n = ImageInfoText(&f, flags, out, sizeof out);
    EXPECT_EQ(n, std::string(out).size());
    return out;
}

// The smallest set of facts: no name, date or type text, and no type flags. Each test adds just
// what it is about, so a line in the output can be traced to one fact.
ImageInfoFacts Canvas()
{
    ImageInfoFacts f = {};
    f.if_width = 100;
    f.if_height = 100;
    f.if_bitsPerPixel = 32;
    f.if_xResolution = f.if_yResolution = 300;
    return f;
}

TEST(ImageInfoText, AFileWithEveryLine)
{
    ImageInfoFacts f = Canvas();
    f.if_name = "C:\\PICS\\A.TIF";
    f.if_typeFlags = 0x40000 | 0x1 | 0x4000 | 0x8 | 0x4;
    f.if_fileSize = 1234;
    f.if_dateText = "7/4/2026 (10:5:9)";
    // A negative offset has to keep its sign in the text.
    f.if_offsetX = -3;
    f.if_offsetY = 7;
    f.if_bitsPerPixel = 24;
    // The whole text is compared, which fixes the order of the lines and their tabs too. The type
    // text is set on a copy inside the lambda, so f itself stays without one.
    EXPECT_EQ("File Name:\tC:\\PICS\\A.TIF\n"
              "File Access:\tRead Only\n"
              "File Type:  \tTIFF\n"
              "File Size:  \t1234 bytes\n"
              "File Date/Time:\t7/4/2026 (10:5:9)\n"
              "Image Type:  \tLZW Compressed,True Color\n"
              "Bit Depth:  \t24 bits\n"
              "Dimensions:\t100 cols, 100 rows\n"
              "Resolution:\tX=300 dpi, Y=300 dpi\n"
              "Origin:\t\tTop Right\n"
              "Offset:\t\tX=-3, Y=7\n",
              Text([&] { ImageInfoFacts g = f; g.if_typeText = "TIFF"; return g; }(), 0));
}

TEST(ImageInfoText, AnOpenWindow)
{
    ImageInfoFacts f = Canvas();
    f.if_hasRecord = true;
    f.if_objectsName = "(untitled)";
    f.if_memoryUsed = 262144;
    std::string t = Text(f, IMGINFO_WINDOW);
    // Position 0 means that nothing comes before the objects name: without a file name, the window
    // text has no file lines ahead of it.
    EXPECT_EQ(0u, t.find("Objects Name:\t(untitled)\nMemory Used:\t262144 bytes\nImage Type:"));
    EXPECT_EQ(std::string::npos, t.find("Window:"));
    EXPECT_EQ(std::string::npos, t.find("File Type:"));
    // The zoom text brings in a line of its own, between the objects name and the memory used.
    f.if_zoomText = "(1:1)";
    EXPECT_NE(std::string::npos, Text(f, IMGINFO_WINDOW).find("Window:   \t(1:1)\nMemory Used:"));
    // The window facts need the flag.
    EXPECT_EQ(std::string::npos, Text(f, 0).find("Memory Used:"));
}

TEST(ImageInfoText, TypesResolutionAndTheFirstLine)
{
    struct Row { const char *what; u32 typeFlags; u32 bits; i32 xres; u32 flags; const char *wanted; };
    // Without a file name, the window flag decides whether the text opens with an unknown file
    // type. The CMYK rows share one type flag and differ only in depth: 40 bits has alpha, 32 bits
    // has not. A grey image is told from a monochrome one in the same way, by 8 bits against 1
    // together with the flags.
    const Row rows[] = {
        { "no name, no flag", 0, 32, 300, 0, "File Type:  \tUnknown\nImage Type:  \tTrue Color\n" },
        { "no name, flag", 0, 32, 300, IMGINFO_WINDOW, "Image Type:  \tTrue Color\n" },
        { "CMYK+Alpha", 0x2000, 40, 300, IMGINFO_WINDOW, "Image Type:  \tCMYK+Alpha\n" },
        { "CMYK", 0x2000, 32, 300, IMGINFO_WINDOW, "Image Type:  \tCMYK\n" },
        { "compressed", 0x1, 32, 300, IMGINFO_WINDOW, "Image Type:  \tCompressed,True Color\n" },
        { "colour mapped", 0x2 | 0x100, 8, 300, IMGINFO_WINDOW, "Image Type:  \tColor Mapped\n" },
        { "monochrome", 0x100 | 0x20000, 1, 300, IMGINFO_WINDOW, "Image Type:  \tMonochrome\n" },
        { "grey", 0x20000, 8, 300, IMGINFO_WINDOW, "Image Type:  \tGrayscale\n" },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        ImageInfoFacts f = Canvas();
        f.if_typeFlags = r.typeFlags;
        f.if_bitsPerPixel = r.bits;
        std::string t = Text(f, r.flags);
        // The wanted text must stand at the very start, so an unexpected line before it fails the
        // row as well.
        EXPECT_EQ(0u, t.find(r.wanted)) << t;
    }
    ImageInfoFacts f = Canvas();
    // One unusable value is enough to make the whole line unknown: first X is 0 with a good Y,
    // then Y is -1 with a good X.
    f.if_xResolution = 0;
    EXPECT_NE(std::string::npos, Text(f, 0).find("Resolution:\tUnknown\nOrigin:\t\tBottom Left\n"));
    f.if_xResolution = 300;
    f.if_yResolution = -1;
    EXPECT_NE(std::string::npos, Text(f, 0).find("Resolution:\tUnknown\n"));
}

TEST(ImageInfoText, DateWithItsOwnNewlineAndABoundedBuffer)
{
    ImageInfoFacts f = Canvas();
    // The date may bring its own line end. The text must not add a second one, or an empty line
    // would follow.
    f.if_dateText = "1/2/2000 (3:4:5)\n";
    std::string t = Text(f, 0);
    EXPECT_NE(std::string::npos, t.find("File Date/Time:\t1/2/2000 (3:4:5)\nImage Type:"));
    char small[16];
    // Sixteen bytes take 15 characters and the terminator, but the return value is still the
    // length of the full text. A result of the buffer size or more therefore tells a caller that
    // the text was cut.
    size_t n = ImageInfoText(&f, 0, small, sizeof small);
    EXPECT_EQ(t.size(), n);
    EXPECT_EQ(t.substr(0, 15), std::string(small));
}

TEST(ImageInfoText, ZoomOfACaption)
{
    struct Row { const char *caption; const char *zoom; };
    // The zoom is the first part in parentheses, kept with them, and not the objects name in the
    // square brackets. A caption without one gives an empty string.
    const Row rows[] = {
        { "A.TGA (1:2) [(untitled)]", "(1:2)" }, { "A.TGA (P)", "(P)" }, { "A.TGA", "" },
    };
    for (const Row &r : rows) {
        char out[64];
        ImageInfoZoomText(r.caption, out, sizeof out);
        EXPECT_STREQ(r.zoom, out) << r.caption;
    }
}

} // namespace
