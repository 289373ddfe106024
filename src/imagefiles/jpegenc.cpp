// jpegenc.cpp - baseline JPEG for the image-format library (see jpegenc.h).
//
// The picture is coded one strip of MCU rows at a time (16 pixel rows for
// 4:2:0, else 8), so the memory it takes grows with the width only:
//   1. each pixel row of the strip becomes Y, Cb, Cr samples (integer JFIF
//      conversion), the last column and the last row repeated to fill the
//      strip's MCUs; 4:2:0 then averages each 2 x 2 of chroma;
//   2. each 8 x 8 block goes through the forward DCT (the standard's
//      formula in double arithmetic, its cosines written out, so every
//      build computes the same numbers), is divided by its quantisation
//      table and rounded, and is Huffman coded in zigzag order (DC as a
//      difference from the component's previous block, AC as runs of
//      zeros), with a 0 byte stuffed behind every 0xFF of the coded data.
#include "imagefiles/jpegenc.h"
#include <cstring>
#include <new>

namespace {

// {==== standard data (ITU-T T.81, Annex K)

// Table K.1, luminance quantisation, natural order.
const u8 BaseLuma[64] = {
    16, 11, 10, 16, 24, 40, 51, 61,
    12, 12, 14, 19, 26, 58, 60, 55,
    14, 13, 16, 24, 40, 57, 69, 56,
    14, 17, 22, 29, 51, 87, 80, 62,
    18, 22, 37, 56, 68, 109, 103, 77,
    24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101,
    72, 92, 95, 98, 112, 100, 103, 99,
};

// Table K.2, chrominance quantisation, natural order.
const u8 BaseChroma[64] = {
    17, 18, 24, 47, 99, 99, 99, 99,
    18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99,
    47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
};

// The natural index of each zigzag position (Figure A.6).
const u8 ZigZag[64] = {
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// A Huffman table as the DHT segment carries it: the number of codes of
// each length 1..16, then the symbols in code order.
struct HuffTable { u8 ht_counts[16]; const u8 *ht_symbols; u32 ht_symbolCount; };

// Table K.3, luminance DC differences.
const u8 DcLumaSymbols[12] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
// Table K.4, chrominance DC differences.
const u8 DcChromaSymbols[12] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };

// Table K.5, luminance AC coefficients.
const u8 AcLumaSymbols[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07,
    0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0,
    0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28,
    0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
    0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
    0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
    0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
    0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5,
    0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xf9, 0xfa,
};

// Table K.6, chrominance AC coefficients.
const u8 AcChromaSymbols[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71,
    0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0,
    0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26,
    0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
    0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
    0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
    0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5,
    0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xf9, 0xfa,
};

const HuffTable DcLuma = { { 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0 }, DcLumaSymbols, 12 };
const HuffTable DcChroma = { { 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0 }, DcChromaSymbols, 12 };
const HuffTable AcLuma = { { 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d }, AcLumaSymbols, 162 };
const HuffTable AcChroma = { { 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77 }, AcChromaSymbols, 162 };

// cos(k pi / 16) for k = 0..8.
const double CosSixteenths[9] = {
    1.0,
    0.98078528040323044913,
    0.92387953251128675613,
    0.83146961230254523708,
    0.70710678118654752440,
    0.55557023301960222474,
    0.38268343236508977173,
    0.19509032201612826785,
    0.0,
};

// }==== standard data
// {==== tables of one encode

// The code and its length of every symbol of a table (Annex C).
struct HuffCodes { u16 hc_code[256]; u8 hc_size[256]; };

void BuildCodes(const HuffTable &table, HuffCodes *codes)
{
    std::memset(codes, 0, sizeof *codes);
    u32 code = 0, k = 0;
    for (u32 len = 1; len <= 16; len++) {
        for (u32 i = 0; i < table.ht_counts[len - 1]; i++, k++) {
            codes->hc_code[table.ht_symbols[k]] = (u16)code++;
            codes->hc_size[table.ht_symbols[k]] = (u8)len;
        }
        code <<= 1;
    }
}

double CosPiSixteenths(u32 n)
{
    n %= 32;
    if (n > 16)
        n = 32 - n;                      // cos(2 pi - a) = cos a
    return n > 8 ? -CosSixteenths[16 - n] : CosSixteenths[n];
}

// Basis[u][x] = C(u) / 2 x cos((2x + 1) u pi / 16), C(0) = 1 / sqrt 2.
struct DctBasis {
    double db_b[8][8];
    DctBasis() {
        for (u32 u = 0; u < 8; u++)
            for (u32 x = 0; x < 8; x++)
                db_b[u][x] = (u == 0 ? CosSixteenths[4] : 1.0) * 0.5 * CosPiSixteenths((2 * x + 1) * u);
    }
};

const DctBasis &Basis()
{
    static const DctBasis basis;
    return basis;
}

// }==== tables of one encode
// {==== coding

// The coded data with its byte stuffing.
struct BitSink {
    std::vector<u8> *bs_out;
    u32 bs_acc = 0;
    u32 bs_count = 0;          // bits held in bs_acc, below 8 between calls

    void Put(u32 bits, u32 size) {
        if (!size)
            return;
        bs_acc = (bs_acc << size) | (bits & ((1u << size) - 1));
        bs_count += size;
        while (bs_count >= 8) {
            u8 b = (u8)(bs_acc >> (bs_count - 8));
            bs_out->push_back(b);
            if (b == 0xFF)
                bs_out->push_back(0);
            bs_count -= 8;
        }
        bs_acc &= (1u << bs_count) - 1;
    }
    // The last byte filled with 1 bits.
    void Flush() {
        if (bs_count)
            Put(0x7F, 8 - bs_count);
    }
};

u32 Category(int v)
{
    u32 a = (u32)(v < 0 ? -v : v), c = 0;
    while (a) {
        c++;
        a >>= 1;
    }
    return c;
}

// The low `cat` bits that carry v (negative values as v - 1).
u32 Magnitude(int v, u32 cat) { return v >= 0 ? (u32)v : (u32)(v + (1 << cat) - 1); }

int RoundDiv(double v, double q)
{
    double r = v / q;
    return (int)(r < 0 ? r - 0.5 : r + 0.5);
}

// One 8 x 8 block of samples (stride apart) transformed, quantised and
// coded; pred is the component's previous DC.
void CodeBlock(BitSink &sink, const u8 *samples, size_t stride, const u16 quant[64], int *pred,
               const HuffCodes &dc, const HuffCodes &ac)
{
    const DctBasis &b = Basis();
    double rows[8][8];
    for (u32 y = 0; y < 8; y++) {
        double f[8];
        for (u32 x = 0; x < 8; x++)
            f[x] = (double)samples[y * stride + x] - 128.0;
        for (u32 u = 0; u < 8; u++) {
            double s = 0;
            for (u32 x = 0; x < 8; x++)
                s += b.db_b[u][x] * f[x];
            rows[y][u] = s;
        }
    }
    int coef[64];
    for (u32 v = 0; v < 8; v++)
        for (u32 u = 0; u < 8; u++) {
            double s = 0;
            for (u32 y = 0; y < 8; y++)
                s += b.db_b[v][y] * rows[y][u];
            int q = RoundDiv(s, quant[v * 8 + u]);
            int limit = v == 0 && u == 0 ? 2047 : 1023;
            coef[v * 8 + u] = q > limit ? limit : q < -limit ? -limit : q;
        }

    int diff = coef[0] - *pred;
    *pred = coef[0];
    u32 cat = Category(diff);
    sink.Put(dc.hc_code[cat], dc.hc_size[cat]);
    sink.Put(Magnitude(diff, cat), cat);
    u32 run = 0;
    for (u32 k = 1; k < 64; k++) {
        int c = coef[ZigZag[k]];
        if (c == 0) {
            run++;
            continue;
        }
        while (run >= 16) {
            sink.Put(ac.hc_code[0xF0], ac.hc_size[0xF0]);     // sixteen zeros
            run -= 16;
        }
        cat = Category(c);
        u32 sym = run << 4 | cat;
        sink.Put(ac.hc_code[sym], ac.hc_size[sym]);
        sink.Put(Magnitude(c, cat), cat);
        run = 0;
    }
    if (run)
        sink.Put(ac.hc_code[0x00], ac.hc_size[0x00]);         // end of block
}

// }==== coding
// {==== the file's segments

void Put16(std::vector<u8> *out, u32 v)
{
    out->push_back((u8)(v >> 8));
    out->push_back((u8)v);
}

void Marker(std::vector<u8> *out, u8 m)
{
    out->push_back(0xFF);
    out->push_back(m);
}

u32 DensityOf(u32 dpm)
{
    u32 dpi = LibDpmToDpi(dpm);
    return dpi < 1 ? 1 : dpi > 65535 ? 65535 : dpi;
}

void PutJfif(std::vector<u8> *out, const LibPicture &pic)
{
    Marker(out, 0xE0);
    Put16(out, 16);
    const u8 id[5] = { 'J', 'F', 'I', 'F', 0 };
    out->insert(out->end(), id, id + 5);
    out->push_back(1);                       // version 1.01
    out->push_back(1);
    u32 xDpm = pic.lp_xDpm ? pic.lp_xDpm : pic.lp_yDpm;
    u32 yDpm = pic.lp_yDpm ? pic.lp_yDpm : pic.lp_xDpm;
    if (xDpm) {
        out->push_back(1);                   // dots per inch
        Put16(out, DensityOf(xDpm));
        Put16(out, DensityOf(yDpm));
    } else {
        out->push_back(0);                   // an aspect ratio only
        Put16(out, 1);
        Put16(out, 1);
    }
    out->push_back(0);                       // no thumbnail
    out->push_back(0);
}

void PutQuant(std::vector<u8> *out, const u16 luma[64], const u16 chroma[64], u32 tables)
{
    Marker(out, 0xDB);
    Put16(out, 2 + 65 * tables);
    for (u32 t = 0; t < tables; t++) {
        const u16 *q = t ? chroma : luma;
        out->push_back((u8)t);               // 8-bit entries, table t
        for (u32 k = 0; k < 64; k++)
            out->push_back((u8)q[ZigZag[k]]);
    }
}

// The DC and AC tables of luma, and of chroma when kinds is 2.
void PutHuffman(std::vector<u8> *out, u32 kinds)
{
    const HuffTable *tables[4] = { &DcLuma, &AcLuma, &DcChroma, &AcChroma };
    const u8 ids[4] = { 0x00, 0x10, 0x01, 0x11 };   // class << 4 | id
    u32 n = kinds * 2, length = 2;
    for (u32 i = 0; i < n; i++)
        length += 17 + tables[i]->ht_symbolCount;
    Marker(out, 0xC4);
    Put16(out, length);
    for (u32 i = 0; i < n; i++) {
        out->push_back(ids[i]);
        out->insert(out->end(), tables[i]->ht_counts, tables[i]->ht_counts + 16);
        out->insert(out->end(), tables[i]->ht_symbols, tables[i]->ht_symbols + tables[i]->ht_symbolCount);
    }
}

// }==== the file's segments

bool PaletteIsGrey(const LibPicture &pic)
{
    u32 n = 1u << pic.lp_bits;
    if (pic.lp_colors && pic.lp_colors < n)
        n = pic.lp_colors;
    for (u32 i = 0; i < n; i++) {
        const u8 *c = pic.lp_palette + i * 4;
        if (c[0] != c[1] || c[1] != c[2])
            return false;
    }
    return true;
}

// B, G, R of pixel x of a DIB row.
inline const u8 *ColourAt(const LibPicture &pic, const u8 *row, u32 x)
{
    if (pic.lp_bits <= 8)
        return pic.lp_palette + LibIndexAt(row, x, pic.lp_bits) * 4;
    return row + (size_t)x * (pic.lp_bits / 8);
}

} // namespace

int JpegClampQuality(int quality) { return quality < 1 ? 1 : quality > 100 ? 100 : quality; }

int JpegQualityScale(int quality)
{
    quality = JpegClampQuality(quality);
    return quality < 50 ? 5000 / quality : 200 - 2 * quality;
}

void JpegQuantTable(int quality, bool chroma, u16 out[64])
{
    int scale = JpegQualityScale(quality);
    const u8 *base = chroma ? BaseChroma : BaseLuma;
    for (u32 i = 0; i < 64; i++) {
        int v = ((int)base[i] * scale + 50) / 100;
        out[i] = (u16)(v < 1 ? 1 : v > 255 ? 255 : v);
    }
}

JpegSampling JpegSamplingFor(int quality)
{
    return JpegClampQuality(quality) >= 90 ? JPEG_SAMPLING_444 : JPEG_SAMPLING_420;
}

int JpegEncode(const LibPicture &pic, int quality, std::vector<u8> *out, JpegSampling sampling)
{
    const u32 w = pic.lp_width, h = pic.lp_height, bits = pic.lp_bits;
    if (!out || !w || !h || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        || pic.lp_stride < LibStride(w, bits) || pic.lp_pixels.size() < (size_t)pic.lp_stride * h)
        return LIB_ERR_DEPTH;
    if (w > 65535 || h > 65535)
        return LIB_ERR_FORMAT;
    quality = JpegClampQuality(quality);
    if (sampling != JPEG_SAMPLING_420 && sampling != JPEG_SAMPLING_444)
        sampling = JpegSamplingFor(quality);
    const bool grey = bits <= 8 && PaletteIsGrey(pic);
    const u32 comps = grey ? 1 : 3;
    const u32 factor = !grey && sampling == JPEG_SAMPLING_420 ? 2 : 1;   // luma samples per chroma sample
    const u32 mcuSide = 8 * factor;
    const u32 mcusAcross = (w + mcuSide - 1) / mcuSide, mcuRows = (h + mcuSide - 1) / mcuSide;
    const u32 padW = mcusAcross * mcuSide, subW = padW / factor;

    u16 quant[2][64];
    JpegQuantTable(quality, false, quant[0]);
    JpegQuantTable(quality, true, quant[1]);
    HuffCodes codes[4];                        // DC luma, AC luma, DC chroma, AC chroma
    BuildCodes(DcLuma, &codes[0]);
    BuildCodes(AcLuma, &codes[1]);
    BuildCodes(DcChroma, &codes[2]);
    BuildCodes(AcChroma, &codes[3]);

    const size_t start = out->size();
    try {
        // One strip of MCU rows: Y, and Cb and Cr at full and at coded size.
        std::vector<u8> lum((size_t)padW * mcuSide), cb, cr, cbSub, crSub;
        if (!grey) {
            cb.resize(lum.size());
            cr.resize(lum.size());
            cbSub.resize((size_t)subW * 8);
            crSub.resize((size_t)subW * 8);
        }

        Marker(out, 0xD8);
        PutJfif(out, pic);
        PutQuant(out, quant[0], quant[1], grey ? 1 : 2);
        Marker(out, 0xC0);
        Put16(out, 8 + 3 * comps);
        out->push_back(8);                    // 8-bit samples
        Put16(out, h);
        Put16(out, w);
        out->push_back((u8)comps);
        for (u32 c = 0; c < comps; c++) {
            out->push_back((u8)(c + 1));
            out->push_back((u8)(c == 0 ? (factor << 4 | factor) : 0x11));
            out->push_back(c == 0 ? 0 : 1);
        }
        PutHuffman(out, grey ? 1 : 2);
        Marker(out, 0xDA);
        Put16(out, 6 + 2 * comps);
        out->push_back((u8)comps);
        for (u32 c = 0; c < comps; c++) {
            out->push_back((u8)(c + 1));
            out->push_back(c == 0 ? 0x00 : 0x11);
        }
        out->push_back(0);                    // spectral selection 0..63
        out->push_back(63);
        out->push_back(0);

        BitSink sink;
        sink.bs_out = out;
        int pred[3] = {};
        for (u32 m = 0; m < mcuRows; m++) {
            // 1. the strip's samples, top row first, edges repeated.
            for (u32 sy = 0; sy < mcuSide; sy++) {
                u32 r = m * mcuSide + sy;
                if (r >= h)
                    r = h - 1;
                const u8 *row = LibRow(&pic, h - 1 - r);
                u8 *ly = lum.data() + (size_t)sy * padW;
                u8 *lb = grey ? nullptr : cb.data() + (size_t)sy * padW;
                u8 *lr = grey ? nullptr : cr.data() + (size_t)sy * padW;
                for (u32 x = 0; x < padW; x++) {
                    if (x >= w) {
                        ly[x] = ly[w - 1];
                        if (!grey) {
                            lb[x] = lb[w - 1];
                            lr[x] = lr[w - 1];
                        }
                        continue;
                    }
                    const u8 *p = ColourAt(pic, row, x);
                    const i32 B = p[0], G = p[1], R = p[2];
                    if (grey) {
                        ly[x] = (u8)R;
                        continue;
                    }
                    // JFIF YCbCr in 16-bit fixed point; every sum is 0 or more.
                    ly[x] = (u8)((19595 * R + 38470 * G + 7471 * B + 32768) >> 16);
                    lb[x] = (u8)((-11059 * R - 21709 * G + 32768 * B + (128 << 16) + 32767) >> 16);
                    lr[x] = (u8)((32768 * R - 27439 * G - 5329 * B + (128 << 16) + 32767) >> 16);
                }
            }
            if (factor == 2)
                for (u32 y = 0; y < 8; y++)
                    for (u32 x = 0; x < subW; x++) {
                        size_t a = (size_t)2 * y * padW + 2 * x, b = a + padW;
                        u32 bias = 1 + (x & 1);          // alternating, so no drift
                        cbSub[(size_t)y * subW + x] = (u8)((cb[a] + cb[a + 1] + cb[b] + cb[b + 1] + bias) >> 2);
                        crSub[(size_t)y * subW + x] = (u8)((cr[a] + cr[a + 1] + cr[b] + cr[b + 1] + bias) >> 2);
                    }
            const u8 *cbPlane = factor == 2 ? cbSub.data() : cb.data();
            const u8 *crPlane = factor == 2 ? crSub.data() : cr.data();
            // 2. the MCUs: the luma blocks row by row, then Cb, then Cr.
            for (u32 mx = 0; mx < mcusAcross; mx++) {
                for (u32 by = 0; by < factor; by++)
                    for (u32 bx = 0; bx < factor; bx++)
                        CodeBlock(sink, lum.data() + (size_t)by * 8 * padW + mx * mcuSide + bx * 8, padW, quant[0],
                                  &pred[0], codes[0], codes[1]);
                if (!grey) {
                    CodeBlock(sink, cbPlane + (size_t)mx * 8, subW, quant[1], &pred[1], codes[2], codes[3]);
                    CodeBlock(sink, crPlane + (size_t)mx * 8, subW, quant[1], &pred[2], codes[2], codes[3]);
                }
            }
        }
        sink.Flush();
        Marker(out, 0xD9);
    } catch (const std::bad_alloc &) {
        out->resize(start);
        return LIB_ERR_MEMORY;
    }
    return LIB_OK;
}
