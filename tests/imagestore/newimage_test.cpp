// New canvas parameters: presets, aspects, the opening set-up and checks.
#include <gtest/gtest.h>
#include "imagestore/newimage.h"
#include "queue/queuefixture.h"

namespace {

// Exercises the life of a new canvas's parameters, from the preset list to the checks on the
// finished size. Two helpers supply the inputs: a parameter block with zero width and height, and
// a preset list built from given screen, image and clip sizes. NewImagePrepare then resolves the
// block against the list, and the tests read back the size, aspect and resolution it leaves. The
// last test feeds command lines into one block that lives on from line to line, then prepares a
// copy of it after each.
NewImageParams Defaults()
{
    NewImageParams p = {};
    p.ni_orientation = NI_LANDSCAPE;
    p.ni_preset = NI_PRESET_DEFAULT;
    p.ni_resolution = 300;
    p.ni_unit = NI_UNIT_PIXELS;
    p.ni_bytesPerPixel = 4;
    p.ni_bitsPerPixel = 32;
    p.ni_colorModel = COLOR_MODEL_RGB;
    return p;
}

NewImagePresetList Presets(bool withImage = false, bool withClip = false)
{
    // Sizes left at zero stand for a source that is absent, so its presets drop out of the list.
    NewImageSources src = {};
    src.ns_screenWidth = 1280;
    src.ns_screenHeight = 1024;
    if (withImage) { src.ns_imageWidth = 640; src.ns_imageHeight = 480; }
    if (withClip) { src.ns_clipWidth = 10; src.ns_clipHeight = 20; }
    NewImagePresetList list;
    NewImageBuildPresets(&list, &src);
    return list;
}

TEST(NewImagePresets, ListOrderAndAdjustableCount)
{
    NewImagePresetList plain = Presets();
    ASSERT_EQ(7, plain.pl_count);
    // The adjustable entries come first, so this count is also the index of the first fixed
    // preset: 3 here, where 2K sits, and 6 once the image and clip entries are added.
    EXPECT_EQ(3, plain.pl_adjustable);
    EXPECT_STREQ("None", plain.pl_items[0].np_name);
    EXPECT_EQ(1280, plain.pl_items[2].np_width);
    EXPECT_EQ(NI_PRESET_2K, plain.pl_items[3].np_id);
    EXPECT_EQ(NI_PRESET_16K, plain.pl_items[6].np_id);

    NewImagePresetList full = Presets(true, true);
    ASSERT_EQ(10, full.pl_count);
    EXPECT_EQ(6, full.pl_adjustable);
    EXPECT_EQ(NI_PRESET_IMAGE, full.pl_items[3].np_id);
    EXPECT_EQ(NI_PRESET_CLIPCOPY, full.pl_items[5].np_id);
    // An id that is not in the list yields index 0, the "None" entry, so the result can be used as
    // an index without a check.
    EXPECT_EQ(0, NewImagePresetIndex(&full, 4242));
}

TEST(NewImageOpening, DefaultPresetGives1024x768And3072k)
{
    NewImageParams p = Defaults();
    NewImagePresetList list = Presets();
    NewImagePrepare(&p, &list);
    EXPECT_EQ(1024, p.ni_width);
    EXPECT_EQ(768, p.ni_height);
    // 1024 * 768 pixels * 4 bytes = 3145728 bytes, and divided by 1024 that is 3072.
    EXPECT_EQ(3072u, NewImageSizeK(&p));
    NewImageOrient(&p);
    EXPECT_EQ(NI_LANDSCAPE, p.ni_orientation);
}

TEST(NewImageOpening, FixedPresetTakesTheFourByFiveAspect)
{
    NewImageParams p = Defaults();
    p.ni_preset = NI_PRESET_2K;
    NewImagePresetList list = Presets();
    NewImagePrepare(&p, &list);
    // The fixed preset brings its own aspect index, and 2 makes the short side three quarters of
    // the long one: 2048 * 3 / 4 = 1536.
    EXPECT_EQ(2, p.ni_aspect);
    EXPECT_EQ(2048, p.ni_width);
    EXPECT_EQ(1536, p.ni_height);
}

TEST(NewImageOpening, UnknownPresetBecomesNoneAndZeroResolutionTheDefault)
{
    NewImageParams p = Defaults();
    p.ni_preset = 4242;
    p.ni_resolution = 0;
    // With no preset to dictate a size, the width already in the block has to survive the call.
    p.ni_width = 77;
    NewImagePresetList list = Presets();
    NewImagePrepare(&p, &list);
    EXPECT_EQ(NI_PRESET_NONE, p.ni_preset);
    EXPECT_EQ(77, p.ni_width);
    EXPECT_EQ(DefaultResolution[0], p.ni_resolution);
}

TEST(NewImageAspect, Table)
{
    // The orientation picks the side that is kept: landscape derives the height from the width,
    // portrait the width from the height. In the portrait row 2048 stays and 800 is replaced by
    // 2048 * 3 / 4 = 1536. Indexes 0 and 9 leave both sides alone.
    struct { int aspect, orient, w, h, ew, eh; } rows[] = {
        { 1, NI_LANDSCAPE, 1500, 1000, 1500, 1000 },   // 35mm
        { 2, NI_LANDSCAPE, 1500, 1000, 1500, 1125 },   // 4x5
        { 3, NI_LANDSCAPE, 1500, 1000, 1500, 1500 },   // square
        { 2, NI_PORTRAIT, 800, 2048, 1536, 2048 },
        { 0, NI_LANDSCAPE, 1500, 1000, 1500, 1000 },   // none
        { 9, NI_LANDSCAPE, 1500, 1000, 1500, 1000 },   // beyond the table
    };
    for (auto r : rows) {
        SCOPED_TRACE(r.aspect);
        NewImageParams p = Defaults();
        p.ni_orientation = r.orient;
        p.ni_width = r.w;
        p.ni_height = r.h;
        NewImageApplyAspect(&p, r.aspect);
        EXPECT_EQ(r.ew, p.ni_width);
        EXPECT_EQ(r.eh, p.ni_height);
    }
}

TEST(NewImageCheck, SizeLimits)
{
    // The result names the side at fault, 1 for the width and 2 for the height, and the width is
    // tested first, so 0x0 and 8192x8192 both give 1. Sides of 1 and 4096 still pass.
    struct { int w, h, bad; } rows[] = {
        { 1, 1, 0 }, { 4096, 4096, 0 }, { 0, 10, 1 }, { 5000, 10, 1 }, { 0, 0, 1 },
        { 10, 0, 2 }, { 10, 5000, 2 }, { 8192, 8192, 1 }, { 4097, 4096, 1 },
    };
    for (auto r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h);
        NewImageParams p = Defaults();
        p.ni_width = r.w;
        p.ni_height = r.h;
        EXPECT_EQ(r.bad, NewImageCheckSize(&p));
    }
}

TEST(NewImageDepth, CmykCanvasTakesFiveBytes)
{
    NewImageParams p = Defaults();
    p.ni_colorModel = COLOR_MODEL_CMYK;
    p.ni_width = p.ni_height = 1000;
    NewImageSetDepth(&p);
    EXPECT_EQ(5, p.ni_bytesPerPixel);
    EXPECT_EQ(40, p.ni_bitsPerPixel);
    // 1000 * 1000 * 5 = 5000000 bytes is 4882.8 K, and the fraction is cut off.
    EXPECT_EQ(4882u, NewImageSizeK(&p));
}



// "FILE:NEW" lines one after another: a preset stored by one line (or by
// the dialog) never overrides the next line's PIXELS=.
class FileNewLines : public QueueTest {};

TEST_F(FileNewLines, EachLineStartsWithoutPresetAndSize)
{
    // A reference into the queue block, so the loop sees what Parse stores there and each row
    // starts from what the previous one left.
    NewImageParams &p = block->sb_newImage;
    p = Defaults();
    const NewImagePresetList list = Presets();
    // Row order matters: the PIXELS= line follows one that stored a preset, and the DPI= line
    // follows one that stored both preset and size. When a single line gives both, the block keeps
    // 100x50 but preparing it yields the preset's 4096x3072.
    struct { const char *line; i32 preset, width, height; i32 madeWidth, madeHeight; } rows[] = {
        { "FILE:NEW PRESET=2K", NI_PRESET_2K, 0, 0, 2048, 1536 },
        { "FILE:NEW PIXELS=640,480", 0, 640, 480, 640, 480 },
        { "FILE:NEW PRESET=4K PIXELS=100,50", NI_PRESET_4K, 100, 50, 4096, 3072 },
        { "FILE:NEW DPI=72", 0, 0, 0, 0, 0 },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.line);
        ASSERT_EQ(QP_RUN, Parse(r.line));
        EXPECT_EQ(r.preset, p.ni_preset);
        EXPECT_EQ(r.width, p.ni_width);
        EXPECT_EQ(r.height, p.ni_height);
        // What the New Edit Window makes of the block.
        NewImageParams made = p;
        // Works on the copy, because preparing writes the preset's size into its argument and
        // would spoil the block for the next row.
        NewImagePrepare(&made, &list);
        EXPECT_EQ(r.madeWidth, made.ni_width);
        EXPECT_EQ(r.madeHeight, made.ni_height);
    }
}

} // namespace
