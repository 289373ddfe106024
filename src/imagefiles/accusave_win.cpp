// accusave_win.cpp - saving an image window's pixels through the
// image-format library, reduced to the file's depth on the way: 24 bits,
// 8-bit grey, or 8-bit colour through the 216-colour cube (ordered dither
// or error diffusion).
//
// The library writes into a temporary file beside the target; the target
// is replaced only when the file is complete, so a failed or cancelled
// export leaves an existing file as it was.
#include "imagefiles/accubridge.h"
#include "accuimr/accuimr.h"
#include "imagefiles/dither216.h"
#include "imagefiles/exportjob.h"
#include "imagefiles/fmtfile.h"
#include "imagefiles/libcodecs.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagefiles/msg_imagefiles.h"
#include "imagefiles/rowlayout.h"
#include "imagefiles/saveopts.h"
#include "imagestore/imgwin.h"
#include "imagestore/vimage.h"
#include "imagestore/virow.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/statusbar.h"
#include "shell/tasks.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include "shell/winplace.h"
#include "platform/fileio.h"
#include <cstdio>
#include <cstring>

// Exports one image window to a file through a single clean-up path. AccuSaveImage checks the
// task, takes the library mutex, fills an AccuWriteState and a bitmap header, then calls
// AccuLibWriteFile, which asks AccuWriteRowCallback for the pixels row by row. The callback
// fetches, reduces and copies a row, and notes in ws_flags why it stopped, because it returns -1
// for a cancel and a failed fetch alike. The old file is backed up or replaced, and the image
// record updated, only after the write has succeeded and the handle is closed.
enum { CMD_EXPORT = 6006 };

// Flags of AccuWriteState.
enum AccuWriteFlags : u32 {
    AW_CANCELLED = 0x2, AW_FETCH_FAILED = 0x4, AW_ORDERED = 0x8, AW_DIFFUSE = 0x10,
};

// Lives on AccuSaveImage's stack for one write and reaches the callback as its user pointer.
// ws_errorRow and ws_tables are owned and freed at the end of AccuSaveImage; the window, image,
// path, name and colour pointers are borrowed. ws_bytes must agree with ws_bits: 3 for 24 bits, 1
// for 8.
struct AccuWriteState {
    i32 ws_libId;
    u32 ws_width, ws_height, ws_bits, ws_bytes;
    u32 ws_zero;
    u32 ws_fetchFlags;
    HWND ws_window;
    VirtualImage *ws_image;
    const char *ws_path;
    const char *ws_name;
    const RGBQUAD *ws_colors;
    u32 ws_colorCount;
    i16 *ws_errorRow;
    u32 ws_flags;
    DitherTables *ws_tables;
};

// Index i gets grey level i, so the bytes of a grey row serve as indices unchanged.
void GreyPalette(RGBQUAD *table)
{
    for (u32 i = 0; i < 256; i++)
        table[i] = { (BYTE)i, (BYTE)i, (BYTE)i, 0 };
}

// {==== temporary files beside the target

int TempFileBeside(const char *target, char *temp, size_t size)
{
    char folder[PV_MAX_PATH];
    size_t n = 0;
    // n ends just past the last separator: "C:\pics\a.bmp" gives 8 and the folder "C:\pics\",
    // "C:a.bmp" gives "C:", and a bare name gives 0, which becomes "." below.
    for (size_t i = 0; target[i]; i++)
        if (target[i] == '\\' || target[i] == '/' || target[i] == ':')
            n = i + 1;
    // GetTempFileNameA is not told the buffer's size, so a short one has to be refused here.
    if (n >= sizeof folder || size < PV_MAX_PATH)
        return 0;
    std::memcpy(folder, target, n);
    folder[n] = 0;
    if (!n)
        std::strcpy(folder, ".");
    // Makes the file (an empty one), so that no other save takes the name.
    return GetTempFileNameA(folder, "~PV", 0, temp) ? 1 : 0;
}

int TempFileReplace(const char *temp, const char *target)
{
    // As the native road's writers: a read-only target is never replaced.
    if (FileReplace(temp, target))
        return 0;
    return SaveLastError(PV_ERR_SYSTEM);
}

// }==== temporary files beside the target
// {==== the row callback

static int __cdecl AccuWriteRowCallback(u8 *buffer, void *user, int rowIndex, int byteCount)
{
    // Rows must come in sequence when diffusing, as the one ws_errorRow is handed from row to row.
    AccuWriteState *s = (AccuWriteState *)user;
    if (EscPressed(nullptr)) {
        s->ws_flags |= AW_CANCELLED;
        return -1;
    }
    // Row index 0 is the bottom row, as image row 0 is.
    u32 y = (u32)rowIndex;
    // A negative index turns into a huge unsigned value, -1 into 4294967295, so this one test
    // covers both ends.
    if (y >= s->ws_height)
        return -1;
    u8 *row = ThreadDataGet()->td_rowBufferA;
    if (!row || GetVIRow(s->ws_window, row, 0, s->ws_width - 1, y, s->ws_fetchFlags) != 0) {
        s->ws_flags |= AW_FETCH_FAILED;
        return -1;
    }
    // The fetched row has 4 bytes per pixel, and each branch reduces it in place to ws_bytes per
    // pixel. Diffusion needs two calls: the first still works on 4-byte pixels, the second maps
    // them to cube indices.
    if (s->ws_flags & AW_ORDERED)
        DitherRowOrdered(s->ws_tables, row, (i32)s->ws_width, 0, (i32)y);
    else if (s->ws_flags & AW_DIFFUSE) {
        DitherRowDiffuse(s->ws_tables, row, s->ws_errorRow, (i32)s->ws_width, 4);
        CubeMapRowNearest(s->ws_tables, row, (i32)s->ws_width);
    } else
        ConvertRowDepth(row, (i32)s->ws_width, ROW_LAYOUT_32BIT, (int)s->ws_bytes);
    // The smaller count wins, so neither buffer is overrun. For 5 pixels at 24 bits have is 15; if
    // the library asks for 16, the last byte is left as it was.
    size_t n = (size_t)byteCount;
    size_t have = (size_t)s->ws_width * s->ws_bytes;
    std::memcpy(buffer, row, n < have ? n : have);
    ProgressStep(s->ws_window, -1);
    return 0;
}

// }==== the row callback

// Takes the library for a save: 1 held, 0 refused (no mutex, or the user
// cancelled the busy question).
static int TakeLibraryForSave(void)
{
    // Without a mutex the save goes on unlocked under Win32s and is refused elsewhere, so a return
    // of 1 does not prove that a mutex is held.
    ImageLibMutex = ImageFileMutexOpen(ImageLibMutex);
    if (!ImageLibMutex)
        return IsWin32s() ? 1 : 0;
    if (IsMutexBusy(ImageLibMutex)
        && MessageBoxF(FrameWindow, nullptr, PV_MB_OKCANCEL | PV_MB_ICONQUESTION, "%s", Msg(MSG_LIB_BUSY_SAVE)) != PV_IDOK)
        return 0;
    // The busy test above only decides whether to ask; ownership comes from this wait, which has
    // no time limit and must be matched by ReleaseMutex on the same thread.
    WaitForSingleObject(ImageLibMutex, INFINITE);
    return 1;
}

// Returns 0 when the file is in place and 1 otherwise. The early returns come before anything is
// held; once the library is taken, failures leave the do block by break so that the clean-up below
// it runs.
int AccuSaveImage(TaskDesc *task)
{
    if (!task || !task->tk_view || !task->tk_image || !task->tk_owned)
        return 1;
    const ExportJob *job = (const ExportJob *)task->tk_owned;
    VirtualImage *vi = task->tk_image;
    const u32 *opt = job->ej_options.so_words;
    char name[PV_MAX_PATH];
    FileNameOfPath(job->ej_path, name);
    const char *dot = std::strrchr(name, '.');
    i32 type = (i32)opt[SO_TYPE];
    int libId = AccuFormatId(type);
    if (libId < 0) {
        ReportError(PV_ERR_BADTYPE, dot ? dot + 1 : name);
        return 1;
    }
    if (!TakeLibraryForSave())
        return 1;
    if (type == FMT_TYPE_TIFF && opt[SO_COMPRESSION])
        libId = ACCU_TIF_LZW;
    else if (type == FMT_TYPE_BMP && opt[SO_COMPRESSION])
        libId = ACCU_BMP_RLE;
    // The quality is set in the library ahead of the write instead of being passed with it, so
    // this has to happen while the library is held.
    if (libId == ACCU_JPG)
        AccuLibSetJpegQuality((int)opt[SO_QUALITY]);

    AccuWriteState s = {};
    s.ws_libId = libId;
    s.ws_width = vi->vi_width;
    s.ws_height = vi->vi_height;
    // Deeper requests are cut to 24, so 32 gives 24 bits and 3 bytes per pixel.
    s.ws_bits = opt[SO_BITS] > 24 ? 24 : opt[SO_BITS];
    s.ws_bytes = (s.ws_bits + 7) / 8;
    s.ws_fetchFlags = 32 | (VIDirectRead ? (u32)VIGET_DIRECT : 0u);
    s.ws_window = task->tk_view;
    s.ws_image = vi;
    s.ws_path = job->ej_path;
    s.ws_name = name;

    int result = 1;
    HANDLE out = INVALID_HANDLE_VALUE;
    VirtualImage *copy = nullptr;
    char temp[PV_MAX_PATH] = "";
    // Header and colours lie back to back as in a BITMAPINFO, which the cast at the write relies
    // on.
    struct { BITMAPINFOHEADER h; RGBQUAD colors[256]; } bmi = {};
    RGBQUAD *colors = bmi.colors;
    bool progress = false;
    do {
        // Colour reduction.
        if (s.ws_bits == 8 && opt[SO_PHOTOMETRIC] == 1) {
            u8 cube[CUBE_COLORS * 4];
            BuildCubePalette(cube);
            std::memcpy(colors, cube, sizeof cube);
            s.ws_colorCount = CUBE_COLORS;
            s.ws_tables = (DitherTables *)MemAlloc(sizeof(DitherTables));
            if (!s.ws_tables) {
                ReportError(PV_ERR_NOMEM, nullptr);
                break;
            }
            // A positive dither option selects error diffusion, which also needs the error row
            // allocated here; zero or a negative value selects the ordered pattern.
            if ((i32)opt[SO_DITHER] > 0) {
                int e = CubeLevelTable(s.ws_tables, &s.ws_errorRow, (i32)s.ws_width, CUBE_LEVELS);
                if (e) {
                    ReportError(e, nullptr);
                    break;
                }
                s.ws_flags |= AW_DIFFUSE;
            } else {
                BuildDitherTables(s.ws_tables);
                s.ws_flags |= AW_ORDERED;
            }
        } else if (s.ws_bits <= 8) {
            // Any other depth up to 8 is written as 8-bit grey, so a request for 4 bits also ends
            // with 1 byte per pixel and 256 colours.
            s.ws_bits = 8;
            s.ws_bytes = 1;
            GreyPalette(colors);
            s.ws_colorCount = 256;
        }
        s.ws_colors = s.ws_colorCount ? colors : nullptr;
        // biClrUsed stays 0, which stands for a full table of 256 at 8 bits; entries after the
        // cube's colours remain black.
        bmi.h.biSize = sizeof bmi.h;
        bmi.h.biWidth = (LONG)s.ws_width;
        bmi.h.biHeight = (LONG)s.ws_height;
        bmi.h.biPlanes = 1;
        bmi.h.biBitCount = (WORD)s.ws_bits;
        bmi.h.biCompression = BI_RGB;
        u32 xDpm = LibDpiToDpm(vi->vi_xResolution), yDpm = LibDpiToDpm(vi->vi_yResolution);
        // The header fields are signed, so larger values are capped to keep them from turning
        // negative.
        bmi.h.biXPelsPerMeter = (LONG)(xDpm > 0x7FFFFFFF ? 0x7FFFFFFF : xDpm);
        bmi.h.biYPelsPerMeter = (LONG)(yDpm > 0x7FFFFFFF ? 0x7FFFFFFF : yDpm);

        // A read-only target is refused before anything is written, with
        // the system's "Access denied." as on the native road.
        const bool saveAs = task->tk_command == CMD_EXPORT;
        const char *target = saveAs ? job->ej_path : vi->vi_path;
        if (FmtTargetWritable(target) != 0) {
            ReportError(PV_ERR_SYSTEM, target);
            break;
        }
        // The output: a new file beside the target.
        if (!TempFileBeside(job->ej_path, temp, sizeof temp)) {
            // An empty temp means there is no file for the clean-up to delete.
            temp[0] = 0;
            SaveLastError(PV_ERR_SYSTEM);
            ReportError(PV_ERR_SYSTEM, job->ej_path);
            break;
        }
        out = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE) {
            SaveLastError(PV_ERR_SYSTEM);
            ReportError(PV_ERR_SYSTEM, job->ej_path);
            break;
        }
        vi->vi_typeFlags |= IMGF_PARTIAL;
        vi->vi_typeFlags &= ~(u32)IMGF_WRITE_BACK;

        // The record of the written file.
        copy = (VirtualImage *)MemAlloc(sizeof(VirtualImage));
        if (!copy) {
            MessageBoxF(FrameWindow, Msg(MSG_LIB_NO_VI_STRUCT), PV_MB_OK | PV_MB_ICONSTOP, "%s", Msg(MSG_ERR_NOMEM));
            break;
        }
        std::memcpy(copy, vi, sizeof *copy);
        copy->vi_formatType = type;
        copy->vi_bitsPerPixel = s.ws_bits;
        // The copy is only a description and is freed as plain memory, so it must not share the
        // reader state that belongs to vi.
        copy->vi_formatState = nullptr;
        // Flags tied to the old depth and packing are dropped, then set again from what is
        // written: 8-bit grey gets IMGF_GREY8, 8-bit cube colour IMGF_COLORMAPPED, 24 bits
        // neither.
        u32 f = copy->vi_typeFlags & ~(u32)(IMGF_MONOCHROME | IMGF_COLORMAPPED | IMGF_GREY8 | IMGF_COMPRESSED | IMGF_LZW);
        if (s.ws_bits == 1)
            f |= IMGF_MONOCHROME;
        else if (s.ws_bits <= 8)
            f |= opt[SO_PHOTOMETRIC] ? IMGF_COLORMAPPED : IMGF_GREY8;
        if (libId == ACCU_TIF_LZW)
            f |= IMGF_LZW;
        if (opt[SO_COMPRESSION])
            f |= IMGF_COMPRESSED;
        copy->vi_typeFlags = f;

        char kind[64];
        ImageTypeTextOf(copy->vi_width, copy->vi_height, copy->vi_bitsPerPixel, copy->vi_typeFlags, kind, sizeof kind);
        StatusPrintf(s.ws_window, Msg(MSG_SAVING), name, kind);
        ProgressStep(s.ws_window, (int)s.ws_height);
        progress = true;

        int r = AccuLibWriteFile(out, (const BITMAPINFO *)&bmi, libId, AccuWriteRowCallback, &s);
        // The handle was opened without sharing, so it must be closed before the file can be
        // moved; resetting out keeps the clean-up from closing it twice.
        CloseHandle(out);
        out = INVALID_HANDLE_VALUE;
        if (r != 0) {
            if (s.ws_flags & AW_CANCELLED)
                ReportError(PV_ERR_CANCELLED, nullptr);
            else if (!(s.ws_flags & AW_FETCH_FAILED))
                MessageBoxF(FrameWindow, Msg(MSG_LIB_EXPORT_ERROR), PV_MB_OK | PV_MB_ICONSTOP, "%s\n%s",
                            AccuErrorText(r), job->ej_path);
            break;
        }
        // Complete: the new file takes the target's place.
        SettingsBlock *settings = ThreadSettings();
        if (!saveAs && settings && settings->sb_backupMode == 0 && GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES) {
            // A plain save keeps the previous content under the .BAK name.
            char bak[PV_MAX_PATH];
            std::snprintf(bak, sizeof bak, "%s", target);
            char *dot = std::strrchr(bak, '.'), *slash = std::strrchr(bak, '\\');
            // A dot counts only after the last backslash: "C:\v1.2\photo" becomes
            // "C:\v1.2\photo.BAK", and "C:\pics\a.tif" becomes "C:\pics\a.BAK".
            if (dot && (!slash || dot > slash))
                *dot = 0;
            size_t n = std::strlen(bak);
            std::snprintf(bak + n, sizeof bak - n, ".BAK");
            // MoveFileA fails when the new name exists, so an older backup has to go first.
            DeleteFileA(bak);
            if (!MoveFileA(target, bak)) {
                SaveLastError(PV_ERR_SYSTEM);
                ReportError(PV_ERR_SYSTEM, vi->vi_path);
                break;
            }
        }
        if (TempFileReplace(temp, target) != 0) {
            ReportError(PV_ERR_SYSTEM, target);
            break;
        }
        temp[0] = 0;
        // This must run before vi_formatType changes below, since the reader is found and closed
        // by the old type.
        if (vi->vi_formatState) {
            int fi = FormatIndexByType(vi->vi_formatType);
            if (fi >= 0 && (ImageFormatTable[fi].fe_flags & FMTF_NATIVE))
                FmtCloseRead(vi->vi_formatType, vi);
        }
        if (saveAs) {
            // The record now describes the new file; its rows stay its own.
            vi->vi_formatType = copy->vi_formatType;
            vi->vi_bitsPerPixel = copy->vi_bitsPerPixel;
            vi->vi_typeFlags = copy->vi_typeFlags | IMGF_SEQUENTIAL | IMGF_NO_REWRITE | IMGF_TOP_DOWN;
            std::snprintf(vi->vi_path, sizeof vi->vi_path, "%s", job->ej_path);
            std::snprintf(vi->vi_name, sizeof vi->vi_name, "%s", name);
            HWND frame = GetParent(s.ws_window);
            if (frame)
                SetWindowTextA(frame, BuildImageCaption(s.ws_window));
        }
        VIClearModified(vi);
        vi->vi_viewFlags |= VIVIEW_HASFILE;
        result = 0;
    } while (false);

    // The progress count was started with the height and stepped by -1 per row; 0 ends it, also
    // after an early stop.
    if (progress)
        ProgressStep(s.ws_window, 0);
    StatusPrintf(s.ws_window, "%s", "");
    // Closing comes before deleting, because a file still open without sharing cannot be deleted.
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    if (temp[0])
        DeleteFileA(temp);
    MemFree(copy);
    MemFree(s.ws_errorRow);
    MemFree(s.ws_tables);
    if (ImageLibMutex)
        ReleaseMutex(ImageLibMutex);
    return result;
}
