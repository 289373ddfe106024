// objects/edit/aijudge.h - the outside judge of the Illustrator import, shared by the
// native test (our objects rasterised in the test) and the Windows test
// (our objects rendered into an image): a PostScript prologue giving each
// operator the import's meaning, the reader of Ghostscript's grey output,
// and the comparisons within a pixel and a few grey levels.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "platform/pvbase.h"

enum { Side = 1024 };
typedef std::vector<u8> Grey;      // Side x Side, row 0 at the bottom

// The fixtures the judge renders (tests/data/ai, from tools/make-ai-fixtures.py).
const char *const JudgeFixtures[] = { "triangle-grey", "open-cmyk", "fillstroke", "curves", "compound",
                                      "compound-broken", "far", "negative", "nodes-1100" };

const char Prologue[] =
    "/depth 0 def /members 0 def /fc { 0 setgray } def /sc { 0 setgray } def /lw 1 def\n"
    "/flush { members 0 gt { fc fill } if newpath /members 0 def } def\n"
    "/m { moveto /n 1 def } def\n"
    "/l { n 1023 lt { lineto /n n 1 add def } { pop pop } ifelse } def /L /l load def\n"
    "/c { n 1023 lt { curveto /n n 1 add def } { 6 { pop } repeat } ifelse } def /C /c load def\n"
    "/v { currentpoint 6 2 roll c } def /V /v load def\n"
    "/y { 2 copy c } def /Y /y load def\n"
    "/f { depth 0 gt { closepath /members members 1 add def } { closepath fc fill } ifelse } def /F /f load def\n"
    "/edge { sc lw setlinewidth 1 setlinecap 1 setlinejoin stroke } def\n"
    "/s { edge } def /S /s load def\n"
    "/b { closepath gsave fc fill grestore edge } def /B /b load def\n"
    "/u { flush /depth depth 1 add def } def\n"
    "/U { depth 0 gt { /depth depth 1 sub def } if\n"
    "     members 1 gt { fc eofill } { members 1 eq { fc fill } if } ifelse newpath /members 0 def } def\n"
    "/g { flush /fg exch def /fc { fg setgray } def } def\n"
    "/G { /sg exch def /sc { sg setgray } def } def\n"
    "/k { flush 4 array astore /fk exch def /fc { 1 fk 3 get sub setgray } def } def\n"
    "/K { 4 array astore /sk exch def /sc { 1 sk 3 get sub setgray } def } def\n"
    "/w { /lw exch def } def /M { } def /W { } def\n"
    "1 setgray clippath fill 0 setgray\n";

// The next header number of a PGM file, past blanks and '#' comments.
inline int PgmNumber(FILE *f)
{
    int ch = std::fgetc(f);
    for (;;) {
        while (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t')
            ch = std::fgetc(f);
        if (ch != '#')
            break;
        while (ch != EOF && ch != '\n')
            ch = std::fgetc(f);
    }
    int v = 0;
    for (; ch >= '0' && ch <= '9'; ch = std::fgetc(f))
        v = v * 10 + (ch - '0');
    return v;     // the one blank after the number is consumed
}

inline bool ReadPgm(const std::string &path, Grey *out)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bool ok = std::fgetc(f) == 'P' && std::fgetc(f) == '5';
    const int w = PgmNumber(f), h = PgmNumber(f), max = PgmNumber(f);
    ok = ok && w == Side && h == Side && max == 255;
    std::vector<u8> rows((size_t)Side * Side);
    ok = ok && std::fread(rows.data(), 1, rows.size(), f) == rows.size();
    std::fclose(f);
    out->assign((size_t)Side * Side, 255);
    for (int y = 0; ok && y < Side; y++)        // the file's first row is the top
        std::copy(&rows[(size_t)(Side - 1 - y) * Side], &rows[(size_t)(Side - y) * Side], &(*out)[(size_t)y * Side]);
    return ok;
}

// The judge's page: the prologue, the translation the import chose (object
// units, 32 a point), the fixture and showpage.
inline bool WriteJudgePs(const std::string &path, const std::string &fixture, i32 tx, i32 ty)
{
    FILE *ps = std::fopen(path.c_str(), "w");
    FILE *in = std::fopen(fixture.c_str(), "rb");
    bool ok = ps && in;
    if (ok) {
        std::fprintf(ps, "%s%.6f %.6f translate\n", Prologue, tx / 32.0, ty / 32.0);
        for (int ch; (ch = std::fgetc(in)) != EOF;)
            std::fputc(ch, ps);
        ok = std::fprintf(ps, "\nshowpage\n") > 0;
    }
    if (in)
        std::fclose(in);
    if (ps)
        ok = std::fclose(ps) == 0 && ok;
    return ok;
}

// Ghostscript's command line rendering the page, aliased, a point a pixel.
inline std::string JudgeCommand(const std::string &ps, const std::string &pgm)
{
    return "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pgmraw -g1024x1024 -r72 "
           "-dGraphicsAlphaBits=1 -dTextAlphaBits=1 -sOutputFile=" + pgm + " " + ps;
}

// Pixels of one image that no pixel within one of them in the other
// matches within the grey tolerance.
inline int Unmatched(const Grey &a, const Grey &b, int tolerance)
{
    int bad = 0;
    for (int y = 0; y < Side; y++)
        for (int x = 0; x < Side; x++) {
            const int v = a[(size_t)y * Side + x];
            bool ok = false;
            for (int j = -1; j <= 1 && !ok; j++)
                for (int i = -1; i <= 1 && !ok; i++) {
                    const int xx = x + i, yy = y + j;
                    if (xx >= 0 && yy >= 0 && xx < Side && yy < Side)
                        ok = std::abs(v - b[(size_t)yy * Side + xx]) <= tolerance;
                }
            bad += !ok;
        }
    return bad;
}

// Pixels of one image whose value lies outside the range of the other's
// values within one pixel, widened by the grey tolerance: an antialiased
// edge matches an aliased one whose step lies beside it.
inline int UnmatchedRange(const Grey &a, const Grey &b, int tolerance)
{
    int bad = 0;
    for (int y = 0; y < Side; y++)
        for (int x = 0; x < Side; x++) {
            int low = 255, high = 0;
            for (int j = -1; j <= 1; j++)
                for (int i = -1; i <= 1; i++) {
                    const int xx = x + i, yy = y + j;
                    if (xx >= 0 && yy >= 0 && xx < Side && yy < Side) {
                        low = std::min(low, (int)b[(size_t)yy * Side + xx]);
                        high = std::max(high, (int)b[(size_t)yy * Side + xx]);
                    }
                }
            const int v = a[(size_t)y * Side + x];
            bad += v < low - tolerance || v > high + tolerance;
        }
    return bad;
}


// Our picture against the judge's: the judge inked something, and each
// side's unmatched pixels (by the given comparison, 3 grey levels) stay
// within 0.5% of the inked ones, a few where a round cap or join meets
// the pixel grid.
inline void ExpectJudged(const Grey &ours, const Grey &judge, int (*unmatched)(const Grey &, const Grey &, int))
{
    int inked = 0;
    for (u8 v : judge)
        inked += v != 255;
    EXPECT_GT(inked, 50);
    EXPECT_LE(unmatched(ours, judge, 3), inked / 200);
    EXPECT_LE(unmatched(judge, ours, 3), inked / 200);
}
