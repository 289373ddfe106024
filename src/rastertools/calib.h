// calib.h - monitor calibration of screen rows.
//
// Every deep pixel row shown on the screen passes through CalibrateBuffer,
// which maps the blue, green and red bytes of each pixel through the
// monitor's three lookup tables. Outside callers may call it too (it is
// exported from the program by name).
//
// How the pieces work together:
//  1. CalibMaster is the process-wide record. Its tables are built from its
//     values before anything runs; CalibStartupShutdown(1) then loads
//     "DEFAULT.ZCP" from the program's folder over them.
//  2. Each thread maps through the record in use on it (CalibThreadRecord):
//     the master, unless the calibration dialog previews a working copy.
//     A thread the program never set up (an outside caller) uses the
//     master.
//  3. CalibReadFile reads a whole file into a copy first and takes it only
//     when it is complete and valid: a failed read changes nothing.
//  4. The queue hook of "PREFERENCES:CALIB" reads a file and switches the
//     mode; CalibMergeFlags turns what changed into the redraw flags that
//     the calibration command (6030) acts on.
#pragma once
#include "platform/pvbase.h"

#ifdef _WIN32
#define PV_EXPORT extern "C" __declspec(dllexport)
#else
#define PV_EXPORT extern "C"
#endif

struct QueueState;

enum CalibBufferFlags : u32 {
    CALIB_BUFFER_COPY = 0x1,   // map a copy (the record's copy buffer)
};

// File formats (CalibRecord::cal_format).
enum CalibFormat {
    CALIB_FORMAT_ZCP = 32419,
    CALIB_FORMAT_LUT = 32420,
    CALIB_FORMAT_AGP = 32421,
};

// Value groups of the calibration dialog (cal_channelGroup).
enum { CALIB_GROUP_BLACK = 32411, CALIB_GROUP_GAMMA = 32412, CALIB_GROUP_WHITE = 32413 };

enum CalibRecordFlags : u32 {
    CALIB_BUILT          = 0x01,   // the tables are built or loaded
    CALIB_MODE_CHANGED   = 0x02,   // the mode was changed in the dialog
    CALIB_REDRAW_ONE     = 0x04,   // redraw the current image window
    CALIB_TABLES_CHANGED = 0x08,
    CALIB_REDRAW_ALL     = 0x10,   // redraw every image window
    CALIB_TABLES_NEW     = 0x20,
    CALIB_PREVIEW        = 0x40,   // the dialog previews this record
    CALIB_CHANGE_MASK    = 0x3E,   // flags 2 to 32
};

enum { CALIB_CHANNELS = 3, CALIB_LUT_SIZE = 256, CALIB_FILE_HEADER = 26,
       CALIB_FILE_SIZE = CALIB_FILE_HEADER + CALIB_CHANNELS * CALIB_LUT_SIZE };

// Channels: 0 red, 1 green, 2 blue.
struct CalibRecord {
    i32 cal_mode;                  // 1 the correction is on
    i32 cal_channelGroup;
    i32 cal_gammaPercent;          // 1..500, 100 neutral
    i32 cal_black[CALIB_CHANNELS]; // 0..255
    i32 cal_offset[CALIB_CHANNELS];   // -255..255, added to the gamma percent
    i32 cal_white[CALIB_CHANNELS]; // 0..255
    u8  cal_lut[CALIB_CHANNELS][CALIB_LUT_SIZE];
    u8 *cal_copyBuffer;            // owned; grown to the widest row mapped
    u32 cal_copyPixels;            // 4-byte pixels the copy buffer holds
    i32 cal_format;                // CalibFormat
    u32 cal_flags;                 // CalibRecordFlags
};

extern CalibRecord CalibMaster;
// The "FILENAME=" setting of "PREFERENCES:CALIB".
extern char CalibFileName[PV_MAX_PATH];

// The record the calling thread maps through (the master unless set).
CalibRecord *CalibThreadRecord(void);
// Sets it; null goes back to the master.
void CalibSetThreadRecord(CalibRecord *record);

// A record with the start values (mode 0, gamma 100, black 0, white 255,
// .ZCP) and its tables built.
void CalibRecordInit(CalibRecord *record);
// Frees the record's copy buffer.
void CalibRecordFreeBuffer(CalibRecord *record);

// Maps `count` pixels lying `bytesPerPixel` apart through the calling
// thread's record; returns the pixels that were mapped: the given buffer,
// or with CALIB_BUFFER_COPY the record's copy of it (4 bytes per pixel
// only). Nothing is mapped while the mode is off and no preview runs, nor
// for fewer than 3 bytes per pixel.
PV_EXPORT u8 *CalibrateBuffer(u8 *pixels, i32 count, i32 bytesPerPixel, u32 flags);

// Builds one table (0 red, 1 green, 2 blue) from the record's values.
void CalibBuildLut(CalibRecord *record, int channel);

// Reads / writes a file in the record's format. 0, -15 for a short or
// damaged file, or -2 (the system error saved) when it cannot be opened
// or written. A failed read leaves the record as it was.
int CalibReadFile(CalibRecord *record, const char *path);
int CalibWriteFile(const CalibRecord *record, const char *path);

// The same reading over bytes already in memory (used by the file reader
// and by tests); `format` is a CalibFormat.
int CalibParseBytes(CalibRecord *record, int format, const u8 *data, size_t size);

// Format of a file name's extension (points skipped, case ignored), or 0.
int CalibFormatOfPath(const char *path);

// Turns the changes of `source` into redraw flags on `record`
// (previousMode: the mode before the change; result 1: confirmed).
void CalibMergeFlags(i32 previousMode, const CalibRecord *source, CalibRecord *record, int result);

// Start (1): builds the master's tables when needed and loads
// "DEFAULT.ZCP" from the program's folder, ignoring a failure. Exit (0):
// frees the copy buffer.
void CalibStartupShutdown(int start);
// Operation 0 loads the default file into the record; 0 or the read's code.
int CalibLoadDefault(CalibRecord *record, int operation);

// The hook of "PREFERENCES:CALIB" (codes 2 and 3).
int CalibQueueHook(PvHandle window, QueueState *qs, int code);
