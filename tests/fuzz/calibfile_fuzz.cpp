// Monitor calibration files of any content (.ZCP, .AGP, .LUT; the first
// byte picks the kind) must read without faults, and a refused file must
// leave the record as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "rastertools/calib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!size)
        return 0;
    static const int Formats[3] = { CALIB_FORMAT_ZCP, CALIB_FORMAT_AGP, CALIB_FORMAT_LUT };
    int format = Formats[data[0] % 3];
    static CalibRecord r, before;
    CalibRecordInit(&r);
    before = r;
    if (CalibParseBytes(&r, format, data + 1, size - 1) != 0 && std::memcmp(&r, &before, sizeof r) != 0)
        std::abort();
    if (r.cal_gammaPercent < 1 || r.cal_gammaPercent > 500)
        std::abort();
    for (int c = 0; c < CALIB_CHANNELS; ++c)
        CalibBuildLut(&r, c);
    return 0;
}
