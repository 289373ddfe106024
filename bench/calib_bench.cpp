// calib_bench - monitor calibration and the CMYK ink model on 4096-pixel
// rows, in megapixels per second, against lcms2 in the same run: a
// three-curve RGB device link for CalibrateBuffer and a four-curve CMYK
// device link for CmykConvertRow in both directions.
//   build/bench/calib_bench [rows]   (bench/run_calib_bench.sh builds it optimised)
#include <lcms2.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

cmsHTRANSFORM CurveLink(cmsColorSpaceSignature space, int channels, cmsUInt32Number format)
{
    cmsToneCurve *curves[4];
    for (int c = 0; c < channels; ++c)
        curves[c] = cmsBuildGamma(nullptr, 1.0 + 0.3 * (c + 1));
    cmsHPROFILE link = cmsCreateLinearizationDeviceLink(space, curves);
    for (int c = 0; c < channels; ++c)
        cmsFreeToneCurve(curves[c]);
    cmsHTRANSFORM xf = cmsCreateTransform(link, format, nullptr, format, INTENT_PERCEPTUAL, 0);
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
    double ours = Mps([&](int) { CalibrateBuffer(row.data(), Width, 4, 0); });
    cmsHTRANSFORM rgb = CurveLink(cmsSigRgbData, 3, TYPE_BGRA_8);
    double lcms = Mps([&](int) { cmsDoTransform(rgb, row.data(), out.data(), Width); });
    std::printf("CalibrateBuffer          %8.1f Mpx/s   lcms2 3-curve link %8.1f Mpx/s   ratio %.2f\n",
                ours, lcms, ours / lcms);

    // The ink model both ways against a CMYK four-curve link.
    cmsHTRANSFORM cmyk = CurveLink(cmsSigCmykData, 4, TYPE_CMYK_8);
    double link = Mps([&](int) { cmsDoTransform(cmyk, src.data(), out.data(), Width); });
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
    std::printf("CmykConvertRow CMYK->RGB %8.1f Mpx/s   lcms2 4-curve link %8.1f Mpx/s   ratio %.2f\n",
                net(toRgb), link, net(toRgb) / link);
    std::printf("CmykConvertRow RGB->CMYK %8.1f Mpx/s   lcms2 4-curve link %8.1f Mpx/s   ratio %.2f\n",
                net(toInk), link, net(toInk) / link);
    cmsDeleteTransform(rgb);
    cmsDeleteTransform(cmyk);
    return 0;
}
