// CMYK table and point files of any content must read without faults; a
// refused table file leaves the record as it was. The input holds the
// table text, then (after a zero byte, when there is one) the point text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "rastertools/cmykcalib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const uint8_t *zero = (const uint8_t *)std::memchr(data, 0, size);
    size_t tableSize = zero ? (size_t)(zero - data) : size;
    const uint8_t *points = zero ? zero + 1 : nullptr;
    size_t pointSize = zero ? size - tableSize - 1 : 0;
    static CmykCalibRecord r, before;
    CmykCalibRecordInit(&r);
    before = r;
    int rc = CmykCalibParseTexts(data, tableSize, points, pointSize, &r);
    if (rc != 0 && std::memcmp(&r, &before, sizeof r) != 0)
        std::abort();
    if (r.cc_pointCount < 3 || r.cc_pointCount > CMYK_MAX_POINTS)
        std::abort();
    u8 row[4 * 5] = { 0, 0, 0, 0, 255, 255, 255, 255, 12, 34, 56, 78, 90, 250, 1, 2, 3, 4, 5, 6 };
    CmykConvertRowWith(&r, row, 4, 5, CMYK_TO_RGB);
    CmykConvertRowWith(&r, row, 4, 5, 0);
    CmykCalibBuildTables(&r);
    return 0;
}
