// The options an export starts from: each format keeps its own once the
// user accepted them; before that they are adapted to the
// image, never to what an export in another format wrote.
#include <gtest/gtest.h>
#include <cstring>
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagefiles/saveopts.h"
#include "imagestore/vimage.h"
#include "rastertools/colorrec.h"
#include "shell/settings.h"

namespace {

// A 32-bit RGB canvas without a file.
VirtualImage Canvas()
{
    VirtualImage vi;
    std::memset(&vi, 0, sizeof vi);
    vi.vi_bitsPerPixel = 32;
    vi.vi_bytesPerPixel = 4;
    vi.vi_colorModel = COLOR_MODEL_RGB;
    return vi;
}

SaveOptions Entry(int type)
{
    SaveOptions o = {};
    FormatSaveOptionsGet(FormatIndexByType(type), &o);
    return o;
}

class SaveOptionsStart : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved, ImageFormatTable, sizeof saved);
        FormatSaveOptionsForget();
    }
    void TearDown() override {
        std::memcpy(ImageFormatTable, saved, sizeof saved);
        FormatSaveOptionsForget();
    }
    ImageFormatEntry saved[IMAGE_FORMAT_ENTRIES + 1];
};

} // namespace

TEST_F(SaveOptionsStart, AFreshCanvasTakesItsOwnDepth)
{
    VirtualImage vi = Canvas();
    SaveOptions o = Entry(FMT_TYPE_TIFF);
    SaveOptionsForImage(&o, 24, false, &vi);
    EXPECT_EQ(32u, o.so_words[SO_BITS]);
    EXPECT_EQ(1u, o.so_words[SO_PHOTOMETRIC]);
    EXPECT_EQ(0u, o.so_words[SO_COMPRESSION]);
    // A CMYK canvas: CMYK.
    vi.vi_colorModel = COLOR_MODEL_CMYK;
    vi.vi_bitsPerPixel = 40;
    vi.vi_bytesPerPixel = 5;
    o = Entry(FMT_TYPE_TIFF);
    SaveOptionsForImage(&o, 24, false, &vi);
    EXPECT_EQ(40u, o.so_words[SO_BITS]);
    EXPECT_EQ(2u, o.so_words[SO_PHOTOMETRIC]);
}

TEST_F(SaveOptionsStart, AFileOfTheSameFormatDescribesTheImage)
{
    // The image's file is an 8-bit grey LZW TIFF: a TIFF export starts there.
    VirtualImage vi = Canvas();
    vi.vi_viewFlags |= VIVIEW_HASFILE;
    vi.vi_formatType = FMT_TYPE_TIFF;
    vi.vi_bitsPerPixel = 8;
    vi.vi_typeFlags = IMGF_GREY8 | IMGF_COMPRESSED | IMGF_LZW;
    SaveOptions o = Entry(FMT_TYPE_TIFF);
    SaveOptionsForImage(&o, 24, false, &vi);
    EXPECT_EQ(8u, o.so_words[SO_BITS]);
    EXPECT_EQ(0u, o.so_words[SO_PHOTOMETRIC]);
    EXPECT_EQ(3u, o.so_words[SO_COMPRESSION]);
}

TEST_F(SaveOptionsStart, AnotherFormatsExportSaysNothingOfThisOne)
{
    // The last export wrote an 8-bit colour-mapped compressed PCX; the
    // image's pixels are still 4 bytes each.
    VirtualImage vi = Canvas();
    vi.vi_viewFlags |= VIVIEW_HASFILE;
    vi.vi_formatType = FMT_TYPE_PCX;
    vi.vi_bitsPerPixel = 8;
    vi.vi_typeFlags = IMGF_COLORMAPPED | IMGF_COMPRESSED | IMGF_SEQUENTIAL;
    SaveOptions o = Entry(FMT_TYPE_TIFF);
    SaveOptionsForImage(&o, 24, false, &vi);
    EXPECT_EQ(32u, o.so_words[SO_BITS]);
    EXPECT_EQ(1u, o.so_words[SO_PHOTOMETRIC]);
    EXPECT_EQ(0u, o.so_words[SO_COMPRESSION]);
    // So the TIFF export is not the 216-colour palette the PCX was.
    int t, l;
    SaveOptionsShape(&o, &t, &l);
    EXPECT_FALSE(o.so_words[SO_BITS] == 8 && o.so_words[SO_PHOTOMETRIC] == 1);
    // The same image exported as PCX again: the PCX file describes it.
    o = Entry(FMT_TYPE_PCX);
    SaveOptionsForImage(&o, 24, false, &vi);
    EXPECT_EQ(8u, o.so_words[SO_BITS]);
}

TEST_F(SaveOptionsStart, AcceptedOptionsStayWithTheirFormat)
{
    // The user accepts 8-bit colour PCX with error diffusion, and 24-bit
    // LZW TIFF; JPEG quality 75.
    int pcx = FormatIndexByType(FMT_TYPE_PCX), tif = FormatIndexByType(FMT_TYPE_TIFF),
        jpg = FormatIndexByType(FMT_TYPE_JPEG);
    EXPECT_FALSE(FormatSaveOptionsKept(pcx));
    SaveOptions o = Entry(FMT_TYPE_PCX);
    o.so_words[SO_BITS] = 8;
    o.so_words[SO_DITHER] = 1;
    FormatSaveOptionsPut(pcx, &o);
    o = Entry(FMT_TYPE_TIFF);
    o.so_words[SO_BITS] = 24;
    o.so_words[SO_COMPRESSION] = 3;
    FormatSaveOptionsPut(tif, &o);
    o = Entry(FMT_TYPE_JPEG);
    o.so_words[SO_QUALITY] = 75;
    FormatSaveOptionsPut(jpg, &o);
    EXPECT_TRUE(FormatSaveOptionsKept(pcx));
    EXPECT_TRUE(FormatSaveOptionsKept(tif));
    EXPECT_FALSE(FormatSaveOptionsKept(FormatIndexByType(FMT_TYPE_BMP)));

    // Whatever the image's record says after the PCX export...
    VirtualImage vi = Canvas();
    vi.vi_viewFlags |= VIVIEW_HASFILE;
    vi.vi_formatType = FMT_TYPE_PCX;
    vi.vi_bitsPerPixel = 8;
    vi.vi_typeFlags = IMGF_COLORMAPPED;
    // ...TIFF starts from the TIFF options,
    o = Entry(FMT_TYPE_TIFF);
    SaveOptionsForImage(&o, 24, FormatSaveOptionsKept(tif), &vi);
    EXPECT_EQ(24u, o.so_words[SO_BITS]);
    EXPECT_EQ(1u, o.so_words[SO_PHOTOMETRIC]);
    EXPECT_EQ(3u, o.so_words[SO_COMPRESSION]);
    // PCX from the PCX ones, even after a TIFF export of 32 bits,
    vi.vi_formatType = FMT_TYPE_TIFF;
    vi.vi_bitsPerPixel = 32;
    vi.vi_typeFlags = 0;
    o = Entry(FMT_TYPE_PCX);
    SaveOptionsForImage(&o, 24, FormatSaveOptionsKept(pcx), &vi);
    EXPECT_EQ(8u, o.so_words[SO_BITS]);
    EXPECT_EQ(1u, o.so_words[SO_DITHER]);
    // and JPEG keeps its quality.
    o = Entry(FMT_TYPE_JPEG);
    SaveOptionsForImage(&o, 24, FormatSaveOptionsKept(jpg), &vi);
    EXPECT_EQ(75u, o.so_words[SO_QUALITY]);
    // A CMYK image is written as CMYK by a format whose options are kept.
    vi.vi_colorModel = COLOR_MODEL_CMYK;
    o = Entry(FMT_TYPE_TIFF);
    SaveOptionsForImage(&o, 24, true, &vi);
    EXPECT_EQ(2u, o.so_words[SO_PHOTOMETRIC]);
    FormatSaveOptionsForget();
    EXPECT_FALSE(FormatSaveOptionsKept(pcx));
}
