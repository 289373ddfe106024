// The JPEG quality from where the user and a queue set it to the file,
// under Wine: an image window exported through the export dialog with the
// quality typed into the real "JPEG Quality" dialog, a plain save of the
// JPEG image, and a played queue's FILE:SAVE-AS QUALITY= each write the
// quantisation tables of that quality (and 300 dpi as 300); the dialog
// starts from the quality chosen before; ImageMagick and PIL judge the
// files (tests/imagefiles/judge_jpeg.py) in bin/libout/jpeg-export-*.
#include "common/viewfixture.h"
#include <commdlg.h>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "imagefiles/filecmds.h"
#include "imagefiles/filedlg.h"
#include "imagefiles/filedlgids.h"
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagefiles/saveopts.h"
#include "queue/queuestate.h"
#include "queue/queuestatus.h"
#include "queue/queuestore.h"
#include "shell/cmdids.h"
#include "shell/command.h"
#include "shell/framehelp.h"
#include "shell/menustate.h"
#include "zidez/zidez.h"
#include "jpeg_wintestutil.h"

using namespace jpegtest;

namespace {

// The file dialog's hook types this name.
std::string TypedName;
void TypeName(HWND dlg, OPENFILENAMEA *)
{
    SetDlgItemTextA(dlg, 1152, TypedName.c_str());
    PostMessageA(dlg, WM_COMMAND, IDOK, 0);
}

// The save options run for real; in "JPEG Quality" the quality is typed
// into its field, and the quality the slider started from is noted.
int TypedQuality;
std::vector<int> StartedAt, Templates;
DLGPROC RealProc;
INT_PTR CALLBACK TypingProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    INT_PTR r = RealProc(dlg, msg, wp, lp);
    if (msg == WM_INITDIALOG)
        PostMessageA(dlg, WM_APP, 0, 0);
    else if (msg == WM_APP) {
        const i32 *v = (const i32 *)SendDlgItemMessageA(dlg, IDC_SO_QUALITY, ZSM_GETVALUE, 0, 0);
        StartedAt.push_back(v ? *v : -1);
        SetDlgItemTextA(dlg, IDC_SO_QUALITY_EDIT, std::to_string(TypedQuality).c_str());
        SendMessageA(dlg, WM_COMMAND, IDOK, 0);
    }
    return r;
}
INT_PTR RunTyping(HINSTANCE instance, int templateId, HWND parent, DLGPROC proc, LPARAM param)
{
    Templates.push_back(templateId);
    RealProc = proc;
    return DialogBoxParamA(instance, MAKEINTRESOURCEA(templateId), parent, TypingProc, param);
}

// The program keeps no queue lines, so the test brings a queue store: a
// load takes the lines the test sets; the play's copy of the queue stores
// them line by line.
struct StoredLines { std::vector<std::string> text; std::vector<char *> pointers; };
std::vector<std::string> QueueText;
std::mutex StoreLock;
std::map<QueueState *, StoredLines> Stored;
void Publish(QueueState *qs, StoredLines &l)
{
    l.pointers.clear();
    for (std::string &t : l.text)
        l.pointers.push_back(&t[0]);
    qs->qs_lines = l.pointers.data();
}
int LoadLines(QueueState *qs, const char *, int)
{
    std::lock_guard<std::mutex> hold(StoreLock);
    StoredLines &l = Stored[qs];
    l.text = QueueText;
    Publish(qs, l);
    qs->qs_lineCount = (i32)l.text.size();
    return 0;
}
int StoreLine(QueueState *qs, const char *line, int index, int length)
{
    std::lock_guard<std::mutex> hold(StoreLock);
    StoredLines &l = Stored[qs];
    if (index != (int)l.text.size())
        return 1;
    l.text.emplace_back(line, (size_t)length);
    Publish(qs, l);
    return 0;
}
void FreeLines(QueueState *qs)
{
    std::lock_guard<std::mutex> hold(StoreLock);
    Stored.erase(qs);
    qs->qs_lines = nullptr;
    qs->qs_lineCount = 0;
}
const QueueStoreOps LineStore = { LoadLines, StoreLine, FreeLines };

// B, G, R, A of image pixel (x, y), row 0 the bottom row as the image
// store counts.
u32 Pixel(u32 x, u32 y)
{
    u32 r = 40 + x * 3, g = (x / 6 + y / 5) % 2 ? 200 : 60, b = 30 + y * 4;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

class JpegExportTest : public ImageViewTest {
protected:
    void SetUp() override {
        LoadLibraryA("ZIDEZ.DLL");        // the slider of "JPEG Quality"
        static bool drivers = (ImageFormatsInit(), true);
        (void)drivers;
        FileDialogTestSeam = TypeName;
        ModalDialogSeam = RunTyping;
        jpegIndex = FormatIndexByType(FMT_TYPE_JPEG);
        ASSERT_GE(jpegIndex, 0);
        FormatSaveOptionsGet(jpegIndex, &before);
        StartedAt.clear();
        Templates.clear();
    }
    void TearDown() override {
        FileDialogTestSeam = nullptr;
        ModalDialogSeam = nullptr;
        FormatSaveOptionsPut(jpegIndex, &before);     // the JPEG quality as other tests find it
        ImageViewTest::TearDown();
    }
    // A window of the pixels at 300 dpi.
    void OpenPicture(u32 w, u32 h) {
        Open((int)w, (int)h);
        std::vector<u32> row(w);
        for (u32 y = 0; y < h; y++) {
            for (u32 x = 0; x < w; x++)
                row[x] = Pixel(x, y);
            ASSERT_EQ(0, PutVIRow(child, (const u8 *)row.data(), 0, w - 1, y, 0));
        }
        vi->vi_xResolution = vi->vi_yResolution = 300;
    }
    // The expected R, G, B, top row first, beside the file for the judge.
    void WriteRaw(const std::string &path) {
        std::vector<u8> raw;
        for (u32 y = vi->vi_height; y-- > 0;)
            for (u32 x = 0; x < vi->vi_width; x++) {
                u32 p = Pixel(x, y);
                raw.push_back((u8)(p >> 16));
                raw.push_back((u8)(p >> 8));
                raw.push_back((u8)p);
            }
        PutFile(path + ".raw", raw);
    }
    // The file holds the tables of the quality and 300 dpi.
    void ExpectQuality(const std::string &path, int quality) {
        std::vector<u8> file = FileBytes(path);
        ASSERT_FALSE(file.empty()) << path;
        EXPECT_EQ(WantedDqt(quality, false), Segment(file, 0xDB)) << path;
        Density d = DensityOf(file);
        EXPECT_EQ(1, d.units);
        EXPECT_EQ(300, d.x);
        EXPECT_EQ(300, d.y);
    }
    std::string Name(const char *series, int q) {
        char name[64];
        std::snprintf(name, sizeof name, "\\%s-300dpi-q%03d.jpg", series, q);
        return dir + name;
    }
    std::string dir;                  // this test's files
    int jpegIndex = -1;
    SaveOptions before = {};
};

} // namespace

TEST_F(JpegExportTest, TheQualityTypedInTheDialogReachesTheFile)
{
    dir = FreshFolder("jpeg-export-dialog");
    OpenPicture(56, 40);
    int previous = (int)before.so_words[SO_QUALITY];
    u32 lastSize = 0;
    for (int q : { 1, 10, 50, 75, 90, 100 }) {
        SCOPED_TRACE(q);
        TypedName = Name("dialog", q);
        TypedQuality = q;
        ASSERT_EQ(1, ExportImageCommand(view, CMD_FILE_SAVE_AS));
        ASSERT_EQ(std::vector<int>{ IDD_SAVE_JPEG }, Templates);
        Templates.clear();
        // The dialog started from the quality chosen the time before.
        ASSERT_EQ(1u, StartedAt.size());
        EXPECT_EQ(previous, StartedAt[0]);
        StartedAt.clear();
        previous = q;
        ExpectQuality(TypedName, q);
        WriteRaw(TypedName);
        u32 size = (u32)FileBytes(TypedName).size();
        EXPECT_GT(size, lastSize);
        lastSize = size;
    }
    // A plain save of the JPEG image asks for the quality again and
    // rewrites its file with it.
    EXPECT_STREQ(TypedName.c_str(), vi->vi_path);
    TypedQuality = 20;
    ASSERT_EQ(1, ExportImageCommand(view, CMD_FILE_SAVE));
    EXPECT_EQ(std::vector<int>{ 100 }, StartedAt);
    ExpectQuality(vi->vi_path, 20);
    // The judge takes it under a name of its quality.
    std::string bak = TypedName.substr(0, TypedName.size() - 3) + "BAK";
    DeleteFileA(bak.c_str());
    DeleteFileA((TypedName + ".raw").c_str());
    ASSERT_TRUE(MoveFileExA(TypedName.c_str(), Name("save", 20).c_str(), MOVEFILE_REPLACE_EXISTING));
    WriteRaw(Name("save", 20));

    bool skipped = false;
    std::string said = JudgeFolder(dir, &skipped);
    if (skipped)
        GTEST_SKIP() << "no python3 and ImageMagick of the host beside this system";
    EXPECT_EQ("", said);
}

TEST_F(JpegExportTest, AQueuesQualityReachesTheFile)
{
    dir = FreshFolder("jpeg-export-queue");
    OpenPicture(48, 36);
    QueueText.clear();
    for (int q : { 5, 60, 95 }) {
        QueueText.push_back("FILE:SAVE-AS FILENAME=" + Name("queue", q) + " QUALITY=" + std::to_string(q));
    }
    QueueStoreSeam = &LineStore;
    QueueState *qs = ThreadQueue();
    QueueFreeLines(qs);
    ASSERT_EQ(0, QueueLoadFile(qs, "lines", 0));
    FrameCommand(view, WM_COMMAND, MAKEWPARAM(CMD_QUEUE_PLAY, 0), 0);
    DWORD start = GetTickCount();
    while (QueueAnyRunning() && GetTickCount() - start < 30000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        Pump();
    }
    EXPECT_FALSE(QueueAnyRunning());
    QueueFreeLines(qs);
    QueueStoreSeam = &QueueEmptyStore;
    EXPECT_TRUE(Templates.empty());                   // a queue without [DIALOG] asks nothing
    for (int q : { 5, 60, 95 }) {
        SCOPED_TRACE(q);
        ExpectQuality(Name("queue", q), q);
        WriteRaw(Name("queue", q));
    }
    bool skipped = false;
    std::string said = JudgeFolder(dir, &skipped);
    if (skipped)
        GTEST_SKIP() << "no python3 and ImageMagick of the host beside this system";
    EXPECT_EQ("", said);
}
