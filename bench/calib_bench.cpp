// calib_bench - monitor calibration and the CMYK ink model on 4096-pixel
// rows, in megapixels per second.
//
// CalibrateBuffer runs against lcms2 in the same run doing the same work:
// a three-curve RGB device link whose curves are our three tables, on the
// same 4-byte pixels; both outputs are compared (they must be equal) and
// the rounds turn about. The ink model (CmykConvertRow both ways) has no
// outside counterpart that computes the same pixels (a CMYK curve link is
// another job), so its figures stand alone.
//   scripts/bench.sh native calib_bench   (optimised; or build/bench-native/calib_bench [rows])
#include <lcms2.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <vector>
#include "rastertools/calib.h"
#include "rastertools/cmykcalib.h"

namespace {

typedef std::chrono::steady_clock Clock;
const int Width = 4096;
int Rows = 4000;

template <class F> double Mps(F fn)
{
    fn(0);   // warm
    auto t0 = Clock::now();
    for (int y = 0; y < Rows; ++y)
        fn(y);
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    return (double)Width * Rows / 1e6 / (s > 0 ? s : 1e-9);
}

void Fill(std::vector<u8> &v, u32 seed)
{
    for (u8 &b : v) {
        seed = seed * 1103515245u + 12345u;
        b = (u8)(seed >> 16);
    }
}

// An RGB device link whose curves are our tables (red, green, blue), on
// 4-byte blue, green, red, alpha pixels (the alpha travels unchanged).
cmsHTRANSFORM TableLink(const CalibRecord &r)
{
    cmsToneCurve *curves[3];
    for (int c = 0; c < 3; ++c) {
        cmsUInt16Number v[CALIB_LUT_SIZE];
        for (int i = 0; i < CALIB_LUT_SIZE; ++i)
            v[i] = (cmsUInt16Number)(r.cal_lut[c][i] * 257);
        curves[c] = cmsBuildTabulatedToneCurve16(nullptr, CALIB_LUT_SIZE, v);
    }
    cmsHPROFILE link = cmsCreateLinearizationDeviceLink(cmsSigRgbData, curves);
    for (int c = 0; c < 3; ++c)
        cmsFreeToneCurve(curves[c]);
    cmsHTRANSFORM xf = cmsCreateTransform(link, TYPE_BGRA_8, nullptr, TYPE_BGRA_8, INTENT_PERCEPTUAL,
                                          cmsFLAGS_COPY_ALPHA);
    cmsCloseProfile(link);
    return xf;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1)
        Rows = std::max(1, std::atoi(argv[1]));
    std::vector<u8> src((size_t)Width * 5), row((size_t)Width * 5), out((size_t)Width * 5);
    Fill(src, 7);

    // Monitor calibration, 4-byte pixels, in place.
    CalibRecordInit(&CalibMaster);
    CalibMaster.cal_mode = 1;
    CalibMaster.cal_gammaPercent = 140;
    for (int c = 0; c < CALIB_CHANNELS; ++c)
        CalibBuildLut(&CalibMaster, c);
    cmsHTRANSFORM rgb = TableLink(CalibMaster);
    // Same pixels: one row each way from the same source.
    std::copy(src.begin(), src.end(), row.begin());
    CalibrateBuffer(row.data(), Width, 4, 0);
    cmsDoTransform(rgb, src.data(), out.data(), Width);
    int worst = 0;
    for (size_t i = 0; i < (size_t)Width * 4; ++i)
        worst = std::max(worst, std::abs((int)row[i] - (int)out[i]));
    double ours = 1e30, lcms = 1e30;
    for (int round = 0; round < 5; ++round) {
        ours = std::min(ours, 1 / Mps([&](int) { CalibrateBuffer(row.data(), Width, 4, 0); }));
        lcms = std::min(lcms, 1 / Mps([&](int) { cmsDoTransform(rgb, row.data(), out.data(), Width); }));
    }
    if (worst == 0)
        std::printf("CalibrateBuffer          %8.1f Mpx/s   lcms2 link of our tables %8.1f Mpx/s   ratio %.2f"
                    "   (outputs equal)\n", 1 / ours, 1 / lcms, lcms / ours);
    else
        std::printf("CalibrateBuffer          %8.1f Mpx/s   (lcms2 link of our tables differs by up to %d: no ratio)\n",
                    1 / ours, worst);

    // The ink model both ways, our figures alone (net of the row copy).
    double toRgb = Mps([&](int) {
        std::copy(src.begin(), src.end(), row.begin());
        CmykConvertRow(nullptr, row.data(), Width, 5, CMYK_TO_RGB);
    });
    double copyOnly = Mps([&](int) { std::copy(src.begin(), src.end(), row.begin()); });
    double toInk = Mps([&](int) {
        std::copy(src.begin(), src.end(), row.begin());
        CmykConvertRow(nullptr, row.data(), Width, 5, 0);
    });
    auto net = [&](double v) { return 1.0 / (1.0 / v - 1.0 / copyOnly); };
    std::printf("CmykConvertRow CMYK->RGB %8.1f Mpx/s   (our figure alone)\n", net(toRgb));
    std::printf("CmykConvertRow RGB->CMYK %8.1f Mpx/s   (our figure alone)\n", net(toInk));
    cmsDeleteTransform(rgb);
    return 0;
}
