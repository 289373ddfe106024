// jpeg_wintestutil.h - shared parts of the Windows tests of JPEG writing:
// a file's bytes, the quantisation tables and JFIF density it carries, and
// tests/imagefiles/judge_jpeg.py run on a folder by the host's python
// (PIL, ImageMagick) from under Wine.
#pragma once
#include <windows.h>
#include <cstdio>
#include <string>
#include <vector>
#include "common/unixjudge.h"
#include "imagefiles/jpegenc.h"
#include "platform/pvbase.h"

namespace jpegtest {

inline std::vector<u8> FileBytes(const std::string &path)
{
    std::vector<u8> bytes;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return bytes;
    bytes.resize(GetFileSize(f, nullptr));
    DWORD n = 0;
    if (!ReadFile(f, bytes.data(), (DWORD)bytes.size(), &n, nullptr) || n != bytes.size())
        bytes.clear();
    CloseHandle(f);
    return bytes;
}

inline void PutFile(const std::string &path, const std::vector<u8> &bytes)
{
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(f, bytes.data(), (DWORD)bytes.size(), &n, nullptr);
    CloseHandle(f);
}

// bin/libout\<name>, made, and emptied of what an earlier run left.
inline std::string FreshFolder(const char *name)
{
    std::string dir = std::string(PV_BIN_DIR) + "\\libout";
    for (char &c : dir)
        if (c == '/')
            c = '\\';
    CreateDirectoryA(dir.c_str(), nullptr);
    dir += std::string("\\") + name;
    CreateDirectoryA(dir.c_str(), nullptr);
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((dir + "\\" + fd.cFileName).c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    return dir;
}

// The payload of the first segment with marker m before the scan, or empty.
inline std::vector<u8> Segment(const std::vector<u8> &d, u8 m)
{
    size_t pos = 2;
    while (pos + 4 <= d.size() && d[pos] == 0xFF) {
        size_t n = (size_t)d[pos + 2] << 8 | d[pos + 3];
        if (pos + 2 + n > d.size())
            break;
        if (d[pos + 1] == m)
            return std::vector<u8>(d.begin() + pos + 4, d.begin() + pos + 2 + n);
        if (d[pos + 1] == 0xDA)
            break;
        pos += 2 + n;
    }
    return {};
}

// The DQT segment our encoder writes for a quality: luma, and chroma
// unless grey, in zigzag order.
inline std::vector<u8> WantedDqt(int quality, bool grey)
{
    static const u8 zigzag[64] = {
        0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5,
        12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28,
        35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
        58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
    };
    std::vector<u8> out;
    for (int t = 0; t < (grey ? 1 : 2); t++) {
        u16 q[64];
        JpegQuantTable(quality, t == 1, q);
        out.push_back((u8)t);
        for (u32 k = 0; k < 64; k++)
            out.push_back((u8)q[zigzag[k]]);
    }
    return out;
}

// The JFIF density: units, x, y; {-1, -1, -1} without an APP0.
struct Density { int units, x, y; };
inline Density DensityOf(const std::vector<u8> &d)
{
    std::vector<u8> a = Segment(d, 0xE0);
    if (a.size() < 12)
        return { -1, -1, -1 };
    return { a[7], a[8] << 8 | a[9], a[10] << 8 | a[11] };
}

// Runs judge_jpeg.py on a folder (a Windows path on Wine's Z: drive):
// "" when it agrees, else what it said. `skipped` is set when the host's
// programs cannot be reached (a real Windows machine).
inline std::string JudgeFolder(const std::string &folder, bool *skipped)
{
    *skipped = !UnixJudgeAvailable("/usr/bin/python3") || !UnixJudgeAvailable("/usr/bin/identify-im6.q16")
        || folder.size() < 2 || (folder[0] != 'Z' && folder[0] != 'z');
    if (*skipped)
        return "";
    std::string host = folder.substr(2);
    for (char &c : host)
        if (c == '\\')
            c = '/';
    std::string judge = std::string(PV_TEST_DATA).substr(2) + "/../imagefiles/judge_jpeg.py";
    std::string answer = host + "/judge.txt";
    if (!RunUnixJudge("/usr/bin/python3 " + judge + " " + host + " > " + answer + ".tmp 2>&1; echo rc=$? >> "
                          + answer + ".tmp",
                      answer))
        return "the judge did not answer";
    std::vector<u8> said = FileBytes(UnixToWindows(answer));
    std::string text(said.begin(), said.end());
    DeleteFileA(UnixToWindows(answer).c_str());
    return text.find("rc=0") != std::string::npos ? "" : text;
}

} // namespace jpegtest
