// codec_testutil.h - shared pieces of the codec tests: the fixtures'
// pixel formulas (the same as tools/make-codec-fixtures.py), file loading,
// and the outside judges (native runs only).
#pragma once
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "platform/pvbase.h"
#ifndef _WIN32
#include <unistd.h>
#endif

namespace codectest {

enum { W = 13, H = 7 };

inline void Rgb(u32 x, u32 y, u8 out[3])
{
    out[0] = (u8)((x / 3) * 50 % 256);
    out[1] = (u8)((y * 40) % 256);
    out[2] = (u8)(((x + y) / 2 * 30) % 256);
}
inline u8 Alpha(u32 x, u32 y) { return (u8)((x * 20 + y * 10) % 256); }
inline u8 Grey(u32 x, u32 y) { return (u8)(((x / 2) * 20 + y * 9) % 256); }
inline u8 Index(u32 x, u32 y) { return (u8)((x / 2 + y) % 16); }
inline void Palette(u32 i, u8 out[3])
{
    out[0] = (u8)(i * 16);
    out[1] = (u8)(255 - i * 16);
    out[2] = (u8)((i * 7 * 16) % 256);
}
inline u32 Bit(u32 x, u32 y) { return ((x / 2) + y) % 2; }
inline void Cmyk(u32 x, u32 y, u8 out[4])
{
    out[0] = (u8)(x * 19 % 256);
    out[1] = (u8)(y * 31 % 256);
    out[2] = (u8)((x + y) * 11 % 256);
    out[3] = (u8)((x / 4) * 60 % 256);
}

inline std::string DataPath(const std::string &name)
{
    return std::string(PV_TEST_DATA) + "/codecs/" + name;
}

inline std::vector<u8> LoadFile(const std::string &path)
{
    std::vector<u8> bytes;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        u8 buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    return bytes;
}

#ifndef _WIN32
// Writes bytes to a scratch file named for the test; returns its path.
inline std::string ScratchFile(const std::string &name, const std::vector<u8> &bytes)
{
    std::string path = std::string("/tmp/pvcodec-") + std::to_string((long)getpid()) + "-" + name;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

// Runs tests/imagefiles/judge.py; 0 when the judge agrees.
inline int Judge(const std::string &args)
{
    std::string cmd = std::string("/usr/bin/python3 ") + PV_TEST_DATA + "/../imagefiles/judge.py " + args;
    return std::system(cmd.c_str());
}
#define PV_OUTSIDE_JUDGES 1
#endif

} // namespace codectest
