// Object files of a real Draw window: saved and reopened identical, merged,
// opened into a new window of the file's size and canvas, embedded bitmap
// files extracted into the temp folder and removed at exit, a damaged file
// refused with the window unchanged, a failed save keeping the old file.
#include <gtest/gtest.h>
#include "common/viewfixture.h"
#include "common/objfixture.h"
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include "objects/render/objdisp.h"
#include "objects/edit/objdrawimage.h"
#include "objects/edit/objfile.h"
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmttable.h"
#include "objects/render/objfills.h"
#include "objects/model/objio.h"
#include "objects/edit/objquery.h"
#include "objects/model/objrec.h"
#include "objects/edit/objrouter.h"
#include "objects/edit/objselect.h"
#include "objects/edit/objstartup.h"
#include "objects/model/layertable.h"
#include "shell/config.h"
#include "shell/errors.h"

namespace {

// Fixture that runs the tests inside a folder of their own under the temp path. SetUp makes that
// folder the current directory, and TearDown destroys the windows listed in made before the base
// class tears down. The folder and its files are left on disk, so a test must not assume that a
// file it names is absent at the start.
class ObjFileWinTest : public ImageViewTest {
protected:
    void SetUp() override {
        // The static initialiser registers the image formats once per process, at the first SetUp;
        // the stored value itself means nothing.
        static bool drivers = (ImageFormatsInit(), true);
        (void)drivers;
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        folder = std::string(dir) + "pvobjfile";
        CreateDirectoryA(folder.c_str(), nullptr);
        // The buffer is free for reuse here, because folder already holds its own copy of the temp
        // path.
        GetCurrentDirectoryA(sizeof dir, dir);
        savedCurrent = dir;
        SetCurrentDirectoryA(folder.c_str());
        // Cleared for each test, since the setting is global and a fatal assertion while it is 1
        // would carry it into the next test.
        SaveBitmapsWithObjects = 0;
    }
    void TearDown() override {
        // The MDI client destroys child frames, so the message carries the parent of the view
        // window. The pointers are read here, so a test must not close a listed window itself.
        for (VirtualImage *w : made)
            SendMessageA(MdiClientWindow, WM_MDIDESTROY, (WPARAM)GetParent((HWND)w->vi_viewWindow), 0);
        SetCurrentDirectoryA(savedCurrent.c_str());
        ImageViewTest::TearDown();
    }

    // Makes a Draw window whose canvas is (red, 40, 0), filling the other colour models from RGB
    // first. On failure it records a non-fatal error and returns null, so callers assert the
    // result before using it.
    VirtualImage *Draw(i32 w, i32 h, u8 red) {
        ColorRec c = {};
        c.cr_red = red;
        c.cr_green = 40;
        c.cr_alpha = 255;
        ColorRecSyncModels(&c, COLOR_SYNC_FROM_RGB);
        VirtualImage *v = CreateDrawImage(w, h, &c, 1);
        EXPECT_NE(nullptr, v);
        if (v)
            made.push_back(v);
        Pump();
        return v;
    }

    std::string folder, savedCurrent;
    // Draw adds its windows itself; a window that ObjReadFile creates has to be added by the test.
    std::vector<VirtualImage *> made;
};

// Returns an empty vector for a missing file as well as for an empty one, so a check for non-empty
// bytes also proves that the file exists.
std::vector<u8> Bytes(const std::string &path)
{
    // Binary mode matters: text mode would turn CR LF into LF and stop at a Ctrl+Z byte, hiding
    // differences between files.
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Put(const std::string &path, const std::string &text)
{
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // caller opens it. The string's own length is used, so zero bytes are written too.
    std::ofstream(path, std::ios::binary) << text;
}

// A 2 x 2 uncompressed 32-bit TGA that the fill table can open.
void PutTga(const std::string &path)
{
    // The header is 18 bytes: type 2 at byte 2, the low bytes of width and height at 12 and 14,
    // the depth at 16 and 8 alpha bits at 17. Four pixels in blue, green, red, alpha order follow,
    // making 18 + 16 = 34 bytes.
    std::string b(18, '\0');
    b[2] = 2;
    b[12] = 2;
    b[14] = 2;
    b[16] = 32;
    b[17] = 8;
    for (int i = 0; i < 4; i++) b += std::string("\x20\x40\x60\xFF", 4);
    Put(path, b);
}

// The file keeps colours with alpha 255 only: new objects' zero colours
// get theirs.
void Opaque(ObjAttributes *a)
{
    // The alpha is stored once per colour model, so all three copies are set together.
    for (ColorRec *c : { &a->oa_reservedColour, &a->oa_shadowColour, &a->oa_edgeColour })
        c->cr_alpha = c->cr_hlsAlpha = c->cr_cmykAlpha = 255;
    for (ObjGradientPoint &p : a->oa_points)
        p.gp_colour.cr_alpha = p.gp_colour.cr_hlsAlpha = p.gp_colour.cr_cmykAlpha = 255;
}

ObjRecord *New(void)
{
    ObjRecord *o = ObjNew();
    Opaque(o->or_attr);
    return o;
}

// Returns an object that belongs to no list yet; the caller appends it to a window or a group.
ObjRecord *Rect(i32 l, i32 t, i32 r, i32 b, i32 layer)
{
    ObjRecord *o = New();
    o->or_kind = OBJ_RECT;
    const ObjRect box = { l, t, r, b };
    ObjSetBoxGeometry(o, &box);
    o->or_layer = layer;
    return o;
}

// Points into the window's world, so vi_objWorld must exist before this or Count is used.
ObjList *Objects(VirtualImage *v) { return &v->vi_objWorld->ow_active.os_objects; }

// Counts top-level objects: what Populate adds counts as 2, although its group has two members of
// its own.
int Count(VirtualImage *v) { return ObjCount(*Objects(v)); }

// lt_active is a position in the layer table while objects store a layer id, hence the
// translation.
i32 ActiveId(VirtualImage *v) { return LayerIdAt(v, LayerTableOf(v)->lt_active); }

// A group of a rectangle and a bitmap-filled closed path, and an oval.
void Populate(VirtualImage *v, const std::string &fillPath)
{
    i32 layer = ActiveId(v);
    ObjRecord *group = New();
    group->or_kind = OBJ_GROUP;
    // The group is given its member list before ObjMembers is used to append to it.
    ObjMembersSet(group);
    ObjListAppend(ObjMembers(group), Rect(-2000, -1000, 3000, 4000, layer));
    ObjRecord *path = New();
    path->or_kind = OBJ_CLOSED_PATH;
    // The nodes repeat their point three times, giving a triangle with corners (0, 0), (5000, 0)
    // and (0, 5000).
    const ObjNode nodes[3] = { { 0, 0, 0, 0, 0, 0, 0 }, { 5000, 0, 5000, 0, 5000, 0, 0 },
                               { 0, 5000, 0, 5000, 0, 5000, 0 } };
    ObjPathSet(path, nodes, 3);
    path->or_attr->oa_fillKind = OBJ_FILL_BITMAP;
    // The bitmap has to be on disk before BitmapFillLoad is given its path.
    PutTga(fillPath);
    path->or_attr->oa_bitmapFill = BitmapFillLoad(fillPath.c_str(), v, 0, 1, FMT_TYPE_TGA, 4, 0);
    path->or_layer = layer;
    // The tests find the filled path as the tail of the group, and the group as the head of the
    // window's list, so this order must be kept.
    ObjListAppend(ObjMembers(group), path);
    group->or_layer = layer;
    ObjListAppend(Objects(v), group);
    ObjRecord *oval = Rect(100, 200, 9000, 8000, layer);
    oval->or_kind = OBJ_OVAL;
    ObjListAppend(Objects(v), oval);
}

TEST_F(ObjFileWinTest, SavedObjectsReopenIdenticalMergeAndOpenIntoANewWindow)
{
    VirtualImage *v = Draw(300, 200, 90);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(300u, v->vi_width);
    EXPECT_TRUE(v->vi_windowFlags & VIWIN_DRAW);
    Populate(v, folder + "\\fill.tga");
    ObjDisplayAll(v, 0);    // the boxes, as the display computes them
    // Set by hand so that the check after the save proves that writing clears it.
    v->vi_windowFlags |= VIWIN_OBJCHANGED;
    std::string first = folder + "\\first.skt", second = folder + "\\second.skt";
    ASSERT_EQ(0, ObjWriteFile(first.c_str(), v, 0));
    EXPECT_FALSE(v->vi_windowFlags & VIWIN_OBJCHANGED);

    // Into a new window: the file's size and canvas; saved again, the same bytes.
    VirtualImage *fresh = nullptr;
    ASSERT_EQ(0, ObjReadFile(first.c_str(), nullptr, 0, 1, &fresh));
    ASSERT_NE(nullptr, fresh);
    made.push_back(fresh);
    EXPECT_EQ(fresh, ObjReadNewWindow);
    EXPECT_EQ(300u, fresh->vi_width);
    EXPECT_EQ(200u, fresh->vi_height);
    EXPECT_EQ(90, fresh->vi_canvasColor.cr_red);
    EXPECT_EQ(2, Count(fresh));
    EXPECT_EQ(first, fresh->vi_objWorld->ow_fileName);
    ASSERT_EQ(0, ObjWriteFile(second.c_str(), fresh, 0));
    std::vector<u8> a = Bytes(first), b = Bytes(second);
    // The sizes must match first, because the loop indexes both vectors up to the size of a.
    // Comparing byte by byte reports the offset of the first difference.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++)
        ASSERT_EQ(a[i], b[i]) << "at " << i;

    // Merge: added after the window's own, selected, on the active layer.
    ASSERT_EQ(0, ObjReadFile(first.c_str(), v, 1, 0, nullptr));
    // The previous read left the new window here, so null shows that a read into an existing
    // window resets it.
    EXPECT_EQ(nullptr, ObjReadNewWindow);
    ASSERT_EQ(4, Count(v));
    ObjRecord *o = Objects(v)->ol_head;
    EXPECT_EQ(0, o->or_selected);
    // Two steps from the head skip the window's own group and oval and reach the merged group.
    o = o->or_next->or_next;
    EXPECT_EQ(1, o->or_selected);
    EXPECT_EQ(ActiveId(v), o->or_layer);
    EXPECT_EQ(OBJ_FILL_BITMAP, ObjMembers(o)->ol_tail->or_attr->oa_fillKind);
    EXPECT_EQ(0, LayerTableOf(v)->lt_active);
    // The merged objects are the selection: Delete removes them, and only them.
    EXPECT_EQ(2, ObjSelectedCount);
    EXPECT_EQ(1, ObjCurrent ? ObjCurrent->or_selected : 0);
    ObjChildProc((HWND)v->vi_viewWindow, WM_COMMAND, 6106, 0);
    ASSERT_EQ(2, Count(v));
    EXPECT_EQ(0, ObjSelectedCount);
    ASSERT_EQ(0, ObjReadFile(first.c_str(), v, 1, 0, nullptr));
    ObjDeselectAll(v);
    for (const ObjRecord *m = Objects(v)->ol_head; m; m = m->or_next)
        EXPECT_EQ(0, m->or_selected);

    // A lasso world merges its lassos selected only under Pick or Nodes.
    v->vi_objWorld->ow_lasso = 1;
    SettingsBlock *settings = ThreadSettings();
    u32 tool = settings->sb_tool;
    // 2101 is a tool under which merged lassos stay unselected; under 2120 they arrive selected.
    settings->sb_tool = 2101;
    ASSERT_EQ(0, ObjReadFile(first.c_str(), v, 1, 0, nullptr));
    EXPECT_EQ(0, Objects(v)->ol_tail->or_selected);
    settings->sb_tool = 2120;
    ASSERT_EQ(0, ObjReadFile(first.c_str(), v, 1, 0, nullptr));
    EXPECT_EQ(1, Objects(v)->ol_tail->or_selected);
    // The settings belong to the thread and outlive this test, so the tool is put back.
    settings->sb_tool = tool;
    v->vi_objWorld->ow_lasso = 0;
    // Two objects were left after Delete, and three merges added two each: 2 + 3 * 2 = 8.
    EXPECT_EQ(8, Count(v));

    // Open: the file's objects replace the window's.
    ASSERT_EQ(0, ObjReadFile(second.c_str(), v, 0, 0, nullptr));
    EXPECT_EQ(2, Count(v));
    EXPECT_EQ(second, v->vi_objWorld->ow_fileName);
    Boxes.clear();
}

TEST_F(ObjFileWinTest, AnOldFileOpensIntoAWhiteWindowOfTheOldSize)
{
    std::string old = folder + "\\old.skt";
    // The explicit length keeps the zero bytes, at which a plain C string would end: three
    // letters, the byte 9 and eight zeros make 12. The expected size and white canvas therefore
    // come from the reader's defaults.
    Put(old, std::string("zoo\x09\0\0\0\0\0\0\0\0", 12));
    VirtualImage *fresh = nullptr;
    ASSERT_EQ(0, ObjReadFile(old.c_str(), nullptr, 0, 1, &fresh));
    ASSERT_NE(nullptr, fresh);
    made.push_back(fresh);
    EXPECT_EQ(1024u, fresh->vi_width);
    EXPECT_EQ(768u, fresh->vi_height);
    EXPECT_EQ(255, fresh->vi_canvasColor.cr_red);
    EXPECT_EQ(255, fresh->vi_canvasColor.cr_blue);
    EXPECT_EQ(0, Count(fresh));
    Boxes.clear();
}

TEST_F(ObjFileWinTest, DamagedFilesAndFailedSavesChangeNothing)
{
    VirtualImage *v = Draw(120, 90, 10);
    ASSERT_NE(nullptr, v);
    Populate(v, folder + "\\fill.tga");
    std::string good = folder + "\\good.skt";
    ASSERT_EQ(0, ObjWriteFile(good.c_str(), v, 0));
    std::vector<u8> saved = Bytes(good);
    int windows = 0;
    // Counts the MDI children before the refused reads; the same count afterwards shows that none
    // left a window behind.
    for (HWND c = GetWindow(MdiClientWindow, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        windows++;

    // A prefix of the file, and a version-10 header of no width.
    std::string bad = folder + "\\bad.skt";
    // The saved file must be at least 300 bytes long for this prefix to be valid.
    std::vector<std::string> damaged = { std::string(saved.begin(), saved.begin() + 300),
                                         std::string(saved.begin(), saved.end()) };
    // Zeroes the width and leaves the rest whole, so this refusal rests on the header, not on
    // missing data.
    damaged[1][4] = damaged[1][5] = 0;
    for (const std::string &content : damaged) {
        Put(bad, content);
        for (int newWindow = 0; newWindow <= 1; newWindow++) {
            Boxes.clear();
            // Starts as a non-null pointer, so the null expected below must have been written by
            // the failed read.
            VirtualImage *got = v;
            EXPECT_EQ(PV_ERR_REPORTED, ObjReadFile(bad.c_str(), v, 0, newWindow, &got));
            EXPECT_EQ(nullptr, got);
            ASSERT_EQ(1u, Boxes.size());
            EXPECT_EQ("Invalid Object File:\n'" + bad + "'", Boxes[0]);
            EXPECT_EQ(2, Count(v));
        }
    }
    int after = 0;
    for (HWND c = GetWindow(MdiClientWindow, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        after++;
    EXPECT_EQ(windows, after);

    // A write that fails half way, and a read-only target: the old file stays.
    ObjListFree(Objects(v));
    ObjWriteFailAfter = 40;
    Boxes.clear();
    EXPECT_EQ(PV_ERR_REPORTED, ObjWriteFile(good.c_str(), v, 0));
    // Switched off before the next save, so that the read-only attribute is what makes that one
    // fail.
    ObjWriteFailAfter = -1;
    EXPECT_EQ(1u, Boxes.size());
    EXPECT_EQ(saved, Bytes(good));
    SetFileAttributesA(good.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(PV_ERR_REPORTED, ObjWriteFile(good.c_str(), v, 0));
    // The file stays in the folder after the test, and a later run has to be able to overwrite it.
    SetFileAttributesA(good.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(saved, Bytes(good));
    WIN32_FIND_DATAA fd;
    // Looks for leftover temporary files named after the target; an invalid handle means none
    // matched.
    HANDLE h = FindFirstFileA((good + ".~pv*").c_str(), &fd);
    EXPECT_EQ(INVALID_HANDLE_VALUE, h);
    if (h != INVALID_HANDLE_VALUE)
        FindClose(h);
    Boxes.clear();
}

TEST_F(ObjFileWinTest, EmbeddedBitmapsAreExtractedIntoTheTempFolderAndRemovedAtExit)
{
    VirtualImage *v = Draw(64, 48, 200);
    ASSERT_NE(nullptr, v);
    // A separate folder keeps the original apart from the extracted copy, and serves later as the
    // other current directory.
    CreateDirectoryA((folder + "\\fills").c_str(), nullptr);
    std::string fill = folder + "\\fills\\brick.tga";
    Populate(v, fill);
    const std::vector<u8> brick = Bytes(fill);
    SaveBitmapsWithObjects = 1;
    std::string file = folder + "\\embed.skt";
    ASSERT_EQ(0, ObjWriteFile(file.c_str(), v, 0));
    SaveBitmapsWithObjects = 0;
    // The third byte marks a file with embedded bitmaps; at() throws on a shorter file instead of
    // reading past its end.
    EXPECT_EQ('b', Bytes(file).at(2));

    ASSERT_EQ(0, ObjReadFile(file.c_str(), v, 0, 0, nullptr));
    std::string extracted = ObjExtractFolder();
    ASSERT_FALSE(extracted.empty());
    // A result of 0 means the path begins with the temp folder under the current directory that
    // SetUp chose.
    EXPECT_EQ(0u, extracted.find(folder + "\\temp"));
    EXPECT_EQ(brick, Bytes(extracted + "\\brick.tga"));
    // The fill now uses the extracted copy, marked temporary.
    ObjRecord *path = ObjMembers(Objects(v)->ol_head)->ol_tail;
    char where[PV_MAX_PATH];
    i32 p1, p2;
    u32 flags;
    ASSERT_EQ(1, BitmapFillEntryGet(path->or_attr->oa_bitmapFill, where, &p1, &p2, &flags));
    EXPECT_EQ(extracted + "\\brick.tga", where);
    EXPECT_EQ(FMT_TYPE_TGA, p1);
    EXPECT_EQ(BITMAP_FILL_TEMPORARY, flags);

    // A second read from another current folder reuses the same folder.
    SetCurrentDirectoryA((folder + "\\fills").c_str());
    ASSERT_EQ(0, ObjReadFile(file.c_str(), v, 1, 0, nullptr));
    EXPECT_EQ(extracted, ObjExtractFolder());
    EXPECT_EQ(4, Count(v));

    // An embedded name that Windows opens as a device, or as a stream of
    // a file, refuses the file before anything is created.
    std::vector<u8> bytes = Bytes(file);
    // The embedded path starts at byte 29 and is treated as 260 bytes long. It is zeroed before
    // the name is copied in, so the name is terminated and no tail of the old path remains.
    const size_t pathField = 25 + 4;
    // Windows ignores case, an extension and trailing spaces or dots when it matches device names,
    // so the first three names cover those forms; the colon in the last one names a stream.
    for (const char *name : { "C:\\fills\\NUL.tga", "aux", "Com1 .bmp.", "brick.tga:hidden" }) {
        SCOPED_TRACE(name);
        std::vector<u8> b = bytes;
        std::fill(b.begin() + pathField, b.begin() + pathField + 260, 0);
        std::memcpy(&b[pathField], name, std::strlen(name));
        std::string device = folder + "\\device.skt";
        Put(device, std::string(b.begin(), b.end()));
        Boxes.clear();
        EXPECT_EQ(PV_ERR_REPORTED, ObjReadFile(device.c_str(), v, 1, 0, nullptr));
        ASSERT_EQ(1u, Boxes.size());
        EXPECT_EQ("Invalid Object File:\n'" + device + "'", Boxes[0]);
        // These reads merge, so a file that got through would raise the count from 4 to 6.
        EXPECT_EQ(4, Count(v));
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((extracted + "\\brick.tga:hidden").c_str()));

    // Called directly to check the exit cleanup: the extracted copy and its folder go, while the
    // original bitmap, which is not temporary, stays.
    ObjTempCleanup();
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((extracted + "\\brick.tga").c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(extracted.c_str()));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(fill.c_str()));
    Boxes.clear();
}

TEST_F(ObjFileWinTest, LassoFilesSaveLoadAndMergeThroughTheRouter)
{
    // The command table is global, so it is copied before ObjStartup and restored at the end for
    // the tests that follow.
    const ObjCommandOps saved = ObjOps;
    ObjStartup();
    Open(120, 90);
    vi->vi_windowFlags |= VIWIN_ACTIVE;
    ASSERT_FALSE(vi->vi_windowFlags & VIWIN_DRAW);
    SettingsBlock *s = ThreadSettings() ? ThreadSettings() : MasterSettings;
    const std::string lassos = folder + "\\lassos.skt";
    lstrcpynA(s->sb_lassoFile, lassos.c_str(), PV_MAX_PATH);
    // A lasso file from an earlier run would otherwise satisfy the non-empty check even if the
    // save did nothing.
    DeleteFileA(lassos.c_str());
    // Calls the window procedure directly instead of posting, so the effect can be checked on the
    // next line.
    auto command = [&](int id) { ObjChildProc(view, WM_COMMAND, (WPARAM)id, 0); };
    // A rectangle lasso by the mouse, selected and saved to the lasso file.
    command(2108);
    // Drags from (20, 20) to (70, 60), which leaves one lasso 50 wide and 40 high in client
    // pixels.
    ObjChildProc(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    ObjChildProc(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(70, 60));
    ObjChildProc(view, WM_LBUTTONUP, 0, MAKELPARAM(70, 60));
    ASSERT_NE(nullptr, vi->vi_objWorld);
    ASSERT_EQ(1, Count(vi));
    // Selects the new lasso before the save command.
    command(6111);
    ASSERT_EQ(1, ObjSelectedCount);
    command(31109);
    EXPECT_FALSE(Bytes(lassos).empty());
    // Load replaces the lassos by the file's, merge adds them.
    command(31106);
    EXPECT_EQ(1, Count(vi));
    command(31108);
    EXPECT_EQ(2, Count(vi));
    ObjDeselectAll(vi);
    command(2120);
    ObjOps = saved;
}

}  // namespace
