// objects/render/compose_test.cpp - the compose task's portable steps: blend flags, the
// exact right-angle placement, the target check and the empty core.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "imagestore/vitest_util.h"
#include "objects/render/compose.h"
#include "rastertools/blend.h"

TEST(Compose, BlendFlagsFollowTheMaskAndMergeModes)
{
    EXPECT_EQ(0u, ComposeBlendFlags(COMPOSE_MASK_KEY_COLOUR, MERGE_MODE_NORMAL));
    EXPECT_EQ(0u, ComposeBlendFlags(COMPOSE_MASK_ALPHA, MERGE_MODE_NORMAL));
    EXPECT_EQ(0x10u, ComposeBlendFlags(COMPOSE_MASK_PAD, MERGE_MODE_NORMAL));
    EXPECT_EQ((u32)BLEND_STRAIGHT | BLEND_ADD, ComposeBlendFlags(COMPOSE_MASK_OPAQUE, MERGE_MODE_ADD));
    EXPECT_EQ(MERGE_MODE_MULTIPLY, FlagsToMergeMode(ComposeBlendFlags(COMPOSE_MASK_OPAQUE, MERGE_MODE_MULTIPLY)));
}

TEST(Compose, RightAnglesAtFullScaleCoverTheSourcesPixels)
{
    // A 7 x 4 source placed at each right angle with rough corners: at
    // 100 % on both axes the corners' bounds cover exactly 7 x 4 pixels
    // (4 x 7 when turned).
    const i32 w = 7, h = 4;
    for (int angle : { 0, 900, 1800, 2700 }) {
        SCOPED_TRACE(angle);
        ComposeParams p = {};
        p.cp_engineFlags = ENGINE_RIGHT_ANGLE;
        p.cp_angle = angle;
        p.cp_scaleX = p.cp_scaleY = 100.0;
        for (int i = 0; i < 4; i++) p.cp_corners[i] = PvPoint{ 20 + (i == 2 || i == 3) * 9, 30 + (i == 1 || i == 2) * 11 };
        ComposePlaceRightAngle(&p, w, h);
        const PvRect b = BoundsOfFourPoints(p.cp_corners);
        const bool turned = angle == 900 || angle == 2700;
        EXPECT_EQ(turned ? h : w, b.right - b.left + 1);
        EXPECT_EQ(turned ? w : h, b.bottom - b.top + 1);
    }
}

class ComposeWorkTest : public vitest::StoreTest {};

TEST_F(ComposeWorkTest, OutsideTheTargetIsRefusedAndInsideChangesNothing)
{
    vitest::TestImage target(16, 12, 4);
    std::vector<u8> before((size_t)16 * 4);
    ASSERT_EQ(0, VIRecordGetRow(&target.vi, before.data(), 0, 15, 5, 0));
    ComposeParams p = {};
    p.cp_target = &target.vi;
    p.cp_bytesPerPixel = 4;
    p.cp_sourceKind = COMPOSE_SOURCE_NONE;
    p.cp_sourceWidth = 5;
    p.cp_sourceHeight = 3;
    p.cp_scaleX = p.cp_scaleY = 50.0;
    p.cp_scaleMethod = p.cp_rotateMethod = RESAMPLE_CUBIC;
    p.cp_maskMode = COMPOSE_MASK_OPAQUE;
    p.cp_mergeMode = MERGE_MODE_NORMAL;
    // Left of and above the target.
    const PvPoint outside[4] = { { -20, -9 }, { -20, -3 }, { -6, -3 }, { -6, -9 } };
    for (int i = 0; i < 4; i++) p.cp_corners[i] = outside[i];
    EXPECT_EQ(-4, ComposeWork(&p, (PvHandle)&target.vi));
    ASSERT_EQ(1u, vitest::Boxes().size());
    EXPECT_EQ("No Part of Paste Image is Within Target Image", vitest::Boxes()[0]);
    EXPECT_EQ(nullptr, p.cp_kernel);   // the table is freed on every path
    // Inside: the empty core answers 0 and the pixels stay.
    const PvPoint inside[4] = { { 2, 2 }, { 2, 8 }, { 12, 8 }, { 12, 2 } };
    for (int i = 0; i < 4; i++) p.cp_corners[i] = inside[i];
    p.cp_angle = -900;
    EXPECT_EQ(0, ComposeWork(&p, (PvHandle)&target.vi));
    EXPECT_EQ(2700, p.cp_angle);
    EXPECT_EQ(RESAMPLE_LINEAR, p.cp_rotateMethod);   // a right angle never rotates bicubically
    EXPECT_EQ(1u, vitest::Boxes().size());
    std::vector<u8> after((size_t)16 * 4);
    ASSERT_EQ(0, VIRecordGetRow(&target.vi, after.data(), 0, 15, 5, 0));
    EXPECT_EQ(before, after);
}
