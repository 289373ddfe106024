// The file dialogs' name checks and default extensions, and how each
// format's save options are normalised, as tables.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "imagefiles/filedlgids.h"
#include "imagefiles/filenames.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagefiles/saveopts.h"
#include "imagestore/vimage.h"
#include "rastertools/colorrec.h"
#include "shell/mem.h"
#include "shell/report.h"
#include "shell/settings.h"

namespace {

// Holds the message text of each box raised since the last clear. It is shared by the whole test
// program, so SetUp and each table row empty it before a check runs.
std::vector<std::string> Boxes;
// Takes the place of the real message box: it records the text, showing nothing, and answers OK at
// once so that a test never waits for a user. A null text is kept as an empty string, because
// std::string cannot be built from null.
int RecordBox(PvHandle, const char *text, const char *, u32)
{
    Boxes.push_back(text ? text : "");
    return PV_IDOK;
}

// The dialogs' filter: BMP, GIF, JPG, PCX, TGA, TIF, All Images, All Files.
struct Filter {
    u32 listed[IMAGE_FORMAT_ENTRIES];
    // Goes in as the size of the format table and comes back as the number of formats listed, 6
    // here. The default initialiser runs before the constructor body, so the call sees the full
    // count.
    u32 count = ImageFormatCount;
    char *text;
    Filter() { text = BuildFilterString(ImageFormatTable, &count, listed, FMTF_NO_SAVE, FMT_MASK_DIALOG); }
    ~Filter() { MemFree(text); }
};

// Filter indexes count from 1 in the order of the dialog's list, while the name checks answer with
// a position counted from 0: F_TIF is 6, but a TIF result is 5.
enum { F_BMP = 1, F_GIF, F_JPG, F_PCX, F_TGA, F_TIF, F_ALL_IMAGES, F_ALL_FILES };

// Swaps the message box seam for the recorder during each test and puts the former one back
// afterwards, so other tests in the program are unaffected.
class NameChecks : public ::testing::Test {
protected:
    void SetUp() override { old = MessageBoxSeam; MessageBoxSeam = RecordBox; Boxes.clear(); }
    void TearDown() override { MessageBoxSeam = old; }
    MessageBoxSeamFn old;
    Filter f;
    // The result borrows the listed array of the fixture's filter, so it must not outlive the
    // fixture. The mask is the one the filter was built with.
    NameCheck Check(int filterIndex, const VirtualImage *vi = nullptr)
    {
        NameCheck c = {};
        c.nc_title = "Export Image File";
        c.nc_listed = f.listed;
        c.nc_listedCount = f.count;
        c.nc_filterIndex = filterIndex;
        c.nc_requireMask = FMT_MASK_DIALOG;
        c.nc_image = vi;
        return c;
    }
};

} // namespace

TEST_F(NameChecks, FilterExtensionsAndDefaultExtensions)
{
    // Counts only the real formats, not All Images and All Files. The test stops here on a
    // mismatch, since the F_ indexes used below would no longer fit.
    ASSERT_EQ(6u, f.count);
    char ext[PV_MAX_PATH];
    // The list begins after a dot, so only the later patterns keep their "*." prefix. Index 20
    // lies past the last filter and gives an empty string.
    struct { int index; const char *ext; } exts[] = {
        { 0, "BMP)" }, { F_BMP, "BMP" },    // below 1: after the first "." of the first string { F_JPG, "JPG" }, { F_TGA, "TGA;*.BPX;*.MSK;*.PIX;*.VST" },
        { F_ALL_IMAGES, "BMP;*.GIF;*.JPG;*.PCX;*.TGA;*.BPX;*.MSK;*.PIX;*.VST;*.TIF" }, { F_ALL_FILES, "*" },
        { 20, "" },
    };
    for (const auto &e : exts)
        EXPECT_STREQ(e.ext, FilterExtList(f.text, e.index, ext, sizeof ext)) << e.index;

    // An extension already typed is kept, even when the filter differs. A dot in a folder name
    // does not count as one, so "pi.cs\\sunset" still gains GIF. All Images supplies the first
    // format's extension, BMP.
    struct { const char *typed; int index; const char *want; } names[] = {
        { "C:\\pics\\sunset", F_JPG, "C:\\pics\\sunset.JPG" },
        { "C:\\pics\\sunset", F_TGA, "C:\\pics\\sunset.TGA" },
        { "C:\\pics\\sunset", F_ALL_IMAGES, "C:\\pics\\sunset.BMP" },
        { "C:\\pics\\sunset", F_ALL_FILES, "C:\\pics\\sunset.*" },
        { "C:\\pics\\sunset.pcx", F_JPG, "C:\\pics\\sunset.pcx" },
        { "C:\\pi.cs\\sunset", F_GIF, "C:\\pi.cs\\sunset.GIF" },
    };
    for (const auto &n : names) {
        // The extension is appended in place, so each row works on its own writable copy with room
        // to grow.
        char path[PV_MAX_PATH];
        std::strcpy(path, n.typed);
        AddDefaultExtensionTo(path, sizeof path, f.text, n.index);
        EXPECT_STREQ(n.want, path);
    }
}

TEST_F(NameChecks, SaveNamesTakeTheirFormatFromTheExtension)
{
    // Zeroed images with just the colour model set are enough for the save check.
    VirtualImage *cmyk = (VirtualImage *)MemCalloc(1, sizeof(VirtualImage));
    cmyk->vi_colorModel = COLOR_MODEL_CMYK;
    VirtualImage *rgb = (VirtualImage *)MemCalloc(1, sizeof(VirtualImage));
    rgb->vi_colorModel = COLOR_MODEL_RGB;
    // On saving, the extension decides and not the filter: x.bmp under F_TIF gives 0, the BMP
    // position. The unknown xyz is refused silently under F_JPG but with a box under All Images. A
    // CMYK image is refused for BMP yet accepted for TIF.
    struct Case { const char *path; int filter; const VirtualImage *vi; int want; const char *box; } cases[] = {
        { "C:\\a\\x.bmp", F_TIF, nullptr, 0, nullptr },
        { "C:\\a\\x.tif", F_ALL_IMAGES, rgb, 5, nullptr },
        { "C:\\a\\x.bak", F_BMP, nullptr, -1, "The Extension 'bak' Is NOT Allowed on Image Names." },
        { "C:\\a\\x.*", F_ALL_FILES, nullptr, -1, "Image Type Is Not Supported or Is Unknown" },
        { "C:\\a\\x.xyz", F_JPG, nullptr, -1, nullptr },
        { "C:\\a\\x.xyz", F_ALL_IMAGES, nullptr, -1, "Image Type Is Not Supported or Is Unknown" },
        { "C:\\a\\x.bmp", F_BMP, cmyk, -1, "CMYK Images Cannot Be Saved In This Format." },
        { "C:\\a\\x.tif", F_TIF, cmyk, 5, nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        Boxes.clear();
        NameCheck check = Check(c.filter, c.vi);
        EXPECT_EQ(c.want, CheckSaveNameOf(c.path, &check));
        if (c.box) {
            // Exactly one box must have appeared, and this has to hold before Boxes[0] is read.
            // The expected text need only be part of the message.
            ASSERT_EQ(1u, Boxes.size());
            EXPECT_NE(std::string::npos, Boxes[0].find(c.box)) << Boxes[0];
        } else
            EXPECT_TRUE(Boxes.empty());
    }
    MemFree(cmyk);
    MemFree(rgb);
}

TEST_F(NameChecks, OpenNamesTakeTheSelectedFilter)
{
    // On opening, a specific filter wins over the extension: x.bmp under F_TIF gives 5, where the
    // save check gives 0. Only the All filters go by the extension. The refusal of BAK quotes it
    // in the case typed.
    struct Case { const char *path; int filter; int want; const char *box; } cases[] = {
        { "C:\\a\\x.bmp", F_TIF, 5, nullptr },
        { "C:\\a\\x.gif", F_ALL_IMAGES, 1, nullptr },
        { "C:\\a\\x.BAK", F_ALL_IMAGES, -1,
          "The Extension 'BAK' Is NOT Allowed on Image Names.\nRename This File to Another Name to Open It." },
        { "C:\\a\\x.xyz", F_ALL_FILES, -1, "Image Type Is Not Supported or Is Unknown" },
        { "C:\\a\\noext", F_ALL_IMAGES, -1, "Image Type Is Not Supported or Is Unknown" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        Boxes.clear();
        NameCheck check = Check(c.filter);
        EXPECT_EQ(c.want, CheckOpenNameOf(c.path, &check));
        if (c.box) {
            ASSERT_EQ(1u, Boxes.size());
            EXPECT_NE(std::string::npos, Boxes[0].find(c.box)) << Boxes[0];
        } else
            EXPECT_TRUE(Boxes.empty());
    }
}

// SaveOptionsShape rewrites the option words in place and reports a template and a layout. The two
// agree in each row but KRD, which pairs the TGA template with its own layout. The grey only row
// has the inputs of the TGA row plus SO_GREY_ONLY, and that flag alone turns 32 bits with
// photometric 1 into 8 bits with photometric 0.
TEST(SaveOptionsShape, EachFormatGetsItsShapeAndLayout)
{
    struct Case {
        const char *what;
        u32 type, bits, photometric, compression, quality, dither, flags;
        u32 wantBits, wantPhotometric, wantCompression, wantDither;
        int templateId, layout;
    } cases[] = {
        { "16-bit TIFF", 1, 16, 1, 3, 0, 0, 0, 24, 1, 3, 0, IDD_SAVE_TIF, IDD_SAVE_TIF },
        { "CMYK TIFF", 1, 24, 2, 3, 0, 1, 0, 32, 1, 0, 0, IDD_SAVE_CMYK, IDD_SAVE_CMYK },
        { "32-bit PCX", 2, 32, 1, 0, 0, 0, 1, 24, 1, 0, 0, IDD_SAVE_IMAGE, IDD_SAVE_IMAGE },
        { "16-bit BMP", 3, 16, 1, 1, 0, 1, 1, 24, 1, 1, 1, IDD_SAVE_IMAGE, IDD_SAVE_IMAGE },
        { "JPEG", 4, 8, 0, 1, 50, 1, 1, 24, 1, 0, 0, IDD_SAVE_JPEG, IDD_SAVE_JPEG },
        { "GIF", 5, 32, 1, 0, 0, 1, 1, 8, 1, 0, 1, IDD_SAVE_PALETTE, IDD_SAVE_PALETTE },
        { "TGA with LZW asked", 0, 32, 1, 3, 0, 0, 0, 32, 1, 1, 0, IDD_SAVE_TGA, IDD_SAVE_TGA },
        { "PSD", 29, 8, 0, 1, 0, 1, 0, 24, 1, 0, 0, 0, 0 },
        { "PCT", 9, 32, 1, 0, 0, 0, 0, 24, 1, 0, 0, 0, 0 },
        { "ICO", 18, 8, 0, 1, 0, 1, 0, 32, 1, 0, 0, 0, 0 },
        { "KRD", 30, 16, 0, 1, 0, 1, 0, 24, 1, 0, 0, IDD_SAVE_TGA, IDD_SAVE_KRD },
        { "grey only", 0, 32, 1, 3, 0, 0, SO_GREY_ONLY, 8, 0, 1, 0, IDD_SAVE_GREY, IDD_SAVE_GREY },
        { "plug-in slot", 100, 8, 0, 1, 0, 1, 0x10, 32, 1, 0, 0, 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SaveOptions o = {};
        o.so_words[SO_TYPE] = c.type;
        o.so_words[SO_BITS] = c.bits;
        o.so_words[SO_PHOTOMETRIC] = c.photometric;
        o.so_words[SO_COMPRESSION] = c.compression;
        o.so_words[SO_QUALITY] = c.quality;
        o.so_words[SO_DITHER] = c.dither;
        o.so_words[SO_FLAGS] = c.flags;
        // Starting from -1 exposes an output that was never written, since 0 is a valid expected
        // result.
        int t = -1, l = -1;
        SaveOptionsShape(&o, &t, &l);
        EXPECT_EQ(c.wantBits, o.so_words[SO_BITS]);
        EXPECT_EQ(c.wantPhotometric, o.so_words[SO_PHOTOMETRIC]);
        EXPECT_EQ(c.wantCompression, o.so_words[SO_COMPRESSION]);
        EXPECT_EQ(c.wantDither, o.so_words[SO_DITHER]);
        // Compared with the input and not with a wanted column: quality must pass through
        // unchanged, such as the 50 of the JPEG row.
        EXPECT_EQ(c.quality, o.so_words[SO_QUALITY]);
        EXPECT_EQ(c.templateId, t);
        EXPECT_EQ(c.layout, l);
    }
}
