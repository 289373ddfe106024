// Export under Xvfb: an image window exported through its dialog (closed by
// its hook) to every listed format, the files left in bin/libout for the
// outside judges; an untitled image taking its new name; a cancelled write
// over an existing file keeping it byte for byte with no temporary file
// left; a 200-character path asking before it is replaced; the print
// dialog through its seam.
#include "common/rgb.h"
#include "common/scenefixture.h"
#include <commdlg.h>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include "imagefiles/accubridge.h"
#include "imagefiles/filecmds.h"
#include "imagefiles/filedlg.h"
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmtos.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "shell/framehelp.h"
#include "imagefiles/filedlgids.h"
#include "imagefiles/saveopts.h"
#include "objects/edit/objstartup.h"
#include "shell/command.h"
#include "zidez/zidez.h"
#include <initializer_list>

namespace {

std::string OutDir() { return std::string(PV_BIN_DIR) + "/libout"; }

std::string TypedName;        // what the file dialog's hook types

void TypeAndOk(HWND dlg, OPENFILENAMEA *)
{
    SetDlgItemTextA(dlg, 1152, TypedName.c_str());
    PostMessageA(dlg, WM_COMMAND, IDOK, 0);
}

// Save options accepted as the format shapes them.
INT_PTR AcceptOptions(HINSTANCE, int, HWND, DLGPROC, LPARAM) { return 1; }

// The same, with Escape released just before the write starts.
HWND EscapeTarget;
INT_PTR AcceptThenEscape(HINSTANCE, int, HWND, DLGPROC, LPARAM)
{
    PostMessageA(EscapeTarget, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    return 1;
}

int AnswerYes(PvHandle, const char *text, const char *, u32)
{
    Boxes.push_back(text ? text : "");
    return PV_IDYES;
}

// Colours on the 216-colour cube, so that an 8-bit colour export is exact,
// in 8 x 8 blocks, which JPEG keeps close.
u32 CubePixel(u32 x, u32 y)
{
    u32 b = (x / 8 % 6) * 51, g = (y / 8 % 6) * 51, r = ((x / 8 + y / 8) % 6) * 51;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

std::vector<u8> ReadAll(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<u8>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool LeftoverTemp(const std::string &dir)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\~PV*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FindClose(h);
    return true;
}

class ExportTest : public SceneViewTest {
protected:
    void SetUp() override {
        LoadLibraryA("ZIDEZ.DLL");       // the picture box and slider classes of the dialogs
        static bool drivers = (ImageFormatsInit(), true);
        (void)drivers;
        FileDialogTestSeam = TypeAndOk;
        ModalDialogSeam = AcceptOptions;
        oldBox = MessageBoxSeam;
        CreateDirectoryA(OutDir().c_str(), nullptr);
    }
    void TearDown() override {
        FileDialogTestSeam = nullptr;
        ModalDialogSeam = nullptr;
        MessageBoxSeam = oldBox;
        SceneViewTest::TearDown();
    }
    void FillCube() {
        std::vector<u32> row(vi->vi_width);
        for (u32 y = 0; y < vi->vi_height; ++y) {
            for (u32 x = 0; x < vi->vi_width; ++x)
                row[x] = CubePixel(x, y);
            ASSERT_EQ(0, PutVIRow(child, (const u8 *)row.data(), 0, vi->vi_width - 1, y, 0));
        }
    }
    // The expected R, G, B, top row first, for the judges.
    void WriteRaw(const std::string &path) {
        std::vector<u8> raw;
        for (u32 y = vi->vi_height; y-- > 0;)
            for (u32 x = 0; x < vi->vi_width; ++x) {
                u32 p = CubePixel(x, y);
                raw.push_back((u8)(p >> 16));
                raw.push_back((u8)(p >> 8));
                raw.push_back((u8)p);
            }
        std::ofstream(path, std::ios::binary).write((const char *)raw.data(), (std::streamsize)raw.size());
    }
    MessageBoxSeamFn oldBox;
};

} // namespace

TEST_F(ExportTest, ExportsAWindowToEveryListedFormat)
{
    Open(24, 18);
    FillCube();
    const char *names[] = { "export.bmp", "export.gif", "export.jpg", "export.pcx", "export.tga", "export.tif" };
    for (const char *name : names) {
        SCOPED_TRACE(name);
        TypedName = OutDir() + "/" + name;
        for (char &c : TypedName)
            if (c == '/') c = '\\';
        DeleteFileA(TypedName.c_str());
        ASSERT_EQ(1, ExportImageCommand(view, 6006));
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(TypedName.c_str()));
        WriteRaw(TypedName + ".raw");
        // The window adopted the new name, and its pixels are as before.
        EXPECT_STREQ(TypedName.c_str(), vi->vi_path);
        EXPECT_TRUE(vi->vi_viewFlags & VIVIEW_HASFILE);
        std::vector<u32> row(vi->vi_width);
        ASSERT_EQ(0, GetVIRow(child, (u8 *)row.data(), 0, vi->vi_width - 1, 3, 0));
        EXPECT_EQ(CubePixel(5, 3), row[5]);
        if (std::strcmp(name, "export.tga") == 0)
            continue;
        // The library reads it back the right way up (JPEG within a bound).
        AccuImportDIB dib = {};
        ASSERT_EQ(1, AccuReadImportDIB(TypedName.c_str(), nullptr, &dib));
        double squares = 0;
        for (u32 y = 0; y < dib.id_height; y++) {
            u8 *px = nullptr;
            ImportDIBNextRow(&dib, &px);
            for (u32 x = 0; x < dib.id_width; x++) {
                u32 want = CubePixel(x, y);
                for (int c = 0; c < 3; c++) {
                    double d = (double)px[x * 4 + c] - (double)((want >> (8 * c)) & 255);
                    squares += d * d;
                }
            }
        }
        FreeImportDIB(&dib);
        double mse = squares / (24 * 18 * 3);
        if (std::strcmp(name, "export.jpg") == 0)
            EXPECT_GE(10 * std::log10(255.0 * 255.0 / (mse + 1e-9)), 22.0);
        else
            EXPECT_EQ(0.0, mse);
    }
    EXPECT_FALSE(LeftoverTemp(OutDir()));
}

TEST_F(ExportTest, CancelledWritesLeaveAnExistingFileWhole)
{
    Open(20, 12);
    FillCube();
    for (const char *name : { "keep.bmp", "keep.tga" }) {
        SCOPED_TRACE(name);
        std::string path = OutDir() + "\\" + name;
        const char old[] = "the previous content of this file";
        std::ofstream(path, std::ios::binary).write(old, sizeof old);
        TypedName = path;
        MessageBoxSeam = AnswerYes;
        // Escape released after the dialogs: the first row's poll stops it.
        EscapeTarget = view;
        ModalDialogSeam = AcceptThenEscape;
        auto oldEsc = FmtEscapeSeam;
        FmtEscapeSeam = [] { return 1; };
        EXPECT_EQ(1, ExportImageCommand(view, 6006));
        FmtEscapeSeam = oldEsc;
        MSG m;
        while (PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {}
        std::vector<u8> now = ReadAll(path);
        EXPECT_EQ(std::vector<u8>(old, old + sizeof old), now);
        EXPECT_FALSE(LeftoverTemp(OutDir()));
        bool asked = false, cancelled = false;
        for (const std::string &b : Boxes) {
            asked |= b.find("Already Exists") != std::string::npos;
            cancelled |= b.find("Cancelled By User") != std::string::npos;
        }
        EXPECT_TRUE(asked);
        EXPECT_TRUE(cancelled);
        Boxes.clear();
        DeleteFileA(path.c_str());
    }
}

TEST_F(ExportTest, LongPathsAskBeforeReplacing)
{
    Open(16, 10);
    FillCube();
    std::string dir = OutDir();
    for (char &c : dir)
        if (c == '/') c = '\\';
    while (dir.size() < 170) {
        dir += "\\deep-folder-name";
        CreateDirectoryA(dir.c_str(), nullptr);
    }
    std::string path = dir + "\\" + std::string(200 - dir.size() - 5, 'n') + ".bmp";
    ASSERT_EQ(200u, path.size());
    std::ofstream(path, std::ios::binary) << "old";
    TypedName = path;
    MessageBoxSeam = AnswerYes;
    ASSERT_EQ(1, ExportImageCommand(view, 6006));
    ASSERT_EQ(1u, Boxes.size());
    EXPECT_NE(std::string::npos, Boxes[0].find("Already Exists"));
    Boxes.clear();
    std::vector<u8> now = ReadAll(path);
    ASSERT_GT(now.size(), 54u);
    EXPECT_EQ('B', now[0]);
    EXPECT_EQ('M', now[1]);
    // The library's reads take such a path too.
    ImageFileInfo info = {};
    ASSERT_EQ(0, AccuReadFileInfo(path.c_str(), &info));
    EXPECT_EQ(16u, info.fi_width);
    EXPECT_EQ(10u, info.fi_height);
    DeleteFileA(path.c_str());
}

TEST_F(ExportTest, PrintDialogRunsThroughItsSeam)
{
    Open(8, 8);
    static int calls;
    static DWORD flags;
    calls = 0;
    PrintDlgSeam = [](PRINTDLGA *pd) -> BOOL { calls++; flags = pd->Flags; return FALSE; };
    EXPECT_EQ(0, PrintDialog(view, 1));          // cancelled set-up: no message
    EXPECT_TRUE(flags & PD_PRINTSETUP);
    PrintDlgSeam = [](PRINTDLGA *pd) -> BOOL { calls++; flags = pd->Flags; return TRUE; };
    EXPECT_EQ(1, PrintDialog(view, 1));
    EXPECT_EQ(1, PrintDialog(view, 0));
    EXPECT_TRUE(flags & PD_RETURNDC);
    EXPECT_EQ(3, calls);
    EXPECT_EQ(0, PrintDialog(nullptr, 0));
    PrintDlgSeam = PrintDlgA;
}

// {==== the save options and page dialogs, driven by messages

namespace {

// Runs the real dialog; once it is set up, `Drive` clicks its controls,
// records what it sees and ends it with OK.
void (*Drive)(HWND dlg);
DLGPROC RealProc;

INT_PTR CALLBACK DrivenProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    INT_PTR r = RealProc(dlg, msg, wp, lp);
    if (msg == WM_INITDIALOG)
        PostMessageA(dlg, WM_APP, 0, 0);
    else if (msg == WM_APP) {
        Drive(dlg);
        SendMessageA(dlg, WM_COMMAND, IDOK, 0);
    }
    return r;
}

INT_PTR RunDriven(HINSTANCE instance, int templateId, HWND parent, DLGPROC proc, LPARAM param)
{
    RealProc = proc;
    return DialogBoxParamA(instance, MAKEINTRESOURCEA(templateId), parent, DrivenProc, param);
}

void Click(HWND dlg, int id) { SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dlg, id)); }
bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; }

std::vector<int> Seen;

} // namespace

TEST_F(ExportTest, SaveOptionsDialogsFollowTheirControls)
{
    ModalDialogSeam = RunDriven;
    // TGA: 16 bits offer None and Diffusion; Grayscale disables all dithering.
    SaveOptions o = {};
    o.so_words[SO_TYPE] = 0;
    o.so_words[SO_BITS] = 32;
    o.so_words[SO_PHOTOMETRIC] = 1;
    Drive = [](HWND dlg) {
        Seen.clear();
        Click(dlg, IDC_SO_BITS16);
        Seen = { Enabled(dlg, IDC_SO_DITHER_NONE), Enabled(dlg, IDC_SO_DITHER_FIXED), Enabled(dlg, IDC_SO_DITHER_DIFFUSE),
                 (int)IsDlgButtonChecked(dlg, IDC_SO_DITHER_NONE) };
        Click(dlg, IDC_SO_GREY);
        for (int id : { IDC_SO_DITHER_NONE, IDC_SO_DITHER_FIXED, IDC_SO_DITHER_DIFFUSE })
            Seen.push_back(Enabled(dlg, id));
        Click(dlg, IDC_SO_RLE_YES);
    };
    ASSERT_EQ(1, ImageSaveOptionsDialog(FrameWindow, &o));
    EXPECT_EQ((std::vector<int>{ 1, 0, 1, 1, 0, 0, 0 }), Seen);
    EXPECT_EQ(16u, o.so_words[SO_BITS]);
    EXPECT_EQ(0u, o.so_words[SO_PHOTOMETRIC]);
    EXPECT_EQ(1u, o.so_words[SO_COMPRESSION]);

    // JPEG: typing 75 sets the quality and moves the slider.
    o = {};
    o.so_words[SO_TYPE] = 4;
    o.so_words[SO_QUALITY] = 50;
    Drive = [](HWND dlg) {
        const i32 *v = (const i32 *)SendDlgItemMessageA(dlg, IDC_SO_QUALITY, ZSM_GETVALUE, 0, 0);
        Seen = { v ? *v : -1 };
        SetDlgItemTextA(dlg, IDC_SO_QUALITY_EDIT, "75");
        v = (const i32 *)SendDlgItemMessageA(dlg, IDC_SO_QUALITY, ZSM_GETVALUE, 0, 0);
        Seen.push_back(v ? *v : -1);
    };
    ASSERT_EQ(1, ImageSaveOptionsDialog(FrameWindow, &o));
    EXPECT_EQ((std::vector<int>{ 50, 75 }), Seen);
    EXPECT_EQ(75u, o.so_words[SO_QUALITY]);
    EXPECT_EQ(24u, o.so_words[SO_BITS]);

    // The grey-only and CMYK TIFF layouts do not exist: -1, record unchanged.
    o = {};
    o.so_words[SO_TYPE] = 1;
    o.so_words[SO_PHOTOMETRIC] = 2;
    o.so_words[SO_BITS] = 24;
    EXPECT_EQ(-1, ImageSaveOptionsDialog(FrameWindow, &o));
    EXPECT_EQ(24u, o.so_words[SO_BITS]);
    o.so_words[SO_FLAGS] = SO_GREY_ONLY;
    EXPECT_EQ(-1, ImageSaveOptionsDialog(FrameWindow, &o));
    // PSD needs no dialog.
    o = {};
    o.so_words[SO_TYPE] = 29;
    EXPECT_EQ(1, ImageSaveOptionsDialog(FrameWindow, &o));
    EXPECT_EQ(24u, o.so_words[SO_BITS]);
}

// Every layout of the save options shows all its controls whole: each lies
// inside the dialog's client area.
TEST_F(ExportTest, SaveOptionsLayoutsHoldTheirControls)
{
    ModalDialogSeam = RunDriven;
    struct Case { u32 type; const char *title; };
    const Case cases[] = {
        { 0, "TGA Save Options" }, { 1, "TIF Save Options" }, { 3, "Image Save Options" },
        { 4, "JPEG Quality" }, { 5, "Image Save Options" }, { 30, "KRDS Save Options" },
    };
    static std::vector<std::string> Outside;
    static std::string Title;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        SaveOptions o = {};
        o.so_words[SO_TYPE] = c.type;
        o.so_words[SO_BITS] = 24;
        o.so_words[SO_PHOTOMETRIC] = 1;
        o.so_words[SO_QUALITY] = 50;
        Outside.clear();
        Title.clear();
        Drive = [](HWND dlg) {
            char text[64] = {};
            GetWindowTextA(dlg, text, sizeof text);
            Title = text;
            RECT client;
            GetClientRect(dlg, &client);
            for (HWND w = GetWindow(dlg, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
                if (!(GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE))   // the dialog is not shown yet
                    continue;
                RECT r;
                GetWindowRect(w, &r);
                MapWindowPoints(nullptr, dlg, (POINT *)&r, 2);
                if (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom) {
                    GetWindowTextA(w, text, sizeof text);
                    Outside.push_back(std::to_string(GetDlgCtrlID(w)) + " '" + text + "'");
                }
            }
        };
        ASSERT_EQ(1, ImageSaveOptionsDialog(FrameWindow, &o));
        EXPECT_EQ(c.title, Title);
        std::string all;
        for (const std::string &w : Outside)
            all += w + " ";
        EXPECT_TRUE(Outside.empty()) << all;
    }
}

TEST_F(ExportTest, PageQuestionOfAMultiPageFile)
{
    std::string gif = std::string(PV_TEST_DATA) + "/libfiles/pil-mapped8-pages3.gif";
    ModalDialogSeam = RunDriven;
    Drive = [](HWND dlg) {
        char text[200] = {};
        GetDlgItemTextA(dlg, IDC_PAGE_TEXT, text, sizeof text);
        Seen = { std::strstr(text, "Contains 3 Image Pages") != nullptr };
        i32 v = 3;
        SendDlgItemMessageA(dlg, IDC_PAGE_SPIN, ZSM_SETVALUE, 0, (LPARAM)&v);
    };
    int page = -1;
    EXPECT_EQ(1, AskImagePage(gif.c_str(), &page, 1));
    EXPECT_EQ(2, page);
    EXPECT_EQ(std::vector<int>{ 1 }, Seen);
    EXPECT_EQ(1025, ImageFileUsesLibrary(gif.c_str(), FMT_TYPE_GIF, 1));
    EXPECT_EQ(1, ImageFileUsesLibrary(gif.c_str(), FMT_TYPE_GIF, 0));
    ModalDialogSeam = [](HINSTANCE, int, HWND, DLGPROC, LPARAM) -> INT_PTR { return 2; };
    EXPECT_EQ(-1, AskImagePage(gif.c_str(), &page, 1));
    std::string pcx = std::string(PV_TEST_DATA) + "/libfiles/pil-rgb24.pcx";
    page = 5;
    EXPECT_EQ(0, AskImagePage(pcx.c_str(), &page, 1));
    EXPECT_EQ(0, page);
}

// }==== the save options and page dialogs

TEST_F(ExportTest, ObjectFileDialogAddsItsExtension)
{
    std::string dir = OutDir();
    for (char &c : dir)
        if (c == '/') c = '\\';
    TypedName = dir + "\\drawing";
    char path[PV_MAX_PATH] = "";
    ASSERT_EQ(1, ObjectFileDialog(path, 6017));
    EXPECT_STREQ((dir + "\\drawing.skt").c_str(), path);
    // Opening a missing file is refused with its message; the hook then cancels.
    TypedName = dir + "\\missing.skt";
    FileDialogTestSeam = [](HWND dlg, OPENFILENAMEA *) {
        SetDlgItemTextA(dlg, 1152, TypedName.c_str());
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    };
    EXPECT_EQ(2, ObjectFileDialog(path, 6002));
    ASSERT_EQ(1u, Boxes.size());
    EXPECT_NE(std::string::npos, Boxes[0].find("File Not Found"));
    Boxes.clear();
}

TEST_F(ExportTest, BusyLibraryAsksBeforeASaveAndStopsTheInformationRead)
{
    Open(12, 8);
    FillCube();
    // Another thread holds the library.
    ImageLibMutex = ImageFileMutexOpen(ImageLibMutex);
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr), done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    struct Hold { HANDLE held, done; } hold = { held, done };
    HANDLE thread = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        Hold *h = (Hold *)p;
        WaitForSingleObject(ImageLibMutex, INFINITE);
        SetEvent(h->held);
        WaitForSingleObject(h->done, INFINITE);
        ReleaseMutex(ImageLibMutex);
        return 0;
    }, &hold, 0, nullptr);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held, 5000));

    ImageFileInfo info = {};
    EXPECT_EQ(-2, AccuReadFileInfo((std::string(PV_TEST_DATA) + "/libfiles/pil-rgb24.pcx").c_str(), &info));
    std::string path = OutDir() + "\\busy.bmp";
    DeleteFileA(path.c_str());
    TypedName = path;
    MessageBoxSeam = [](PvHandle, const char *text, const char *, u32) -> int {
        Boxes.push_back(text ? text : "");
        return PV_IDCANCEL;
    };
    EXPECT_EQ(1, ExportImageCommand(view, 6006));
    ASSERT_EQ(1u, Boxes.size());
    EXPECT_NE(std::string::npos, Boxes[0].find("Busy Processing Another File"));
    Boxes.clear();
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
    EXPECT_FALSE(LeftoverTemp(OutDir()));
    SetEvent(done);
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    CloseHandle(held);
    CloseHandle(done);
}

TEST_F(ExportTest, OpenImageAsksForThePageAndOpensNothing)
{
    static DWORD filterSeen;
    TypedName = std::string(PV_TEST_DATA) + "/libfiles/pil-mapped8-pages3.gif";
    for (char &c : TypedName)
        if (c == '/') c = '\\';
    FileDialogTestSeam = [](HWND dlg, OPENFILENAMEA *ofn) {
        filterSeen = ofn->nFilterIndex;
        SetDlgItemTextA(dlg, 1152, TypedName.c_str());
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    };
    static int pagesAsked;
    pagesAsked = 0;
    ModalDialogSeam = [](HINSTANCE, int id, HWND, DLGPROC, LPARAM param) -> INT_PTR {
        if (id == IDD_IMAGE_PAGE) {
            pagesAsked = *(int *)param;
            *(int *)param = 2;
        }
        return 1;
    };
    OpenFilterIndex = 0;
    int windows = 0;
    EnumChildWindows(MdiClientWindow, [](HWND, LPARAM n) -> BOOL { ++*(int *)n; return TRUE; }, (LPARAM)&windows);
    ASSERT_EQ(1, OpenImageCommand(nullptr, 6001));
    EXPECT_EQ(7u, filterSeen);                 // "All Images" when none was remembered
    EXPECT_EQ(7, OpenFilterIndex);
    EXPECT_EQ(3, pagesAsked);
    EXPECT_EQ(1u, ThreadSettings()->sb_imageNumber);
    EXPECT_EQ((u32)FMT_TYPE_GIF, ThreadSettings()->sb_fileType);
    EXPECT_STREQ(TypedName.c_str(), ThreadSettings()->sb_imageFile);
    for (int i = 0; i < 40; i++) {              // the task ends; its completion runs here
        Pump();
        Sleep(25);
    }
    int after = 0;
    EnumChildWindows(MdiClientWindow, [](HWND, LPARAM n) -> BOOL { ++*(int *)n; return TRUE; }, (LPARAM)&after);
    EXPECT_EQ(windows, after);                  // no window was opened
    ThreadSettings()->sb_imageFile[0] = 0;
}

// {==== read-only targets and the options of each format

namespace {

// The save-options dialog, driven by what `Picks` says to click.
std::vector<int> Picks;
void ClickPicks(HWND dlg)
{
    for (int id : Picks)
        Click(dlg, id);
}

std::string OutPath(const std::string &name)
{
    std::string p = OutDir() + "\\" + name;
    for (char &c : p)
        if (c == '/') c = '\\';
    return p;
}

} // namespace

namespace {

// Picks `InfoName` in the open dialog's file list as a keyboard choice
// would (the mouse kept off the list), presses "&Info", then cancels.
std::string InfoName;
bool InfoPicked;
void CALLBACK PickAndPressInfo(HWND dlg, UINT, UINT_PTR id, DWORD)
{
    KillTimer(dlg, id);
    HWND list = GetDlgItem(dlg, 1120);
    LRESULT item = SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)InfoName.c_str());
    InfoPicked = item != LB_ERR;
    if (InfoPicked) {
        RECT r;
        GetWindowRect(list, &r);
        SetCursorPos(r.right + 20, r.bottom + 20);
        SendMessageA(list, LB_SETCURSEL, (WPARAM)item, 0);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1120, LBN_SELCHANGE), (LPARAM)list);
        SendDlgItemMessageA(dlg, IDC_INFO_BUTTON, BM_CLICK, 0, 0);
    }
    PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
}

} // namespace

// "&Info" in the open dialog on the file chosen in its list: a file the
// probe reads whole shows the image information box, one it cannot read
// the short box of its name, size and date.
TEST_F(ExportTest, InfoButtonShowsTheFactsOfTheChosenFile)
{
    // The dialog lists the folder the open command remembers; with none it
    // would list the process's current folder.
    const std::string dir = OutPath("infodlg");
    CreateDirectoryA(dir.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA((std::string(PV_TEST_DATA) + "\\codecs\\pil-rgb24-bottomup.tga").c_str(),
                          (dir + "\\good.tga").c_str(), FALSE));
    std::ofstream(dir + "\\broken.tga", std::ios::binary) << "not a targa";
    char oldDir[PV_MAX_PATH], oldCwd[MAX_PATH];
    std::memcpy(oldDir, ImageDialogDir, sizeof oldDir);
    GetCurrentDirectoryA(sizeof oldCwd, oldCwd);      // the dialog leaves its folder current
    POINT oldCursor;
    GetCursorPos(&oldCursor);
    std::snprintf(ImageDialogDir, sizeof ImageDialogDir, "%s\\", dir.c_str());
    FileDialogTestSeam = [](HWND dlg, OPENFILENAMEA *) { SetTimer(dlg, 1, 0, PickAndPressInfo); };
    struct Case { const char *name; std::string starts; const char *holds, *lacks; } cases[] = {
        { "broken.tga", "File Name:\t" + dir + "\\broken.tga\nFile Size:  \t11 bytes\n", "File Date/Time:",
          "Dimensions:" },
        { "good.tga", "File Type:  \tTarga", "Bit Depth:  \t24 bits\nDimensions:\t13 cols, 7 rows\n", "File Name:" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InfoName = c.name;
        InfoPicked = false;
        OpenFilterIndex = 0;
        EXPECT_EQ(2, OpenImageCommand(nullptr, 6001));
        ASSERT_TRUE(InfoPicked) << "not in the dialog's file list";
        ASSERT_EQ(1u, Boxes.size());
        EXPECT_EQ(0u, Boxes[0].find(c.starts)) << Boxes[0];
        EXPECT_NE(std::string::npos, Boxes[0].find(c.holds)) << Boxes[0];
        EXPECT_EQ(std::string::npos, Boxes[0].find(c.lacks)) << Boxes[0];
        Boxes.clear();
    }
    std::memcpy(ImageDialogDir, oldDir, sizeof oldDir);
    SetCurrentDirectoryA(oldCwd);
    SetCursorPos(oldCursor.x, oldCursor.y);
}

TEST_F(ExportTest, ReadOnlyTargetsAreRefusedOnBothRoads)
{
    Open(20, 12);
    FillCube();
    ModalDialogSeam = RunDriven;
    Drive = ClickPicks;
    MessageBoxSeam = AnswerYes;
    struct Case { const char *name; std::vector<int> picks; } cases[] = {
        // The library road...
        { "ro.bmp", {} }, { "ro.gif", {} }, { "ro.jpg", {} }, { "ro.pcx", {} },
        { "ro-8bit.tif", { IDC_SO_BITS8, IDC_SO_COLOR } },
        { "ro-lzw.tif", { IDC_SO_BITS24, IDC_SO_COMPRESS_YES } },
        // ...and the native road, which refused them already.
        { "ro.tga", {} }, { "ro-32bit.tif", { IDC_SO_BITS32, IDC_SO_COMPRESS_NO } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = OutPath(c.name);
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        const char old[] = "a read-only file that must stay as it is";
        std::ofstream(path, std::ios::binary).write(old, sizeof old);
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
        TypedName = path;
        Picks = c.picks;
        Boxes.clear();
        EXPECT_EQ(1, ExportImageCommand(view, 6006));
        EXPECT_EQ(std::vector<u8>(old, old + sizeof old), ReadAll(path));
        EXPECT_NE(0u, GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY);
        EXPECT_FALSE(LeftoverTemp(OutDir()));
        bool asked = false, denied = false;
        for (const std::string &b : Boxes) {
            asked |= b.find("Already Exists") != std::string::npos;
            denied |= b.find("Access denied") != std::string::npos;
        }
        EXPECT_TRUE(asked);
        EXPECT_TRUE(denied) << (Boxes.empty() ? "no box" : Boxes.back());
        EXPECT_STRNE(path.c_str(), vi->vi_path);
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    }
    Boxes.clear();
}

TEST_F(ExportTest, EachFormatKeepsItsOwnOptions)
{
    ImageFormatEntry saved[IMAGE_FORMAT_ENTRIES + 1];
    std::memcpy(saved, ImageFormatTable, sizeof saved);
    FormatSaveOptionsForget();
    Open(20, 12);
    FillCube();
    ModalDialogSeam = RunDriven;
    Drive = ClickPicks;
    MessageBoxSeam = AnswerYes;
    // Exports the window under `name` with the clicks given (none: Enter);
    // the bits per pixel and type flags of the file written.
    auto exportAs = [&](const char *name, std::vector<int> picks, int type, u32 *flags) -> u32 {
        std::string path = OutPath(name);
        DeleteFileA(path.c_str());
        TypedName = path;
        Picks = picks;
        EXPECT_EQ(1, ExportImageCommand(view, 6006));
        ImageFileInfo info = {};
        EXPECT_EQ(0, ImageFileProbe(path.c_str(), type, &info)) << name;
        *flags = info.fi_typeFlags;
        return info.fi_bitsPerPixel;
    };
    u32 flags = 0;
    // An 8-bit colour PCX, then a TIFF with Enter: the TIFF's own options
    // (a TIFF of the image's depth), not the PCX's 216-colour palette.
    EXPECT_EQ(8u, exportAs("kept.pcx", { IDC_SO_BITS8, IDC_SO_COLOR }, FMT_TYPE_PCX, &flags));
    u32 bits = exportAs("kept.tif", {}, FMT_TYPE_TIFF, &flags);
    EXPECT_GE(bits, 24u);
    EXPECT_FALSE(flags & IMGF_COLORMAPPED);
    // The TIFF options chosen (24 bits) stay TIFF's; the PCX ones PCX's.
    EXPECT_EQ(24u, exportAs("kept.tif", { IDC_SO_BITS24 }, FMT_TYPE_TIFF, &flags));
    EXPECT_EQ(8u, exportAs("kept.pcx", {}, FMT_TYPE_PCX, &flags));
    EXPECT_EQ(24u, exportAs("kept.tif", {}, FMT_TYPE_TIFF, &flags));
    EXPECT_FALSE(flags & IMGF_COLORMAPPED);
    Picks = {};
    Boxes.clear();
    DeleteFileA(OutPath("kept.pcx").c_str());
    DeleteFileA(OutPath("kept.tif").c_str());
    std::memcpy(ImageFormatTable, saved, sizeof saved);
    FormatSaveOptionsForget();
}

// }==== read-only targets and the options of each format

namespace {

// A Draw canvas exported through the frame's commands: the canvas white
// and opaque as an objects file of an early version gives it, under a
// rectangle casting a shadow and a half-opaque oval over it.
class DrawExport : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        s = ThreadSettings();
        savedCanvas = s->sb_canvasColor;
        savedMode = s->sb_mode;
        s->sb_canvasColor = Rgb(255, 255, 255, 255);
        s->sb_mode = MODE_DRAW;
        ObjStartup();
    }
    void TearDown() override {
        s->sb_canvasColor = savedCanvas;
        s->sb_mode = savedMode;
        ExportTest::TearDown();
    }
    void Scene() {
        Open(64, 48);
        ASSERT_EQ(1, SceneWorld());
        vi->vi_windowFlags |= VIWIN_DRAW;
        ObjView v;
        ObjViewOf(vi, &v);
        ObjRecord *r = BoxObject(OBJ_RECT, 8, 8, 36, 30, &v);
        ObjRecord *o = BoxObject(OBJ_OVAL, 24, 14, 56, 40, &v);
        ASSERT_NE(nullptr, r);
        ASSERT_NE(nullptr, o);
        const struct { ObjRecord *obj; ColorRec colour; u8 opacity; bool shadow; } items[] = {
            { r, Rgb(30, 90, 200), 255, true }, { o, Rgb(220, 40, 20), 128, false } };
        for (const auto &it : items) {
            ObjAttributes *a = it.obj->or_attr;
            a->oa_fillKind = OBJ_FILL_SOLID;
            a->oa_fillOpacity = it.opacity;
            a->oa_points[0].gp_colour = it.colour;
            a->oa_shadowOn = it.shadow;
            a->oa_shadowDistance = ObjUnits(5, &v);
            a->oa_shadowAngle = 1350;
            a->oa_shadowOpacity = 160;
            ObjListAppend(&world->ow_active.os_objects, it.obj);
        }
    }
    // Command 6006 through the frame, the dialog typing `name` in bin/libout.
    std::vector<u8> Export(const char *name) {
        TypedName = OutDir() + "\\" + name;
        for (char &c : TypedName)
            if (c == '/') c = '\\';
        DeleteFileA(TypedName.c_str());
        FrameCommand(view, WM_COMMAND, 6006, 0);
        Pump();
        return ReadAll(TypedName);
    }
    int Send(int id) { return FrameCommand(view, WM_COMMAND, (WPARAM)id, 0); }
    std::vector<u32> Rows() {
        std::vector<u32> all((size_t)vi->vi_width * vi->vi_height);
        for (u32 y = 0; y < vi->vi_height; y++)
            EXPECT_EQ(0, GetVIRow(child, (u8 *)&all[(size_t)y * vi->vi_width], 0, vi->vi_width - 1, y, 0));
        return all;
    }
    SettingsBlock *s = nullptr;
    ColorRec savedCanvas = {};
    u32 savedMode = 0;
};

// The pixel at column x, row y (from the bottom) of an uncompressed
// bottom-up 32-bit TGA, as B, G, R, A in one word; 0 when the file is not
// one.
u32 TgaPixel(const std::vector<u8> &f, u32 x, u32 y)
{
    if (f.size() < 18 || f[2] != 2 || f[16] != 32 || (f[17] & 0x20))
        return 0;
    const u32 w = f[12] | f[13] << 8;
    const size_t at = 18 + f[0] + ((size_t)y * w + x) * 4;
    if (at + 4 > f.size())
        return 0;
    return (u32)f[at] | (u32)f[at + 1] << 8 | (u32)f[at + 2] << 16 | (u32)f[at + 3] << 24;
}

TEST_F(DrawExport, ExportsCarryEachObjectOnceOverTheCanvasANewCanvasHolds)
{
    Scene();
    const std::vector<u32> canvas = Rows();
    // A new canvas holds the canvas colour with alpha 0.
    EXPECT_EQ(0x00FFFFFFu, canvas[0]);
    const std::vector<u8> first = Export("draw1.tga");
    ASSERT_GE(first.size(), 18u + 64 * 48 * 4);
    EXPECT_EQ(0x00FFFFFFu, TgaPixel(first, 0, 0));                  // the canvas, as the window holds it
    EXPECT_EQ(255u, TgaPixel(first, 20, 20) >> 24);                 // inside the opaque rectangle
    // The refill gives the pixels of a new canvas back: the next export
    // writes the same file.
    EXPECT_EQ(canvas, Rows());
    EXPECT_EQ(first, Export("draw2.tga"));
    EXPECT_EQ(canvas, Rows());

    // Rendered into the image first (6703), the objects go into the file
    // once all the same, and the render stays in the rows.
    Send(6703);
    Pump();
    const std::vector<u32> rendered = Rows();
    EXPECT_NE(canvas, rendered);
    EXPECT_EQ(first, Export("draw3.tga"));
    EXPECT_EQ(rendered, Rows());
    EXPECT_EQ(first, Export("draw4.tga"));
    EXPECT_EQ(rendered, Rows());
    // A refill of the canvas (2114) ends the render: exports again leave
    // the canvas as they found it.
    s->sb_canvasColor = Rgb(255, 255, 255, 255);
    Send(2114);
    Pump();
    EXPECT_EQ(canvas, Rows());
    EXPECT_EQ(first, Export("draw5.tga"));
    EXPECT_EQ(canvas, Rows());
    EXPECT_TRUE(Boxes.empty()) << (Boxes.empty() ? "" : Boxes[0]);
    for (const char *n : { "draw1.tga", "draw2.tga", "draw3.tga", "draw4.tga", "draw5.tga" })
        DeleteFileA((OutDir() + "\\" + n).c_str());
}

} // namespace
