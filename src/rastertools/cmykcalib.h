// cmykcalib.h - the CMYK calibration model: conversion of pixel rows
// between CMYK inks and RGB through nine ink tables.
//
// How the pieces work together:
//  1. CmykCalibMaster is the process-wide record; its tables are computed
//     from the start values before anything converts a row.
//     CmykCalibLoadDefault(1) then reads "DEFAULT.CLT" and "DEFAULT.CLC"
//     from the program's folder over them.
//  2. Each thread converts through its conversion record
//     (CmykCalibConversionRecord): the master unless the calibration
//     dialog runs. A thread the program never set up uses the master.
//  3. CmykCalibReadFiles reads both files into a copy first and takes them
//     only when the table file is whole and valid.
//  4. The queue hook of "PREFERENCES:CMYK" loads a pair of files;
//     CmykCalibMergeFlags turns what changed into the redraw flags that
//     the command (6032) acts on.
//
// Pixels: a CMYK pixel holds yellow, magenta, cyan, black in bytes 0..3
// and alpha in byte 4 when it has five bytes; an RGB pixel holds blue,
// green, red, alpha.
#pragma once
#include "platform/pvbase.h"
#include "rastertools/calib.h"   // PV_EXPORT

struct QueueState;

enum { CMYK_TO_RGB = 1 };   // any other mode converts RGB to CMYK

enum {
    CMYK_TABLES = 9,
    CMYK_TABLE_SIZE = 256,
    CMYK_MAX_POINTS = 128,
    CMYK_PERCENTS = 7,        // tables 0..6
    CMYK_GAMMAS = 2,          // tables 7 (black) and 8 (output)
};

// The tables (CMYK to RGB meaning).
enum CmykTable {
    CMYK_T_MAGENTA_BY_CYAN = 0,
    CMYK_T_YELLOW_BY_CYAN = 1,
    CMYK_T_YELLOW_BY_MAGENTA = 2,
    CMYK_T_CYAN_BY_MAGENTA = 3,
    CMYK_T_CYAN_BY_YELLOW = 4,
    CMYK_T_MAGENTA_BY_YELLOW = 5,
    CMYK_T_GREY_BALANCE = 6,
    CMYK_T_BLACK = 7,
    CMYK_T_OUTPUT = 8,
};

enum CmykCalibFlags : u32 {
    CMYK_BUILT          = 0x0001,   // the tables are loaded or built
    CMYK_REDRAW_ALL     = 0x0200,   // every CMYK image window
    CMYK_REDRAW_ONE     = 0x0400,   // the current window
    CMYK_DIALOG_CHANGED = 0x0800,   // the tables were changed in the dialog
    CMYK_FILE_LOADED_A  = 0x1000,
    CMYK_FILE_LOADED_B  = 0x2000,
    CMYK_CHANGE_MASK    = 0x3E50,
};

struct CmykControlPoint {
    i32 cp_x, cp_y;
    float cp_slope;               // for the curve editor only
};

struct CmykCalibRecord {
    i32 cc_dialogState[3];        // 1, 0, 1
    i32 cc_sampleWidth, cc_sampleHeight;
    u8 *cc_samplePixels;          // none outside the dialog
    i32 cc_percent[CMYK_PERCENTS];   // 30, 15, 30, 0, 0, 0, 22
    i32 cc_gamma[CMYK_GAMMAS];       // 100, 100
    i32 cc_pointCount;            // points per table, at most 128
    u8  cc_tables[CMYK_TABLES][CMYK_TABLE_SIZE];
    CmykControlPoint cc_points[CMYK_TABLES][CMYK_MAX_POINTS];
    i32 cc_reserved;
    i32 cc_tableCount;            // 9
    i32 cc_dialogWords[2];
    u32 cc_flags;                 // CmykCalibFlags
};

extern CmykCalibRecord CmykCalibMaster;
// The "FILENAME=" setting of "PREFERENCES:CMYK".
extern char CmykCalibFileName[PV_MAX_PATH];
// Black generation threshold of the RGB to CMYK conversion: black is
// generated when the grey part of a colour exceeds it. Starts at 0.
extern i32 CmykBlackThreshold;

// The calling thread's conversion and edited records (the master unless
// set; null sets the master again).
CmykCalibRecord *CmykCalibConversionRecord(void);
CmykCalibRecord *CmykCalibEditedRecord(void);
void CmykCalibSetThreadRecords(CmykCalibRecord *conversion, CmykCalibRecord *edited);

// A record with the start values and its tables computed.
void CmykCalibRecordInit(CmykCalibRecord *record);

// Converts `count` pixels in place through the calling thread's
// conversion record (the record argument is not used). Mode CMYK_TO_RGB:
// pixels of `bpp` bytes become 4-byte B, G, R, A pixels written from the
// row's start (alpha = the fifth byte, else 0). Other modes: 4-byte
// B, G, R, A pixels become `bpp`-byte ink pixels. bpp below 4 does nothing.
void CmykConvertRow(void *record, u8 *pixels, i32 count, i32 bpp, int mode);
// The same through a given record (tests, benchmarks).
void CmykConvertRowWith(const CmykCalibRecord *record, u8 *pixels, i32 count, i32 bpp, int mode);

// The CMYK to RGB conversion of CmykConvertRow, exported by name.
PV_EXPORT void PBConvertCMYKtoRGB(u8 *pixels, i32 count, i32 bpp);

// The row filter of a CMYK image (5-byte pixels to 4-byte screen pixels;
// in and out may be the same buffer).
void CmykRowToRgb(const u8 *in, u8 *out, u32 count);

// Computes the nine tables from the percentages and gammas and sets the
// control points again.
void CmykCalibBuildTables(CmykCalibRecord *record);
// Gives every table the default points when fewer than 3 exist, then
// takes each point's y (and slope) from its table.
void CmykCalibSetPoints(CmykCalibRecord *record);

// Reads the table file and the point file (may be null or missing) into
// the record. 0; -15 for a damaged table file; -2 with the system error
// saved when the table file cannot be opened. A failure changes nothing.
int CmykCalibReadFiles(const char *tablePath, const char *pointPath, CmykCalibRecord *record);
// The same over text in memory (pointText null: no point file).
int CmykCalibParseTexts(const u8 *tableText, size_t tableSize, const u8 *pointText, size_t pointSize,
                        CmykCalibRecord *record);
// Writes both files (pointPath null: only the table file); 0 or -2.
int CmykCalibWriteFiles(const char *tablePath, const char *pointPath, const CmykCalibRecord *record,
                        int openMode);

// The point file's path for a table file: same folder and name, ".CLC".
void CmykCalibPointPath(const char *tablePath, char *out, size_t outSize);

// Start (1): reads the default files into the master, keeping the
// computed tables when the table file cannot be read. Exit (0): nothing
// to free.
void CmykCalibLoadDefault(int start);

void CmykCalibMergeFlags(const CmykCalibRecord *source, CmykCalibRecord *record, int result);

// The hook of "PREFERENCES:CMYK" (codes 2 and 3).
int CmykCalibQueueHook(PvHandle window, QueueState *qs, int code);
