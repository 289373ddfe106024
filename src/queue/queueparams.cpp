// queueparams.cpp - the parameter lists of every queue command.
//
// Each list is an array of QueueParam ending in an entry with an empty
// name; the parser tries them in list order and the recorder writes them
// in that order. Value records live in one pool filled while the lists are
// built at start-up; they stay in place for the life of the process. The
// double ranges are filled in by QueueInitRanges once the lists are built.
#include "queue/queueparams.h"
#include "queue/queuestate.h"
#include "queue/queuetable.h"
#include "queue/queuetargets.h"
#include "rastertools/calib.h"
#include "rastertools/cmykcalib.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// {============================================================ builders
namespace {

// Builds the tables that tie the parameter words of queue commands to the variables they set.
// Helpers such as VI and VE make a value record, P copies the records into a fixed pool and keeps
// the first address and the count, and END closes the list. A record holds the address of its
// target, so the lists lead straight to settings, to the QT_ storage or to QueueWork. The last
// step patches the limits of the double values into the pool, which needs the finished lists.
enum { VALUE_POOL_SIZE = 1200 };
// Static storage is zeroed before any list is built, so the first PoolTake starts at index 0. The
// array neither moves nor shrinks, which is why a QueueParam may keep a bare pointer into it.
QueueValue ValuePool[VALUE_POOL_SIZE];
size_t ValuePoolUsed;

// Copies the values into the pool back to back and returns the first. The copy is needed because
// the array behind an initializer_list ends with the expression that made it. With 10 records
// used, three values land at 10, 11 and 12, and the next call starts at 13.
QueueValue *PoolTake(std::initializer_list<QueueValue> values)
{
    // Checked before the first copy, so nothing is written past the pool: with 1198 records used,
    // two more still fit and three stop the program at start-up.
    if (ValuePoolUsed + values.size() > VALUE_POOL_SIZE) {
        // A table that does not fit its pool is a build mistake.
        std::fprintf(stderr, "queue value pool too small\n");
        std::abort();
    }
    QueueValue *first = ValuePool + ValuePoolUsed;
    for (const QueueValue &v : values)
        ValuePool[ValuePoolUsed++] = v;
    return first;
}

// The values of one parameter are neighbours in the pool, so value i is qp_values[i] for i below
// the count. An empty list takes nothing from the pool and leaves the pointer null.
QueueParam P(const char *name, std::initializer_list<QueueValue> values, u32 flags = 0)
{
    QueueParam p = { name, 0, (u32)values.size(), nullptr, flags };
    if (values.size())
        p.qp_values = PoolTake(values);
    return p;
}

// A parameter without value records (read and written by the hook).
QueueParam PH(const char *name, u32 flags)
{
    // With no record there is no target, default or range for the parser to use, so the callers
    // pass QPF_HOOK_READS and QPF_HOOK_WRITES to hand the parameter to the command's hook.
    return QueueParam{ name, 0, 0, nullptr, flags };
}

// The end mark is an empty name, and a list must close with it: FindValues, for one, walks from
// entry to entry and knows no length.
const QueueParam END = { "", 0, 0, nullptr, 0 };

// Starts from an all-zero record, so a builder sets just the fields its kind needs. Limits, flags
// and pointers it leaves out are 0 or null.
QueueValue Value(u32 kind, void *target)
{
    QueueValue v = {};
    v.qv_kind = kind;
    v.qv_target = target;
    return v;
}

// 32-bit integer.
QueueValue VI(void *t, i32 def, i32 min, i32 max)
{
    // The three numbers are copied, which suits limits fixed at start-up. A limit that a
    // preference can change needs VIM or VIDM instead.
    QueueValue v = Value(QV_INT, t);
    v.qv_default = def;
    v.qv_min = min;
    v.qv_max = max;
    return v;
}

// 32-bit integer whose default and maximum are held in variables.
QueueValue VIDM(void *t, const i32 *defVar, i32 min, const i32 *maxVar)
{
    // The zeros given to VI only fill the fields; the two flags say that default and maximum are
    // to be fetched through the pointers. Those variables must live as long as the pool, so they
    // have to be globals.
    QueueValue v = VI(t, 0, min, 0);
    v.qv_flags = QVF_DEFAULT_VAR | QVF_MAX_VAR;
    v.qv_defaultVar = defVar;
    v.qv_maxVar = maxVar;
    return v;
}

// 32-bit integer whose maximum is held in a variable.
QueueValue VIM(void *t, i32 def, i32 min, const i32 *maxVar)
{
    // Just the address of the maximum is kept, so a later change counts: when MAXEFX= sets MaxEfx
    // from 50 to 80, the limit of SOFT= becomes 80 and no list has to be rebuilt.
    QueueValue v = VI(t, def, min, 0);
    v.qv_flags = QVF_MAX_VAR;
    v.qv_maxVar = maxVar;
    return v;
}

// Default and limits stay in the 32-bit fields that VI filled. The kind alone changes, to tell
// that the target is 16 bits wide.
QueueValue V16(void *t, i32 def, i32 min, i32 max)
{
    QueueValue v = VI(t, def, min, max);
    v.qv_kind = QV_INT16;
    return v;
}

// One byte (an 8-bit variable).
QueueValue V8(void *t, i32 def, i32 min, i32 max)
{
    // The kind must match the width of the target: storing 32 bits through this pointer would
    // overwrite the three bytes behind the variable.
    QueueValue v = VI(t, def, min, max);
    v.qv_kind = QV_INT8;
    return v;
}

// Double; its range is filled in at run time or left open.
QueueValue VD(void *t, double def = 0, double min = 0, double max = 0)
{
    // Called with the target alone it leaves a range of 0 to 0. The double values in this file all
    // have a row in QueueInitRanges; a new one needs its row there too, or limits given here.
    QueueValue v = Value(QV_DOUBLE, t);
    v.qv_ddefault = def;
    v.qv_dmin = min;
    v.qv_dmax = max;
    return v;
}

// Text of at most max characters (the target holds max + 1).
QueueValue VT(void *t, i32 max, u32 flags = 0)
{
    // The maximum counts characters without the terminator, so a buffer of PV_MAX_PATH goes with
    // FN_MAX, which is one less.
    QueueValue v = Value(QV_TEXT, t);
    v.qv_max = max;
    v.qv_flags = flags;
    return v;
}

// The compiler counts the words through the array reference, so a word added to a list widens the
// range by itself. The limits are positions in the list, not stored numbers: Bits gets 0 to 4,
// while its entries store 8 to 40.
template <size_t N>
QueueValue VE(void *t, const QueueEnumEntry (&list)[N], u32 kind = QV_ENUM)
{
    QueueValue v = Value(kind, t);
    v.qv_min = 0;
    v.qv_max = (i32)N - 1;
    v.qv_list = list;
    return v;
}

// Takes exactly two entries; a list of another length does not compile. The target is a whole
// flags word that several parameters may share, and the numbers of the pair are masks: for bit 0x2
// they are 0xFFFFFFFD to clear it and 0x2 to set it.
QueueValue VF(void *t, const QueueEnumEntry (&pair)[2])
{
    QueueValue v = Value(QV_FLAGPAIR, t);
    v.qv_max = 1;
    v.qv_list = pair;
    return v;
}

// One byte of a colour: 0..255.
QueueValue VB(u32 kind, void *t)
{
    // The kind picks the part of the colour, so the records of one colour all carry the same
    // target address. Minimum and default stay at the 0 that Value gave them.
    QueueValue v = Value(kind, t);
    v.qv_max = 255;
    return v;
}

// These macros expand to several records separated by commas, so they belong inside the braces of
// P. Their order is the order of the numbers on the queue line. Many lists offer an RGB and a CMYK
// parameter for one and the same colour record: two ways of writing it, not two colours.
#define RGB3(c)  VB(QV_RED, (c)), VB(QV_GREEN, (c)), VB(QV_BLUE, (c))
#define RGBA4(c) RGB3(c), VB(QV_ALPHA, (c))
#define CMYK4(c) VB(QV_CYAN, (c)), VB(QV_MAGENTA, (c)), VB(QV_YELLOW, (c)), VB(QV_BLACK, (c))
#define CMYKA5(c) CMYK4(c), VB(QV_ALPHA, (c))
// The two forms put the first number at opposite ends of the word: the values 1, 2, 3 make
// 0x010203 here and 0x030201 with WORD_LMH. Neither has a record for bits 24 to 31.
#define WORD_HML(w) VB(QV_BITS16_23, (w)), VB(QV_BITS8_15, (w)), VB(QV_BITS0_7, (w))
#define WORD_LMH(w) VB(QV_BITS0_7, (w)), VB(QV_BITS8_15, (w)), VB(QV_BITS16_23, (w))
// The cast is needed for the clearing masks of PAIR: ~(u32)1 is 0xFFFFFFFE, too large for an i32,
// and braces refuse such a narrowing. It is stored as -2, which has the same bits.
#define E(name, value) { name, 0, (i32)(value), 0.0 }
// A flag pair: the first word clears the mask, the second sets it.
#define PAIR(var, clearWord, setWord, mask) \
    const QueueEnumEntry var[2] = { E(clearWord, ~(u32)(mask)), E(setWord, (mask)) }

// Upper limit for values that have no narrower one than their type, such as image numbers and
// resolutions.
const i32 FullMax = INT_MAX;

} // namespace
// }============================================================ builders

// {============================================================ word lists
#define PLUGIN_TYPE(n) E("PLUGIN", 100 + (n))
// The stored number is not the position: BMP is entry 1 and stores 3. Twenty entries share the
// word PLUGIN and differ only in their numbers, 100 to 119. The size is written out, so a word too
// many does not compile, but a word too few leaves an entry with a null name; change the 52
// together with the list.
const QueueEnumEntry QueueImageTypeWords[52] = {
    E("???", -1), E("BMP", 3), E("CAL", 11), E("CLP", 20), E("CUT", 23), E("DCX", 8),
    E("KRD", 30), E("EPS", 10), E("GIF", 5), E("GX2", 15), E("ICA", 17), E("ICO", 18),
    E("IFF", 19), E("IMG", 21), E("JPG", 4), E("KFX", 16), E("LV", 12), E("MAC", 14),
    E("MSP", 22), E("PCD", 28), E("PCT", 9), E("PCX", 2), E("PSD", 29), E("RAS", 26),
    E("SCT", 32), E("TGA", 0), E("TIF", 1), E("WMF", 7), E("WPG", 6), E("XBM", 13),
    E("XPM", 24), E("XWD", 25),
    PLUGIN_TYPE(0), PLUGIN_TYPE(1), PLUGIN_TYPE(2), PLUGIN_TYPE(3), PLUGIN_TYPE(4),
    PLUGIN_TYPE(5), PLUGIN_TYPE(6), PLUGIN_TYPE(7), PLUGIN_TYPE(8), PLUGIN_TYPE(9),
    PLUGIN_TYPE(10), PLUGIN_TYPE(11), PLUGIN_TYPE(12), PLUGIN_TYPE(13), PLUGIN_TYPE(14),
    PLUGIN_TYPE(15), PLUGIN_TYPE(16), PLUGIN_TYPE(17), PLUGIN_TYPE(18), PLUGIN_TYPE(19),
};
#undef PLUGIN_TYPE
// Binds a target to the file type list. The open, load and paste lists point it at sb_fileType and
// the save lists at QT_SAVE(1), while the resize and bitmap lists keep the type in their own
// storage.
#define TYPEWORD(t) VE((t), QueueImageTypeWords)

namespace {
const QueueEnumEntry NoYes[] = { E("NO", 0), E("YES", 1) };
const QueueEnumEntry YesNoRev[] = { E("YES", 0), E("NO", 1) };   // YES stores 0
// Stores the same numbers as NoYes; just the order of the words, and so their positions, is turned
// round.
const QueueEnumEntry YesNo[] = { E("YES", 1), E("NO", 0) };
const QueueEnumEntry OffOn[] = { E("OFF", 0), E("ON", 1) };
const QueueEnumEntry OverUnder[] = { E("OVER", 0), E("UNDER", 1) };
// The words store ids, not their positions, so the order of the list says nothing about the
// numbers: 4K stores 1989 and the next word, 8K, stores 1910.
const QueueEnumEntry Presets[] = { E("NONE", 0), E("SCREEN", 1982), E("DEFAULT", 1981),
    E("IMAGE", 1983), E("CLIPBOARD", 1984), E("CLIPBOARDCOPY", 1985), E("SYSCLIPBD", 1986),
    E("SYSCLIPBDCOPY", 1987), E("2K", 1988), E("4K", 1989), E("8K", 1910), E("16K", 1911) };
const QueueEnumEntry Proportions[] = { E("NONE", 0), E("35MM", 1), E("4X5", 2), E("SQUARE", 3) };
const QueueEnumEntry Orientations[] = { E("LANDSCAPE", 1971), E("PORTRAIT", 1970) };
const QueueEnumEntry RgbCmyk[] = { E("RGB", 31001), E("CMYK", 31003) };
const QueueEnumEntry RgbHlsCmyk[] = { E("RGB", 31001), E("HLS", 31002), E("CMYK", 31003) };
const QueueEnumEntry Bits[] = { E("8", 8), E("16", 16), E("24", 24), E("32", 32), E("40", 40) };
const QueueEnumEntry SaveColor[] = { E("NO", 0), E("YES", 1), E("CMYK", 2) };
const QueueEnumEntry HorzAlign[] = { E("LEFT", 0), E("CENTER", 1), E("RIGHT", 2) };
const QueueEnumEntry CacheAll[] = { E("ALL", 4), E("TOP", 2), E("NONE", 1) };
const QueueEnumEntry PaintAll[] = { E("ALL", 1), E("TOP", 0) };
const QueueEnumEntry ClipDepth[] = { E("24", 24), E("32", 32) };
const QueueEnumEntry SaveMode[] = { E("TO-.BAK", 0), E("TO-ORIG", 1) };
const QueueEnumEntry ProcessPrio[] = { E("HIGH", 128), E("NORMAL", 32) };
const QueueEnumEntry ThreadPrio[] = { E("HIGH", 0), E("NORMAL", -1), E("LOW", -2), E("IDLE", -15) };
const QueueEnumEntry Chooser[] = { E("ZOL", 0), E("WINDOWS", 1) };
const QueueEnumEntry BeepWav[] = { E("BEEP", 0), E("WAV", 1) };
const QueueEnumEntry DrawMode[] = { E("FREEHAND", 0), E("BEZIER", 1) };
const QueueEnumEntry CursorKind[] = { E("PENCIL", 0), E("CROSS1", 1), E("CROSS2", 2), E("POINT", 3) };
const QueueEnumEntry DragKind[] = { E("OUTLINE", 0), E("FRAME", 1) };
const QueueEnumEntry EditKind[] = { E("OUTLINE", 0), E("LAYOUT", 1) };
const QueueEnumEntry PasteSource[] = { E("CLIPBOARD", 0), E("FILE", 1), E("SYSTEM", 3) };
const QueueEnumEntry MaskModes[] = { E("NONE", 31202), E("CLEAR", 31203), E("ALPHA", 31204),
    E("MATTE", 31205) };
// NORMAL and BLEND store the same 6430, so the number alone cannot tell which word was written. A
// search by number from the front meets NORMAL first.
const QueueEnumEntry CalcModes[] = { E("NORMAL", 6430), E("ADD", 6431), E("DARKER", 6432),
    E("DIFF", 6433), E("DOUBLE", 6434), E("LIGHTER", 6435), E("MULTIPLY", 6436),
    E("SUB-S", 6437), E("SUB-T", 6438), E("BLEND", 6430) };
const QueueEnumEntry GridStateWords[] = { E("ON", 31401), E("OFF", 31402) };
const QueueEnumEntry GridUnitWords[] = { E("PIXEL", 31405), E("IN", 31406), E("MM", 31407), E("PT", 31408) };
const QueueEnumEntry RulerStateWords[] = { E("ON", 31501), E("OFF", 31502) };
const QueueEnumEntry RulerUnitWords[] = { E("PIXEL", 31505), E("IN", 31506), E("MM", 31507), E("PT", 31508) };
const QueueEnumEntry BotTop[] = { E("BOT", 0), E("TOP", 1) };
const QueueEnumEntry GlowFilter[] = { E("BOX", 0), E("ROUND", 1) };
const QueueEnumEntry HlsPlane[] = { E("HUE", 0), E("LIT", 1), E("SAT", 2) };
const QueueEnumEntry MonoModes[] = { E("MAX", 0), E("AVG", 1), E("LUM", 2), E("RED", 3),
    E("GRN", 4), E("BLU", 5), E("HUE", 6), E("LIT", 7), E("SAT", 8), E("CYA", 9),
    E("MAG", 10), E("YEL", 11), E("BLK", 12), E("ALPHA", 13) };
// These words look like numbers but are matched as a list, so no angle besides these four can be
// given.
const QueueEnumEntry ReliefAngle[] = { E("45", 45), E("135", 135), E("225", 225), E("315", 315) };
const QueueEnumEntry ReliefColor[] = { E("NATURAL", 0), E("PALETTE", 1) };
const QueueEnumEntry AlphaState[] = { E("OFF", 30901), E("BUILD", 2129), E("USE", 2128) };
const QueueEnumEntry AlphaMode[] = { E("IN", 0), E("ADD", 1), E("OUT", 2), E("REMOVE", 3) };
const QueueEnumEntry ResizeSource[] = { E("FULL", 0), E("WINDOW", 1), E("CLIPBOARD", 2), E("FILE", 3) };
const QueueEnumEntry WarpArea[] = { E("FULL", 0), E("WINDOW", 1), E("CLIPBOARD", 2) };
const QueueEnumEntry ShadeType[] = { E("FLAT", 0), E("GOURAUD", 1), E("PHONG", 2) };
const QueueEnumEntry LinkMode[] = { E("DEFAULT", 0), E("IMAGETOIMAGE", 1), E("IMAGETOALPHA", 2),
    E("ALPHATOALPHA", 3), E("ALPHATOIMAGE", 4) };
const QueueEnumEntry LinkResize[] = { E("ZOOM", 0), E("TILE", 1) };
const QueueEnumEntry TextAlign[] = { E("LEFT", 28104), E("CENTER", 28105), E("RIGHT", 28106) };
const QueueEnumEntry ShadowCast[] = { E("NONE", 7702), E("BACK", 7703), E("OBJS", 7704) };
const QueueEnumEntry RampType[] = { E("4PT", 28451), E("5PT", 28452), E("CIRC", 28453), E("LINE", 28454) };
const QueueEnumEntry RampMode[] = { E("COLOR", 0), E("ALPHA", 1) };
// The edge style keeps the Edge Style dialog's control ids.
const QueueEnumEntry EdgeShape[] = { E("NONE", 28003), E("OVAL", 28001), E("RECT", 28002) };
const QueueEnumEntry EdgePlace[] = { E("OVER", 28009), E("UNDER", 28008) };
const QueueEnumEntry CursorShape[] = { E("SHAPE", 0), E("CROSS", 1), E("RECT", 2) };
const QueueEnumEntry LassoFill[] = { E("INSIDE", 0), E("OUTSIDE", 1) };
// The densitometer stores the ids of its options dialog.
const QueueEnumEntry DensTop[] = { E("OFF", 2931), E("RGB", 2932), E("HLS", 2933), E("CMYK", 2934) };
// The same words as DensTop with other ids: RGB is 2932 for the top line and 2936 for the bottom
// one. The two lists cannot stand in for each other.
const QueueEnumEntry DensBottom[] = { E("OFF", 2935), E("RGB", 2936), E("HLS", 2937), E("CMYK", 2938) };
const QueueEnumEntry DensCoords[] = { E("OFF", 2939), E("PIXELS", 2940), E("INCHES", 2941), E("MM", 2942),
                                      E("POINTS", 2943) };
const QueueEnumEntry DensMethod[] = { E("AVERAGE", 2945), E("MEDIAN", 2946), E("FREQUENT", 2947) };
const QueueEnumEntry LayerDelete[] = { E("ASK", 7351), E("YES", 7352), E("NO", 7353) };

// Shares sb_openFlags with OpenReadOnly, each with its own bit. With the word at 0x3, FASTOPEN
// clears bit 0x1 and leaves 0x2, so the read-only choice survives.
PAIR(OpenPreload, "FASTOPEN", "PRELOAD", 1);
PAIR(OpenReadOnly, "NO", "YES", 2);
// The nine page pairs use the bits 0x1 to 0x100 of one word, QT_PAGE(11). A new pair must take a
// free bit, or two parameters would switch each other.
PAIR(PageNatural, "NO", "YES", 0x1);
PAIR(PageFit, "NO", "YES", 0x2);
PAIR(PageXCenter, "NO", "YES", 0x4);
PAIR(PageYCenter, "NO", "YES", 0x8);
PAIR(PageCropMarks, "NO", "YES", 0x10);
PAIR(PageGray, "NO", "YES", 0x20);
PAIR(PageBorder, "NO", "YES", 0x40);
PAIR(PageCaption, "NO", "YES", 0x80);
PAIR(PageVertAlign, "BELOW", "ABOVE", 0x100);
// The eight warning pairs fill the bits 0x1 to 0x80 of WarningFlags. Their order here is by bit;
// the parameter list names them in another order, which does no harm since each pair carries its
// own mask.
PAIR(WarnComplete, "NO", "YES", 0x1);
PAIR(WarnApplyFull, "NO", "YES", 0x2);
PAIR(WarnSave, "NO", "YES", 0x4);
PAIR(WarnClose, "NO", "YES", 0x8);
PAIR(WarnClearClip, "NO", "YES", 0x10);
PAIR(WarnUnrender, "NO", "YES", 0x20);
PAIR(WarnUnsaved, "NO", "YES", 0x40);
PAIR(WarnNewCustom, "NO", "YES", 0x80);
// Pairs named by their bit alone, for flags words of different commands: the grid, the guides, the
// shadow and the bitmap lists all use Bit1, each on its own target.
PAIR(Bit1, "NO", "YES", 0x1);
PAIR(Bit2, "NO", "YES", 0x2);
PAIR(Bit4, "NO", "YES", 0x4);
PAIR(Bit8, "NO", "YES", 0x8);
PAIR(Bit32, "NO", "YES", 0x20);
PAIR(Bit64, "NO", "YES", 0x40);
// Turned round against the other YES and NO pairs: YES comes first and so clears bit 0x4, and NO
// sets it. A flags word of 0 therefore means YES. PASTE= and NEWWIN= both rely on this.
PAIR(PasteYesClears, "YES", "NO", 0x4);
PAIR(WarpHorz, "OFF", "ON", 0x1);
PAIR(WarpVert, "OFF", "ON", 0x2);
PAIR(WarpShade, "OFF", "ON", 0x4);
PAIR(WarpReverse, "NO", "YES", 0x8);
PAIR(WarpShadeOnly, "NO", "YES", 0x10);
// The bit means "off": ON clears it and OFF sets it, so a word of 0 has all planes switched on.
PAIR(PlaneOff1, "ON", "OFF", 0x1);
PAIR(PlaneOff2, "ON", "OFF", 0x2);
PAIR(PlaneOff4, "ON", "OFF", 0x4);
PAIR(PlaneOff8, "ON", "OFF", 0x8);
PAIR(PlaneOff16, "ON", "OFF", 0x10);
PAIR(TextBold, "NO", "YES", 0x1);
PAIR(TextItal, "NO", "YES", 0x2);
PAIR(BrushColorCycle, "NO", "YES", 0x1);
PAIR(BrushAlphaCycle, "NO", "YES", 0x2);
// These pairs work on qs_flags, which also holds running state such as QF_SUSPENDED and
// QF_LOGGING. The masks come from the QF_ constants, so a parameter touches its own flag and
// leaves the others alone.
PAIR(QfTimestamp, "NO", "YES", QF_TIMESTAMP);
PAIR(QfLogLines, "NO", "YES", QF_LOG_LINES);
PAIR(QfProcess, "NO", "YES", QF_END_PROCESS);
PAIR(QfCommand, "NO", "YES", QF_END_COMMAND);
PAIR(QfSyntax, "NO", "YES", QF_END_SYNTAX);
PAIR(QfRange, "NO", "YES", QF_END_RANGE);
PAIR(QfWildRestart, "NO", "YES", QF_WILD_RESTART);
PAIR(QfListRestart, "NO", "YES", QF_LIST_RESTART);
PAIR(QfUpdate, "NO", "YES", QF_UPDATE);
PAIR(QfMsgBox, "NO", "YES", QF_SUSPEND_BOX);
} // namespace
// }============================================================ word lists

#define SB QT_SB
#define NI SB.sb_newImage
// The keyword lists hold addresses inside this one object, fixed at start-up. It must therefore
// stay where it is while the tables are in use; another queue state is not reached through them.
#define QW QueueWork
#define FN_MAX (PV_MAX_PATH - 1)
// Gives a filter its two radius values in elements 0 and 1 of its storage, both limited by the
// current MaxEfx. Settings peculiar to a filter start at element 2.
#define FILTER_RADIUS(f) P("RADIUS=", { VIM(QT_FILTER(f, 0), 0, 0, &MaxEfx), VIM(QT_FILTER(f, 1), 0, 0, &MaxEfx) })
#define VISIBLE(var) P("VISIBLE=", { VE(&(var), NoYes) })
// The QT_ storage is made of plain words, and a colour lies among them. In the lists below,
// colours that follow one another start four words apart, as at 3 and 7 in the emboss list, so the
// words between belong to the colour.
#define COLORREC(w) ((ColorRec *)(w))

// {============================================================ file commands
const QueueParam QueueParamsFileNew[] = {
    P("PIXELS=", { VIDM(&NI.ni_width, &NewImageDefaultSize[0], 0, (const i32 *)&MaxImageWidth),
                   VIDM(&NI.ni_height, &NewImageDefaultSize[1], 0, (const i32 *)&MaxImageWidth) }),
    P("PRESET=", { VE(&NI.ni_preset, Presets) }),
    P("PROP=", { VE(&NI.ni_aspect, Proportions) }),
    P("ORIEN=", { VE(&NI.ni_orientation, Orientations) }),
    P("DPI=", { VI(&NI.ni_resolution, 300, 0, FullMax) }),
    P("MODEL=", { VE(&NI.ni_colorModel, RgbCmyk) }),
    END };

// MODE= and READONLY= each change one bit of sb_openFlags. PLUGIN= has no value record; the hook
// reads and writes it. TYPE= and IMAGE#= go to fields that EDIT:PASTE uses too.
const QueueParam QueueParamsFileOpen[] = {
    P("FILENAME=", { VT(SB.sb_imageFile, FN_MAX) }, QPF_MUST_EXIST),
    P("TYPE=", { TYPEWORD(&SB.sb_fileType) }),
    P("MODE=", { VF(&SB.sb_openFlags, OpenPreload) }),
    P("READONLY=", { VF(&SB.sb_openFlags, OpenReadOnly) }),
    P("SPILL-TO-ORIG=", { VE(&SB.sb_spillToOriginal, NoYes) }),
    P("IMAGE#=", { VI(&SB.sb_imageNumber, 0, 0, FullMax) }),
    PH("PLUGIN=", QPF_HOOK_READS | QPF_HOOK_WRITES),
    END };

// YES stores 0 here, because sb_backupMode counts the backup as its zero state.
const QueueParam QueueParamsFileSave[] = {
    P("BACKUP=", { VE(&SB.sb_backupMode, YesNoRev) }),
    END };

// Uses the same name buffer as the open list, but marks it as output instead of a file that must
// exist. The QT_SAVE words are shared with the clipboard and alpha save lists. Their indexes do
// not follow the order on the line: COLOR= is word 3 and comes after DITHER=, word 6.
const QueueParam QueueParamsFileSaveAs[] = {
    P("FILENAME=", { VT(SB.sb_imageFile, FN_MAX) }, QPF_OUTPUT),
    P("TYPE=", { TYPEWORD(QT_SAVE(1)) }),
    P("BITS=", { VE(QT_SAVE(2), Bits) }),
    P("COMPRESS=", { VE(QT_SAVE(4), YesNo) }),
    P("DITHER=", { VE(QT_SAVE(6), NoYes) }),
    P("COLOR=", { VE(QT_SAVE(3), SaveColor) }),
    P("QUALITY=", { VI(QT_SAVE(5), 50, 1, 100) }),
    PH("PLUGIN=", QPF_HOOK_READS | QPF_HOOK_WRITES),
    END };

// Saving and loading objects share one name buffer; the flag alone makes the difference between an
// output name and a file that must exist.
const QueueParam QueueParamsObjsOut[] = {
    P("FILENAME=", { VT(SB.sb_objectsFile, FN_MAX) }, QPF_OUTPUT),
    END };
const QueueParam QueueParamsObjsIn[] = {
    P("FILENAME=", { VT(SB.sb_objectsFile, FN_MAX) }, QPF_MUST_EXIST),
    END };
const QueueParam QueueParamsImportAi[] = {
    P("FILENAME=", { VT(SB.sb_illustratorFile, FN_MAX) }, QPF_MUST_EXIST),
    END };

const QueueParam QueueParamsClipLoad[] = {
    P("FILENAME=", { VT(SB.sb_clipboardFile, FN_MAX) }, QPF_MUST_EXIST),
    P("TYPE=", { TYPEWORD(&SB.sb_fileType) }),
    END };
// The same words as the save-as list, without QUALITY= and PLUGIN=, so a clipboard line has no way
// to set those two.
const QueueParam QueueParamsClipSave[] = {
    P("FILENAME=", { VT(SB.sb_clipboardFile, FN_MAX) }, QPF_OUTPUT),
    P("TYPE=", { TYPEWORD(QT_SAVE(1)) }),
    P("BITS=", { VE(QT_SAVE(2), Bits) }),
    P("COMPRESS=", { VE(QT_SAVE(4), YesNo) }),
    P("DITHER=", { VE(QT_SAVE(6), NoYes) }),
    P("COLOR=", { VE(QT_SAVE(3), SaveColor) }),
    END };

// The double values stand at every second index, 0 to 8, since each needs two words. Their ranges
// come from QueueInitRanges: SIZE= starts at 4.0 and 0.0, PERCENT= at 100.0 and no lower than 0.1.
// Word 11 collects all the page flags, and word 15 is split into bytes 0 to 2 for italic,
// underline and strike-out, hence QV_ENUM8.
const QueueParam QueueParamsPageSetup[] = {
    P("SIZE=", { VD(QT_PAGE(0)), VD(QT_PAGE(2)) }),
    P("MARGINS=", { VD(QT_PAGE(4)), VD(QT_PAGE(6)) }),
    P("ASPECT=", { V16(QT_PAGE(10), 100, 1, 9999) }),
    P("NATURAL=", { VF(QT_PAGE(11), PageNatural) }),
    P("PERCENT=", { VD(QT_PAGE(8)) }),
    P("FITPAGE=", { VF(QT_PAGE(11), PageFit) }),
    P("XCENTER=", { VF(QT_PAGE(11), PageXCenter) }),
    P("YCENTER=", { VF(QT_PAGE(11), PageYCenter) }),
    P("CROPMARKS=", { VF(QT_PAGE(11), PageCropMarks) }),
    P("GRAYSCALE=", { VF(QT_PAGE(11), PageGray) }),
    P("BORDER=", { VF(QT_PAGE(11), PageBorder) }),
    P("CAPTION=", { VF(QT_PAGE(11), PageCaption) }),
    P("STRING=", { VT(QT_PAGE(QT_PAGE_STRING), FN_MAX) }),
    P("HORZALIGN=", { VE(QT_PAGE(12), HorzAlign) }),
    P("VERTALIGN=", { VF(QT_PAGE(11), PageVertAlign) }),
    P("FONTNAME=", { VT(QT_PAGE(QT_PAGE_FONTNAME), QT_PAGE_FONTNAME_MAX) }),
    P("FONTSIZE=", { VI(QT_PAGE(13), 10, 1, 999) }),
    P("FONTWEIGHT=", { VI(QT_PAGE(14), 400, 0, 1000) }),
    P("FONTITAL=", { VE((u8 *)QT_PAGE(15) + 0, NoYes, QV_ENUM8) }),
    P("FONTUNDERL=", { VE((u8 *)QT_PAGE(15) + 1, NoYes, QV_ENUM8) }),
    P("FONTSTRIKE=", { VE((u8 *)QT_PAGE(15) + 2, NoYes, QV_ENUM8) }),
    P("FONTCOLOR=", { WORD_LMH(QT_PAGE(16)) }),
    END };

// Shares sb_maskFile with the load list below, and the type and compression words with the other
// save lists.
const QueueParam QueueParamsAlphaSave[] = {
    P("FILENAME=", { VT(SB.sb_maskFile, FN_MAX) }, QPF_OUTPUT),
    P("TYPE=", { TYPEWORD(QT_SAVE(1)) }),
    P("COMPRESS=", { VE(QT_SAVE(4), YesNo) }),
    END };
const QueueParam QueueParamsAlphaLoad[] = {
    P("FILENAME=", { VT(SB.sb_maskFile, FN_MAX) }, QPF_MUST_EXIST),
    P("TYPE=", { TYPEWORD(&SB.sb_fileType) }),
    END };
// }============================================================ file commands

// {============================================================ preferences
const QueueParam QueueParamsPrefsDisplay[] = {
    P("CACHE=", { VE(&DisplayCachePolicy, CacheAll) }),
    P("ROWS=", { VI(&RowBatch, 0, 0, 32768) }),
    P("THOLD=", { VI(&DisplayCacheLimit, 0, 0, 9999) }),
    P("INIT=", { VI(&DisplayInitRows, 0, 0, 32768) }),
    P("PAINT=", { VE(&PaintInactiveViews, PaintAll) }),
    P("QTIPS=", { VE(&TipsEnabled, NoYes) }),
    P("DELAY=", { VI(&TipDelay, 2, 0, 999) }),
    P("ASPECT=", { VI(&DisplayAspect[0], 100, 1, 9999), VI(&DisplayAspect[1], 100, 50, 200) }),
    P("CORRECT1TO1=", { VE(&Correct1To1, NoYes) }),
    P("TGAASPECT=", { VI(&TgaAspect, 100, 50, 200) }),
    P("TIF1TO1=", { VE(&Tif1To1, NoYes) }),
    END };

// Two of these settings steer other lists. MAXEFX= changes the variable that the VIM records point
// to, so it moves the upper limit of many radius and softness values. DEFSIZE= changes the
// defaults of PIXELS= for a new image. CACHE= uses YesNoRev, so YES stores 0 in DiskCache.
const QueueParam QueueParamsPrefsSystem[] = {
    P("MAXEFX=", { VI(&MaxEfx, 50, 1, 999) }),
    P("MAXSHADOW=", { VI(&MaxShadow, 50, 1, 999) }),
    P("SZOOMVAL=", { VI(&SmartZoom, 0, 0, 9999) }),
    P("SCROLL=", { VI(&ScrollStep, 0, 0, 9999) }),
    P("COPYOVER=", { VE(&CopyOver, NoYes) }),
    P("CLIPBDEPTH=", { VE(&SystemClipboardDepth, ClipDepth) }),
    P("DEFSIZE=", { VI(&NewImageDefaultSize[0], 1024, 1, FullMax), VI(&NewImageDefaultSize[1], 768, 1, FullMax) }),
    P("DEFRES=", { VI(&DefaultResolution[0], 300, 1, FullMax), VI(&DefaultResolution[1], 300, 1, FullMax) }),
    P("PREALLOC=", { VE(&PreAllocate, NoYes) }),
    P("SAVE=", { VE(&SB.sb_backupMode, SaveMode) }),
    P("CACHE=", { VE(&DiskCache, YesNoRev) }),
    P("WINTABQ=", { VI(&WinTabQueue, 0, 0, 9999) }),
    P("NUDGE=", { VI(&NudgeStep, 1, 0, 9999) }),
    END };

// The upper limit of LEVELS= is read through UndoLevelLimit. THREAD= stores 0 for HIGH and
// negative numbers for the other words, so no word gives a positive number.
const QueueParam QueueParamsPrefsVmm[] = {
    P("UNDO=", { VE(&UndoEnabled, OffOn) }),
    P("LEVELS=", { VIM(&UndoLevels, 1, 0, &UndoLevelLimit) }),
    P("MAXMEM=", { VI(&MaxMemPercent, 50, 1, 100) }),
    P("PHYSICAL=", { VE(&PhysicalMemory, NoYes) }),
    P("PROCESS=", { VE(&ProcessPriority, ProcessPrio) }),
    P("THREAD=", { VE(&ThreadPriority, ThreadPrio) }),
    END };

// SERIAL= takes the whole 32-bit range, negative numbers included, so its limits refuse no number
// that fits the type.
const QueueParam QueueParamsPrefsPlugins[] = {
    P("PATH=", { VT(PluginPath, FN_MAX) }),
    P("SEPARATEWOWVDM=", { VE(&SeparateWowVdm, NoYes) }),
    P("SERIAL=", { VI(&PluginSerial, 0, INT_MIN, FullMax) }),
    END };

// The RGB and CMYK forms of the mask colour write one record, and so do those of the fill colour.
// The two opacities are single bytes, hence V8; with another kind the neighbouring bytes would be
// hit.
const QueueParam QueueParamsPrefsColor[] = {
    P("CHOOSER=", { VE(&ColorChooser, Chooser) }),
    P("MASKRGB=", { RGB3(&MaskColor) }),
    P("MASKCMYK=", { CMYK4(&MaskColor) }),
    P("MASKTRANS=", { V8(&MaskOpacity, 128, 0, 255) }),
    P("FILLRGB=", { RGB3(&FillColor) }),
    P("FILLCMYK=", { CMYK4(&FillColor) }),
    P("FILLTRANS=", { V8(&FillOpacity, 255, 0, 255) }),
    P("SCROLL=", { VI(&PaletteScroll, 0, 0, 255) }),
    END };

// Eight parameters each switch one bit of WarningFlags. The rest describe the signal: TYPE=
// chooses beep or wave file, FREQ= and TIME= have variables of their own, and WAVFILE= is the one
// optional text.
const QueueParam QueueParamsPrefsWarn[] = {
    P("COMPLETE=", { VF(&WarningFlags, WarnComplete) }),
    P("TYPE=", { VE(&SignalKind, BeepWav) }),
    P("FREQ=", { VI(&SignalFrequency, 500, 1, 9999) }),
    P("TIME=", { VI(&SignalDuration, 250, 1, 9999) }),
    P("WAVFILE=", { VT(SignalWaveFile, FN_MAX, QVF_OPTIONAL) }, QPF_MUST_EXIST),
    P("APPLY-FULL=", { VF(&WarningFlags, WarnApplyFull) }),
    P("SAVE=", { VF(&WarningFlags, WarnSave) }),
    P("CLOSE=", { VF(&WarningFlags, WarnClose) }),
    P("CLEARCLIPB=", { VF(&WarningFlags, WarnClearClip) }),
    P("NEWCUSTOM=", { VF(&WarningFlags, WarnNewCustom) }),
    P("UNRENDEROBJS=", { VF(&WarningFlags, WarnUnrender) }),
    P("UNSAVEDOBJS=", { VF(&WarningFlags, WarnUnsaved) }),
    END };

// The parameters with two values write neighbouring array elements, the first number to element 0.
// The duplicate offsets may be negative; sizes and distances start at 0 or above.
const QueueParam QueueParamsPrefsObjects[] = {
    P("BMOQUAL=", { VI(&BitmapObjectQuality[0], 2, 1, 3), VI(&BitmapObjectQuality[1], 2, 1, 3) }),
    P("FIND=", { VI(&ObjFindDistance, 3, 0, 999) }),
    P("SPACE=", { VI(&ObjSpace, 0, 0, 9999) }),
    P("MARKER=", { VI(&ObjMarkerSize, 4, 1, 99) }),
    P("FRMDUPE=", { VI(&FrameDupeOffset[0], 0, -9999, 9999), VI(&FrameDupeOffset[1], 0, -9999, 9999) }),
    P("OBJDUPE=", { VI(&ObjDupeOffset[0], 0, -9999, 9999), VI(&ObjDupeOffset[1], 0, -9999, 9999) }),
    P("DRAW=", { VE(&ObjDrawMode, DrawMode) }),
    P("CURSOR=", { VE(&ObjCursor, CursorKind) }),
    P("DRAG=", { VE(&ObjDragMode, DragKind) }),
    P("EDIT=", { VE(&ObjectEditMode, EditKind) }),
    P("PROXYQUAL=", { VI(&ProxyQuality, 50, 1, 999) }),
    P("RETURN=", { VE(&ObjReturnMode, NoYes) }),
    END };

// Writes the global calibration variables directly, so a name or state given here replaces the
// current one before any hook has done its work with it.
const QueueParam QueueParamsPrefsCalib[] = {
    P("FILENAME=", { VT(CalibFileName, FN_MAX) }, QPF_MUST_EXIST),
    P("STATE=", { VE(&CalibMaster.cal_mode, OffOn) }),
    END };
const QueueParam QueueParamsPrefsCmyk[] = {
    P("FILENAME=", { VT(CmykCalibFileName, FN_MAX) }, QPF_MUST_EXIST),
    END };
// }============================================================ preferences

// {============================================================ edit and view
const QueueParam QueueParamsEditPaste[] = {
    P("FILENAME=", { VT(SB.sb_pasteFile, FN_MAX, QVF_OPTIONAL) }, QPF_MUST_EXIST),
    P("SOURCE=", { VE(QT_PASTE(0), PasteSource) }),
    P("TYPE=", { TYPEWORD(&SB.sb_fileType) }),
    P("IMAGE#=", { VI(&SB.sb_imageNumber, 0, 0, FullMax) }),
    P("SCALE=", { VD(QT_PASTE(QT_PASTE_SCALE)), VD(QT_PASTE(QT_PASTE_SCALE + 2)) }),
    P("SIZE=", { VI(QT_PASTE(QT_PASTE_SIZE), 0, 0, 32768), VI(QT_PASTE(QT_PASTE_SIZE + 1), 0, 0, 32768) }),
    P("LOCATE=", { VI(QT_PASTE(QT_PASTE_LOCATE), 0, -16384, 16384),
                   VI(QT_PASTE(QT_PASTE_LOCATE + 1), 0, -16384, 16384) }),
    P("ANGLE=", { VI(QT_PASTE(QT_PASTE_ANGLE), 0, -3599, 3599) }),
    P("SKEW=", { VI(QT_PASTE(QT_PASTE_SKEW), 0, -9999, 9999) }),
    P("MASK=", { VE(QT_PASTE(1), MaskModes) }),
    P("TRANS=", { VI(QT_PASTE(3), 255, 0, 255) }),
    P("CALC=", { VE(QT_PASTE(2), CalcModes) }),
    P("QUAL=", { VI(QT_PASTE(QT_PASTE_QUAL), 2, 1, 3), VI(QT_PASTE(QT_PASTE_QUAL + 1), 2, 1, 3) }),
    P("PASTE=", { VF(QT_PASTE(QT_PASTE_FLAGS), PasteYesClears) }),
    END };

// BELOW= and INVERT= share gs_flags and use bits 0x2 and 0x1. COLOR= puts its first number into
// bits 16 to 23, the opposite of FONTCOLOR= in the page set-up.
const QueueParam QueueParamsViewGrid[] = {
    P("STATE=", { VE(&GlobalGrid.gs_state, GridStateWords) }),
    P("UNITS=", { VE(&GlobalGrid.gs_units, GridUnitWords) }),
    P("FREQ=", { VI(&GlobalGrid.gs_freq[0], 0, 0, 99999), VI(&GlobalGrid.gs_freq[1], 0, 0, 99999) }),
    P("ORIG=", { VI(&GlobalGrid.gs_origin[0], 0, 0, 99999), VI(&GlobalGrid.gs_origin[1], 0, 0, 99999) }),
    P("YORG=", { VE(&GlobalGrid.gs_topOrigin, BotTop) }),
    P("BELOW=", { VF(&GlobalGrid.gs_flags, Bit2) }),
    P("COLOR=", { WORD_HML(&GlobalGrid.gs_color) }),
    P("INVERT=", { VF(&GlobalGrid.gs_flags, Bit1) }),
    END };

// Six parameters share gd_flags: INVERT= has bit 0x1, BELOW= 0x2, LOCK= 0x4, SNAP= 0x8, RESIZE=
// 0x20 and COPYGUIDES= 0x40. Bit 0x10 is not set from here. GUIDES= is a variable of its own, not
// a flag.
const QueueParam QueueParamsViewRulers[] = {
    P("STATE=", { VE(&GlobalGuides.gd_rulerState, RulerStateWords) }),
    P("UNITS=", { VE(&GlobalGuides.gd_rulerUnits, RulerUnitWords) }),
    P("ORIG=", { VI(&GlobalGuides.gd_rulerOrigin[0], 0, 0, 99999),
                 VI(&GlobalGuides.gd_rulerOrigin[1], 0, 0, 99999) }),
    P("YORG=", { VE(&GlobalGuides.gd_rulerTopOrigin, BotTop) }),
    P("GUIDES=", { VE(&GlobalGuides.gd_showGuides, YesNo) }),
    P("BELOW=", { VF(&GlobalGuides.gd_flags, Bit2) }),
    P("SNAP=", { VF(&GlobalGuides.gd_flags, Bit8) }),
    P("LOCK=", { VF(&GlobalGuides.gd_flags, Bit4) }),
    P("COLOR=", { WORD_HML(&GlobalGuides.gd_guidesColor) }),
    P("INVERT=", { VF(&GlobalGuides.gd_flags, Bit1) }),
    P("FILENAME=", { VT(GlobalGuides.gd_guidesFile, FN_MAX) }, QPF_MUST_EXIST),
    P("RESIZE=", { VF(&GlobalGuides.gd_flags, Bit32) }),
    P("COPYGUIDES=", { VF(&GlobalGuides.gd_flags, Bit64) }),
    END };
// }============================================================ edit and view

// {============================================================ effects and filters
const QueueParam QueueParamsEfxGlow[] = {
    P("SOFT=", { VIM(QT_GLOW(0), 0, 0, &MaxEfx) }),
    P("THICK=", { VIM(QT_GLOW(1), 0, 0, &MaxEfx) }),
    P("PLACE=", { VE(QT_GLOW(2), OverUnder) }),
    P("FILTER=", { VE(QT_GLOW(3), GlowFilter) }),
    P("COLOR=", { RGB3(COLORREC(QT_GLOW(4))) }),
    P("CMYK=", { CMYK4(COLORREC(QT_GLOW(4))) }),
    END };
// The light colour starts at word 3 and the dark one at word 7. SIZE= follows MaxEfx, while ANGLE=
// has the fixed range 0 to 359.
const QueueParam QueueParamsEfxEmboss[] = {
    P("SIZE=", { VIM(QT_EMBOSS(0), 0, 0, &MaxEfx) }),
    P("ANGLE=", { VI(QT_EMBOSS(1), 0, 0, 359) }),
    P("PLACE=", { VE(QT_EMBOSS(2), OverUnder) }),
    P("HICOLR=", { RGB3(COLORREC(QT_EMBOSS(3))) }),
    P("HICMYK=", { CMYK4(COLORREC(QT_EMBOSS(3))) }),
    P("LOCOLR=", { RGB3(COLORREC(QT_EMBOSS(7))) }),
    P("LOCMYK=", { CMYK4(COLORREC(QT_EMBOSS(7))) }),
    END };
// DROP= takes two signed offsets, so the shadow can fall to either side. They stand in words 1 and
// 2 and have their own fixed limit, not MaxEfx.
const QueueParam QueueParamsEfxShadow[] = {
    P("SOFT=", { VIM(QT_EFXSHADOW(0), 0, 0, &MaxEfx) }),
    P("DROP=", { VI(QT_EFXSHADOW(1), 0, -9999, 9999), VI(QT_EFXSHADOW(2), 0, -9999, 9999) }),
    P("PLACE=", { VE(QT_EFXSHADOW(3), OverUnder) }),
    P("COLOR=", { RGB3(COLORREC(QT_EFXSHADOW(4))) }),
    P("CMYK=", { CMYK4(COLORREC(QT_EFXSHADOW(4))) }),
    END };
const QueueParam QueueParamsEfxImageControl[] = {
    P("LUTNAME=", { VT(SB.sb_lutName, FN_MAX) }, QPF_MUST_EXIST),
    END };
// Two values in neighbouring words. The second address is w + 1, so w must point to 32-bit words
// with room for both.
#define PAIR255(name, w) P(name, { VI((w), 0, 0, 255), VI((w) + 1, 0, 0, 255) })
// Twelve words in a row, two for each parameter: hue in 0 and 1, hue out 2 and 3, and so on up to
// saturation out in 10 and 11.
const QueueParam QueueParamsEfxRemap[] = {
    PAIR255("HUEIN=", QT_REMAP(0)), PAIR255("HUEOUT=", QT_REMAP(2)),
    PAIR255("LITIN=", QT_REMAP(4)), PAIR255("LITOUT=", QT_REMAP(6)),
    PAIR255("SATIN=", QT_REMAP(8)), PAIR255("SATOUT=", QT_REMAP(10)),
    END };
// The two set points take words 0 and 1, then the low colour starts at word 2 and the high one at
// word 6.
const QueueParam QueueParamsEfxHiCon[] = {
    PAIR255("SETPT=", QT_HICON(0)),
    P("LOCOLR=", { RGB3(COLORREC(QT_HICON(2))) }),
    P("LOCMYK=", { CMYK4(COLORREC(QT_HICON(2))) }),
    P("HICOLR=", { RGB3(COLORREC(QT_HICON(6))) }),
    P("HICMYK=", { CMYK4(COLORREC(QT_HICON(6))) }),
    END };
// PLANE= is word 0, so the pairs start at the odd indexes 1, 3, 5 and 7.
const QueueParam QueueParamsEfxPosterize[] = {
    P("PLANE=", { VE(QT_POSTER(0), HlsPlane) }),
    PAIR255("HUEIN=", QT_POSTER(1)), PAIR255("LITIN=", QT_POSTER(3)),
    PAIR255("SATIN=", QT_POSTER(5)), PAIR255("RANGE=", QT_POSTER(7)),
    END };
const QueueParam QueueParamsEfxMonochrome[] = {
    P("MODE=", { VE(QT_MONO_MODE, MonoModes) }),
    END };

const QueueParam QueueParamsFilterBlur[] = { FILTER_RADIUS(FILTER_BLUR), END };
// LEVEL= follows the two radius values as element 2 of the sharpen filter's storage.
const QueueParam QueueParamsFilterSharpen[] = {
    FILTER_RADIUS(FILTER_SHARPEN),
    P("LEVEL=", { VI(QT_FILTER(FILTER_SHARPEN, 2), 50, 0, 100) }),
    END };
// LIMIT= is held to one byte's range of 0 to 255, while AMT= may go up to 999 and starts at 100.
const QueueParam QueueParamsFilterUnsharp[] = {
    FILTER_RADIUS(FILTER_UNSHARP),
    P("LIMIT=", { VI(QT_FILTER(FILTER_UNSHARP, 2), 0, 0, 255) }),
    P("AMT=", { VI(QT_FILTER(FILTER_UNSHARP, 3), 100, 0, 999) }),
    END };
const QueueParam QueueParamsFilterExplode[] = { FILTER_RADIUS(FILTER_EXPLODE), END };
const QueueParam QueueParamsFilterSmear[] = { FILTER_RADIUS(FILTER_SMEAR), END };
const QueueParam QueueParamsFilterEdges[] = { FILTER_RADIUS(FILTER_EDGES), END };
const QueueParam QueueParamsFilterOil[] = { FILTER_RADIUS(FILTER_OIL), END };
// ANGLE= stores the angle itself, 45 to 315, not the position of the word; COLOR= stores 0 or 1.
const QueueParam QueueParamsFilterRelief[] = {
    FILTER_RADIUS(FILTER_RELIEF),
    P("ANGLE=", { VE(QT_FILTER(FILTER_RELIEF, 2), ReliefAngle) }),
    P("COLOR=", { VE(QT_FILTER(FILTER_RELIEF, 3), ReliefColor) }),
    END };
const QueueParam QueueParamsFilterCustom[] = {
    P("FILENAME=", { VT(SB.sb_customFilter, FN_MAX) }, QPF_MUST_EXIST),
    END };
// }============================================================ effects and filters

// {============================================================ image commands
const QueueParam QueueParamsAlphaMask[] = {
    P("STATE=", { VE(QT_ALPHA_STATE, AlphaState) }),
    P("MODE=", { VE(QT_ALPHA_MODE, AlphaMode) }),
    P("VALUE=", { VI(QT_ALPHA_VALUE, 0, 0, 255) }),
    END };
// Bits are used twice, once for each colour model: GRN= and CYA= share 0x2, BLU= and MAG= 0x4,
// ALF= and YEL= 0x8, RED= and BLK= 0x1. Only CMYKALF= has 0x10 to itself. What a bit means depends
// on MODEL=, and if a line names both words of a shared bit, the value stored last stands.
const QueueParam QueueParamsColorPlane[] = {
    P("MODEL=", { VE(QT_PLANE_MODEL, RgbHlsCmyk) }),
    P("RED=", { VF(QT_PLANE_FLAGS, PlaneOff1) }),
    P("GRN=", { VF(QT_PLANE_FLAGS, PlaneOff2) }),
    P("BLU=", { VF(QT_PLANE_FLAGS, PlaneOff4) }),
    P("ALF=", { VF(QT_PLANE_FLAGS, PlaneOff8) }),
    P("CYA=", { VF(QT_PLANE_FLAGS, PlaneOff2) }),
    P("MAG=", { VF(QT_PLANE_FLAGS, PlaneOff4) }),
    P("YEL=", { VF(QT_PLANE_FLAGS, PlaneOff8) }),
    P("BLK=", { VF(QT_PLANE_FLAGS, PlaneOff1) }),
    P("CMYKALF=", { VF(QT_PLANE_FLAGS, PlaneOff16) }),
    P("RAND=", { VI(QT_PLANE_RAND(0), 0, 0, 255), VI(QT_PLANE_RAND(1), 0, 0, 255),
                 VI(QT_PLANE_RAND(2), 0, 0, 255), VI(QT_PLANE_RAND(3), 0, 0, 255) }),
    END };
// Four records for four neighbouring words with the same limits and a default of 0. The argument w
// is expanded four times, so it must have no side effects.
#define FOUR(w, lo, hi) VI((w), 0, lo, hi), VI((w) + 1, 0, lo, hi), VI((w) + 2, 0, lo, hi), VI((w) + 3, 0, lo, hi)
// The index gaps are filled: WIN= takes words 3 to 6, NEWWIN= the flags in word 7, the two SCALE=
// doubles start at 8 and 10, and BORDERS= takes 16 to 19. NEWWIN=YES clears its bit. SCALE= gets
// its range of -9999.9 to 9999.9 from QueueInitRanges.
const QueueParam QueueParamsResize[] = {
    P("SOURCE=", { VE(QT_RESIZE(0), ResizeSource) }),
    P("FILENAME=", { VT(QT_RESIZE(QT_RESIZE_FILE), FN_MAX) }, QPF_MUST_EXIST),
    P("TYPE=", { TYPEWORD(QT_RESIZE(1)) }),
    P("IMAGE#=", { VI(QT_RESIZE(2), 0, 0, FullMax) }),
    P("WIN=", { FOUR(QT_RESIZE(3), 0, FullMax) }),
    P("SCALE=", { VD(QT_RESIZE(8)), VD(QT_RESIZE(10)) }),
    P("SIZE=", { VI(QT_RESIZE(12), 0, 0, 32768), VI(QT_RESIZE(13), 0, 0, 32768) }),
    P("ANGLE=", { VI(QT_RESIZE(14), 0, -3599, 3599) }),
    P("DPI=", { VI(QT_RESIZE(15), 300, 0, FullMax) }),
    P("BORDERS=", { FOUR(QT_RESIZE(16), 0, 32768) }),
    P("QUAL=", { VI(QT_RESIZE(20), 2, 1, 3), VI(QT_RESIZE(21), 2, 1, 3) }),
    P("NEWWIN=", { VF(QT_RESIZE(7), PasteYesClears) }),
    END };
// Written once for the warp and the shade list, so both set the same QT_WARP words: a shading
// value given by one command is the one the other finds. TYPE= means the kind of shading here, not
// a file type.
#define SHADE_PARAMS \
    P("TYPE=", { VE(QT_WARP(5), ShadeType) }), \
    P("ANGLE=", { VI(QT_WARP(6), 0, 0, 359), VI(QT_WARP(7), 0, 0, 359) }), \
    P("LIGHT=", { VI(QT_WARP(8), 0, 0, 255), VI(QT_WARP(9), 0, 0, 255) }), \
    P("HILIT=", { VI(QT_WARP(10), 0, 0, 255), VI(QT_WARP(11), 0, 0, 255) }), \
    P("DEPTH=", { VI(QT_WARP(12), 0, 0, 255), VI(QT_WARP(13), 0, 0, 255) }), \
    P("REVERSE=", { VF(QT_WARP(1), WarpReverse) }), \
    P("SHADEONLY=", { VF(QT_WARP(1), WarpShadeOnly) })
// Word 1 gathers five switches: HORZ= 0x1, VERT= 0x2, SHADE= 0x4, REVERSE= 0x8 and SHADEONLY=
// 0x10. MESHNAME= has a value record and is still marked for reading by the hook; SOURCE= has no
// record at all.
const QueueParam QueueParamsWarp[] = {
    P("MESHNAME=", { VT(SB.sb_meshName, FN_MAX) }, QPF_HOOK_READS | QPF_MUST_EXIST),
    P("AREA=", { VE(QT_WARP(0), WarpArea) }),
    PH("SOURCE=", QPF_HOOK_READS | QPF_PATH | QPF_HOOK_WRITES),
    P("HORZ=", { VF(QT_WARP(1), WarpHorz) }),
    P("VERT=", { VF(QT_WARP(1), WarpVert) }),
    P("MASK=", { VE(QT_WARP(2), MaskModes) }),
    P("TRANS=", { VI(QT_WARP(3), 255, 0, 255) }),
    P("CALC=", { VE(QT_WARP(4), CalcModes) }),
    P("SHADE=", { VF(QT_WARP(1), WarpShade) }),
    SHADE_PARAMS,
    END };
const QueueParam QueueParamsShade[] = { SHADE_PARAMS, END };
// }============================================================ image commands

// {============================================================ windows and bars
const QueueParam QueueParamsWindowLink[] = {
    PH("SOURCE=", QPF_HOOK_READS | QPF_PATH | QPF_HOOK_WRITES),
    P("MODE=", { VE(QT_LINK(0), LinkMode) }),
    P("RESIZE=", { VE(QT_LINK(1), LinkResize) }),
    P("OFFSET=", { VI(QT_LINK(2), 0, -32768, 32768), VI(QT_LINK(3), 0, -32768, 32768) }),
    END };
// The window is named by a text that the hook has to read and write; no variable is tied to it
// here.
const QueueParam QueueParamsWindowSelect[] = {
    PH("WINDOW=", QPF_HOOK_READS | QPF_PATH | QPF_HOOK_WRITES),
    END };
// This list and the eight after it differ only in their variable. The record stores 0 or 1 there
// and does no more; bringing the window on or off the screen is not the list's work.
const QueueParam QueueParamsShowBrushes[] = { VISIBLE(BrushesToolboxVisible), END };
const QueueParam QueueParamsShowLassoEdit[] = { VISIBLE(LassoBoxVisible), END };
const QueueParam QueueParamsShowStatusBar[] = { VISIBLE(StatusWindowVisible), END };
const QueueParam QueueParamsShowToolbox[] = { VISIBLE(ToolboxVisible), END };
const QueueParam QueueParamsShowToolbar[] = { VISIBLE(ToolbarVisible), END };
const QueueParam QueueParamsShowTaskMan[] = { VISIBLE(TaskManagerVisible), END };
const QueueParam QueueParamsShowColorBar[] = { VISIBLE(PaletteWindowVisible), END };
const QueueParam QueueParamsShowDensitometer[] = { VISIBLE(DensitometerVisible), END };
const QueueParam QueueParamsShowLayers[] = { VISIBLE(LayersShown), END };
const QueueParam QueueParamsHelpFind[] = {
    P("TOPIC=", { VT(HelpTopic, FN_MAX) }),
    END };
// }============================================================ windows and bars

// {============================================================ tools and styles
const QueueParam QueueParamsTextOptions[] = {
    P("FONT=", { VT(QT_TEXT_FACE, 39) }),
    P("SIZE=", { VI(QT_TEXT(11), 24, 1, 999) }),
    P("WIDTH=", { VI(QT_TEXT(12), 100, 1, 999) }),
    P("ALIGN=", { VE(QT_TEXT(13), TextAlign) }),
    P("TRACK=", { VI(QT_TEXT(14), 0, -250, 250) }),
    P("SPACE=", { VI(QT_TEXT(15), 0, -250, 250) }),
    P("BOLD=", { VF(QT_TEXT(16), TextBold) }),
    P("ITAL=", { VF(QT_TEXT(16), TextItal) }),
    END };
// This transparency runs from 0 to 100, unlike TRANS= of shadows, edges and warps, which runs from
// 0 to 255.
const QueueParam QueueParamsApplyTransparency[] = {
    P("TRANS=", { VI(&SB.sb_transparency, 0, 0, 100) }),
    END };
const QueueParam QueueParamsApplySoftness[] = {
    P("SOFT=", { VIM(&SB.sb_softness, 0, 0, &MaxEfx) }),
    END };
// The angle is a double in words 2 and 3, so the softness follows at word 4. QueueInitRanges gives
// the angle its default of 135.0 and its range of 0.0 to 359.9. The colour starts at word 6 and
// the flags word is 10.
const QueueParam QueueParamsApplyShadow[] = {
    P("CAST=", { VE(QT_SHADOW(0), ShadowCast) }),
    P("OFFSET=", { VI(QT_SHADOW(1), 5, 0, FullMax) }),
    P("ANGLE=", { VD(QT_SHADOW(2)) }),
    P("TRANS=", { VI(QT_SHADOW(5), 255, 0, 255) }),
    P("SOFT=", { VIM(QT_SHADOW(4), 0, 0, &MaxEfx) }),
    P("COLOR=", { RGB3(COLORREC(QT_SHADOW(6))) }),
    P("CMYK=", { CMYK4(COLORREC(QT_SHADOW(6))) }),
    P("ANGLEONLY=", { VF(QT_SHADOW(10), Bit1) }),
    END };
// The #n joins the number into the name, so PATCH(2) makes "PATCH2=" and "PCMYK2=". Both write the
// colour at word 3 + 4 * (2 - 1) = 7. Patch 5 starts at 19 and ends at 22, just before CENTER= at
// 23, so a sixth patch would run into it.
#define PATCH(n) \
    P("PATCH" #n "=", { RGBA4(COLORREC(QT_RAMP(3 + 4 * ((n) - 1)))) }), \
    P("PCMYK" #n "=", { CMYKA5(COLORREC(QT_RAMP(3 + 4 * ((n) - 1)))) })
const QueueParam QueueParamsApplyRamps[] = {
    P("TYPE=", { VE(QT_RAMP(0), RampType) }),
    P("MODE=", { VE(QT_RAMP(1), RampMode) }),
    P("ANGLE=", { VI(QT_RAMP(2), 0, 0, 359) }),
    PATCH(1), PATCH(2), PATCH(3), PATCH(4), PATCH(5),
    P("CENTER=", { VI(QT_RAMP(23), 500, 0, 1000), VI(QT_RAMP(24), 500, 0, 1000) }),
    P("RANGE=", { VI(QT_RAMP(25), 0, 0, 255), VI(QT_RAMP(26), 0, 0, 255) }),
    END };
// Keeps its own type and image number in QT_BITMAP instead of the shared fields, so opening a file
// does not change the fill.
const QueueParam QueueParamsApplyBitmap[] = {
    P("FILENAME=", { VT(QT_BITMAP(QT_BITMAP_FILE), FN_MAX) }, QPF_MUST_EXIST),
    P("TYPE=", { TYPEWORD(QT_BITMAP(2)) }),
    P("IMAGE#=", { VI(QT_BITMAP(3), 0, 0, FullMax) }),
    P("MASK=", { VE(QT_BITMAP(0), MaskModes) }),
    P("CALC=", { VE(QT_BITMAP(1), CalcModes) }),
    P("REFRESH=", { VF(QT_BITMAP(4), Bit1) }),
    END };
// STYLE= and PLACE= store dialog ids rather than small numbers, so code that tests them must
// compare with the ids: OVAL is 28001, not 1.
const QueueParam QueueParamsApplyEdges[] = {
    P("STYLE=", { VE(QT_EDGE(0), EdgeShape) }),
    P("ANGLE=", { VI(QT_EDGE(1), 0, -3599, 3599) }),
    P("SIZE=", { VI(QT_EDGE(2), 1, 0, 9999), VI(QT_EDGE(3), 1, 0, 9999) }),
    P("PLACE=", { VE(QT_EDGE(4), EdgePlace) }),
    P("TRANS=", { VI(QT_EDGE(5), 255, 0, 255) }),
    P("SOFT=", { VIM(QT_EDGE(6), 0, 0, &MaxEfx) }),
    END };
// RGB= and CMYK= set the same colour record. If a line gives both, they meet in one place, so one
// of them is enough. The next two lists do the same for their own colours.
const QueueParam QueueParamsColorPrimary[] = {
    P("RGB=", { RGB3(&SB.sb_toolColor) }), P("CMYK=", { CMYK4(&SB.sb_toolColor) }), END };
const QueueParam QueueParamsColorSecondary[] = {
    P("RGB=", { RGB3(&SB.sb_secondColor) }), P("CMYK=", { CMYK4(&SB.sb_secondColor) }), END };
const QueueParam QueueParamsColorCanvas[] = {
    P("RGB=", { RGB3(&SB.sb_canvasColor) }), P("CMYK=", { CMYK4(&SB.sb_canvasColor) }), END };
// }============================================================ tools and styles

// {============================================================ brushes, fills, lasso
const QueueParam QueueParamsBrushOptions[] = {
    P("MINPRESSURE=", { VI(&BrushMinPressure, 0, 0, 255) }),
    P("LINESPACING=", { VI(&BrushLineSpacing, 25, 1, 999) }),
    P("COLORCYCLE=", { VF(&BrushFlags, BrushColorCycle) }),
    P("ALPHACYCLE=", { VF(&BrushFlags, BrushAlphaCycle) }),
    P("SOFTCURSOR=", { VE(&BrushCursor[0], CursorShape) }),
    P("HARDCURSOR=", { VE(&BrushCursor[1], CursorShape) }),
    P("CUSTCURSOR=", { VE(&BrushCursor[2], CursorShape) }),
    END };
// Signed: the sign gives the direction, and 0 is the default.
const QueueParam QueueParamsBrushDodge[] = { P("VALUE=", { VI(&BrushDodge, 0, -255, 255) }), END };
const QueueParam QueueParamsBrushCustom[] = { P("INDEX=", { VI(&BrushCustomIndex, 0, 0, 255) }), END };
const QueueParam QueueParamsBrushConnect[] = { P("CONNECT=", { VE(&BrushConnect, NoYes) }), END };
const QueueParam QueueParamsBrushLine[] = { P("LINE=", { VE(&BrushLine, NoYes) }), END };
// The limit is read through BrushSizeLimit, so it follows that variable without a change here.
const QueueParam QueueParamsBrushSize[] = {
    P("SIZE=", { VIM(&BrushSize, 0, 0, &BrushSizeLimit) }), END };
const QueueParam QueueParamsBrushApply1x[] = { P("ENABLED=", { VE(&BrushApplyOnce, NoYes) }), END };
// Loading and saving brushes share the BrushFile name, as the object and lasso lists do with
// theirs; the flags differ.
const QueueParam QueueParamsBrushesIn[] = {
    P("FILENAME=", { VT(BrushFile, FN_MAX) }, QPF_MUST_EXIST), END };
const QueueParam QueueParamsBrushesOut[] = {
    P("FILENAME=", { VT(BrushFile, FN_MAX) }, QPF_OUTPUT), END };
const QueueParam QueueParamsFillsSmart[] = { P("LIMIT=", { VI(&SmartFillLimit, 0, 0, 255) }), END };
// Fill and smoothing are list words that store 0 or 1, while the softness is a number limited by
// the current MaxEfx.
const QueueParam QueueParamsLassoOptions[] = {
    P("FILL=", { VE(QT_LASSO(0), LassoFill) }),
    P("ANTIALIAS=", { VE(QT_LASSO(1), NoYes) }),
    P("SOFTNESS=", { VIM(QT_LASSO(2), 0, 0, &MaxEfx) }),
    END };
const QueueParam QueueParamsLassoIn[] = {
    P("FILENAME=", { VT(SB.sb_lassoFile, FN_MAX) }, QPF_MUST_EXIST), END };
const QueueParam QueueParamsLassoOut[] = {
    P("FILENAME=", { VT(SB.sb_lassoFile, FN_MAX) }, QPF_OUTPUT), END };
// TOP= and BOTTOM= take the same words but need their own lists, since each stores the ids of its
// own group.
const QueueParam QueueParamsDensitometer[] = {
    P("TOP=", { VE(&DensitometerDisplayTop, DensTop) }),
    P("BOTTOM=", { VE(&DensitometerDisplayBottom, DensBottom) }),
    P("COORDS=", { VE(&DensitometerDisplayCoords, DensCoords) }),
    P("METHOD=", { VE(&DensitometerMethod, DensMethod) }),
    P("RADIUS=", { VI(&DensitometerRadius, 0, 0, 255) }),
    END };
// }============================================================ brushes, fills, lasso

// {============================================================ other commands
const QueueParam QueueParamsExecPlugin[] = {
    PH("NAME=", QPF_HOOK_READS | QPF_HOOK_WRITES), END };
// PROG= is the one text not marked optional. PATH= is held one character shorter than the other
// names, and FLAGS= to 40 characters, so its buffer needs 41.
const QueueParam QueueParamsExecUser[] = {
    P("PROG=", { VT(SB.sb_runProgram.rp_program, FN_MAX) }, QPF_PATH),
    P("ARGS=", { VT(SB.sb_runProgram.rp_arguments, FN_MAX, QVF_OPTIONAL) }, QPF_PATH),
    P("PATH=", { VT(SB.sb_runProgram.rp_folder, PV_MAX_PATH - 2, QVF_OPTIONAL) }, QPF_PATH),
    P("FLAGS=", { VT(SB.sb_runProgram.rp_options, 40, QVF_OPTIONAL) }),
    END };
const QueueParam QueueParamsRenderObjects[] = {
    P("FILENAME=", { VT(SB.sb_fileName13, FN_MAX) }, QPF_MUST_EXIST), END };
// ASK, YES and NO store the ids 7351 to 7353, so a test for 0 or 1 would not work on this
// variable.
const QueueParam QueueParamsLayersOptions[] = {
    P("DELETE=", { VE(&LayersDeleteOption, LayerDelete) }), END };
// }============================================================ other commands

// {============================================================ keywords
// The keywords' values write the working queue state (QueueWork).
const QueueParam QueueParamsKwLoop[] = {
    P("START=", { VI(&QW.qs_loopStart, 0, INT_MIN, FullMax) }),
    P("INCR=", { VI(&QW.qs_loopIncrement, 1, INT_MIN, FullMax) }),
    P("TIMES=", { VI(&QW.qs_loopRepetitions, FullMax, 0, FullMax) }),
    END };
// QueueHookLog empties the file name and clears the line logging flag at QH_RESET. A [LOG] line
// without FILENAME= thus leaves the name empty, and the hook then starts no log.
const QueueParam QueueParamsKwLog[] = {
    P("FILENAME=", { VT(QW.qs_logFileName, FN_MAX) }, QPF_OUTPUT),
    P("TIMESTAMP=", { VF(&QW.qs_flags, QfTimestamp) }),
    P("LOGLINES=", { VF(&QW.qs_flags, QfLogLines) }),
    END };
// QueueHookLog refuses the line as a syntax error when PROG= is left empty. PATH= holds at most 47
// characters, far less than a usual path buffer, so its limit must not be raised to FN_MAX without
// a larger field.
const QueueParam QueueParamsKwOnError[] = {
    P("PROG=", { VT(QW.qs_errorProgram.rr_program, FN_MAX) }),
    P("ARGS=", { VT(QW.qs_errorProgram.rr_arguments, FN_MAX) }),
    P("PATH=", { VT(QW.qs_errorProgram.rr_folder, 47) }, QPF_PATH),
    P("FLAGS=", { VT(QW.qs_errorProgram.rr_options, 40) }),
    END };
// The hook sets all four flags at QH_DEFAULTS, so YES is the default and NO is the word that
// changes something.
const QueueParam QueueParamsKwError[] = {
    P("PROCESS=", { VF(&QW.qs_flags, QfProcess) }),
    P("COMMAND=", { VF(&QW.qs_flags, QfCommand) }),
    P("SYNTAX=", { VF(&QW.qs_flags, QfSyntax) }),
    P("RANGE=", { VF(&QW.qs_flags, QfRange) }),
    END };
// Each text holds a single character, so the buffers need two bytes with the terminator.
const QueueParam QueueParamsKwFileChar[] = {
    P("NUMBERCHAR=", { VT(QW.qs_numberChar, 1) }),
    P("FILLCHAR=", { VT(QW.qs_fillChar, 1) }),
    P("LISTCHAR=", { VT(QW.qs_listChar, 1) }),
    END };
// The hook sets three restart flags at QH_DEFAULTS, but the number restart has no parameter here,
// so a line cannot choose it by name.
const QueueParam QueueParamsKwRestart[] = {
    P("WILDCARDS=", { VF(&QW.qs_flags, QfWildRestart) }),
    P("LIST=", { VF(&QW.qs_flags, QfListRestart) }),
    END };
const QueueParam QueueParamsKwList[] = {
    P("FILENAME=", { VT(QW.qs_listFileName, FN_MAX) }, QPF_MUST_EXIST),
    END };
// TIME= starts at 0 and the hook switches both flags on at QH_DEFAULTS. The four POSN= values have
// separate defaults, 10, 10, 160 and 54. Title and message may be missing; each holds 511
// characters plus the terminator.
const QueueParam QueueParamsKwSuspend[] = {
    P("TIME=", { VI(&QW.qs_suspendTime, 0, 0, FullMax) }),
    P("UPDATE=", { VF(&QW.qs_flags, QfUpdate) }),
    P("MSGBOX=", { VF(&QW.qs_flags, QfMsgBox) }),
    P("POSN=", { VI(&QW.qs_suspendPos[0], 10, 0, 9999), VI(&QW.qs_suspendPos[1], 10, 0, 9999),
                 VI(&QW.qs_suspendPos[2], 160, 0, 9999), VI(&QW.qs_suspendPos[3], 54, 0, 9999) }),
    P("TITLE=", { VT(QW.qs_suspendCaption, 511, QVF_OPTIONAL) }),
    P("MESSAGE=", { VT(QW.qs_suspendMessage, 511, QVF_OPTIONAL) }),
    END };
// }============================================================ keywords

// {============================================================ run-time ranges
static QueueValue *FindValues(const char *command, const char *param)
{
    // Gives null for an unknown command or one without parameters, and callers must test for it.
    const QueueCommand *row = QueueFindCommand(command, 0);
    if (!row || !row->qc_params)
        return nullptr;
    // The null test matters as well as the empty name: a list that is not built yet consists of
    // zeroed entries, and the walk then stops at the first one. Names must match exactly, with the
    // equals sign. The result is the parameter's first record, and the others follow it in the
    // pool.
    for (const QueueParam *p = row->qc_params; p->qp_name && *p->qp_name; ++p)
        if (!std::strcmp(p->qp_name, param))
            return p->qp_values;
    return nullptr;
}

// Writes either the double fields or the integer fields, chosen by the kind the record already
// has. For integer kinds the numbers lose their fraction, so 359.9 becomes 359, and they must fit
// into 32 bits.
void QueueSetValueLimits(QueueValue *v, double def, double min, double max)
{
    if (v->qv_kind == QV_FLOAT || v->qv_kind == QV_DOUBLE) {
        v->qv_ddefault = def;
        v->qv_dmin = min;
        v->qv_dmax = max;
    } else {
        v->qv_default = (i32)def;
        v->qv_min = (i32)min;
        v->qv_max = (i32)max;
    }
}

// Writes fixed numbers into the pool, so running it again changes nothing.
void QueueInitRanges(void)
{
    // The index picks the value within the parameter: 0 the first number on the line, 1 the
    // second. It is added to the record address unchecked, so it must stay below the parameter's
    // count, or the row would change a neighbour's record.
    static const struct { const char *command, *param; int index; double def, min, max; } Ranges[] = {
        { "EDIT:PASTE", "SCALE=", 0, 100.0, -9999.9, 9999.9 },
        { "EDIT:PASTE", "SCALE=", 1, 100.0, -9999.9, 9999.9 },
        { "IMAGE:RESIZE/ROTATE", "SCALE=", 0, 100.0, -9999.9, 9999.9 },
        { "IMAGE:RESIZE/ROTATE", "SCALE=", 1, 100.0, -9999.9, 9999.9 },
        { "FILE:PAGE-SETUP", "MARGINS=", 0, 0.0, 0.0, 9999.9 },
        { "FILE:PAGE-SETUP", "MARGINS=", 1, 0.0, 0.0, 9999.9 },
        { "FILE:PAGE-SETUP", "SIZE=", 0, 4.0, 0.0, 9999.9 },
        { "FILE:PAGE-SETUP", "SIZE=", 1, 0.0, 0.0, 9999.9 },
        { "FILE:PAGE-SETUP", "PERCENT=", 0, 100.0, 0.1, 9999.9 },
        { "APPLY:SHADOW", "ANGLE=", 0, 135.0, 0.0, 359.9 },
    };
    for (const auto &r : Ranges) {
        // A row whose command or parameter is not found is passed over silently, so a misspelt
        // name here leaves the double's limits at 0.
        QueueValue *v = FindValues(r.command, r.param);
        if (v)
            QueueSetValueLimits(v + r.index, r.def, r.min, r.max);
    }
}
// }============================================================ run-time ranges

// The double ranges hold from start-up, not only from the first play: a
// line parsed before any play (in test mode, by a command's own check)
// would otherwise meet limits of 0 and refuse every value as out of
// range. This runs after every list above is built (same file, later).
static const struct DoubleRangesAtStart {
    // Objects in one source file are set up in the order they are written, so this one must stay
    // below the lists. Placed above them, it would find empty entries, set no range, and the lists
    // built afterwards would keep their zero limits.
    DoubleRangesAtStart() { QueueInitRanges(); }
} DoubleRangesReady;
