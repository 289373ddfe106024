// config.h - the configuration file "pv.ini" and the program-wide
// settings it holds.
//
// pv.ini is plain text, one line per key in ConfigKeys order:
//   name ","  blanks to column 32  value  blanks  ";" description  CR LF
// It is read once at start-up (IniReadConfig) and written back whole at a
// normal exit (IniWriteConfig). The default of a key is the value its
// variable holds before the file is read. Writing goes to a new file
// beside the old one, which replaces the old one only once it is complete.
#pragma once
#include "platform/pvbase.h"

// Value kinds of a key: how its variable is written and read.
enum ConfigKind : u32 {
    CK_INT       = 0,    // i32, decimal
    CK_LONG      = 1,    // i32, decimal
    CK_FLOAT     = 2,    // f32, "%01.2f"
    CK_DOUBLE    = 3,    // f64, "%01.2f"
    CK_TEXT      = 4,    // char[length + 1], between double quotes
    CK_TEXTPTR   = 5,    // pointer to char[length + 1], between double quotes
    CK_SHORT     = 6,    // i16, decimal
    CK_SWITCH    = 7,    // i32 on/off, decimal
    CK_CHOICE    = 8,    // i32 choice, decimal
    CK_NUMBER    = 9,    // i32 number with a range, decimal
    CK_SHORT2    = 10,   // i16, decimal
    CK_NONE      = 11,   // no value
    CK_PAIR      = 12,   // i32[2], "a,b"
    CK_QUAD      = 13,   // i32[4], "a,b,c,d"
    CK_QUAD2     = 14,   // i32[4], "a,b,c,d"
    CK_DOUBLE2   = 15,   // f64[2], "%01.2f,%01.2f"
    CK_HEX       = 16,   // u8[length], two upper-case hex digits a byte
};

struct ConfigKey {
    const char *ck_name;
    u32 ck_controlId;        // dialog control of the setting (not read here)
    void *ck_variable;
    u32 ck_kind;             // ConfigKind
    i32 ck_min, ck_max;      // range of the setting (not read here)
    u32 ck_length;           // characters of a text, bytes of a hex value
    u32 ck_nextStart;        // 1: takes effect at the next start (not read here)
    const char *ck_description;
};

enum { CONFIG_KEY_COUNT = 67, CONFIG_LINE_MAX = 1023, CONFIG_VALUE_COLUMN = 32 };

// The keys, sorted by name ignoring case.
extern const ConfigKey ConfigKeys[CONFIG_KEY_COUNT];

// Fills ProgramDirectory, makes the data folders absolute and reads
// "pv.ini" from the program's folder into the settings; a missing file
// keeps the defaults. Returns 1.
int IniReadConfig(void);
// Writes every key to "pv.ini" in the program's folder. Returns 0, or
// PV_ERR_REPORTED after showing why the file could not be written; the old
// file is then left as it was.
int IniWriteConfig(void);
// Path of pv.ini built by the last IniReadConfig or IniWriteConfig.
const char *IniFilePath(void);

// Reads the text of a whole pv.ini (lines separated by CR, LF or both)
// into the settings: the reader's core, also used by tests.
void IniReadText(const char *text, size_t length);
// Writes the line of one key into out (with its CR LF); returns its length,
// or 0 when it does not fit.
size_t IniFormatLine(const ConfigKey *key, char *out, size_t outSize);
// The entry whose name begins with the first keyLength characters of key,
// ignoring case; the first such entry in table order, or null.
const ConfigKey *IniFindKey(const char *key, size_t keyLength);
// Compares a line's key with an entry's name over the key's length,
// ignoring case: <0, 0, >0.
int IniKeyCompare(const char *key, size_t keyLength, const ConfigKey *entry);
// direction 1: writes length bytes as hex text into text (2 x length + 1
// characters); direction 0: reads hex text into at most length bytes,
// stopping at the end of the text or at a pair that is not two hex digits.
// Returns the number of bytes written or read.
size_t HexBytesCodec(u8 *bytes, char *text, size_t length, int direction);
// Puts the drive and directory of modulePath in front of path, in place
// (path holds pathSize characters; the result is cut to fit).
void MakeProgramPath(char *path, size_t pathSize, const char *modulePath);

// The program's module file. Windows: the running module (GetModuleFileNameA);
// native build: the running executable. ConfigSetModulePath overrides it
// (tests; null or "" goes back to the system's answer).
int  ProgramModulePath(char *out, size_t outSize);
void ConfigSetModulePath(const char *path);
// The system's answer (config_win.cpp, config_posix.cpp); 1 on success.
int  ConfigSystemModulePath(char *out, size_t outSize);

// Puts every variable of ConfigKeys and every data folder back to the
// value it had before the first read or write, and forgets
// ProgramDirectory (tests).
void IniRestoreDefaults(void);

// Seam of the writer's file writes (FileWrite by default): tests make
// writes fail.
typedef size_t (*IniWriteSeamFn)(PvHandle file, const void *buffer, size_t count);
extern IniWriteSeamFn IniWriteSeam;

// The program's directory, always ending in a path separator.
extern char ProgramDirectory[PV_MAX_PATH];

// Data folders, made absolute against ProgramDirectory at start-up.
extern char PaletteFilePath[PV_MAX_PATH];     // "COLORS\"
extern char ObjectFilePath[PV_MAX_PATH];      // the program directory
extern char ImageFilePath[PV_MAX_PATH];       // default image file path (as read)
extern char BrushFilePath[PV_MAX_PATH];       // "BRUSHES\"
extern char FilterFilePath[PV_MAX_PATH];      // "FILTERS\"
extern char CustomFilterFilePath[PV_MAX_PATH];// "FILTERS\"
extern char CalibFilePath[PV_MAX_PATH];       // the program directory
extern char CmykCalibFilePath[PV_MAX_PATH];   // the program directory
extern char ExtraFilePath1[PV_MAX_PATH];      // the program directory (no user yet)
extern char ExtraFilePath2[PV_MAX_PATH];      // the program directory (no user yet)
extern char PluginFilePath[PV_MAX_PATH];      // "PLUGINS\"
extern char QueueButtonFilePath[PV_MAX_PATH]; // "QUEUES\": macro button pictures
extern char QueueFilePath[PV_MAX_PATH];       // "QUEUES\": queue files
extern char HelpFileName[PV_MAX_PATH];        // "PV.HLP"

// ---- settings kept in pv.ini ------------------------------------------------
// Frame and bars.
extern i32 MainWindowPosition[4];    // left, top, right, bottom; -1 unset
extern i32 MainWindowState;          // 1 maximized
extern i32 MDIWindowColorRed, MDIWindowColorGrn, MDIWindowColorBlu;
extern i32 PaletteWindowVisible;
extern i32 StatusWindowVisible;
extern i32 ToolboxPosition[2];
extern i32 StatusPalettePatchIncr;
extern i32 ScrollStep;
extern i32 KeyRepeatTimes;
extern i32 TabletButtonDownDelay;
extern i32 HeapMemory;
extern i32 ImageMemoryFromTotal;
extern i32 SystemClipboardDepth;
// Grid, rulers and guides: the fields of GlobalGrid and GlobalGuides
// (imagestore/gridtypes.h).
// Densitometer.
extern i32 DensitometerDisplayBottom;
extern i32 DensitometerDisplayCoords;
extern i32 DensitometerDisplayTop;
extern i32 DensitometerMethod;
extern i32 DensitometerPosition[2];
extern i32 DensitometerRadius;
extern i32 DensitometerVisible;
// Frame tool, layers and objects.
extern i32 DupeHorzOffset, DupeVertOffset;
extern char FontSampleString[256];
extern i32 LayersDeleteOption;
extern i32 LayersToolboxPosition[2];
extern i32 MaxShadowDrop;
extern i32 ObjectBitmapRotateMethod;
extern i32 ObjectBitmapScaleMethod;
extern i32 ObjectDragDisplay;
extern i32 ObjectDrawCursor;
extern i32 ObjectDrawMode;
extern i32 ObjectDupeOffsetX, ObjectDupeOffsetY;
extern i32 ObjectEditMode;
extern i32 ObjectMinFindRadius;
extern i32 ObjectMinNodeDistance;
extern i32 ObjectNodeMarkerRadius;
extern i32 SaveBitmapsWithObjects;
// Palettes.
extern char PaletteDefaultName[261];
extern i32 PaletteIxEnd;
extern i32 PaletteIxStart;

// Program-wide switches set at start-up whatever the file says.
extern i32 SpillDisabled;
extern i32 PaintUndoEnabled;
extern i32 BrushesToolboxVisible;
extern i32 LassoBoxVisible;
extern i32 ToolbarVisible;
extern i32 TaskManagerVisible;
extern i32 ToolboxVisible;
// Display rows per batch (PREFERENCES:DISPLAY ROWS=) and aspect.
extern i32 RowBatch;
extern i32 DisplayAspect[2];

// Settings that only the queue preferences change (not kept in pv.ini).
extern u32 WarningFlags;              // warning options (PREFERENCES:WARN), 0xD6
extern i32 SignalKind;                // end-of-task signal: 0 beep, 1 wave file
extern i32 SignalFrequency;           // hertz, 100
extern i32 SignalDuration;            // milliseconds, 100
extern char SignalWaveFile[PV_MAX_PATH];
extern i32 LayersShown;               // the Layers toolbox is shown (key LayersToolboxVisible)
