// The Windows clipboard with another process: a helper process (this test
// program started again) puts 8-bit, 24-bit, top-down, BI_BITFIELDS, RLE
// and damaged DIBs and a bare device bitmap, which command 6064 and the
// new-canvas source 1987 read to their pixels or refuse; and it takes the
// DIBs of Export to Clipboard and 6063 back, whose rows we check.
#include <gtest/gtest.h>
#include "common/viewfixture.h"
#include "common/framefixture.h"
#include <commdlg.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include "imagestore/clipboard.h"
#include "imagestore/clipcmds.h"
#include "imagestore/newimage.h"
#include "imagestore/vispill.h"
#include "imagefiles/filedlg.h"
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmttable.h"
#include "queue/queuestate.h"
#include "shell/config.h"
#include "shell/tasks.h"

extern i32 CopyOver;

namespace {

const char ReadyEvent[] = "PVCLIPHELPERREADY", QuitEvent[] = "PVCLIPHELPERQUIT";

void Put32(std::vector<u8> &v, size_t at, u32 x) { for (int i = 0; i < 4; ++i) v[at + i] = (u8)(x >> (8 * i)); }
u32 Get32(const std::vector<u8> &v, size_t at) { return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | (u32)v[at + 3] << 24; }

// The DIB the helper puts for a mode: 3 x 2 pixels.
std::vector<u8> HelperDib(const std::string &mode)
{
    const bool bits8 = mode == "put8", fields = mode == "putbitfields", rle = mode == "putrle";
    const u16 bits = bits8 || rle ? 8 : fields ? 32 : 24;
    const u32 colors = bits == 8 ? 4 : 0, masks = fields ? 12 : 0;
    const size_t stride = (bits * 3 + 31) / 32 * 4;
    std::vector<u8> v(40 + masks + colors * 4 + stride * 2, 0);
    Put32(v, 0, 40);
    Put32(v, 4, 3);
    Put32(v, 8, mode == "puttopdown" ? (u32)-2 : 2);
    v[12] = 1;
    v[14] = (u8)bits;
    Put32(v, 16, fields ? 3 : rle ? 1 : 0);
    Put32(v, 32, colors);
    if (fields) { Put32(v, 40, 0xFF0000); Put32(v, 44, 0xFF00); Put32(v, 48, 0xFF); }
    u8 *px = v.data() + 40 + masks + colors * 4;
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 3; ++x) {
            u8 *p = px + r * stride;
            if (bits == 8) {
                p[x] = (u8)(x + r);
            } else {
                u8 *q = p + x * (bits / 8);
                q[0] = (u8)(10 * x); q[1] = (u8)(20 + r); q[2] = (u8)200;
                if (bits == 32) q[3] = 77;
            }
        }
    if (bits == 8)
        for (u32 i = 0; i < colors; ++i)
            Put32(v, 40 + 4 * i, 0x00101010u * (i + 1));
    if (mode == "putdamaged")
        Put32(v, 4, 5000);                          // rows far past the block
    return v;
}

// The pixel image row y, column x of a helper DIB should read as.
u32 HelperPixel(const std::string &mode, int x, int y)
{
    const int memRow = mode == "puttopdown" ? 1 - y : y;
    if (mode == "put8")
        return 0xFF000000u | 0x00101010u * (x + memRow + 1);
    const u32 a = mode == "putbitfields" ? 77u : 255u;
    return a << 24 | 200u << 16 | (u32)(20 + memRow) << 8 | (u32)(10 * x);
}

// ---- the helper process --------------------------------------------------

int HelperMain(const std::string &mode, const std::string &out)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PVCLIPHELPER";
    RegisterClassA(&wc);
    HWND w = CreateWindowA("PVCLIPHELPER", "", 0, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
    if (!w || !OpenClipboard(w))
        return 2;
    if (mode == "get") {
        HGLOBAL h = GetClipboardData(CF_DIB);
        const char *p = h ? (const char *)GlobalLock(h) : nullptr;
        std::ofstream f(out, std::ios::binary);
        if (p)
            f.write(p, (std::streamsize)GlobalSize(h));
        if (p)
            GlobalUnlock(h);
        CloseClipboard();
        return p ? 0 : 3;
    }
    EmptyClipboard();
    if (mode == "putbitmap") {
        HDC screen = GetDC(nullptr);
        HBITMAP b = CreateCompatibleBitmap(screen, 3, 2);
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(dc, b);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                SetPixel(dc, x, 1 - y, RGB(200, 20 + y, 10 * x));   // DDB rows run top down
        SelectObject(dc, old);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        SetClipboardData(CF_BITMAP, b);
    } else if (mode == "puttext") {
        const char text[] = "Az\xE9";
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
        std::memcpy(GlobalLock(h), text, sizeof text);
        GlobalUnlock(h);
        SetClipboardData(CF_TEXT, h);
    } else {
        std::vector<u8> dib = HelperDib(mode);
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, dib.size());
        std::memcpy(GlobalLock(h), dib.data(), dib.size());
        GlobalUnlock(h);
        SetClipboardData(CF_DIB, h);
    }
    CloseClipboard();
    // Stay the owner, answering messages, until the test is done reading.
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, ReadyEvent);
    HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, QuitEvent);
    if (ready)
        SetEvent(ready);
    while (quit && MsgWaitForMultipleObjects(1, &quit, FALSE, 60000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    return 0;
}

TEST(ClipHelper, DISABLED_Run)
{
    const char *mode = std::getenv("PV_CLIPHELPER");
    const char *out = std::getenv("PV_CLIPHELPER_OUT");
    if (mode)
        std::exit(HelperMain(mode, out ? out : ""));
}

// ---- the tests -------------------------------------------------------------

class ClipboardTest : public ImageViewTest {
protected:
    void SetUp() override {
        ASSERT_EQ(0, ClipSpillOpen());
        ASSERT_EQ(1, ClipSetPhantomWindow(ClipboardPtr, 1));
        ready = CreateEventA(nullptr, TRUE, FALSE, ReadyEvent);
        quit = CreateEventA(nullptr, TRUE, FALSE, QuitEvent);
        savedDepth = SystemClipboardDepth;
    }
    void TearDown() override {
        StopHelper();
        ClipSetPhantomWindow(ClipboardPtr, 0);
        ClipSpillClose();
        CloseHandle(ready);
        CloseHandle(quit);
        SystemClipboardDepth = savedDepth;
        CopyOver = 0;
        ImageViewTest::TearDown();
    }
    // Starts the helper in a mode; for "get" waits for it and returns the
    // DIB it read.
    std::vector<u8> Helper(const std::string &mode) {
        StopHelper();
        ResetEvent(ready);
        ResetEvent(quit);
        char exe[MAX_PATH], tmp[MAX_PATH];
        GetModuleFileNameA(nullptr, exe, sizeof exe);
        GetTempPathA(sizeof tmp, tmp);
        std::string out = std::string(tmp) + "pvcliphelper.dib";
        DeleteFileA(out.c_str());
        SetEnvironmentVariableA("PV_CLIPHELPER", mode.c_str());
        SetEnvironmentVariableA("PV_CLIPHELPER_OUT", out.c_str());
        std::string cmd = std::string("\"") + exe + "\" --gtest_filter=ClipHelper.DISABLED_Run --gtest_also_run_disabled_tests";
        STARTUPINFOA si = { sizeof si };
        EXPECT_TRUE(CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &helper));
        SetEnvironmentVariableA("PV_CLIPHELPER", nullptr);
        if (mode == "get") {
            WaitPumping(helper.hProcess);
            CloseHelperHandles();
            std::ifstream f(out, std::ios::binary);
            return std::vector<u8>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        }
        HANDLE both[2] = { ready, helper.hProcess };
        EXPECT_EQ(WAIT_OBJECT_0, WaitPumping(both[0], both[1])) << mode;
        return {};
    }
    // Waits while answering messages: the clipboard's owner window lives
    // on this thread, and another reader's OpenClipboard waits for it.
    DWORD WaitPumping(HANDLE a, HANDLE b = nullptr) {
        HANDLE hs[2] = { a, b };
        const DWORD n = b ? 2 : 1, start = GetTickCount();
        for (;;) {
            DWORD w = MsgWaitForMultipleObjects(n, hs, FALSE, 1000, QS_ALLINPUT);
            if (w < WAIT_OBJECT_0 + n)
                return w;
            Pump();
            if (GetTickCount() - start > 60000)
                return WAIT_TIMEOUT;
        }
    }
    void StopHelper() {
        if (!helper.hProcess)
            return;
        SetEvent(quit);
        WaitPumping(helper.hProcess);
        CloseHelperHandles();
    }
    void CloseHelperHandles() {
        CloseHandle(helper.hProcess);
        CloseHandle(helper.hThread);
        helper = {};
    }
    void WaitTasks() {
        for (int i = 0; i < 6000 && TaskDescLiveCount() > 0; ++i) {
            Pump();
            Sleep(10);
        }
        Pump();
        ASSERT_EQ(0, TaskDescLiveCount());
    }
    // A 16 x 16 window takes in the image the helper put on the system
    // clipboard in the given form.
    void TakeFromHelper(const char *mode) {
        Open(16, 16);
        Helper(mode);
        ASSERT_EQ(0, ClipFromSystemCmd(view));
        WaitTasks();
        ASSERT_EQ(1, ClipHoldsImage());
    }
    u32 ClipPixel(int x, int y) {
        u8 px[4];
        EXPECT_EQ(0, ClipGetRow(view, ClipboardPtr, px, x, x, y, 0));
        return (u32)px[0] | px[1] << 8 | px[2] << 16 | (u32)px[3] << 24;
    }
    // Fills the image: pixel (x, y) = x, y, 0x80 with the given alpha.
    void FillImage(u8 alpha) {
        std::vector<u8> row(vi->vi_width * 4);
        for (u32 y = 0; y < vi->vi_height; ++y) {
            for (u32 x = 0; x < vi->vi_width; ++x) {
                u8 *p = &row[x * 4];
                p[0] = (u8)x; p[1] = (u8)y; p[2] = 0x80; p[3] = alpha;
            }
            ASSERT_EQ(0, PutVIRow(child, row.data(), 0, vi->vi_width - 1, y, 0));
        }
    }
    PROCESS_INFORMATION helper = {};
    HANDLE ready = nullptr, quit = nullptr;
    i32 savedDepth = 3;
};

TEST_F(ClipboardTest, ForeignDibsComeInOrAreRefused)
{
    Open(64, 32);
    struct Case { const char *mode; bool reads; };
    const Case cases[] = {
        { "put8", true }, { "put24", true }, { "puttopdown", true }, { "putbitfields", true },
        { "putrle", false }, { "putdamaged", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        ClipEmpty();
        Boxes.clear();
        Helper(c.mode);
        SIZE size = {};
        EXPECT_EQ(c.reads ? 1 : 0, SysClipImageSize(&size));
        ASSERT_EQ(0, ClipFromSystemCmd(view));
        WaitTasks();
        if (!c.reads) {
            EXPECT_EQ(0, ClipHoldsImage());
            ASSERT_EQ(1u, Boxes.size());
            EXPECT_EQ("The System Clipboard Format is Unknown or Not Supported.", Boxes[0]);
            Boxes.clear();
            continue;
        }
        EXPECT_TRUE(Boxes.empty()) << (Boxes.empty() ? "" : Boxes[0]);
        Boxes.clear();
        ASSERT_EQ(1, ClipHoldsImage());
        int w, h;
        ClipboardImageSize(&w, &h);
        EXPECT_EQ(3, w);
        EXPECT_EQ(2, h);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(HelperPixel(c.mode, x, y), ClipPixel(x, y)) << x << "," << y;
    }
    // A new canvas poured from the Windows clipboard (1987).
    Helper("put24");
    ASSERT_EQ(1, ClipToNewImageCmd(view, NI_PRESET_SYSCLIPCOPY));
    WaitTasks();
    EXPECT_TRUE(Boxes.empty()) << (Boxes.empty() ? "" : Boxes[0]);
    u8 px[12];
    ASSERT_EQ(0, GetVIRow(view, px, 0, 2, 1, 0));
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(HelperPixel("put24", x, 1), Get32(std::vector<u8>(px, px + 12), 4 * x));
}

TEST_F(ClipboardTest, ABareBitmapComesInThroughTheDefaultPalette)
{
    ASSERT_NO_FATAL_FAILURE(TakeFromHelper("putbitmap"));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(0xFF000000u | 200u << 16 | (u32)(20 + y) << 8 | (u32)(10 * x), ClipPixel(x, y))
                << x << "," << y;
}

TEST_F(ClipboardTest, OurDibsAsAnotherProgramReadsThem)
{
    Open(101, 7);
    MasterSettings->sb_canvasColor.cr_blue = 0x10;
    MasterSettings->sb_canvasColor.cr_green = 0x20;
    MasterSettings->sb_canvasColor.cr_red = 0x30;
    MasterSettings->sb_canvasColor.cr_alpha = 255;
    ThreadSettings()->sb_canvasColor = MasterSettings->sb_canvasColor;
    FillImage(0);                                   // transparent everywhere
    vi->vi_maskView[0] = 2129;                      // a mask mode: the alpha counts
    vi->vi_maskView[1] = 30904;
    struct Case { i32 depth; u32 stride; };
    for (Case c : { Case{ 3, 304 }, Case{ 4, 404 } }) {
        SCOPED_TRACE(c.depth);
        SystemClipboardDepth = c.depth;
        ASSERT_EQ(0, ClipCopyRows(view, ClipboardPtr, 0, 0, 100, 6, 6140, 0));
        std::vector<u8> dib = Helper("get");
        ASSERT_GE(dib.size(), 40u + c.stride * 7);
        EXPECT_EQ(40u, Get32(dib, 0));
        EXPECT_EQ(101u, Get32(dib, 4));
        EXPECT_EQ(7u, Get32(dib, 8));
        EXPECT_EQ((u32)(8 * c.depth), Get32(dib, 14) & 0xFFFF);
        EXPECT_EQ(11811u, Get32(dib, 24));          // 300 dpi in pixels per metre
        const u8 *row3 = dib.data() + 40 + 3 * c.stride;
        if (c.depth == 3) {                          // composited over the canvas colour
            EXPECT_EQ(0x10, row3[5 * 3]);
            EXPECT_EQ(0x30, row3[5 * 3 + 2]);
        } else {                                     // the alpha stays
            EXPECT_EQ(5, row3[5 * 4]);
            EXPECT_EQ(3, row3[5 * 4 + 1]);
            EXPECT_EQ(0, row3[5 * 4 + 3]);
        }
    }
    // Without a mask mode the pixels go out opaque at depth 3.
    vi->vi_maskView[0] = 30901;
    SystemClipboardDepth = 3;
    ASSERT_EQ(0, ClipCopyRows(view, ClipboardPtr, 0, 0, 100, 6, 6140, 0));
    std::vector<u8> opaque = Helper("get");
    ASSERT_GE(opaque.size(), 40u + 304 * 7);
    EXPECT_EQ(5, opaque[40 + 3 * 304 + 5 * 3]);
    EXPECT_EQ(0x80, opaque[40 + 3 * 304 + 5 * 3 + 2]);
    // Escape before the first row: the DIB goes out whole, its rows zero.
    FillImage(255);
    PostThreadMessageA(GetCurrentThreadId(), WM_KEYUP, VK_ESCAPE, 0);
    EXPECT_EQ(-4, ClipCopyRows(view, ClipboardPtr, 0, 0, 100, 6, 6140, 0));
    Boxes.clear();
    std::vector<u8> dib = Helper("get");
    ASSERT_GE(dib.size(), 40u + 304 * 7);
    size_t nonzero = 0;
    for (size_t i = 40; i < 40 + 304 * 7; ++i)
        nonzero += dib[i] != 0;
    EXPECT_EQ(0u, nonzero);
}

TEST_F(ClipboardTest, TheInternalClipboardGoesOutWithCopyOver)
{
    ASSERT_NO_FATAL_FAILURE(TakeFromHelper("putbitfields"));  // alpha 77 in the fourth byte
    StopHelper();
    struct Case { i32 depth; int copyOver; };
    for (Case c : { Case{ 4, 1 }, Case{ 4, 0 } }) {
        SCOPED_TRACE(c.copyOver);
        SystemClipboardDepth = c.depth;
        CopyOver = c.copyOver;
        ASSERT_EQ(0, ClipToSystemCmd(view));
        WaitTasks();
        EXPECT_TRUE(Boxes.empty()) << (Boxes.empty() ? "" : Boxes[0]);
        std::vector<u8> dib = Helper("get");
        ASSERT_GE(dib.size(), 40u + 12 * 2);
        EXPECT_EQ(3u, Get32(dib, 4));
        // Copy over keeps the pixels as they are; otherwise they are laid
        // over the canvas colour by their alpha.
        const u32 px = Get32(dib, 40 + 12 + 4);
        if (c.copyOver)
            EXPECT_EQ(HelperPixel("putbitfields", 1, 1), px);
        else
            EXPECT_NE(HelperPixel("putbitfields", 1, 1) & 0xFFFFFF, px & 0xFFFFFF);
    }
}

// The file commands below their dialog: a playing queue supplies the name
// and the format, and runs the task on this thread.
TEST_F(ClipboardTest, FileSaveAndLoadRoundTripAndEscapeKeepsTheOldFile)
{
    ImageFormatsInit();
    ASSERT_NO_FATAL_FAILURE(TakeFromHelper("put24"));
    StopHelper();
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    const std::string path = std::string(tmp) + "pvclipfile.tga";
    DeleteFileA(path.c_str());
    SettingsBlock *s = ThreadSettings();
    QueueState *qs = ThreadQueue();
    const u32 savedFlags = qs->qs_flags;
    qs->qs_flags = (qs->qs_flags | QF_PLAYING) & ~(u32)QF_DIALOG;
    std::snprintf(s->sb_clipboardFile, sizeof s->sb_clipboardFile, "%s", path.c_str());
    s->sb_saveOptions.so_words[1] = FMT_TYPE_TGA;
    s->sb_saveOptions.so_words[2] = 24;
    s->sb_saveOptions.so_words[4] = 0;
    EXPECT_EQ(1, ClipSaveFileCmd(view));
    WaitTasks();
    auto bytes = [&] {
        std::ifstream f(path, std::ios::binary);
        return std::vector<u8>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    };
    const std::vector<u8> saved = bytes();
    EXPECT_EQ(18u + 3 * 3 * 2, saved.size());
    // Loaded back: the same pixels, opaque. The clipboard has lost its
    // phantom window: the load's task has the frame make a new one, which
    // outlives the task.
    ClipSetPhantomWindow(ClipboardPtr, 0);
    ASSERT_EQ(nullptr, ClipboardPtr->cb_phantom);
    s->sb_fileType = (u32)-1;                       // found from the name
    EXPECT_EQ(1, ClipLoadFileCmd(view));
    WaitTasks();
    ASSERT_EQ(1, ClipHoldsImage());
    ASSERT_TRUE(IsWindow(ClipboardPtr->cb_phantom));
    EXPECT_EQ(GetCurrentThreadId(), GetWindowThreadProcessId(ClipboardPtr->cb_phantom, nullptr));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(HelperPixel("put24", x, y), ClipPixel(x, y)) << x << "," << y;
    // Poured into a smaller canvas (1985): only what fits is copied.
    NewImageParams p = {};
    p.ni_width = 2;
    p.ni_height = 1;
    p.ni_resolution = 72;
    p.ni_pixelAspect = p.ni_pixelAspectDen = 100;
    p.ni_bitsPerPixel = 32;
    p.ni_bytesPerPixel = 4;
    p.ni_colorModel = COLOR_MODEL_RGB;
    HWND small = NewImageWindow(frame, &p, SW_SHOW);
    ASSERT_NE(nullptr, small);
    HWND smallView = ImageViewOfChild(small);
    EXPECT_EQ(1, ClipToNewImageCmd(smallView, NI_PRESET_CLIPCOPY));
    WaitTasks();
    u8 two[8];
    ASSERT_EQ(0, GetVIRow(smallView, two, 0, 1, 0, 0));
    EXPECT_EQ(HelperPixel("put24", 1, 0), Get32(std::vector<u8>(two, two + 8), 4));
    SendMessageA(MdiClientWindow, WM_MDIDESTROY, (WPARAM)small, 0);
    Pump();
    // Escape while saving a new file leaves none behind.
    const std::string fresh = std::string(tmp) + "pvclipnew.tga";
    DeleteFileA(fresh.c_str());
    std::snprintf(s->sb_clipboardFile, sizeof s->sb_clipboardFile, "%s", fresh.c_str());
    PostThreadMessageA(GetCurrentThreadId(), WM_KEYUP, VK_ESCAPE, 0);
    ClipSaveFileCmd(view);
    WaitTasks();
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(fresh.c_str()));
    std::snprintf(s->sb_clipboardFile, sizeof s->sb_clipboardFile, "%s", path.c_str());
    // Escape while saving over the file: the old file stays whole.
    s->sb_saveOptions.so_words[2] = 32;
    PostThreadMessageA(GetCurrentThreadId(), WM_KEYUP, VK_ESCAPE, 0);
    ClipSaveFileCmd(view);
    WaitTasks();
    EXPECT_EQ(saved, bytes());
    // From the menu the file dialog names the file, then the format's
    // save-options dialog runs on its options: Cancel there saves nothing;
    // OK saves with what was chosen in it (run-length packets here).
    qs->qs_flags = savedFlags & ~(u32)QF_PLAYING;
    LoadLibraryA("ZIDEZ.DLL");
    const std::string chosen = std::string(tmp) + "pvclipdlg.tga";
    DeleteFileA(chosen.c_str());
    static std::string typed;
    typed = chosen;
    FileDialogTestSeam = [](HWND dlg, OPENFILENAMEA *) {
        SetDlgItemTextA(dlg, 1152, typed.c_str());
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    };
    const ModalDialogSeamFn savedDialog = ModalDialogSeam;
    ModalDialogSeam = ScriptedDialog;
    DialogsRun.clear();
    Script = [](HWND dlg) { PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0); };
    EXPECT_EQ(2, ClipSaveFileCmd(view));
    EXPECT_EQ((std::vector<int>{ 32153 }), DialogsRun);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(chosen.c_str()));
    Script = [](HWND dlg) {
        CheckRadioButton(dlg, 32113, 32114, 32114);
        SendMessageA(dlg, WM_COMMAND, 32114, 0);
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(1, ClipSaveFileCmd(view));
    WaitTasks();
    FileDialogTestSeam = nullptr;
    ModalDialogSeam = savedDialog;
    Script = nullptr;
    std::ifstream f(chosen, std::ios::binary);
    const std::vector<u8> rle((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    f.close();
    ASSERT_GT(rle.size(), 18u);
    EXPECT_EQ(10, rle[2]) << "a run-length true-colour file";
    DeleteFileA(chosen.c_str());
    qs->qs_flags = savedFlags;
    Boxes.clear();
    DeleteFileA(path.c_str());
}

// File > New filled from the clipboard, as a queue line asks: the new
// canvas is a Paint window, and it puts the frame into Paint mode when it
// becomes the active one.
TEST_F(ClipboardTest, ACanvasFromTheClipboardIsAPaintWindowAndThePaintModeFollows)
{
    ASSERT_NO_FATAL_FAILURE(TakeFromHelper("put24"));
    StopHelper();
    SettingsBlock *s = ThreadSettings() ? ThreadSettings() : MasterSettings;
    const NewImageParams savedParams = s->sb_newImage;
    const u32 savedMode = s->sb_mode;
    vi->vi_windowFlags |= VIWIN_DRAW;
    s->sb_mode = MODE_DRAW;
    QueueState *qs = ThreadQueue();
    const u32 savedFlags = qs->qs_flags;
    qs->qs_flags = (qs->qs_flags | QF_PLAYING) & ~(u32)QF_DIALOG;
    NewImageParams &p = s->sb_newImage;
    p.ni_preset = NI_PRESET_CLIPCOPY;
    p.ni_width = 3;
    p.ni_height = 2;
    p.ni_bitsPerPixel = 32;
    p.ni_bytesPerPixel = 4;
    p.ni_colorModel = COLOR_MODEL_RGB;
    FrameCommand(view, WM_COMMAND, 6000, 0);
    WaitTasks();
    qs->qs_flags = savedFlags;
    HWND made = GetActiveImageWindow();
    ASSERT_NE(nullptr, made);
    EXPECT_NE(child, made);
    VirtualImage *mv = VIRecordFromWindow(made);
    ASSERT_NE(nullptr, mv);
    EXPECT_FALSE(mv->vi_windowFlags & VIWIN_DRAW);
    EXPECT_EQ((u32)MODE_PAINT, s->sb_mode);
    SendMessageA(MdiClientWindow, WM_MDIDESTROY, (WPARAM)made, 0);
    Pump();
    s->sb_newImage = savedParams;
    s->sb_mode = savedMode;
    Boxes.clear();
}

TEST_F(ClipboardTest, TextWithoutATextEntryExplains)
{
    Open(16, 16);
    Helper("puttext");
    EXPECT_EQ(1, SysClipHasText());
    EXPECT_EQ(-4, ClipPasteText(view));
    ASSERT_EQ(1u, Boxes.size());
    EXPECT_NE(std::string::npos, Boxes[0].find("The System Clipboard Contains 'Text'."));
    Boxes.clear();
}

} // namespace
