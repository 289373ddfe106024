// The tokenizer, the line parser, value reading and the parse dump.
#include "queuefixture.h"
#include <climits>
#include "queue/queueloop.h"
#include "queue/queuetargets.h"
#include "shell/cmdids.h"
#include "shell/mem.h"

namespace {

// Checks the queue language from single tokens up to whole lines, by the returned code, the error
// text and the values stored in the settings or the queue state. Tokens works on a copy of the
// line and passes the buffer once, then null to go on from there. The tables of whole lines reset
// the queue state before a row, but the settings block lives for the whole test, so a value stored
// by one row is still there for the next. ValueKinds goes below the line parser and feeds
// hand-made parameter records to the value reader.
std::vector<std::string> Tokens(const char *line)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s", line);
    std::vector<std::string> out;
    for (char *t = QueueNextToken(buf, " "); t; t = QueueNextToken(nullptr, " "))
        out.push_back(t);
    return out;
}

TEST(QueueTokenizer, TrickyLines)
{
    using V = std::vector<std::string>;
    // Blanks between a pair of quotes do not split a token. The closing quote ends the token and
    // is dropped; an opening quote is dropped at the start of a token but stays inside one, so B"C
    // D" becomes B"C D. An empty pair gives no token, and a quote without a partner protects
    // nothing: the blank after "unclosed" still splits.
    struct { const char *line; V tokens; } rows[] = {
        { "FILE:NEW DPI=150", V{ "FILE:NEW", "DPI=150" } },
        { "   FILE:NEW    DPI=150  ", V{ "FILE:NEW", "DPI=150" } },
        { "", V{} },
        { "     ", V{} },
        { "A FILENAME=\"C:\\MY PICS\\A.TGA\" DPI=3", V{ "A", "FILENAME=\"C:\\MY PICS\\A.TGA", "DPI=3" } },
        { "\"quoted word\" next", V{ "quoted word", "next" } },
        { "A \"\" B", V{ "A", "B" } },
        { "A B\"C D\"", V{ "A", "B\"C D" } },
        { "A \"unclosed B", V{ "A", "unclosed", "B" } },
        { "\"\"\"", V{} },
        { "X=\"\"", V{ "X=\"" } },       // the opening quote stays in the token
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(r.tokens, Tokens(r.line));
    }
}

TEST(QueueTokenizer, Unescape)
{
    // The letter after the backslash may be of either case. An unknown escape loses its backslash,
    // so \x becomes x, while a backslash at the very end is kept.
    struct { const char *in, *out; } rows[] = {
        { "A\\nB\\\\C\\t", "A\nB\\C\t" },
        { "A\\", "A\\" },
        { "\\N\\T\\x", "\n\tx" },
        { "", "" },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.in);
        char *t = UnescapeText(r.in);
        ASSERT_NE(nullptr, t);
        EXPECT_STREQ(r.out, t);
        // The text comes back in a buffer of its own, which the caller releases with MemFree.
        MemFree(t);
    }
}

using QueueParse = QueueTest;

// Parse code and error context of whole lines.
TEST_F(QueueParse, CodesOfLines)
{
    // In the error text, dots stand for the values that were read before the faulty one:
    // SIZE=10,40000 fails at its second value and gives "SIZE=...,40000". A missing value leaves
    // its place empty, as in "PIXELS=...,", and a surplus one is named alone, as the 3 in
    // PIXELS=1,2,3.
    struct { const char *line; int code; const char *error; } rows[] = {
        { "FILE:NEW DPI=150", QP_RUN, nullptr },
        { "   FILE:NEW   DPI=150", QP_RUN, nullptr },
        { "", QP_SYNTAX_ERR, "(command missing)" },
        { "    ", QP_SYNTAX_ERR, "(command missing)" },
        { "FILE:NEWX", QP_UNKNOWN_CMD, "FILE:NEWX" },
        { "FILE:NEW WIDTH=100", QP_SYNTAX_ERR, "WIDTH=100" },
        { "FILE:NEW MODEL=X", QP_SYNTAX_ERR, "MODEL=X" },
        { "FILE:NEW PIXELS=10", QP_BLANK_ARG, "PIXELS=...," },
        { "FILE:NEW DPI=", QP_BLANK_ARG, "DPI=" },
        { "FILE:NEW PIXELS=1,2,3", QP_SYNTAX_ERR, "3" },
        { "FILE:SAVE-AS QUALITY=0", QP_RANGE_ERR, "QUALITY=0" },
        { "PREFERENCES:WARN FREQ=0", QP_RANGE_ERR, "FREQ=0" },
        { "EDIT:PASTE SIZE=10", QP_BLANK_ARG, "SIZE=...," },
        { "EDIT:PASTE SIZE=10,40000", QP_RANGE_ERR, "SIZE=...,40000" },
        { "FILE:NEW DPI", QP_BLANK_ARG, "DPI=" },     // a name's beginning reads no value
        { "[REM] anything at all WIDTH=3 \"", QP_SKIP, nullptr },
        { "[LOOPEND]", QP_LOOP_END, nullptr },
        { "[QUIT] now", QP_END_QUIET, nullptr },
        { "[DIALOG] FILE:NEW", QP_DIALOG, nullptr },
        { "[UPDATE]", QP_UPDATE, nullptr },
        { "[LOOP] TIMES=3", QP_LOOP, nullptr },
        { "[LOOP] TIMES=-1", QP_RANGE_ERR, "TIMES=-1" },
        { "[RESTART] WILDCARDS=YES", QP_SKIP2, nullptr },
        { "[ERROR] SYNTAX=NO", QP_SKIP, nullptr },
        { "[ERROR] SYNTAX=MAYBE", QP_SYNTAX_ERR, "SYNTAX=MAYBE" },
        { "[ONERROR]", QP_SYNTAX_ERR, "Program Name Missing" },
        { "[SUSPEND] TIME=5", QP_SUSPEND, nullptr },
        { "[FILECHAR] FILLCHAR=_", QP_RUN, nullptr },
        { "ARRANGE:FRONT", QP_RUN, nullptr },
        { "ARRANGE:FRONT X=1", QP_SYNTAX_ERR, "X=1" },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.line);
        // Keywords such as [LOOP] and [ERROR] write into the queue state, so a row must not start
        // from what the row before it left.
        QueueStateInitTemplate(qs);
        EXPECT_EQ(r.code, Parse(r.line));
        if (r.error) {
            EXPECT_STREQ(r.error, QueueErrorText(qs));
        }
    }
}

// The double ranges are in place before any queue plays or anything asks
// for them, so a line parsed first is judged by the real limits.
TEST_F(QueueParse, DoubleRangesHoldFromStartUp)
{
    // The index picks one value of the parameter; SCALE= has two, each with its own limits. The
    // test does not call QueueInitRanges, because a call here would hide that the limits were not
    // set at start-up.
    struct { const char *command, *param; int index; double min, max; } rows[] = {
        { "IMAGE:RESIZE/ROTATE", "SCALE=", 0, -9999.9, 9999.9 },
        { "IMAGE:RESIZE/ROTATE", "SCALE=", 1, -9999.9, 9999.9 },
        { "EDIT:PASTE", "SCALE=", 1, -9999.9, 9999.9 },
        { "FILE:PAGE-SETUP", "PERCENT=", 0, 0.1, 9999.9 },
        { "APPLY:SHADOW", "ANGLE=", 0, 0.0, 359.9 },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.command);
        const QueueParam *p = QueueFindParam(QueueFindCommand(r.command, 0), r.param);
        ASSERT_NE(nullptr, p);
        // Compared exactly, so the limits must be held as doubles: 9999.9 stored as a float would
        // already differ.
        EXPECT_EQ(r.min, p->qp_values[r.index].qv_dmin);
        EXPECT_EQ(r.max, p->qp_values[r.index].qv_dmax);
    }
    QueueStateInitTemplate(qs);
    EXPECT_EQ(QP_RUN, Parse("IMAGE:RESIZE/ROTATE SCALE=50,50"));
    QueueStateInitTemplate(qs);
    // The first value is in range and the second lies 0.1 above its limit, so the code must come
    // from the second value's own check.
    EXPECT_EQ(QP_RANGE_ERR, Parse("IMAGE:RESIZE/ROTATE SCALE=50,10000"));
}

// What each line leaves in the settings, through the parse dump.
TEST_F(QueueParse, DumpOfParsedLines)
{
    QueueInitRanges();
    // The dump gives the command with its number and code, an error line if there is one, then the
    // stored values formatted back. Words may be shortened and in any case, and print in full:
    // MODEL=c gives CMYK, PRESET=1 gives 16K. A value out of range is replaced by the default, so
    // QUALITY=0 reports code 8 and shows 50.
    struct { const char *line; const char *dump; } rows[] = {
        { "file:new dpi=150 MODEL=c PRESET=2 orien=p",
          "FILE:NEW 6000 code=0\nDPI=150\nMODEL=CMYK\nPRESET=2K\nORIEN=PORTRAIT\n" },
        { "FILE:NEW PRESET=1", "FILE:NEW 6000 code=0\nPRESET=16K\n" },
        { "FILE:SAVE-AS QUALITY=0x20 TYPE=P BITS=24", "FILE:SAVE-AS 6006 code=0\nQUALITY=32\nTYPE=PCD\nBITS=24\n" },
        { "FILE:SAVE-AS QUALITY=0", "FILE:SAVE-AS 6006 code=8\nerror=QUALITY=0\nQUALITY=50\n" },
        { "FILE:OPEN TYPE=t MODE=PRE READONLY=Y", "FILE:OPEN 6001 code=0\nTYPE=TGA\nMODE=PRELOAD\nREADONLY=YES\n" },
        { "FILE:OPEN TYPE=PLUGIN", "FILE:OPEN 6001 code=0\nTYPE=PLUGIN\n" },
        { "EDIT:PASTE CALC=SUB SCALE=50,150.5 LOCATE=-5,7", "EDIT:PASTE 6120 code=0\nCALC=SUB-S\nSCALE=50.00,150.50\nLOCATE=-5,7\n" },
        { "EDIT:PASTE CALC=BLEND", "EDIT:PASTE 6120 code=0\nCALC=NORMAL\n" },
        { "IMAGE:RESIZE/ROTATE SCALE=50,75.5", "IMAGE:RESIZE/ROTATE 6402 code=0\nSCALE=50.00,75.50\n" },
        // SCALE= takes both values: one alone is an argument missing.
        { "IMAGE:RESIZE/ROTATE SCALE=50", "IMAGE:RESIZE/ROTATE 6402 code=12\nerror=SCALE=...,\nSCALE=50.00,0.00\n" },
        { "APPLY:SHADOW ANGLE=400", "APPLY:SHADOW 2533 code=8\nerror=ANGLE=400\nANGLE=135.00\n" },
        { "COLOR:PRIMARY RGB=1,2,3 CMYK=4,5,6,7", "COLOR:PRIMARY 2115 code=0\nRGB=1,2,3\nCMYK=4,5,6,7\n" },
        { "VIEW:GRID COLOR=255,128,1 STATE=OFF", "VIEW:GRID 6238 code=0\nCOLOR=255,128,1\nSTATE=OFF\n" },
        { "PREFERENCES:VMM THREAD=IDLE PROCESS=H", "PREFERENCES:VMM 6024 code=0\nTHREAD=IDLE\nPROCESS=HIGH\n" },
        { "[LOOP] START=10 INCR=-2 TIMES=3", "[LOOP] 2 code=3\nSTART=10\nINCR=-2\nTIMES=3\n" },
        { "[SUSPEND] POSN=1,2,3,4 TITLE=\"Hello there\"", "[SUSPEND] 15 code=14\nPOSN=1,2,3,4\nTITLE=\"Hello there\"\n" },
        { "EXEC:USER PROG=\"C:\\A B\\x.exe\" FLAGS=w", "EXEC:USER 6150 code=0\nPROG=\"C:\\A B\\x.exe\"\nFLAGS=\"w\"\n" },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.line);
        QueueStateInitTemplate(qs);
        EXPECT_EQ(r.dump, Dump(r.line));
    }
}

TEST_F(QueueParse, FlagPairsAndColorBytes)
{
    u32 *pasteFlags = &block->sb_paste[QT_PASTE_FLAGS];
    *pasteFlags = 0xF0;
    EXPECT_EQ(QP_RUN, Parse("EDIT:PASTE PASTE=NO"));
    // NO sets bit 0x04 and YES clears it; the bits 0xF0 stored beforehand must survive both.
    EXPECT_EQ(0xF4u, *pasteFlags);
    EXPECT_EQ(QP_RUN, Parse("EDIT:PASTE PASTE=YES"));
    EXPECT_EQ(0xF0u, *pasteFlags);

    u32 *planes = &block->sb_colorPlane[1];
    EXPECT_EQ(QP_RUN, Parse("IMAGE:COLOR-PLANE RED=OFF BLU=OFF"));
    // A set bit means that the plane is off: 1 for RED plus 4 for BLU gives 5. RED=ON then takes
    // away the 1 and leaves BLU as it was.
    EXPECT_EQ(5u, *planes);
    EXPECT_EQ(QP_RUN, Parse("IMAGE:COLOR-PLANE RED=ON"));
    EXPECT_EQ(4u, *planes);

    EXPECT_EQ(QP_RUN, Parse("APPLY:RAMPS PATCH2=10,20,30,40"));
    // PATCH2 is the second patch, so its record has index 1.
    const ColorRec *c = &block->sb_ramp.rd_records[1];
    EXPECT_EQ(10, c->cr_red);
    EXPECT_EQ(20, c->cr_green);
    EXPECT_EQ(30, c->cr_blue);
    EXPECT_EQ(40, c->cr_alpha);
    // The fourth value goes into the alpha of all three color forms, so that they agree.
    EXPECT_EQ(40, c->cr_hlsAlpha);
    EXPECT_EQ(40, c->cr_cmykAlpha);
}

TEST_F(QueueParse, ValuesStoredBeforeAFailureStay)
{
    // Values are stored as they are read and are not taken back on failure: DPI=72 stays although
    // MODEL=Q stops the line.
    EXPECT_EQ(QP_SYNTAX_ERR, Parse("FILE:NEW DPI=72 MODEL=Q PROP=SQUARE"));
    EXPECT_EQ(72, block->sb_newImage.ni_resolution);
    EXPECT_EQ(0, block->sb_newImage.ni_aspect);   // behind the failure: not read
}

TEST_F(QueueParse, LoopCounterValues)
{
    // A # is replaced by the loop counter and then checked like a written number. 2147483648 is
    // one more than a signed 32-bit number can hold, so it fails and the default 300 is stored.
    struct { i64 counter; int depth; const char *line; int code; u32 dpi; } rows[] = {
        { 7, 0, "FILE:NEW DPI=#", QP_RUN, 7 },
        { 7, -1, "FILE:NEW DPI=#", QP_RUN, 0 },               // outside any loop
        { 2147483648LL, 0, "FILE:NEW DPI=#", QP_RANGE_ERR, 300 },  // beyond 32 bits
        { 0, -1, "FILE:NEW DPI=5000000000", QP_RANGE_ERR, 300 },
        { 0, -1, "FILE:NEW DPI=-1", QP_RANGE_ERR, 300 },
        { 0, -1, "FILE:NEW DPI=017", QP_RUN, 15 },            // a leading 0 is octal
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.line);
        QueueStateInitTemplate(qs);
        qs->qs_loopDepth = r.depth;
        qs->qs_loops[0].ql_counter = r.counter;
        EXPECT_EQ(r.code, Parse(r.line));
        // The settings are not reset between rows. The row before the first failure leaves 0, so
        // the 300 found after it was stored by the failing line itself.
        EXPECT_EQ(r.dpi, block->sb_newImage.ni_resolution);
    }
    // "#1" names the loop around the innermost one.
    QueueStateInitTemplate(qs);
    // Two loops are open, the outer at index 0 and the inner at index 1. A plain # reads the inner
    // counter, 22, and #1 goes one loop outwards to 11. Five steps out would leave the array, so
    // the last value is held at the outermost loop, again 11.
    qs->qs_loopDepth = 1;
    qs->qs_loops[0].ql_counter = 11;
    qs->qs_loops[1].ql_counter = 22;
    EXPECT_EQ(QP_RUN, Parse("FILE:NEW DPI=#1 PIXELS=#,##5"));
    EXPECT_EQ(11, block->sb_newImage.ni_resolution);
    EXPECT_EQ(22, block->sb_newImage.ni_width);
    EXPECT_EQ(11, block->sb_newImage.ni_height);       // "#5": as far out as there are loops
}

TEST_F(QueueParse, LoopArithmeticIn64Bits)
{
    // The end is times * incr + start, and the loop stops on reaching it. For start 10, three
    // times and -2 that is 4, so the passes see 10, 8 and 6. With zero times the end equals the
    // start, yet one pass runs.
    struct { i32 start, times, incr; std::vector<i64> counters; } rows[] = {
        { 0, 3, 1, { 0, 1, 2 } },
        { 10, 3, -2, { 10, 8, 6 } },
        { 5, 0, 1, { 5 } },                                 // the test comes at the loop's end
        { INT_MAX, 2, 1, { INT_MAX, (i64)INT_MAX + 1 } },    // 32 bits would wrap the end
        { INT_MIN, 2, -1, { INT_MIN, (i64)INT_MIN - 1 } },
        { 0, 3, INT_MAX, { 0, INT_MAX, 2 * (i64)INT_MAX } },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.start);
        QueueStateInitTemplate(qs);
        qs->qs_loopStart = r.start;
        qs->qs_loopRepetitions = r.times;
        qs->qs_loopIncrement = r.incr;
        ASSERT_TRUE(QueueLoopOpen(qs, 1, 9));
        // The cast comes before the multiplication; 3 * INT_MAX would overflow in 32 bits.
        EXPECT_EQ((i64)r.times * r.incr + r.start, qs->qs_loops[0].ql_end);
        std::vector<i64> seen;
        // Ten passes are more than any row needs, so a loop that never ends fails the comparison
        // below instead of hanging the test.
        for (int pass = 0; pass < 10; ++pass) {
            seen.push_back(QueueLoopCounter(qs, 0));
            if (QueueLoopStep(qs))
                break;
        }
        EXPECT_EQ(r.counters, seen);
        // The step that ends a loop also closes it, which brings the depth from 0 back to -1.
        EXPECT_EQ(-1, qs->qs_loopDepth);
    }
    QueueStateInitTemplate(qs);
    for (int i = 0; i < QUEUE_LOOP_DEPTH; ++i)
        EXPECT_TRUE(QueueLoopOpen(qs, 0, 0));
    // A full stack is reported by the return value, so a caller has to check it before using the
    // new loop.
    EXPECT_FALSE(QueueLoopOpen(qs, 0, 0));                 // an eleventh loop
}

TEST_F(QueueParse, KeywordValuesReachTheThreadsState)
{
    EXPECT_EQ(QP_LOOP, Parse("[LOOP] START=5 TIMES=4"));
    EXPECT_EQ(5, qs->qs_loopStart);
    EXPECT_EQ(4, qs->qs_loopRepetitions);
    EXPECT_EQ(1, qs->qs_loopIncrement);                     // reset by the hook
    // Assigned and not or-ed in, so that the exact comparison below holds: SYNTAX=NO clears its
    // bit, PROCESS=YES adds one, and the range bit, which the line does not name, stays.
    qs->qs_flags = QF_END_SYNTAX | QF_END_RANGE;
    EXPECT_EQ(QP_SKIP, Parse("[ERROR] SYNTAX=NO PROCESS=YES"));
    EXPECT_EQ((u32)(QF_END_RANGE | QF_END_PROCESS), qs->qs_flags);
    EXPECT_EQ(QP_RUN, Parse("[FILECHAR] FILLCHAR=_ NUMBERCHAR=%"));
    EXPECT_STREQ("_", qs->qs_fillChar);
    EXPECT_STREQ("%", qs->qs_numberChar);
    // The cursor and end of line came back into the thread's own buffer.
    EXPECT_GE(qs->qs_lineEnd, qs->qs_lineBuffer);
    EXPECT_LE(qs->qs_lineEnd, qs->qs_lineBuffer + QUEUE_LINE_MAX);
}

TEST_F(QueueParse, ErrorTextIsOwnedByEachQueue)
{
    EXPECT_EQ(QP_UNKNOWN_CMD, Parse("FIRST:WORD"));
    QueueState other;
    QueueStateInitTemplate(&other);
    // The thread's current queue and the queue passed to the parser are kept the same during the
    // call. It is set back to qs before the local object ends.
    ThreadDataGet()->td_queue = &other;
    QueueSetLine(&other, "SECOND:WORD");
    EXPECT_EQ(QP_UNKNOWN_CMD, QueueParseLine(nullptr, &other));
    ThreadDataGet()->td_queue = qs;
    // Overwrite every buffer the first text could have pointed into.
    QueueSetLine(qs, "xxxxxxxxxxxxxxxx");
    // The last byte of the log is left as it is.
    std::memset(ThreadDataGet()->td_queueLog, 'y', sizeof ThreadDataGet()->td_queueLog - 1);
    EXPECT_STREQ("FIRST:WORD", QueueErrorText(qs));
    EXPECT_STREQ("SECOND:WORD", QueueErrorText(&other));
}

TEST_F(QueueParse, OverlongLinesAndTokensStayInTheBuffer)
{
    std::string longValue = "EXEC:USER PROG=" + std::string(3000, 'A');
    // The line has 15 + 3000 characters and is cut to the buffer, with one place kept for the
    // terminator. The return value is the length that was kept.
    EXPECT_EQ((size_t)QUEUE_LINE_MAX - 1, QueueSetLine(qs, longValue.c_str()));
    EXPECT_EQ(QP_RUN, QueueParseLine(nullptr, qs));
    // A program name that is too long is cut as well, and the code is still QP_RUN: cutting is not
    // an error.
    EXPECT_EQ((size_t)PV_MAX_PATH - 1, std::strlen(block->sb_runProgram.rp_program));

    // Makes a line of 8 + 400 * 6 = 2408 characters that repeats one parameter; a repeated
    // parameter is accepted.
    std::string many = "FILE:NEW";
    for (int i = 0; i < 400; ++i)
        many += " DPI=1";
    EXPECT_EQ(QP_RUN, Parse(many.c_str()));
    std::string text = "[SUSPEND] TITLE=\"" + std::string(900, 'T') + "\"";
    EXPECT_EQ(QP_SUSPEND, Parse(text.c_str()));
    // Of the 900 characters, 511 are kept.
    EXPECT_EQ(511u, std::strlen(qs->qs_suspendCaption));
}

TEST_F(QueueParse, FormatFixedNumber)
{
    // The width counts the decimal point and pads with blanks on the left: 1234 with two decimals
    // is 12.34, five characters, so width 6 adds one blank. It is a minimum, as 1234 in width 3 is
    // not cut. No zero is put before the point, so 5 gives .05.
    struct { i64 n; int decimals, width; const char *out; } rows[] = {
        { 7, 0, 3, "  7" },
        { 1234, 0, 3, "1234" },
        { -7, 0, 4, "  -7" },
        { 1234, 2, 6, " 12.34" },
        { 5, 2, 6, "   .05" },
        { 5, 3, 3, "unchanged" },        // width - 1 below the decimals
        { INT64_MIN, 0, 2, "9223372036854775808" },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.n);
        // Filled beforehand so that a call which refuses to write can be told from one that writes
        // an empty text.
        char buf[32] = "unchanged";
        FormatFixedNumber(r.n, buf, sizeof buf, r.decimals, r.width);
        EXPECT_STREQ(r.out, buf);
    }
    char tiny[3] = "ab";
    // The five digits and their terminator need six bytes and the buffer has three. The old text
    // must stay whole, without a partial number.
    FormatFixedNumber(12345, tiny, sizeof tiny, 0, 2);   // would not fit
    EXPECT_STREQ("ab", tiny);
}

} // namespace

namespace {

// Every value kind through one record each, read and formatted back.
TEST_F(QueueParse, ValueKinds)
{
    static i32 i32v, lookupv;
    static float f32v;
    static double dblv, enumdv;
    static u32 hexv, wordv;
    static i16 i16v;
    static u8 u8v;
    static char textBuf[8];
    static char *textPtr = textBuf;
    static const i32 lookup[] = { 100, 200, 300 };
    static const QueueEnumEntry dwords[] = { { "HALF", 0, 0, 0.5 }, { "TWICE", 0, 0, 2.0 } };
    struct Row { u32 kind; void *target; const void *list; i32 min, max; const char *text; int code; const char *formatted; };
    // For the lookup and enum kinds, min and max bound the index into the list and not the value.
    // For the text kind the maximum is a length: 7 characters and the terminator just fill
    // textBuf, so abcdefghij is cut to abcdefg.
    Row rows[] = {
        { QV_INT, &i32v, nullptr, -5, 5, "-5", QP_RUN, "X=-5" },
        { QV_FLOAT, &f32v, nullptr, 0, 0, "1.25", QP_RUN, "X=1.25" },
        { QV_DOUBLE, &dblv, nullptr, 0, 0, "-0.5", QP_RUN, "X=-0.50" },
        { QV_HEX, &hexv, nullptr, INT32_MIN, INT32_MAX, "0xFFFFFFFF", QP_RUN, "X=0xffffffff" },
        { QV_INT16, &i16v, nullptr, -32768, 32767, "-300", QP_RUN, "X=-300" },
        { QV_INT8, &u8v, nullptr, 0, 255, "200", QP_RUN, "X=200" },
        { QV_LOOKUP, &lookupv, lookup, 0, 2, "2", QP_RUN, "X=2" },
        { QV_LOOKUP, &lookupv, lookup, 0, 2, "7", QP_RANGE_ERR, "X=1" },
        { QV_ENUM_DOUBLE, &enumdv, dwords, 0, 1, "tw", QP_RUN, "X=TWICE" },
        { QV_BITS24_31, &wordv, nullptr, 0, 255, "171", QP_RUN, "X=171" },
        { QV_TEXT_PTR, &textPtr, nullptr, 0, 7, "abcdefghij", QP_RUN, "X=\"abcdefg\"" },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        QueueValue v = {};
        v.qv_kind = r.kind;
        v.qv_target = r.target;
        v.qv_list = r.list;
        v.qv_min = r.min;
        v.qv_max = r.max;
        v.qv_default = 1;
        // The float and double kinds are checked against these limits, which is why their rows can
        // leave min and max at 0.
        v.qv_dmin = -10;
        v.qv_dmax = 10;
        QueueParam param = { "X=", 0, 1, &v, 0 };
        qs->qs_param = &param;
        std::string text = std::string("X=") + r.text;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s", text.c_str());
        // Reading starts at the value itself, so the cursor is set past the two characters of
        // "X=".
        qs->qs_cursor = buf + 2;
        EXPECT_EQ(r.code, QueueParseValues(qs));
        char out[64];
        // Formats what is stored in the target and not the text that was read, so the comparison
        // also covers the write.
        QueueFormatValues(&param, out, sizeof out);
        EXPECT_STREQ(r.formatted, out);
    }
    // The second lookup row asked for index 7, above the maximum 2. The target receives the list
    // entry, while the formatted text shows the index.
    EXPECT_EQ(200, lookupv);                  // entry at the default index 1
    // 171 is 0xAB and lands in the top byte; the lower 24 bits stay at the zero that a static
    // starts with.
    EXPECT_EQ(0xAB000000u, wordv);
    EXPECT_DOUBLE_EQ(2.0, enumdv);
    EXPECT_FLOAT_EQ(1.25f, f32v);
}

} // namespace

// The edge style holds the Edge Style dialog's ids, which the setters read.
TEST_F(QueueParse, EdgeStyleWordsAreTheDialogIds)
{
    EXPECT_EQ(QP_RUN, Parse("APPLY:EDGES STYLE=RECT PLACE=OVER"));
    EXPECT_EQ(EDGE_SHAPE_RECT, block->sb_edgeStyle.es_shape);
    EXPECT_EQ(EDGE_PLACE_OVER, block->sb_edgeStyle.es_placement);
    // Both fields change with this line, so a match below cannot be left over from the first one.
    EXPECT_EQ(QP_RUN, Parse("APPLY:EDGES STYLE=NONE PLACE=UNDER"));
    EXPECT_EQ(EDGE_SHAPE_NONE, block->sb_edgeStyle.es_shape);
    EXPECT_EQ(EDGE_PLACE_UNDER, block->sb_edgeStyle.es_placement);
}

// APPLY:BITMAP without a file name: an error of the line, except while the
// queue plays.
TEST_F(QueueParse, ApplyBitmapWithoutAFileFailsOnlyOutsideAPlay)
{
    const struct { u32 flags; int code; } rows[] = { { 0, QP_SYNTAX_ERR }, { QF_PLAYING, QP_RUN } };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.flags);
        QueueStateInitTemplate(qs);
        // Added after the reset, so that the two rows differ in the playing flag alone.
        qs->qs_flags |= r.flags;
        EXPECT_EQ(r.code, Parse("APPLY:BITMAP"));
        // QP_RUN is 0, so the error text is compared for the failing row only.
        if (r.code) {
            EXPECT_STREQ("File Name Is Missing or Invalid", QueueErrorText(qs));
        }
    }
}
