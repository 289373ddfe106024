// Window placement and path helpers.
#include <gtest/gtest.h>
#include <windows.h>
#include "shell/winplace.h"

namespace {

// Checks three helpers: one places a window by a stored rectangle, one takes the file name off a
// path, one finds a procedure in a module. PlaceWindow also writes to the caller's rectangle, so
// the result of one call can be passed to a later one.
TEST(PlaceWindow, EmptyRectCentresAndIsKept)
{
    HWND w = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, w);
    RECT r = {};
    PlaceWindow(w, &r);
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ((sw - 200) / 2, r.left);
    EXPECT_EQ((sh - 100) / 2, r.top);
    EXPECT_EQ(200, r.right - r.left);

    // Moved away first, so that the second call has a position to restore.
    MoveWindow(w, 5, 5, 200, 100, FALSE);
    RECT again = r;
    PlaceWindow(w, &again);
    EXPECT_TRUE(EqualRect(&r, &again));
    RECT now;
    GetWindowRect(w, &now);
    EXPECT_TRUE(EqualRect(&r, &now));

    // A rectangle off the bottom-right edge is not used.
    RECT off = { sw - 5, sh - 5, sw + 195, sh + 95 };
    // A 5 x 5 pixel corner would still be on the screen, yet the window is centred and the
    // rectangle rewritten.
    PlaceWindow(w, &off);
    EXPECT_EQ((sw - 200) / 2, off.left);
    DestroyWindow(w);
}

TEST(FileNameOfPath, Table)
{
    // A drive colon ends the directory part just as either slash does.
    struct { const char *path, *name; } rows[] = {
        { "C:\\images\\cat.tga", "cat.tga" }, { "cat.tga", "cat.tga" }, { "D:cat", "cat" },
        { "dir/sub/x.tif", "x.tif" }, { "C:\\dir\\", "" }, { nullptr, "" },
    };
    for (auto r : rows) {
        char out[MAX_PATH];
        EXPECT_STREQ(r.name, FileNameOfPath(r.path, out)) << (r.path ? r.path : "(null)");
    }
}

TEST(GetModuleProc, FindsLoadedProcedures)
{
    EXPECT_NE(nullptr, GetModuleProc("GDI32.DLL", "CreateDIBSection"));
    EXPECT_EQ(nullptr, GetModuleProc("GDI32.DLL", "NoSuchProcedure"));
    EXPECT_EQ(nullptr, GetModuleProc("NOSUCHMODULE.DLL", "X"));
}

} // namespace
