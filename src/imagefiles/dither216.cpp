// dither216.cpp - the 216-colour cube, ordered dither and error diffusion.
#include "imagefiles/dither216.h"
#include "shell/errors.h"
#include "shell/mem.h"

// The 4 x 4 base matrix, by rows.
static const u8 DitherBase[4][4] = {
    { 0, 14, 3, 13 },
    { 11, 5, 8, 6 },
    { 12, 2, 15, 1 },
    { 7, 9, 4, 10 },
};

void BuildCubePalette(u8 *palette)
{
    for (int i = 0; i < CUBE_COLORS; i++) {
        palette[i * 4 + 0] = (u8)((i / 36) * CUBE_STEP);
        palette[i * 4 + 1] = (u8)(((i / 6) % 6) * CUBE_STEP);
        palette[i * 4 + 2] = (u8)((i % 6) * CUBE_STEP);
        palette[i * 4 + 3] = 0;
    }
}

void BuildDitherTables(DitherTables *t)
{
    for (int v = 0; v < 256; v++) {
        t->dt_levelIndex[v] = (u8)(v / CUBE_STEP);
        t->dt_remainder[v] = (u8)(v % CUBE_STEP);
    }
    // threshold = trunc(3.125 (B[x%4][y%4] + B[x/4][y/4] / 16) + 0.5),
    // computed exactly as (25 (16 b1 + b2) + 64) / 128.
    for (int x = 0; x < DITHER_MATRIX; x++)
        for (int y = 0; y < DITHER_MATRIX; y++) {
            int b1 = DitherBase[x % 4][y % 4], b2 = DitherBase[x / 4][y / 4];
            t->dt_threshold[x][y] = (u8)((25 * (16 * b1 + b2) + 64) / 128);
        }
}

void DitherRowOrdered(const DitherTables *t, u8 *row, i32 count, i32 x, i32 y)
{
    const u8 *in = row;
    // Two's complement masking keeps negative positions inside the matrix.
    const u8 *column = t->dt_threshold[0];
    int ty = y & (DITHER_MATRIX - 1);
    for (i32 i = 0; i < count; i++, in += 4) {
        int th = column[((x + i) & (DITHER_MATRIX - 1)) * DITHER_MATRIX + ty];
        int lv[3];
        for (int c = 0; c < 3; c++)
            lv[c] = t->dt_levelIndex[in[c]] + (t->dt_remainder[in[c]] > th ? 1 : 0);
        row[i] = (u8)(36 * lv[0] + 6 * lv[1] + lv[2]);
    }
}

int CubeLevelTable(DitherTables *t, i16 **errorRow, i32 width, int levels)
{
    if (levels < 2 || levels > DITHER_MAX_LEVELS || width < 0)
        return PV_ERR_BADTYPE;
    i16 *row = (i16 *)MemCalloc((size_t)width * 3 + 1, sizeof(i16));
    if (!row)
        return PV_ERR_NOMEM;
    *errorRow = row;

    int level[DITHER_MAX_LEVELS];
    int q = 255 / (levels - 1), r = 255 % (levels - 1);
    level[0] = 0;
    level[1] = q;
    for (int k = 2, acc = 0; k < levels; k++) {
        level[k] = level[k - 1] + q;
        acc += r;
        if (acc >= levels - 1) {
            level[k]++;
            acc -= levels - 1;
        }
    }
    // Values between levels L and U go to U above the midpoint, else L
    // (ties down); values above the top level go to the top.
    int k = 0;
    for (int v = 0; v < 256; v++) {
        while (k + 1 < levels && v >= level[k + 1])
            k++;
        int q2 = level[k];
        if (k + 1 < levels && v > (level[k] + level[k + 1]) / 2)
            q2 = level[k + 1];
        t->dt_values[v].dv_level = (u16)q2;
        t->dt_values[v].dv_error = (i16)(v - q2);
        t->dt_levelIndex[v] = (u8)k;
    }
    return PV_OK;
}

// Errors that are clipped off are carried on, so over a tall image of
// values the levels cannot reach (255 with 32 levels tops out at 254) the
// carried error grows by about one per row; it is held at the 16-bit limits
// instead of wrapping round to the opposite sign.
static i16 Sat16(int v)
{
    return (i16)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

void DitherRowDiffuse(const DitherTables *t, u8 *row, i16 *errorRow, i32 count, int bpp)
{
    int channels = bpp < 4 ? bpp : 3;
    if (channels <= 0)
        return;
    for (int c = 0; c < channels; c++) {
        int carry = 0;    // error of the previous pixel of this row
        for (i32 x = 0; x < count; x++) {
            u8 *px = row + (size_t)x * bpp + c;
            i16 *e = errorRow + (size_t)x * 3 + c;
            int v = *px + (3 * carry + *e) / 8;   // C division: towards zero
            *e = Sat16(2 * carry);
            int clipped = 0;
            if (v > 255) { clipped = v - 255; v = 255; }
            else if (v < 0) { clipped = v; v = 0; }
            *px = (u8)t->dt_values[v].dv_level;
            carry = t->dt_values[v].dv_error + clipped;
            *e = Sat16(*e + 3 * carry);
        }
    }
}

void CubeMapRowNearest(const DitherTables *t, u8 *row, i32 count)
{
    const u8 *in = row;
    for (i32 i = 0; i < count; i++, in += 4)
        row[i] = (u8)(36 * t->dt_levelIndex[in[0]] + 6 * t->dt_levelIndex[in[1]]
                      + t->dt_levelIndex[in[2]]);
}
