// config.cpp - the settings of "pv.ini": the key table, the reader and
// the writer.
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "imagestore/gridtypes.h"
#include "platform/fileio.h"
#include "platform/sysapi.h"
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// ============================================================================
// { Settings variables and their defaults
// ============================================================================

char ProgramDirectory[PV_MAX_PATH];

// The relative defaults here and below are prefixed with the program's folder by IniReadConfig
// through DataFolders, so they must still be relative when it runs. A folder with an empty default
// becomes the program's folder itself.
char PaletteFilePath[PV_MAX_PATH] = "COLORS\\";
char ObjectFilePath[PV_MAX_PATH];
// Not listed in DataFolders, so start-up does not prefix it; it holds what the file gives.
char ImageFilePath[PV_MAX_PATH];
char BrushFilePath[PV_MAX_PATH] = "BRUSHES\\";
char FilterFilePath[PV_MAX_PATH] = "FILTERS\\";
char CustomFilterFilePath[PV_MAX_PATH] = "FILTERS\\";
char CalibFilePath[PV_MAX_PATH];
char CmykCalibFilePath[PV_MAX_PATH];
char ExtraFilePath1[PV_MAX_PATH];
char ExtraFilePath2[PV_MAX_PATH];
char PluginFilePath[PV_MAX_PATH] = "PLUGINS\\";
char QueueButtonFilePath[PV_MAX_PATH] = "QUEUES\\";
char QueueFilePath[PV_MAX_PATH] = "QUEUES\\";
char HelpFileName[PV_MAX_PATH] = "PV.HLP";
char HelpTopic[PV_MAX_PATH];                 // the topic HELP:KEY looks up

i32 MainWindowPosition[4] = { -1, -1, -1, -1 };
i32 MainWindowState;
i32 MDIWindowColorRed, MDIWindowColorGrn, MDIWindowColorBlu;
i32 PaletteWindowVisible = 1;
i32 StatusWindowVisible = 1;
i32 ToolboxPosition[2] = { -1, -1 };
i32 StatusPalettePatchIncr = 8;
i32 ScrollStep = 8;
i32 KeyRepeatTimes = 10;
i32 TabletButtonDownDelay = 20;
i32 HeapMemory = 2097152;
i32 ImageMemoryFromTotal = 1;
i32 SystemClipboardDepth = 3;

// The Grid* and Ruler* keys are fields of GlobalGrid and GlobalGuides
// (imagestore/gridtypes.h).

i32 DensitometerDisplayBottom = 2935;
i32 DensitometerDisplayCoords = 2940;
i32 DensitometerDisplayTop = 2932;
i32 DensitometerMethod = 2945;
i32 DensitometerPosition[2] = { -1, -1 };
i32 DensitometerRadius;
i32 DensitometerVisible;

i32 DupeHorzOffset = 10, DupeVertOffset = 10;
// 256 is the key's length of 255 plus the terminating zero. ReadText may write up to that last
// byte, so array and key length must change together.
char FontSampleString[256] = "AaBbYyZz";
i32 LayersDeleteOption = 7351;
i32 LayersToolboxPosition[2] = { -1, -1 };
i32 MaxShadowDrop = 999;
i32 ObjectBitmapRotateMethod = 2;
i32 ObjectBitmapScaleMethod = 2;
i32 ObjectDragDisplay = 1;
i32 ObjectDrawCursor;
i32 ObjectDrawMode = 1;
i32 ObjectDupeOffsetX = 10, ObjectDupeOffsetY = 10;
i32 ObjectEditMode = 1;
i32 ObjectMinFindRadius = 5;
i32 ObjectMinNodeDistance = 10;
i32 ObjectNodeMarkerRadius = 3;
i32 SaveBitmapsWithObjects;

// One byte more than the 260 characters its key allows, for the terminating zero.
char PaletteDefaultName[261];
i32 PaletteIxEnd = 31;
i32 PaletteIxStart = 1;

// The variables from here to DisplayAspect have no row in ConfigKeys, so the reader, the writer
// and IniRestoreDefaults leave them alone.
i32 SpillDisabled;
i32 PaintUndoEnabled;
i32 BrushesToolboxVisible;
i32 LassoBoxVisible;
i32 ToolbarVisible;
i32 TaskManagerVisible;
i32 ToolboxVisible = 1;
i32 RowBatch = 50;
i32 DisplayAspect[2] = { 100, 100 };

// } Settings variables

// ============================================================================
// { The key table
// ============================================================================

#define KEY(name, var, kind, length, text) \
    { name, 0, (void *)(var), kind, 0, 0, length, 0, text }

// IniFindKey bisects this table, so a new row must go in at its sorted place, ignoring case, or
// lookups can miss it and its neighbours. The order is also the line order of the written file.
// Each variable is reached through a void pointer, so the kind and length must match its real type
// and size; nothing else checks them.
const ConfigKey ConfigKeys[CONFIG_KEY_COUNT] = {
    KEY("CanvasColor", &StagingSettings.sb_canvasColor, CK_HEX, 16, "Color of image window background."),
    KEY("DensitometerDisplayBottom", &DensitometerDisplayBottom, CK_INT, 0, "Color Model for Bottom Densitometer display."),
    KEY("DensitometerDisplayCoords", &DensitometerDisplayCoords, CK_INT, 0, "Units for Densitometer Coordinates display."),
    KEY("DensitometerDisplayTop", &DensitometerDisplayTop, CK_INT, 0, "Color Model for Top Densitometer display."),
    KEY("DensitometerMethod", &DensitometerMethod, CK_INT, 0, "Method used by Densitometer to calculate sample pixel."),
    KEY("DensitometerPosition", DensitometerPosition, CK_PAIR, 0, "Position of the Densitometer window."),
    KEY("DensitometerRadius", &DensitometerRadius, CK_INT, 0, "Radius of Densitometer sample area."),
    KEY("DensitometerVisible", &DensitometerVisible, CK_SWITCH, 0, "Enables the Densitometer toolbox."),
    KEY("DupeHorzOffset", &DupeHorzOffset, CK_NUMBER, 0, "Frame tool horizonal offset on each Dupe command."),
    KEY("DupeVertOffset", &DupeVertOffset, CK_NUMBER, 0, "Frame tool vertical offset on each Dupe command."),
    KEY("FontSampleString", FontSampleString, CK_TEXT, 255, "String Shown in Font Sample Window"),
    KEY("GridColor", &GlobalGrid.gs_color, CK_INT, 0, "Color of visible Grid."),
    KEY("GridDpi", GlobalGrid.gs_dpi, CK_PAIR, 0, "DPI of Grid."),
    KEY("GridFlag", &GlobalGrid.gs_flags, CK_INT, 0, "1=Invert Grid color."),
    KEY("GridFrequency", GlobalGrid.gs_freq, CK_PAIR, 0, "Grid Frequency in Current Units."),
    KEY("GridOrigin", GlobalGrid.gs_origin, CK_PAIR, 0, "Grid Origin in Current Units."),
    KEY("GridShow", &GlobalGrid.gs_show, CK_SWITCH, 0, "Grid Remains Visible In Edit Window."),
    KEY("GridState", &GlobalGrid.gs_state, CK_SWITCH, 0, "Grid Snap On vs Off."),
    KEY("GridTopOrigin", &GlobalGrid.gs_topOrigin, CK_SWITCH, 0, "Grid Origin: 1=vertical Grid origin at top, 0=at bottom."),
    KEY("GridUnits", &GlobalGrid.gs_units, CK_INT, 0, "Grid Units of Measure."),
    KEY("HeapMemory", &HeapMemory, CK_NUMBER, 0, "Size of Memory Heap."),
    KEY("ImageFilePath", ImageFilePath, CK_TEXT, 259, "Default image file path."),
    KEY("ImageMemoryFromTotal", &ImageMemoryFromTotal, CK_SWITCH, 0, "Allocate image memory based on total physical memory."),
    KEY("KeyRepeatTimes", &KeyRepeatTimes, CK_NUMBER, 0, "Pixels cursor moves each Shift+Arrow key click."),
    KEY("LayersDeleteOption", &LayersDeleteOption, CK_INT, 0, "ID of Delete Layers Options button in Layers opts dialog."),
    KEY("LayersToolboxPosition", LayersToolboxPosition, CK_PAIR, 0, "Position of the Layers toolbox window."),
    KEY("LayersToolboxVisible", &LayersShown, CK_SWITCH, 0, "Enables the Layers toolbox."),
    KEY("MainWindowPosition", MainWindowPosition, CK_QUAD, 0, "Position and size of the main program window."),
    KEY("MainWindowState", &MainWindowState, CK_INT, 0, "Main program window state: 0=normal, 1=maximized."),
    KEY("MaxShadowDrop", &MaxShadowDrop, CK_NUMBER, 0, "Maximum Shadow 'drop' in pixels."),
    KEY("MDIWindowColorBlu", &MDIWindowColorBlu, CK_INT, 0, "Blue component of edit window color."),
    KEY("MDIWindowColorGrn", &MDIWindowColorGrn, CK_INT, 0, "Green component of edit window color."),
    KEY("MDIWindowColorRed", &MDIWindowColorRed, CK_INT, 0, "Red component of edit window color."),
    KEY("ObjectBitmapRotateMethod", &ObjectBitmapRotateMethod, CK_CHOICE, 0, "Object Bitmap rotate method 1-replicate/decimage, 2-interpolation, 3-SharpZoom (best)."),
    KEY("ObjectBitmapScaleMethod", &ObjectBitmapScaleMethod, CK_CHOICE, 0, "Object Bitmap scale method 1-nearest neighbor, 2-interpolation, 3-SharpZoom (best)."),
    KEY("ObjectDragDisplay", &ObjectDragDisplay, CK_CHOICE, 0, "Show frame tool when dragging, else show object outline."),
    KEY("ObjectDrawCursor", &ObjectDrawCursor, CK_CHOICE, 0, "Type of Cursor Displayed for Pencil Draw Tool."),
    KEY("ObjectDrawMode", &ObjectDrawMode, CK_CHOICE, 0, "Draw in Bezier mode, else draw in freehand mode"),
    KEY("ObjectDupeOffsetX", &ObjectDupeOffsetX, CK_NUMBER, 0, "Object horizonal offset on each Dupe command."),
    KEY("ObjectDupeOffsetY", &ObjectDupeOffsetY, CK_NUMBER, 0, "Object vertical offset on each Dupe command."),
    KEY("ObjectEditMode", &ObjectEditMode, CK_CHOICE, 0, "Show objects as outlines, else show all object attributes."),
    KEY("ObjectFilePath", ObjectFilePath, CK_TEXT, 259, "Default lasso file path."),
    KEY("ObjectMinFindRadius", &ObjectMinFindRadius, CK_NUMBER, 0, "Minimum distance from cursor to find a node."),
    KEY("ObjectMinNodeDistance", &ObjectMinNodeDistance, CK_NUMBER, 0, "Minimum distance between nodes in freehand draw."),
    KEY("ObjectNodeMarkerRadius", &ObjectNodeMarkerRadius, CK_NUMBER, 0, "Radius of 'node' markers."),
    KEY("PaletteDefaultName", PaletteDefaultName, CK_TEXT, 260, "Default Windows style palette name."),
    KEY("PaletteFilePath", PaletteFilePath, CK_TEXT, 259, "Default palette file path."),
    KEY("PaletteIxEnd", &PaletteIxEnd, CK_NUMBER, 0, "Ending index in [SET RANGE] patches."),
    KEY("PaletteIxStart", &PaletteIxStart, CK_NUMBER, 0, "Starting index in [SET RANGE] patches."),
    KEY("PaletteWindowVisible", &PaletteWindowVisible, CK_SWITCH, 0, "Enables the main window palette bar."),
    KEY("PrimaryColor", &StagingSettings.sb_toolColor, CK_HEX, 16, "Primary Color for tools."),
    KEY("RulerDpi", GlobalGuides.gd_rulerDpi, CK_PAIR, 0, "DPI of Rulers."),
    KEY("RulerFlag", &GlobalGuides.gd_flags, CK_INT, 0, "Rulers options."),
    KEY("RulerGuidesColor", &GlobalGuides.gd_guidesColor, CK_INT, 0, "Color of visible Guides."),
    KEY("RulerOrigin", GlobalGuides.gd_rulerOrigin, CK_PAIR, 0, "Ruler Origin In Current Units."),
    KEY("RulerShowGuides", &GlobalGuides.gd_showGuides, CK_SWITCH, 0, "Guides are visible in edit window."),
    KEY("RulerState", &GlobalGuides.gd_rulerState, CK_SWITCH, 0, "Rulers On, or Off."),
    KEY("RulerTopOrigin", &GlobalGuides.gd_rulerTopOrigin, CK_SWITCH, 0, "Ruler origin at top, else at bottom."),
    KEY("RulerUnits", &GlobalGuides.gd_rulerUnits, CK_INT, 0, "Ruler Units of Measure."),
    KEY("SaveBitmapsWithObjects", &SaveBitmapsWithObjects, CK_CHOICE, 0, "Save Objects files with imbedded bitmap files"),
    KEY("ScrollStep", &ScrollStep, CK_NUMBER, 0, "Fraction of window scrolled with arrow button."),
    KEY("SecondaryColor", &StagingSettings.sb_secondColor, CK_HEX, 16, "Secondary Color for tools."),
    KEY("StatusPalettePatchIncr", &StatusPalettePatchIncr, CK_NUMBER, 0, "Patches scrolled with each arrow click."),
    KEY("StatusWindowVisible", &StatusWindowVisible, CK_SWITCH, 0, "Enables the main window status bar."),
    KEY("SystemClipboardDepth", &SystemClipboardDepth, CK_CHOICE, 0, "Bytes/Pixel Created in System Clipboard."),
    KEY("TabletButtonDownDelay", &TabletButtonDownDelay, CK_NUMBER, 0, "Delay in Msecs between reading packets on butn down."),
    KEY("ToolboxPosition", ToolboxPosition, CK_PAIR, 0, "Position of the Toolbox window."),
};

#undef KEY

// Folders made absolute against the program's directory at start-up.
static char *const DataFolders[] = {
    PaletteFilePath, BrushFilePath, FilterFilePath, CustomFilterFilePath,
    ObjectFilePath, CalibFilePath, CmykCalibFilePath, ExtraFilePath1, ExtraFilePath2,
    PluginFilePath, QueueButtonFilePath, QueueFilePath, HelpFileName,
};

// The three colour keys live in the staging settings, whose block is
// zeroed; their defaults are given here, before anything reads them.
static const u8 DefaultPrimary[16] = { 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x64 };
// 16 bytes, the length given in the colour rows of ConfigKeys and the count copied by
// ConfigDefaultsInit. Elements not listed are zero.
static const u8 DefaultSecondary[16] = { 0xFF, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF };
static const u8 DefaultCanvas[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF };

// Bytes that SnapshotDefaults saves and restores for one key. It has to agree with what
// ReadNumbers, ReadText and ReadHex can write, or a restore would leave part of a variable
// changed.
static size_t KeyVariableSize(const ConfigKey *k)
{
    switch (k->ck_kind) {
    case CK_INT: case CK_LONG: case CK_SWITCH: case CK_CHOICE: case CK_NUMBER: return 4;
    case CK_FLOAT: return 4;
    case CK_DOUBLE: return 8;
    // The terminating zero counts too: a length of 259 gives 260 bytes.
    case CK_TEXT: case CK_TEXTPTR: return k->ck_length + 1;
    case CK_SHORT: case CK_SHORT2: return 2;
    case CK_PAIR: return 8;
    case CK_QUAD: case CK_QUAD2: return 16;
    case CK_DOUBLE2: return 16;
    // Raw bytes with no terminator, unlike the text kinds.
    case CK_HEX: return k->ck_length;
    // CK_NONE ends here; size 0 makes SnapshotDefaults skip the key.
    default: return 0;
    }
}

// Address of the value itself, for the snapshot, ReadText and FormatValue. It can be null for a
// CK_TEXTPTR key whose pointer is not set, and those three callers check for that.
static void *KeyStorage(const ConfigKey *k)
{
    // Here the variable is a pointer to the text, so one more step is needed to reach the
    // characters.
    if (k->ck_kind == CK_TEXTPTR)
        return *(char **)k->ck_variable;
    return k->ck_variable;
}

// Defaults as the variables held them before any read: restored by
// IniRestoreDefaults.
static std::vector<u8> &DefaultBytes()
{
    // A local static is built on first use, so it exists when the constructor of TheConfigDefaults
    // fills it during static initialisation.
    static std::vector<u8> bytes;
    return bytes;
}

// Saves (restore 0) or puts back (restore 1) the variables as one run of bytes without names or
// offsets. Both passes must visit the same variables with the same sizes in the same order, since
// position alone tells which bytes belong to which variable. Saving appends, so it is done once.
static void SnapshotDefaults(int restore)
{
    std::vector<u8> &bytes = DefaultBytes();
    size_t at = 0;
    auto move = [&](void *var, size_t size) {
        // Skipped variables take no room in the snapshot and do not advance the offset.
        if (!var || !size)
            return;
        if (restore)
            std::memcpy(var, bytes.data() + at, size);
        else
            bytes.insert(bytes.end(), (u8 *)var, (u8 *)var + size);
        // Only the restoring pass reads this offset; the saving pass grows the vector instead.
        at += size;
    };
    // Palette and object paths are both keys and data folders, so they are stored twice. Both
    // copies hold the same bytes, and the second restore changes nothing.
    for (const ConfigKey &k : ConfigKeys)
        move(KeyStorage(&k), KeyVariableSize(&k));
    for (char *folder : DataFolders)
        move(folder, PV_MAX_PATH);
}

namespace {
// Its constructor runs during static initialisation, before main, so the snapshot is taken before
// IniReadConfig can alter a variable.
struct ConfigDefaultsInit {
    ConfigDefaultsInit() {
        std::memcpy(&StagingSettings.sb_toolColor, DefaultPrimary, 16);
        std::memcpy(&StagingSettings.sb_secondColor, DefaultSecondary, 16);
        std::memcpy(&StagingSettings.sb_canvasColor, DefaultCanvas, 16);
        // Must follow the three copies, so that the snapshot contains these colours and a restore
        // brings them back.
        SnapshotDefaults(0);
    }
};
ConfigDefaultsInit TheConfigDefaults;
}

// The folders become relative again, which lets a following IniReadConfig prefix them once more.
// The module path override and IniPath keep their values.
void IniRestoreDefaults(void)
{
    SnapshotDefaults(1);
    // An empty directory makes IniWriteConfig work it out again from the module path.
    ProgramDirectory[0] = 0;
}

// } The key table

// ============================================================================
// { Paths
// ============================================================================

static char ModulePathOverride[PV_MAX_PATH];
// The 16 extra characters leave room for "pv.ini" behind a ProgramDirectory of full length.
static char IniPath[PV_MAX_PATH + 16];

void ConfigSetModulePath(const char *path)
{
    // The path goes in as an argument, not as the format, so a percent sign in a folder name stays
    // as it is. A path that is too long is cut.
    std::snprintf(ModulePathOverride, sizeof ModulePathOverride, "%s", path ? path : "");
}

// Returns 1 when out holds a path. An override set by ConfigSetModulePath wins over the system's
// answer.
int ProgramModulePath(char *out, size_t outSize)
{
    // With no room even for a terminating zero, out is left untouched.
    if (!outSize)
        return 0;
    if (ModulePathOverride[0]) {
        std::snprintf(out, outSize, "%s", ModulePathOverride);
        return 1;
    }
    return ConfigSystemModulePath(out, outSize);
}

// The colon counts as a separator so that "C:pv.exe" still yields its drive part, "C:".
static bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// Length of the drive and directory part of a path (up to and with its
// last separator).
static size_t DirectoryLength(const char *path)
{
    // Walks back from the end: "C:\PV\PV.EXE" gives 6, the length of "C:\PV\". A bare file name
    // gives 0.
    size_t n = std::strlen(path);
    while (n > 0 && !IsSeparator(path[n - 1]))
        --n;
    return n;
}

// With the module "C:\PV\PV.EXE", "COLORS\" becomes "C:\PV\COLORS\" and an empty path becomes
// "C:\PV\". It does not check whether path is absolute already, so a second call on the same
// buffer would put the folder in front twice.
void MakeProgramPath(char *path, size_t pathSize, const char *modulePath)
{
    if (!path || !pathSize || !modulePath)
        return;
    // The result is built apart because path is both input and output, and snprintf must not read
    // from the buffer it writes.
    char joined[2 * PV_MAX_PATH + 2];
    size_t dir = DirectoryLength(modulePath);
    // Keeps the directory part within its half of joined and the cast to int in range.
    if (dir > PV_MAX_PATH)
        dir = PV_MAX_PATH;
    std::snprintf(joined, sizeof joined, "%.*s%s", (int)dir, modulePath, path);
    std::snprintf(path, pathSize, "%s", joined);
}

// Sets ProgramDirectory and also leaves the full module path in module, which IniReadConfig goes
// on to use for the data folders.
static void FillProgramDirectory(char *module, size_t moduleSize)
{
    // If no module path can be had, an empty one is meant to lead to an empty ProgramDirectory.
    module[0] = 0;
    ProgramModulePath(module, moduleSize);
    size_t dir = DirectoryLength(module);
    // Two characters are held back, for the separator that may be added below and for the
    // terminating zero.
    if (dir >= sizeof ProgramDirectory - 1)
        dir = sizeof ProgramDirectory - 2;
    std::memcpy(ProgramDirectory, module, dir);
    ProgramDirectory[dir] = 0;
    // A bare drive ("C:") gets its root folder's separator.
    if (dir > 0 && ProgramDirectory[dir - 1] == ':') {
        // Without it, "C:pv.ini" would mean the current folder of drive C, not its root.
        ProgramDirectory[dir] = '\\';
        ProgramDirectory[dir + 1] = 0;
    }
}

// Points at the static buffer: empty before the first read or write, and rewritten by later ones.
const char *IniFilePath(void)
{
    return IniPath;
}

// } Paths

// ============================================================================
// { Reading
// ============================================================================

static int Lower(char c) { return std::tolower((unsigned char)c); }

// A key that is a beginning of the name compares equal: "gridd" against "GridDpi" gives 0. A key
// longer than the name compares greater, since its next character meets the name's terminating
// zero; that also stops the loop from reading past the name.
int IniKeyCompare(const char *key, size_t keyLength, const ConfigKey *entry)
{
    const char *name = entry->ck_name;
    for (size_t i = 0; i < keyLength; ++i) {
        int a = Lower(key[i]), b = Lower(name[i]);
        if (a != b)
            return a - b;
        // Both ended at the same place, which happens only if the key contains a zero within its
        // length.
        if (!b)
            return 0;
    }
    return 0;
}

// Abbreviated keys work: "Grid" finds GridColor, the first name with that beginning. A name that
// is the beginning of another sorts before it, so an exact match is found first.
const ConfigKey *IniFindKey(const char *key, size_t keyLength)
{
    if (!key || !keyLength)
        return nullptr;
    // Bisection to the first entry not below the key; names that begin with
    // the key follow each other in the sorted table, so this is the first
    // of them in table order.
    size_t lo = 0, hi = CONFIG_KEY_COUNT;
    // Entries before lo compare below the key and entries from hi on do not. On equality hi moves
    // down to mid, which is what leads to the first match and not just some match.
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (IniKeyCompare(key, keyLength, &ConfigKeys[mid]) > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The search gives only the place where the key would belong; this second comparison tells
    // whether it is there.
    if (lo < CONFIG_KEY_COUNT && IniKeyCompare(key, keyLength, &ConfigKeys[lo]) == 0)
        return &ConfigKeys[lo];
    return nullptr;
}

static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The next token of *cursor, ending at a blank (or also at a comma with
// commas set); *cursor moves past it. Returns its length (0: none).
static size_t NextToken(const char **cursor, const char **start, bool commas)
{
    const char *p = *cursor;
    while (*p && (IsBlank(*p) || (commas && *p == ',')))
        ++p;
    *start = p;
    while (*p && !IsBlank(*p) && !(commas && *p == ','))
        ++p;
    *cursor = p;
    // At the end of the line start points at the terminating zero, so callers may look at token[0]
    // even when the length is 0.
    return (size_t)(p - *start);
}

// Converts the number at the start of a token as the C library does: text
// that is not a number gives 0; so does a number out of the variable's range.
static i64 TokenInteger(const char *token, size_t length, i64 min, i64 max)
{
    char buffer[64];
    // strtoll needs a terminated string, while the token runs on into the rest of the line.
    // Characters after the 63rd are dropped.
    std::snprintf(buffer, sizeof buffer, "%.*s", (int)(length < 63 ? length : 63), token);
    // strtoll sets errno only on failure, so an ERANGE left by an earlier call would turn a good
    // number into 0.
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(buffer, &end, 10);
    // For an i32, "3000000000" is above the maximum and gives 0; it is neither clamped nor
    // wrapped.
    if (errno == ERANGE || v < min || v > max)
        return 0;
    // Digits before other text still count: "12abc" gives 12.
    return v;
}

// Unlike TokenInteger this has no range check; text that is not a number gives 0 here too.
static double TokenDouble(const char *token, size_t length)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*s", (int)(length < 63 ? length : 63), token);
    return std::strtod(buffer, nullptr);
}

// A token that is missing or begins the comment gives no value.
static bool HasValue(const char *token, size_t length)
{
    // Only a leading semicolon rules a token out. In "8;note" the token has a value, and the
    // number conversion stops at the semicolon.
    return length > 0 && token[0] != ';';
}

// Shared by ReadHex and FormatValue. The direction decides which buffer is written: text for 1,
// bytes for 0.
size_t HexBytesCodec(u8 *bytes, char *text, size_t length, int direction)
{
    static const char Digits[] = "0123456789ABCDEF";
    if (direction == 1) {
        for (size_t i = 0; i < length; ++i) {
            text[2 * i] = Digits[bytes[i] >> 4];
            text[2 * i + 1] = Digits[bytes[i] & 15];
        }
        // This terminator is why text needs one character more than two per byte.
        text[2 * length] = 0;
        return length;
    }
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // The second digit is looked at only if the first was one, so the loop does not run past the
    // terminating zero. "FF0" stores 0xFF, then stops at the lone "0" and returns 1.
    size_t n = 0;
    while (n < length) {
        int hi = digit(text[2 * n]);
        if (hi < 0)
            break;
        int lo = digit(text[2 * n + 1]);
        if (lo < 0)
            break;
        bytes[n++] = (u8)(hi * 16 + lo);
    }
    return n;
}

// Stores up to count values into the variable as an array. Elements for which the line has no
// value keep what they had, so "10" for a pair sets the first and leaves the second.
static void ReadNumbers(const ConfigKey *k, const char *rest, int count)
{
    const char *cursor = rest, *token;
    for (int i = 0; i < count; ++i) {
        // Commas separate values only when several are expected, so "10,20" splits for a pair. For
        // a single number "8,9" stays one token and converts to 8.
        size_t n = NextToken(&cursor, &token, count > 1);
        if (!HasValue(token, n))
            return;
        switch (k->ck_kind) {
        case CK_SHORT: case CK_SHORT2:
            ((i16 *)k->ck_variable)[i] = (i16)TokenInteger(token, n, INT16_MIN, INT16_MAX);
            break;
        case CK_FLOAT:
            ((float *)k->ck_variable)[i] = (float)TokenDouble(token, n);
            break;
        case CK_DOUBLE: case CK_DOUBLE2:
            ((double *)k->ck_variable)[i] = TokenDouble(token, n);
            break;
        // The remaining kinds sent here are i32, alone or as the elements of a pair or quad.
        default:
            ((i32 *)k->ck_variable)[i] = (i32)TokenInteger(token, n, INT32_MIN, INT32_MAX);
            break;
        }
    }
}

// Quoted text may contain blanks, commas and semicolons. Unquoted text is a single token that ends
// at a blank.
static void ReadText(const ConfigKey *k, const char *rest)
{
    const char *start, *end;
    const char *quote = std::strchr(rest, '"');
    if (quote) {
        start = quote + 1;
        end = std::strchr(start, '"');
        // Without a closing quote the text runs to the end of the line.
        if (!end)
            end = start + std::strlen(start);
    } else {
        const char *cursor = rest;
        size_t n = NextToken(&cursor, &start, false);
        if (!HasValue(start, n))
            return;
        end = start + n;
    }
    size_t n = (size_t)(end - start);
    // An empty text, quoted or not, leaves the variable as it was.
    if (n == 0)
        return;
    // Longer text is cut to the key's length, which leaves the variable's last byte for the
    // terminating zero.
    if (n > k->ck_length)
        n = k->ck_length;
    char *to = (char *)KeyStorage(k);
    // A CK_TEXTPTR key without a buffer has nowhere to put the text; none is allocated here.
    if (!to)
        return;
    std::memcpy(to, start, n);
    to[n] = 0;
}

// Bytes for which there are no valid digit pairs keep their old value, so a short or damaged token
// changes only the leading ones.
static void ReadHex(const ConfigKey *k, const char *rest)
{
    const char *cursor = rest, *token;
    size_t n = NextToken(&cursor, &token, false);
    if (!HasValue(token, n))
        return;
    // Room for the digits of 256 bytes and a terminating zero; the limit of 256 on length below
    // goes with it.
    char text[2 * 256 + 2];
    std::snprintf(text, sizeof text, "%.*s", (int)(n < sizeof text - 1 ? n : sizeof text - 1), token);
    size_t length = k->ck_length < 256 ? k->ck_length : 256;
    // The codec gets a terminated copy because it stops at the first character that is not a hex
    // digit, not at a given text length.
    HexBytesCodec((u8 *)k->ck_variable, text, length, 0);
}

// One line, cut at its line break.
static void ReadLine(const char *line)
{
    const char *p = line;
    while (IsBlank(*p))
        ++p;
    if (*p == ';')
        return;                       // a comment line
    // A semicolon gets this far only behind a comma, since the test above has dealt with a leading
    // one.
    while (*p == ',' || *p == ';')
        ++p;
    const char *key = p;
    while (*p && *p != ',' && *p != ';')
        ++p;
    const char *keyEnd = p;
    // Blanks before the comma are not part of the key, so "ScrollStep , 8" is found. Blanks inside
    // it stay and would prevent a match.
    while (keyEnd > key && IsBlank(keyEnd[-1]))
        --keyEnd;
    if (keyEnd == key)
        return;
    // An unknown key is skipped without a message. As IniWriteConfig writes only the table's keys,
    // such a line is gone from the file after the next write.
    const ConfigKey *k = IniFindKey(key, (size_t)(keyEnd - key));
    if (!k)
        return;
    if (*p != ',')
        return;                       // the key ends the line or its comment starts
    // The character at p is known to be a comma here, so p + 1 is still within the terminated
    // line.
    const char *rest = p + 1;
    switch (k->ck_kind) {
    case CK_TEXT: case CK_TEXTPTR: ReadText(k, rest); break;
    case CK_HEX: ReadHex(k, rest); break;
    case CK_NONE: break;
    case CK_PAIR: case CK_DOUBLE2: ReadNumbers(k, rest, 2); break;
    case CK_QUAD: case CK_QUAD2: ReadNumbers(k, rest, 4); break;
    default: ReadNumbers(k, rest, 1); break;
    }
}

// The text needs no terminating zero; length alone bounds it. Lines take effect in order, so the
// last one for a key wins.
void IniReadText(const char *text, size_t length)
{
    char line[CONFIG_LINE_MAX + 1];
    size_t i = 0;
    while (i < length) {
        size_t n = 0;
        while (i < length && text[i] != '\r' && text[i] != '\n' && text[i] != 0) {
            // Characters beyond CONFIG_LINE_MAX are dropped but still passed over, so the tail of
            // a long line is not taken for a new line.
            if (n < CONFIG_LINE_MAX)
                line[n++] = text[i];
            ++i;
        }
        line[n] = 0;
        ReadLine(line);
        // A run of breaks is skipped at once, so CR LF counts as one break and empty lines vanish.
        // Zero bytes separate lines as well.
        while (i < length && (text[i] == '\r' || text[i] == '\n' || text[i] == 0))
            ++i;
    }
}

// pv.ini is a few kilobytes; anything past this is not read.
enum { CONFIG_FILE_MAX = 1 << 20 };

// The folders are made absolute before the file is read, so a path given in the file replaces the
// whole folder and is not prefixed. Call it once from the default state: a second call would
// prefix the folders again unless IniRestoreDefaults came in between.
int IniReadConfig(void)
{
    char module[PV_MAX_PATH];
    FillProgramDirectory(module, sizeof module);
    for (char *folder : DataFolders)
        MakeProgramPath(folder, PV_MAX_PATH, module);
    std::snprintf(IniPath, sizeof IniPath, "%spv.ini", ProgramDirectory);

    PvFile file = FileOpen(IniPath, FOPEN_READ, FSHARE_READ);
    if (file == PV_INVALID_FILE)
        return 1;
    i64 size = FileLength(file);
    if (size > 0) {
        // The limit is applied to the i64 size before the conversion, so a huge file leads to an
        // allocation of at most CONFIG_FILE_MAX bytes.
        size_t want = size > CONFIG_FILE_MAX ? (size_t)CONFIG_FILE_MAX : (size_t)size;
        std::vector<char> text(want);
        size_t got = FileRead(file, text.data(), want);
        // Only the bytes that were read are parsed, which may be fewer than were asked for.
        IniReadText(text.data(), got);
    }
    FileClose(file);
    return 1;
}

// } Reading

// ============================================================================
// { Writing
// ============================================================================

IniWriteSeamFn IniWriteSeam = FileWrite;

// Writes the value in the form the reader takes back. Returns its length without the terminating
// zero, or 0 if it does not fit; CK_NONE also gives 0, which IniFormatLine tells apart by the
// kind.
static size_t FormatValue(const ConfigKey *k, char *out, size_t size)
{
    const void *v = KeyStorage(k);
    int n = 0;
    switch (k->ck_kind) {
    case CK_FLOAT:
        n = std::snprintf(out, size, "%01.2f", (double)*(const float *)v);
        break;
    case CK_DOUBLE:
        n = std::snprintf(out, size, "%01.2f", *(const double *)v);
        break;
    case CK_TEXT: case CK_TEXTPTR:
        // The precision keeps the output to the key's length. An empty or null text still gives
        // the two quotes, length 2, so it is not mistaken for a failure.
        n = std::snprintf(out, size, "\"%.*s\"", (int)k->ck_length, v ? (const char *)v : "");
        break;
    case CK_SHORT: case CK_SHORT2:
        n = std::snprintf(out, size, "%d", (int)*(const i16 *)v);
        break;
    case CK_NONE:
        n = 0;
        // IniFormatLine prints this buffer even when the length is 0, so it must hold a terminated
        // string.
        out[0] = 0;
        break;
    case CK_PAIR:
        n = std::snprintf(out, size, "%d,%d", (int)((const i32 *)v)[0], (int)((const i32 *)v)[1]);
        break;
    case CK_QUAD: case CK_QUAD2: {
        const i32 *q = (const i32 *)v;
        n = std::snprintf(out, size, "%d,%d,%d,%d", (int)q[0], (int)q[1], (int)q[2], (int)q[3]);
        break;
    }
    case CK_DOUBLE2:
        n = std::snprintf(out, size, "%01.2f,%01.2f", ((const double *)v)[0], ((const double *)v)[1]);
        break;
    case CK_HEX:
        // The codec has no size argument of its own, so the room is checked first: 16 bytes need
        // 33 characters.
        if (2 * (size_t)k->ck_length + 1 > size)
            return 0;
        HexBytesCodec((u8 *)k->ck_variable, out, k->ck_length, 1);
        n = (int)(2 * k->ck_length);
        break;
    default:
        n = std::snprintf(out, size, "%d", (int)*(const i32 *)v);
        break;
    }
    // snprintf returns the length it would have needed, so a result of size or more means the text
    // was cut.
    return n < 0 || (size_t)n >= size ? 0 : (size_t)n;
}

size_t IniFormatLine(const ConfigKey *k, char *out, size_t outSize)
{
    // Must hold the longest value: the largest text key, 260 characters, needs 263 with its quotes
    // and terminating zero.
    char value[600];
    size_t valueLength = FormatValue(k, value, sizeof value);
    if (valueLength == 0 && k->ck_kind != CK_NONE)
        return 0;
    int nameLength = (int)std::strlen(k->ck_name) + 1;
    // The comma is counted in nameLength. "HeapMemory," takes 11 characters, so 21 blanks follow
    // and the value starts after 32.
    int pad1 = CONFIG_VALUE_COLUMN - nameLength;
    if (pad1 < 0)
        pad1 = 0;
    // Lines up the semicolons for values shorter than 16 characters: "2097152" gets 9 blanks.
    // Longer values, such as the 32 digits of a colour, get a fixed 8, so a blank still ends the
    // token before the comment.
    int pad2 = 16 - (int)valueLength;
    if (pad2 <= 0)
        pad2 = 8;
    // An empty string printed with a width of pad1 or pad2 produces that many blanks.
    int n = std::snprintf(out, outSize, "%s,%*s%s%*s;%s\r\n", k->ck_name, pad1, "", value,
                          pad2, "", k->ck_description);
    return n < 0 || (size_t)n >= outSize ? 0 : (size_t)n;
}

// Shows "<system text> <path>"; a write that stopped with no system error
// is taken for a full disk.
static int ReportWriteFailure(u32 code, const char *path)
{
    char reason[256];
    // The disk-full text also stands in when SysErrorText has no text for the code.
    if (!code || !SysErrorText(code, reason, sizeof reason))
        std::snprintf(reason, sizeof reason, "%s", Msg(MSG_ERR_DISKFULL));
    char text[600];
    std::snprintf(text, sizeof text, "%s %s", reason, path);
    MessageBoxSeam(nullptr, text, Msg(MSG_PRODUCT_NAME), PV_MB_OK | PV_MB_ICONSTOP);
    return PV_ERR_REPORTED;
}

int IniWriteConfig(void)
{
    // Needed when nothing has been read yet or after IniRestoreDefaults. Only the directory is
    // filled in; the data folders are not touched.
    if (!ProgramDirectory[0]) {
        char module[PV_MAX_PATH];
        FillProgramDirectory(module, sizeof module);
    }
    char temp[PV_MAX_PATH + 16];
    std::snprintf(IniPath, sizeof IniPath, "%spv.ini", ProgramDirectory);
    std::snprintf(temp, sizeof temp, "%spv.new", ProgramDirectory);

    PvFile file = FileOpen(temp, FOPEN_WRITE | FOPEN_CREATE, 0);
    // The message names pv.ini, the file the user knows, although it was pv.new that could not be
    // opened.
    if (file == PV_INVALID_FILE)
        return ReportWriteFailure(SysLastError(), IniPath);
    u32 failure = 0;
    bool failed = false;
    char line[1024];
    for (const ConfigKey &k : ConfigKeys) {
        size_t n = IniFormatLine(&k, line, sizeof line);
        // A key whose line cannot be formatted is left out, and the writing goes on with the next
        // one.
        if (n == 0)
            continue;
        // A count short of n is a failure even if the system reports no error; the code may then
        // be 0, which ReportWriteFailure shows as a full disk.
        if (IniWriteSeam(file, line, n) != n) {
            // Fetched at once, because the FileClose and FileDelete that follow could change the
            // last error.
            failure = SysLastError();
            failed = true;
            break;
        }
    }
    // Closed on success and failure alike, and before the replace or delete, since Windows can
    // refuse either on an open file.
    FileClose(file);
    // Reached with a complete new file only; after a failed write the test of failed keeps the old
    // pv.ini from being replaced.
    if (!failed && !FileReplace(temp, IniPath)) {
        failure = SysLastError();
        failed = true;
    }
    if (failed) {
        // Removes the partial or unused new file.
        FileDelete(temp);
        return ReportWriteFailure(failure, IniPath);
    }
    return PV_OK;
}

// } Writing

u32 WarningFlags = 0xD6;
// The Signal variables have no row in ConfigKeys, so IniRestoreDefaults does not reset them
// either.
i32 SignalKind;
i32 SignalFrequency = 100;
i32 SignalDuration = 100;
char SignalWaveFile[PV_MAX_PATH];
// The Layers toolbox is to be shown: the key LayersToolboxVisible and the
// parameter VISIBLE= of SHOW:LAYERS are this one setting.
i32 LayersShown = 1;
