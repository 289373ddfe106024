// guideblock.cpp - the guides block: conversions, the guides file,
// rescaling, hit testing, snapping and the guides drawn into rows.
#include "imagestore/guideblock.h"
#include "imagestore/grid.h"
#include "imagestore/viewgeom.h"
#include "platform/fileio.h"
#include "queue/queuestate.h"
#include "shell/config.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/threaddata.h"
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Constant-initialised, so that the configuration file's snapshot of
// defaults sees these values whatever the order of start-up.
static constexpr GuidesBlock MakeGuidesDefaults()
{
    // The empty braces zero the whole block, which gives no guides, zero origins, no file name and
    // no flags; only what differs is set below.
    GuidesBlock b{};
    b.gd_rulerState = RULER_OFF;
    b.gd_showGuides = 1;
    b.gd_rulerUnits = RULER_UNIT_PIXELS;
    b.gd_rulerDpi[0] = b.gd_rulerDpi[1] = 300;
    // Zero is a valid image column or row, so unused slots need their own mark.
    for (int i = 0; i < GUIDES_MAX; ++i)
        b.gd_vert[i] = b.gd_horz[i] = GUIDE_FREE;
    // In 0x00RRGGBB order 255 is pure blue.
    b.gd_guidesColor = 255;
    b.gd_markerX = b.gd_markerY = -1;
    return b;
}
GuidesBlock GlobalGuides = MakeGuidesDefaults();

void GuidesBlockDefaults(GuidesBlock *b)
{
    *b = MakeGuidesDefaults();
}

// ============================================================================
// { Conversions
// ============================================================================

i32 GuideConvertValue(const GuidesBlock *b, i32 v, i32 unit, u32 flags)
{
    // Without GUIDECONV_X the vertical resolution is used.
    double r = (flags & GUIDECONV_X) ? b->gd_rulerDpi[0] : b->gd_rulerDpi[1];
    if (r < 1)
        r = 300;                       // never divide by a missing resolution
    const bool toUnits = (flags & GUIDECONV_TOUNITS) != 0;
    switch (unit) {
    // At 300 dpi, 150 pixels are 50 hundredths of an inch, and 50 hundredths are 150 pixels again.
    case RULER_UNIT_INCHES:
        return toUnits ? RoundHalfAway(v / r * 100) : RoundHalfAway(r * v * 0.01);
    case RULER_UNIT_MM:
        if (toUnits)
            return RoundHalfAway(v / r * 254);
        // Goes through whole hundredths of an inch and so rounds twice: 3 tenths of a millimetre
        // are 1.18 hundredths, rounded to 1, which gives 3 pixels at 300 dpi.
        return RoundHalfAway(RoundHalfAway(v * 0.003937007874015748 * 100) * r * 0.01);
    case RULER_UNIT_POINTS:
        if (toUnits)
            return RoundHalfAway(v / r * 720);
        // Takes the same two steps as millimetres: 72 tenths of a point are 10 hundredths of an
        // inch, or 30 pixels at 300 dpi.
        return RoundHalfAway(RoundHalfAway(v * 0.001388888888888889 * 100) * r * 0.01);
    // Pixels, and any code that is not a known unit, pass through unchanged.
    default:
        return v;
    }
}

// } Conversions

// ============================================================================
// { The guides file
// ============================================================================

// While a queue plays without its dialogs the questions are not asked.
static bool QueueDecides(void)
{
    const QueueState *qs = ThreadQueue();
    return QueueIsPlaying(qs) && !(qs->qs_flags & QF_DIALOG);
}

static int Ask(u32 style, MessageId text)
{
    // The text is passed through "%s" so that a percent sign in a message is not taken as a
    // format.
    return MessageBoxF(MessageBoxOwner, Msg(MSG_GUIDES_CAPTION), style | PV_MB_ICONQUESTION, "%s", Msg(text));
}

// One whole line from *p (its line end dropped, trailing blanks too); false
// when the text ends before a line end.
static bool TakeLine(const char *&p, const char *end, std::string *line)
{
    const char *nl = (const char *)std::memchr(p, '\n', (size_t)(end - p));
    if (!nl)
        return false;
    const char *e = nl;
    // Dropping the carriage return here lets files with either kind of line end be read on every
    // platform.
    while (e > p && (e[-1] == '\r' || e[-1] == ' ' || e[-1] == '\t'))
        --e;
    line->assign(p, (size_t)(e - p));
    p = nl + 1;
    return true;
}

static bool SameText(const std::string &a, const char *b)
{
    // Equal lengths are required first, which keeps the index inside both strings; letter case is
    // ignored.
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i]))
            return false;
    return true;
}

// The next whitespace-separated decimal integer; false at the end or at
// anything that is not one.
static bool TakeInt(const char *&p, const char *end, i64 *out)
{
    while (p < end && std::isspace((unsigned char)*p))
        ++p;
    const char *s = p;
    if (s < end && (*s == '-' || *s == '+'))
        ++s;
    const char *digits = s;
    i64 v = 0;
    while (s < end && *s >= '0' && *s <= '9') {
        // Stops growing past this bound while the remaining digits are still consumed. An overlong
        // number thus stays far outside the 32-bit range and fails the caller's range check
        // instead of wrapping into a valid value.
        if (v < 100000000000LL)
            v = v * 10 + (*s - '0');
        ++s;
    }
    // A sign without digits is not a number; p then still stands at the sign.
    if (s == digits)
        return false;
    *out = *p == '-' ? -v : v;
    p = s;
    return true;
}

// Checks the text and asks its questions before the first write to the block, so a bad file or a
// cancelled question leaves it unchanged. GUIDES_MERGE appends to the guides already there, any
// other mode replaces them. Positions are converted with the block's own resolution.
int GuidesReadText(VirtualImage *vi, GuidesBlock *b, const char *text, size_t length, int mode)
{
    if (!text || !length)
        return GUIDES_BAD_FILE;         // an empty file is not a guides file
    const char *p = text, *end = text + length;
    std::string line;
    if (!TakeLine(p, end, &line) || !SameText(line, "ZOL Ruler Guides"))
        return GUIDES_BAD_FILE;
    if (!TakeLine(p, end, &line) || !SameText(line, "Version 5.00"))
        return GUIDES_BAD_FILE;
    if (!TakeLine(p, end, &line))
        return GUIDES_BAD_FILE;
    i64 head[5];
    const char *h = line.data(), *hend = h + line.size();
    for (i64 &v : head)
        if (!TakeInt(h, hend, &v))
            return GUIDES_BAD_FILE;
    // The header holds the count of vertical and of horizontal guides, the image width and height,
    // and the unit as 0 to 3. "2 1 3000 2000 1" means two vertical guides and one horizontal on a
    // 3000 by 2000 image, in inches.
    if (head[0] < 0 || head[0] > GUIDES_MAX || head[1] < 0 || head[1] > GUIDES_MAX ||
        head[2] < 0 || head[2] > 2147483647 || head[3] < 0 || head[3] > 2147483647 ||
        head[4] < 0 || head[4] > 3)
        return GUIDES_BAD_FILE;
    const i32 unit = RULER_UNIT_PIXELS + (i32)head[4];
    // All values first, so that a damaged file leaves the block alone.
    std::vector<i32> values[2];
    bool ended = false;
    for (int a = 0; a < 2 && !ended; ++a)
        for (i64 i = 0; i < head[a]; ++i) {
            i64 v;
            // A text that ends early, or holds something that is not a number, is accepted with
            // the guides read so far. The flag also stops the outer loop, so the horizontal guides
            // are not read from the wrong place.
            if (!TakeInt(p, end, &v)) {
                ended = true;
                break;
            }
            if (v < -2147483647 || v > 2147483647)
                return GUIDES_BAD_FILE;
            i32 px = GuideConvertValue(b, (i32)v, unit, a == 0 ? GUIDECONV_X : GUIDECONV_Y);
            // This keeps GUIDE_FREE (-1) and GUIDE_NONE (65535) from ever being stored as
            // positions.
            if (px < 0 || px > 65534)
                return GUIDES_BAD_FILE;
            values[a].push_back(px);
        }
    i32 existing[2] = { 0, 0 };
    if (mode == GUIDES_MERGE) {
        existing[0] = b->gd_vertCount;
        existing[1] = b->gd_horzCount;
    }
    bool overflow = false;
    for (int a = 0; a < 2; ++a) {
        // With 200 guides present and 100 in the file there is room for 56, and the last 44 are
        // dropped. When replacing, the header check already keeps each count within the room.
        i32 room = GUIDES_MAX - existing[a];
        if ((i64)values[a].size() > room) {
            values[a].resize(room > 0 ? (size_t)room : 0);
            overflow = true;
        }
    }
    // A queue without dialogs accepts the shortened list silently; otherwise any answer but Yes
    // gives up the whole read.
    if (overflow && !QueueDecides() && Ask(PV_MB_YESNO, MSG_GUIDES_MERGE_OVERFLOW) != PV_IDYES)
        return GUIDES_CANCELLED;
    bool rescale = false;
    // Without an image there is no size to compare, so the positions are taken as they are.
    if (vi && ((i64)vi->vi_width != head[2] || (i64)vi->vi_height != head[3])) {
        if (QueueDecides()) {
            rescale = (b->gd_flags & RULERF_RESIZE) != 0;
        } else {
            int answer = Ask(PV_MB_YESNOCANCEL, MSG_GUIDES_RESIZE);
            if (answer == PV_IDCANCEL)
                return GUIDES_CANCELLED;
            rescale = answer == PV_IDYES;
        }
    }
    i32 *slots[2] = { b->gd_vert, b->gd_horz };
    i32 *counts[2] = { &b->gd_vertCount, &b->gd_horzCount };
    for (int a = 0; a < 2; ++a) {
        i32 old = *counts[a];
        i32 n = existing[a] + (i32)values[a].size();
        for (size_t i = 0; i < values[a].size(); ++i)
            slots[a][existing[a] + (i32)i] = values[a][i];
        // Frees the slots a shorter list no longer covers: going from 10 guides to 4 clears slots
        // 4 to 9.
        for (i32 i = n; i < old && i < GUIDES_MAX; ++i)
            slots[a][i] = GUIDE_FREE;
        // The slot after the last guide is also marked free, unless the list is full.
        if (n < GUIDES_MAX)
            slots[a][n] = GUIDE_FREE;
        *counts[a] = n;
    }
    // GuidesRescale reads the size it scales from out of the block, so the file's size has to be
    // stored first; the image's size replaces it afterwards.
    b->gd_guidesSize[0] = (i32)head[2];
    b->gd_guidesSize[1] = (i32)head[3];
    if (vi) {
        if (rescale) {
            // Only the guides just read are scaled. Those kept by a merge start before existing
            // and already fit this image.
            const i32 count[2] = { (i32)values[0].size(), (i32)values[1].size() };
            GuidesRescale(vi, b, existing, count);
        }
        b->gd_guidesSize[0] = (i32)vi->vi_width;
        b->gd_guidesSize[1] = (i32)vi->vi_height;
    }
    return GUIDES_OK;
}

// A guides file is a few kilobytes; more than this is not a guides file.
enum { GUIDES_FILE_MAX = 1 << 20 };

int GuidesReadFile(VirtualImage *vi, GuidesBlock *b, const char *path, int mode)
{
    PvFile f = FileOpen(path, FOPEN_READ, FSHARE_READ);
    if (f == PV_INVALID_FILE)
        return SaveLastError(GUIDES_CANNOT_OPEN);
    i64 length = FileLength(f);
    if (length < 0) {
        FileClose(f);
        return SaveLastError(GUIDES_CANNOT_OPEN);
    }
    // A longer file is not refused here; only its first part is read and judged by its contents.
    if (length > GUIDES_FILE_MAX)
        length = GUIDES_FILE_MAX;
    std::vector<char> text((size_t)length);
    // Only the bytes really read are passed on, and none at all is reported as a bad file.
    size_t got = length ? FileRead(f, text.data(), (size_t)length) : 0;
    FileClose(f);
    return GuidesReadText(vi, b, text.data(), got, mode);
}

#if defined(_WIN32)
static const char LineEnd[] = "\r\n";
#else
static const char LineEnd[] = "\n";
#endif

// Writes the text GuidesReadText takes back, or an empty string when there are no guides. Output
// longer than the buffer is cut.
void GuidesFormat(const GuidesBlock *b, char *out, size_t outSize)
{
    std::string s;
    if (b->gd_vertCount > 0 || b->gd_horzCount > 0) {
        // The header can name only the four known units, so an unknown code is written as pixels
        // and the values are left unconverted to match.
        i32 unit = b->gd_rulerUnits >= RULER_UNIT_PIXELS && b->gd_rulerUnits <= RULER_UNIT_POINTS
                       ? b->gd_rulerUnits : RULER_UNIT_PIXELS;
        char num[64];
        s = std::string("ZOL Ruler Guides") + LineEnd + "Version 5.00" + LineEnd;
        // Clamped before use, so that the counts in the header agree with the values that follow
        // and no slot past the arrays is read.
        i32 nv = std::clamp(b->gd_vertCount, 0, (i32)GUIDES_MAX), nh = std::clamp(b->gd_horzCount, 0, (i32)GUIDES_MAX);
        std::snprintf(num, sizeof num, "%d %d %d %d %d", nv, nh, b->gd_guidesSize[0], b->gd_guidesSize[1],
                      unit - RULER_UNIT_PIXELS);
        s += num;
        s += LineEnd;
        for (i32 i = 0; i < nv; ++i) {
            // Rounding to sub-units can shift a guide slightly: 100 pixels at 300 dpi are written
            // as 33 hundredths of an inch and read back as 99 pixels. Pixel units keep positions
            // exact.
            std::snprintf(num, sizeof num, "%d ", GuideConvertValue(b, b->gd_vert[i], unit, GUIDECONV_X | GUIDECONV_TOUNITS));
            s += num;
        }
        s += LineEnd;
        for (i32 i = 0; i < nh; ++i) {
            std::snprintf(num, sizeof num, "%d ", GuideConvertValue(b, b->gd_horz[i], unit, GUIDECONV_Y | GUIDECONV_TOUNITS));
            s += num;
        }
        s += LineEnd;
    }
    // A size of zero writes nothing, not even the terminator.
    if (outSize) {
        size_t n = std::min(s.size(), outSize - 1);
        std::memcpy(out, s.data(), n);
        out[n] = 0;
    }
}

// With no guides it reports success without touching the disk, so removing an old file is up to
// the caller. Otherwise the text goes to a second file that then replaces the target, and a failed
// write leaves the previous guides file whole.
int GuidesWriteFile(const GuidesBlock *b, const char *path)
{
    if (b->gd_vertCount <= 0 && b->gd_horzCount <= 0)
        return GUIDES_OK;
    // 256 + 256 values of at most 12 characters and the header.
    std::vector<char> text(2 * GUIDES_MAX * 13 + 256);
    GuidesFormat(b, text.data(), text.size());
    size_t n = std::strlen(text.data());
    // The second file sits in the target's own directory, so replacing the target does not have to
    // cross volumes.
    std::string beside = std::string(path) + ".$$$";
    PvFile f = FileOpen(beside.c_str(), FOPEN_WRITE | FOPEN_CREATE, 0);
    if (f == PV_INVALID_FILE)
        return SaveLastError(GUIDES_CANNOT_OPEN);
    bool ok = FileWrite(f, text.data(), n) == n;
    // Saved before the file is closed, because closing it may change the system's last error.
    if (!ok)
        SaveLastError(GUIDES_CANNOT_OPEN);
    FileClose(f);
    // The file was opened without sharing, so it has to be closed before it can be moved over the
    // target.
    if (ok && !FileReplace(beside.c_str(), path)) {
        SaveLastError(GUIDES_CANNOT_OPEN);
        ok = false;
    }
    if (!ok) {
        // A partly written or unmoved file is not left behind.
        FileDelete(beside.c_str());
        return GUIDES_CANNOT_OPEN;
    }
    return GUIDES_OK;
}

// } The guides file

void GuidesRescale(const VirtualImage *vi, GuidesBlock *b, const i32 first[2], const i32 count[2])
{
    i32 *slots[2] = { b->gd_vert, b->gd_horz };
    const i64 to[2] = { vi->vi_width, vi->vi_height };
    for (int a = 0; a < 2; ++a) {
        i64 from = b->gd_guidesSize[a];
        if (from <= 0)
            continue;                  // no size to scale from: positions stay
        // Adding half the old size rounds to the nearest pixel, and the product is formed in 64
        // bits. A guide at 100 on a width of 1000 moves to 150 on 1500, and to 33 on 333. Free
        // slots are passed over.
        for (i32 i = std::max(first[a], 0); i < first[a] + count[a] && i < GUIDES_MAX; ++i)
            if (slots[a][i] != GUIDE_FREE)
                slots[a][i] = (i32)((slots[a][i] * to[a] + from / 2) / from);
    }
}

// Gives the window a copy of GlobalGuides or frees the one it has, and returns 0, or -3 when
// memory is short. In that case the window keeps its old copy. The user, or the queue's flags,
// decide whether the guides come along and whether they are scaled to this image.
int WindowGuidesAlloc(VirtualImage *vi, int allocate)
{
    if (!allocate) {
        delete vi->vi_guidesCopy;
        vi->vi_guidesCopy = nullptr;
        return 0;
    }
    GuidesBlock *b = new (std::nothrow) GuidesBlock;
    if (!b)
        return -3;
    *b = GlobalGuides;
    // The markers follow the pointer in one window's rulers, so a new copy starts without them.
    b->gd_markerX = b->gd_markerY = -1;
    delete vi->vi_guidesCopy;
    vi->vi_guidesCopy = b;
    if (GlobalGuides.gd_vertCount > 0 || GlobalGuides.gd_horzCount > 0) {
        bool copy = QueueDecides() ? (b->gd_flags & RULERF_COPYGUIDES) != 0
                                   : Ask(PV_MB_YESNO, MSG_GUIDES_COPY) == PV_IDYES;
        // The other settings stay; only the guides are dropped, by count and first slot.
        if (!copy) {
            b->gd_vertCount = b->gd_horzCount = 0;
            b->gd_vert[0] = b->gd_horz[0] = GUIDE_FREE;
        } else if (b->gd_guidesSize[0] != (i32)vi->vi_width || b->gd_guidesSize[1] != (i32)vi->vi_height) {
            bool resize = QueueDecides() ? (b->gd_flags & RULERF_RESIZE) != 0
                                         : Ask(PV_MB_YESNO, MSG_GUIDES_RESIZE) == PV_IDYES;
            if (resize) {
                // Scales from the size copied with the guides, so this has to happen before
                // gd_guidesSize takes the window's size below.
                const i32 first[2] = { 0, 0 }, count[2] = { b->gd_vertCount, b->gd_horzCount };
                GuidesRescale(vi, b, first, count);
            }
        }
    }
    b->gd_guidesSize[0] = (i32)vi->vi_width;
    b->gd_guidesSize[1] = (i32)vi->vi_height;
    return 0;
}

// Loads the program's default guides into GlobalGuides, or saves them when load is 0.
void GuidesDefaultFile(int load)
{
    // The extra 16 bytes leave room for the separator and the file name after a directory of full
    // length.
    char path[PV_MAX_PATH + 16];
    const size_t n = std::strlen(ProgramDirectory);
    const bool sep = n && (ProgramDirectory[n - 1] == '\\' || ProgramDirectory[n - 1] == '/');
#if defined(_WIN32)
    const char *join = sep ? "" : "\\";
#else
    const char *join = sep ? "" : "/";
#endif
    std::snprintf(path, sizeof path, "%s%sZOL.GUD", ProgramDirectory, join);
    if (load) {
        // Without an image and in replace mode neither of the reader's questions can come up. The
        // result is not used: a file that cannot be read leaves the guides as they were.
        GuidesReadFile(nullptr, &GlobalGuides, path, GUIDES_REPLACE);
        return;
    }
    // An old file has to go when no guides are left, or the next load would bring them back.
    if (GlobalGuides.gd_vertCount <= 0 && GlobalGuides.gd_horzCount <= 0)
        FileDelete(path);
    else
        GuidesWriteFile(&GlobalGuides, path);
}

// Both the window's own copy and the view's ruler bit are needed; a null record counts as not
// shown.
int RulersShownRecord(const VirtualImage *vi)
{
    return vi && vi->vi_guidesCopy && (vi->vi_viewFlags & VIVIEW_RULERS) ? 1 : 0;
}

// Guides depend on the rulers: switching the rulers off hides them whatever gd_showGuides says.
int GuidesShown(const VirtualImage *vi)
{
    return RulersShownRecord(vi) && vi->vi_guidesCopy->gd_showGuides ? 1 : 0;
}

// ============================================================================
// { Hit testing, snapping, removal
// ============================================================================

static bool IsGuide(i32 g) { return g != GUIDE_FREE && g != GUIDE_NONE; }

// Returns the direction in the high word, 1 for vertical and 2 for horizontal, and the slot index
// in the low word. In each direction the first guide in slot order within the tolerance is taken,
// even if a later one is nearer. The index stops being valid when GuideRemove moves guides.
u32 GuideHitTest(const VirtualImage *vi, const GuidesBlock *b, const PvPoint *pt)
{
    const i32 tx = SnapTolerance(vi, 0, ObjectMinFindRadius), ty = SnapTolerance(vi, 1, ObjectMinFindRadius);
    int vIndex = -1, hIndex = -1;
    i32 vClose = 0, hClose = 0;
    for (i32 i = 0; i < std::min(b->gd_vertCount, (i32)GUIDES_MAX); ++i) {
        i32 g = b->gd_vert[i];
        if (IsGuide(g) && pt->x - tx <= g && g <= pt->x + tx) {
            vIndex = i;
            // What is left of the tolerance, so larger means nearer. With a tolerance of 5, a
            // vertical guide 1 away scores 4 and a horizontal one 3 away scores 2.
            vClose = tx - std::abs(pt->x - g);
            break;
        }
    }
    for (i32 i = 0; i < std::min(b->gd_horzCount, (i32)GUIDES_MAX); ++i) {
        i32 g = b->gd_horz[i];
        if (IsGuide(g) && pt->y - ty <= g && g <= pt->y + ty) {
            hIndex = i;
            hClose = ty - std::abs(pt->y - g);
            break;
        }
    }
    // On equal scores the vertical guide wins.
    if (vIndex >= 0 && (hIndex < 0 || vClose >= hClose))
        return 1u << 16 | (u32)vIndex;
    // When nothing was hit this gives 0x2FFFF, so callers must look for GUIDE_NONE in the low word
    // and not for zero.
    return 2u << 16 | (u32)(hIndex >= 0 ? hIndex : GUIDE_NONE);
}

// Moves x and y independently, each to the first guide in slot order that is close enough, and
// returns bit 1 for x and bit 2 for y. A bit is also set when the point already lies on the guide.
int GuidesSnap(VirtualImage *vi, i32 *x, i32 *y)
{
    if (!RulersShownRecord(vi))
        return 0;
    const GuidesBlock *b = vi->vi_guidesCopy;
    if (!(b->gd_flags & RULERF_SNAP))
        return 0;
    int bits = 0;
    // Snapping reaches twice the radius used for hit testing, but the limit itself is excluded:
    // with a tolerance of 8, a guide 7 away attracts the point and one 8 away does not.
    const i32 tx = SnapTolerance(vi, 0, 2 * ObjectMinFindRadius), ty = SnapTolerance(vi, 1, 2 * ObjectMinFindRadius);
    for (i32 i = 0; i < std::min(b->gd_vertCount, (i32)GUIDES_MAX); ++i)
        if (IsGuide(b->gd_vert[i]) && std::llabs((i64)*x - b->gd_vert[i]) < tx) {
            *x = b->gd_vert[i];
            bits |= 1;
            break;
        }
    for (i32 i = 0; i < std::min(b->gd_horzCount, (i32)GUIDES_MAX); ++i)
        if (IsGuide(b->gd_horz[i]) && std::llabs((i64)*y - b->gd_horz[i]) < ty) {
            *y = b->gd_horz[i];
            bits |= 2;
            break;
        }
    return bits;
}

// Fills the gap with the last guide instead of shifting the rest, so the order of the guides
// changes. An index out of range is ignored.
void GuideRemove(GuidesBlock *b, int axis, int index)
{
    i32 *slots = axis == 0 ? b->gd_vert : b->gd_horz;
    i32 &count = axis == 0 ? b->gd_vertCount : b->gd_horzCount;
    if (index < 0 || index >= count || count <= 0)
        return;
    // Removing slot 1 of 4 moves slot 3 into it and frees slot 3. When the last guide itself is
    // removed it is copied onto itself and then freed.
    slots[index] = slots[count - 1];
    --count;
    slots[count] = GUIDE_FREE;
}

// } Hit testing, snapping, removal

int GuidesClientPositions(const VirtualImage *vi, const GuidesBlock *b, const PvRect *image,
                          int axis, i32 *out, int max)
{
    const i32 *slots = axis == 0 ? b->gd_vert : b->gd_horz;
    const i32 count = std::clamp(axis == 0 ? b->gd_vertCount : b->gd_horzCount, 0, (i32)GUIDES_MAX);
    const i32 lo = axis == 0 ? image->left : image->top, hi = axis == 0 ? image->right : image->bottom;
    std::vector<i32> got;
    for (i32 i = 0; i < count; ++i) {
        i32 g = slots[i];
        if (!IsGuide(g) || g < lo || g > hi)
            continue;
        // The other coordinate is taken from an edge of the visible rectangle, which gives a point
        // to convert that lies on the guide and within the shown image.
        PvPoint ip = axis == 0 ? PvPoint{ g, image->top } : PvPoint{ image->left, g };
        PvPoint c;
        if (ImageToWindowPointInViewYUp(vi, &ip, &c))
            got.push_back(axis == 0 ? c.x : c.y);
    }
    // When the view is zoomed out several guides can fall on one client pixel. Each position is
    // kept once, since an even number of XOR lines would cancel out.
    std::sort(got.begin(), got.end());
    got.erase(std::unique(got.begin(), got.end()), got.end());
    // Past max the largest client positions are dropped.
    int n = std::min((int)got.size(), max);
    std::copy(got.begin(), got.begin() + n, out);
    return n;
}

// Draws only guides set below the objects; GridGuidesDrawScreen tests the same bit the other way
// round, so a guide appears in one of the two passes. Nothing is drawn when the rows cannot be
// placed in the view.
void GuidesDrawRows(const PixBuf *buf, VirtualImage *vi)
{
    if (!GuidesShown(vi) || !(vi->vi_guidesCopy->gd_flags & RULERF_BELOW))
        return;
    const GuidesBlock *b = vi->vi_guidesCopy;
    RowsPlace pl;
    if (!RowsPlaceOf(vi, buf, &pl))
        return;
    const u32 rgb = b->gd_guidesColor & 0xFFFFFFu;
    const u32 value = GridRowColor ? GridRowColor(vi, rgb) : rgb;
    // With XOR, the pixel where a vertical and a horizontal guide cross is written twice and shows
    // the background again.
    const int op = (b->gd_flags & RULERF_XOR) ? PIX_XOR : PIX_COPY;
    i32 pos[GUIDES_MAX];
    int n = GuidesClientPositions(vi, b, &pl.image, 0, pos, GUIDES_MAX);
    for (int i = 0; i < n; ++i) {
        i32 c = pos[i] - pl.x0;
        if (c >= 0 && c <= pl.w)
            PixLine(buf, &value, c, 0, c, pl.h, op);
    }
    n = GuidesClientPositions(vi, b, &pl.image, 1, pos, GUIDES_MAX);
    for (int i = 0; i < n; ++i) {
        // The rows run from the bottom up while client y runs down: with y1client at 199, a guide
        // at client y 150 lands in row 49.
        i32 r = pl.y1client - pos[i];
        if (r >= 0 && r <= pl.h)
            PixLine(buf, &value, 0, r, pl.w, r, op);
    }
}
