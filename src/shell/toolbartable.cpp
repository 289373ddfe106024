// toolbartable.cpp - the toolbar's table of entries and its layout text.
#include "shell/toolbartable.h"
#include <cstdio>
#include <cstring>

// The two command hooks of the table: they take the command and change
// nothing, so it goes to the frame as any other.
static intptr_t ToolbarNoHook(PvHandle, u32, uintptr_t, intptr_t) { return 0; }

// Builds one row of the table in the exact field order of ToolbarButton, so a change to the order
// of the struct's fields has to be repeated here. The name must be a string literal, because it is
// joined to "BMP_TLBAR_" at compile time: "SAVE" gives "BMP_TLBAR_SAVE". The id is used twice, as
// the command sent to the frame and as the control's child id. The window and picture fields and
// the create hook start out null.
#define PICTURE(name, id, group, hook) \
    { TBK_PICTURE, nullptr, 24, 24, "BMP_TLBAR_" name, nullptr, nullptr, nullptr, hook, id, 0, id, 0, group }

// A row's position is its identity: the layout text stores the index, not the command id, so
// inserting, removing or moving a row changes what an existing layout shows. New rows belong at
// the end, together with a higher ToolbarButtonCount, and this is why MACRO_21 stands at 153,
// apart from MACRO_20 at 149. An index must also fit into two hexadecimal digits, which limits the
// table to 256 rows. Row 0 is the gap, 10 pixels wide, and a layout may name it as often as it
// likes.
ToolbarButton ToolbarButtons[ToolbarButtonCount] = {
    { TBK_GAP, nullptr, 10, 0, "", nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0 },   // 0
    PICTURE("NEWFILE",          6000, 0, nullptr),   // 1
    PICTURE("OPENFILE",         6001, 0, nullptr),   // 2
    PICTURE("CLOSEFILE",        6003, 1, nullptr),   // 3
    PICTURE("SAVE",             6005, 1, nullptr),   // 4
    PICTURE("SAVEAS",           6006, 1, nullptr),   // 5
    PICTURE("SAVEOBJ",          6016, 1, nullptr),   // 6
    PICTURE("SAVEOBJAS",        6017, 1, nullptr),   // 7
    PICTURE("SAVESELECTEDAS",   6046, 1, nullptr),   // 8
    PICTURE("MERGEOBJECTS",     6048, 1, nullptr),   // 9
    PICTURE("ALPHASAVE",        6050, 1, nullptr),   // 10
    PICTURE("ALPHALOAD",        6051, 1, nullptr),   // 11
    PICTURE("ALPHAMERGE",       6052, 1, nullptr),   // 12
    PICTURE("ALPHASUBTRACT",    6053, 1, nullptr),   // 13
    PICTURE("ALPHAINTERSECT",   6054, 1, nullptr),   // 14
    PICTURE("CLIPBDLOAD",       6060, 2, nullptr),   // 15
    PICTURE("CLIPBDSAVE",       6061, 2, nullptr),   // 16
    PICTURE("CLIPBDCLEAR",      6062, 2, nullptr),   // 17
    PICTURE("CLIPBDCOPYSYS",    6063, 2, nullptr),   // 18
    PICTURE("CLIPBDSYSCOPY",    6064, 2, nullptr),   // 19
    PICTURE("ACQUIRE",          6018, 0, ToolbarNoHook),   // 20
    PICTURE("EXPORTFILE",       6007, 1, ToolbarNoHook),   // 21
    PICTURE("IMPORT_AI",        6045, 1, nullptr),   // 22
    PICTURE("PAGESETUP",        6069, 1, nullptr),   // 23
    PICTURE("PRINT",            6010, 1, nullptr),   // 24
    PICTURE("PRINTERSETUP",     6011, 0, nullptr),   // 25
    PICTURE("PREFERENCES",      6020, 0, nullptr),   // 26
    PICTURE("DISPLAY",          6022, 0, nullptr),   // 27
    PICTURE("SYSTEM",           6023, 0, nullptr),   // 28
    PICTURE("VMM",              6024, 0, nullptr),   // 29
    PICTURE("PLUGINS",          6025, 0, nullptr),   // 30
    PICTURE("OBJECTS",          6027, 0, nullptr),   // 31
    PICTURE("COLOR",            6028, 0, nullptr),   // 32
    PICTURE("CUSTTOOLBAR",      6029, 0, nullptr),   // 33
    PICTURE("CALIBRATION",      6030, 0, nullptr),   // 34
    PICTURE("WARNINGS",         6031, 0, nullptr),   // 35
    PICTURE("EXIT",             6013, 0, nullptr),   // 36
    PICTURE("UNDO",             6100, 1, nullptr),   // 37
    PICTURE("REDO",             6101, 1, nullptr),   // 38
    PICTURE("UNDOSUSPEND",      6126, 1, nullptr),   // 39
    PICTURE("UNDOFLUSH",        6127, 1, nullptr),   // 40
    PICTURE("CUT",              6102, 1, nullptr),   // 41
    PICTURE("COPY",             6103, 1, nullptr),   // 42
    PICTURE("COPYSYSTEM",       6140, 1, nullptr),   // 43
    PICTURE("PASTE",            6104, 1, nullptr),   // 44
    PICTURE("PASTE_SYSTEM",     6123, 1, nullptr),   // 45
    PICTURE("PASTE_FILE",       6121, 1, nullptr),   // 46
    PICTURE("DUPE",             6105, 1, nullptr),   // 47
    PICTURE("CLEAR",            6106, 1, nullptr),   // 48
    PICTURE("CROP",             6107, 1, nullptr),   // 49
    PICTURE("ALL",              6111, 1, nullptr),   // 50
    PICTURE("DESELECT",         6112, 1, nullptr),   // 51
    PICTURE("NEXT",             6113, 1, nullptr),   // 52
    PICTURE("PREV",             6114, 1, nullptr),   // 53
    PICTURE("TEXT",             6115, 1, nullptr),   // 54
    PICTURE("QUEUE_EDIT",       6130, 0, nullptr),   // 55
    PICTURE("QUEUE_RECORD",     6131, 0, nullptr),   // 56
    PICTURE("QUEUE_PLAY",       6132, 0, nullptr),   // 57
    PICTURE("APPLYTOOL",        6109, 1, nullptr),   // 58
    PICTURE("APPLYFULL",        6110, 1, nullptr),   // 59
    PICTURE("PREVIEW",          6702, 1, nullptr),   // 60
    PICTURE("FINAL",            6703, 1, nullptr),   // 61
    PICTURE("APPLYCANCEL",      6125, 1, nullptr),   // 62
    PICTURE("PAGE",             6200, 1, nullptr),   // 63
    PICTURE("1TO1",             6201, 1, nullptr),   // 64
    PICTURE("ZOOMIN",           6235, 1, nullptr),   // 65
    PICTURE("ZOOMOUT",          6236, 1, nullptr),   // 66
    PICTURE("FULL",             6237, 0, nullptr),   // 67
    PICTURE("GRID",             6238, 1, nullptr),   // 68
    PICTURE("RULERS",           6239, 1, nullptr),   // 69
    PICTURE("GLOW",             6300, 1, nullptr),   // 70
    PICTURE("EMBOSS",           6301, 1, nullptr),   // 71
    PICTURE("SHADOW",           6302, 1, nullptr),   // 72
    PICTURE("FILTER_BLUR",      6320, 1, nullptr),   // 73
    PICTURE("FILTER_SHARPEN",   6321, 1, nullptr),   // 74
    PICTURE("FILTER_UNSHARP",   6322, 1, nullptr),   // 75
    PICTURE("FILTER_EXPLODE",   6323, 1, nullptr),   // 76
    PICTURE("FILTER_SMEAR",     6324, 1, nullptr),   // 77
    PICTURE("FILTER_EDGES",     6325, 1, nullptr),   // 78
    PICTURE("FILTER_OIL",       6326, 1, nullptr),   // 79
    PICTURE("FILTER_RELIEF",    6327, 1, nullptr),   // 80
    PICTURE("FILTER_CUSTOM",    6328, 1, nullptr),   // 81
    PICTURE("IMAGECONTROL",     6304, 1, nullptr),   // 82
    PICTURE("REMAP",            6305, 1, nullptr),   // 83
    PICTURE("HICON",            6306, 1, nullptr),   // 84
    PICTURE("POSTERIZE",        6307, 1, nullptr),   // 85
    PICTURE("MONOCHROME",       6308, 1, nullptr),   // 86
    PICTURE("IMAGE_MASK",       6400, 1, nullptr),   // 87
    PICTURE("IMAGE_PLANE",      6401, 1, nullptr),   // 88
    PICTURE("IMAGE_SCALE",      6402, 0, nullptr),   // 89
    PICTURE("IMAGE_WARP",       6403, 1, nullptr),   // 90
    PICTURE("IMAGE_SHADE",      6404, 1, nullptr),   // 91
    PICTURE("ARRNG_TOFRONT",    6600, 1, nullptr),   // 92
    PICTURE("ARRNG_TOBACK",     6601, 1, nullptr),   // 93
    PICTURE("ARRNG_PULL",       6602, 1, nullptr),   // 94
    PICTURE("ARRNG_PUSH",       6603, 1, nullptr),   // 95
    PICTURE("ARRNG_GROUP",      6604, 1, nullptr),   // 96
    PICTURE("ARRNG_UNGROUP",    6605, 1, nullptr),   // 97
    PICTURE("ARRNG_JOIN",       6606, 1, nullptr),   // 98
    PICTURE("ARRNG_OVERLAP",    6608, 1, nullptr),   // 99
    PICTURE("ARRNG_BREAK",      6607, 1, nullptr),   // 100
    PICTURE("LINK",             6500, 1, nullptr),   // 101
    PICTURE("UNLINK",           6501, 1, nullptr),   // 102
    PICTURE("CASCADE",          6503, 0, nullptr),   // 103
    PICTURE("TILE",             6502, 0, nullptr),   // 104
    PICTURE("ARRANGE",          6504, 0, nullptr),   // 105
    PICTURE("RESTORE",          6516, 0, nullptr),   // 106
    PICTURE("REFRESH",          6160, 0, nullptr),   // 107
    PICTURE("CLOSEALL",         6505, 0, nullptr),   // 108
    PICTURE("SHOWBRUSHES",      6506, 0, nullptr),   // 109
    PICTURE("SHOWCOLORPALETTE",  6507, 0, nullptr),   // 110
    PICTURE("SHOWDENSITOMETER",  6508, 0, nullptr),   // 111
    PICTURE("SHOWLASSSOEDIT",   6510, 0, nullptr),   // 112
    PICTURE("SHOWSTATUSBAR",    6512, 0, nullptr),   // 113
    PICTURE("SHOWTASKMAN",      6513, 0, nullptr),   // 114
    PICTURE("SHOWTOOLBAR",      6509, 0, nullptr),   // 115
    PICTURE("SHOWTOOLBOX",      6511, 0, nullptr),   // 116
    PICTURE("SHOWIMAGEINFO",    6514, 0, nullptr),   // 117
    PICTURE("HELPINDEX",        6801, 0, nullptr),   // 118
    PICTURE("BRTB_OPTIONS",     2713, 1, nullptr),   // 119
    PICTURE("BRTB_LOAD",        2708, 1, nullptr),   // 120
    PICTURE("BRTB_APPEND",      2712, 1, nullptr),   // 121
    PICTURE("BRTB_SAVE",        2709, 1, nullptr),   // 122
    PICTURE("BRTB_NEW",         2707, 1, nullptr),   // 123
    PICTURE("LASSO_OPTIONS",    2601, 1, nullptr),   // 124
    PICTURE("LASSO_LOAD",      31106, 1, nullptr),   // 125
    PICTURE("LASSO_MERGE",     31108, 1, nullptr),   // 126
    PICTURE("LASSO_SAVE",      31107, 1, nullptr),   // 127
    PICTURE("LASSO_SAVESEL",   31109, 1, nullptr),   // 128
    PICTURE("DENSI_OPTIONS",    2926, 1, nullptr),   // 129
    PICTURE("MACRO_01",         4001, 4, nullptr),   // 130
    PICTURE("MACRO_02",         4002, 4, nullptr),   // 131
    PICTURE("MACRO_03",         4003, 4, nullptr),   // 132
    PICTURE("MACRO_04",         4004, 4, nullptr),   // 133
    PICTURE("MACRO_05",         4005, 4, nullptr),   // 134
    PICTURE("MACRO_06",         4006, 4, nullptr),   // 135
    PICTURE("MACRO_07",         4007, 4, nullptr),   // 136
    PICTURE("MACRO_08",         4008, 4, nullptr),   // 137
    PICTURE("MACRO_09",         4009, 4, nullptr),   // 138
    PICTURE("MACRO_10",         4010, 4, nullptr),   // 139
    PICTURE("MACRO_11",         4011, 4, nullptr),   // 140
    PICTURE("MACRO_12",         4012, 4, nullptr),   // 141
    PICTURE("MACRO_13",         4013, 4, nullptr),   // 142
    PICTURE("MACRO_14",         4014, 4, nullptr),   // 143
    PICTURE("MACRO_15",         4015, 4, nullptr),   // 144
    PICTURE("MACRO_16",         4016, 4, nullptr),   // 145
    PICTURE("MACRO_17",         4017, 4, nullptr),   // 146
    PICTURE("MACRO_18",         4018, 4, nullptr),   // 147
    PICTURE("MACRO_19",         4019, 4, nullptr),   // 148
    PICTURE("MACRO_20",         4020, 4, nullptr),   // 149
    PICTURE("NEWOBJS",          6049, 0, nullptr),   // 150
    PICTURE("OPENOBJS",         6002, 0, nullptr),   // 151
    PICTURE("CMYKCALIB",        6032, 0, nullptr),   // 152
    PICTURE("MACRO_21",         4021, 4, nullptr),   // 153
    PICTURE("MACRO_22",         4022, 4, nullptr),   // 154
    PICTURE("MACRO_23",         4023, 4, nullptr),   // 155
    PICTURE("MACRO_24",         4024, 4, nullptr),   // 156
    PICTURE("MACRO_25",         4025, 4, nullptr),   // 157
    PICTURE("MACRO_26",         4026, 4, nullptr),   // 158
    PICTURE("MACRO_27",         4027, 4, nullptr),   // 159
    PICTURE("MACRO_28",         4028, 4, nullptr),   // 160
    PICTURE("MACRO_29",         4029, 4, nullptr),   // 161
    PICTURE("MACRO_30",         4030, 4, nullptr),   // 162
    PICTURE("MACRO_31",         4031, 4, nullptr),   // 163
    PICTURE("MACRO_32",         4032, 4, nullptr),   // 164
    PICTURE("MACRO_33",         4033, 4, nullptr),   // 165
    PICTURE("MACRO_34",         4034, 4, nullptr),   // 166
    PICTURE("MACRO_35",         4035, 4, nullptr),   // 167
    PICTURE("MASK_INVERT",     30906, 1, nullptr),   // 168
    PICTURE("MASK_WIPE",       30907, 1, nullptr),   // 169
    PICTURE("MASK_ERASE",      30908, 1, nullptr),   // 170
    PICTURE("VIEW_LAYOUT",      6701, 1, nullptr),   // 171
    PICTURE("ARRNG_CROP",       6609, 1, nullptr),   // 172
    PICTURE("ARRNG_UNCROP",     6610, 1, nullptr),   // 173
    PICTURE("QUEUE_RESUME",     6135, 1, nullptr),   // 174
    PICTURE("QUEUE_CANCEL",     6136, 1, nullptr),   // 175
    PICTURE("WINDOW_NEXT",      6519, 1, nullptr),   // 176
    PICTURE("WINDOW_PREV",      6520, 1, nullptr),   // 177
    PICTURE("APPLY_UNDO",       6118, 1, nullptr),   // 178
    PICTURE("APPLY_UNDOFULL",   6119, 1, nullptr),   // 179
    PICTURE("OBJSHADOW",        2533, 1, nullptr),   // 180
    PICTURE("ARRNG_DRILL",      6611, 1, nullptr),   // 181
};

#undef PICTURE

// Split into pairs this reads 00, 02, 01, 04, 00, 18 and so on. The pairs are hexadecimal while
// the row numbers in the table are decimal: 18 is row 24 (PRINT), 29 is row 41 (CUT) and 40 is row
// 64 (1TO1). Each 00 is a gap between groups of buttons.
const char ToolbarDefaultLayout[] = "00020104001800292A2C003B3A002526003F40";
// The working copy, which ToolbarLayoutRead and ToolbarLayoutWrite both change in place. It starts
// with the same text as ToolbarDefaultLayout, so a change to one literal has to be made in the
// other as well.
char ToolbarLayout[TOOLBAR_LAYOUT_CHARS] = "00020104001800292A2C003B3A002526003F40";
// The leading -1 makes the list read as empty until ToolbarLayoutRead has run. The one slot beyond
// TOOLBAR_LAYOUT_MAX keeps room for the end mark when all 190 entries are used.
i32 ToolbarLayoutList[TOOLBAR_LAYOUT_MAX + 1] = { -1 };
int ToolbarLayoutCount;

// Turns one digit of either case into 0 to 15, so 'a' and 'A' both give 10. Both cases are needed,
// since the default text has upper-case digits and ToolbarLayoutWrite produces lower-case ones.
static int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 cannot be mistaken for a digit. The terminating zero also ends up here, so the caller has
    // to test for the end of the text before asking for a second digit.
    return -1;
}

int ToolbarLayoutRead(void)
{
    // Whatever was put into the buffer, the scan below now finds an end inside it.
    ToolbarLayout[TOOLBAR_LAYOUT_CHARS - 1] = 0;
    // The loop would stop at the '-' anyway and leave the list empty. Clearing the first character
    // also empties the text itself, which stays "" until ToolbarLayoutWrite puts a new one there.
    if (ToolbarLayout[0] == '-' && ToolbarLayout[1] == '1')
        ToolbarLayout[0] = 0;
    int count = 0;
    const char *p = ToolbarLayout;
    // The limit counts pairs read, not entries kept, so a dropped value uses up a turn too. As
    // count can never pass pairs, it is at most 190 and the end mark below still fits into the
    // list.
    for (int pairs = 0; pairs < TOOLBAR_LAYOUT_MAX && p[0]; ++pairs) {
        int hi = HexDigit(p[0]);
        // A missing second digit counts as 0 here only so that it passes the test below; the value
        // is then taken from the first digit alone.
        int lo = p[1] ? HexDigit(p[1]) : 0;
        // Bad text ends the scan but keeps what came before it: "0002x104" gives the entries 0 and
        // 2.
        if (hi < 0 || lo < 0)
            break;
        // A lone last digit reads as a one-digit number.
        int value = p[1] ? hi * 16 + lo : hi;
        // Two digits can reach 255, but the table ends at 181. "B5" (181) is kept and "B6" (182)
        // is skipped, and reading goes on with the next pair. ToolbarLayoutWidth uses the entries
        // as indexes without testing them against the table size, so it relies on this filter.
        if (value < ToolbarButtonCount)
            ToolbarLayoutList[count++] = value;
        // After a lone last digit the step is one character, which lands on the terminating zero;
        // a step of two would jump over it and read on behind the text.
        p += p[1] ? 2 : 1;
    }
    // The end mark and the count are set together and must agree, because the loops over the list
    // stop at whichever comes first.
    ToolbarLayoutList[count] = -1;
    ToolbarLayoutCount = count;
    return count;
}

void ToolbarLayoutWrite(void)
{
    // Written first so that it stays as the result when the list has no entries. Otherwise the
    // first entry overwrites both characters.
    std::strcpy(ToolbarLayout, "-1");
    if (ToolbarLayoutCount <= 0)
        return;
    char *p = ToolbarLayout;
    // Each call writes two digits and a zero, and the next call overwrites that zero, so the text
    // is terminated after every step. A full list needs 190 * 2 + 1 = 381 characters, which fits
    // into the 384 of the buffer. The mask holds every entry to two digits, as a third would shift
    // all the pairs after it. The default's "2A" comes back as "2a", which reads as the same
    // index.
    for (int i = 0; i < ToolbarLayoutCount && ToolbarLayoutList[i] >= 0; ++i, p += 2)
        std::snprintf(p, 3, "%02x", (unsigned)ToolbarLayoutList[i] & 0xFF);
}

// Works on the parsed list, not on the text, so ToolbarLayoutRead has to come first; before that
// the count is 0 and so is the width. With the widths the table starts with, the default layout
// gives 6 gaps of 10 and 13 buttons of 24, that is 60 + 312 = 372 pixels.
int ToolbarLayoutWidth(void)
{
    int width = 0;
    for (int i = 0; i < ToolbarLayoutCount && ToolbarLayoutList[i] >= 0; ++i)
        width += ToolbarButtons[ToolbarLayoutList[i]].tb_width;
    return width;
}
