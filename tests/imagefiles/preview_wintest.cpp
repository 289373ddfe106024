// The open dialog's thumbnail in a real picture box: TGA and TIFF files
// read natively, other formats handed to the image-format library, Esc
// ending a preview; the pictures are read back from the box.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <string>
#include <vector>
#include "imagefiles/fmtfile.h"
#include "imagefiles/preview.h"
#include "shell/frame.h"
#include "zidez/zidez.h"

namespace {

std::vector<int> ParentCommands;
LRESULT CALLBACK ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND)
        ParentCommands.push_back(LOWORD(wp));
    return DefWindowProcA(w, m, wp, lp);
}

std::string Data(const char *name)
{
    return std::string(PV_TEST_DATA) + "/codecs/" + name;
}

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppInstance = GetModuleHandleA(nullptr);
        ASSERT_NE(nullptr, LoadLibraryA(ZIDEZ_DLL_NAME));
        ImageFormatsInit();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = AppInstance;
        wc.lpszClassName = "PVPREVIEWPARENT";
        RegisterClassA(&wc);
        parent = CreateWindowA("PVPREVIEWPARENT", "open", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300,
                               nullptr, nullptr, AppInstance, nullptr);
        ASSERT_NE(nullptr, parent);
        box = CreateWindowA(ZCLASS_PICTUREBOX, "", WS_CHILD | WS_VISIBLE, 10, 10, 84, 97, parent,
                            (HMENU)2010, AppInstance, nullptr);
        ASSERT_NE(nullptr, box);
        ParentCommands.clear();
        PreviewSwitch = 1;
    }
    void TearDown() override {
        DestroyWindow(parent);
        UnregisterClassA("PVPREVIEWPARENT", AppInstance);
    }
    // What the box shows, top row first, as 0x00RRGGBB.
    std::vector<u32> Shown() {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = 84;
        bi.bmiHeader.biHeight = -97;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void *bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(dc, dib);
        SendMessageA(box, WM_PRINTCLIENT, (WPARAM)dc, PRF_CLIENT);
        GdiFlush();
        std::vector<u32> out((const u32 *)bits, (const u32 *)bits + 84 * 97);
        for (u32 &p : out)
            p &= 0xFFFFFF;
        SelectObject(dc, old);
        DeleteObject(dib);
        DeleteDC(dc);
        return out;
    }
    HWND parent = nullptr, box = nullptr;
};

u32 WindowColor()
{
    COLORREF c = GetSysColor(COLOR_WINDOW);
    return (u32)GetRValue(c) << 16 | (u32)GetGValue(c) << 8 | GetBValue(c);
}

TEST_F(PreviewTest, TgaAndTiffThumbnailsShowTheSamePicture)
{
    PreviewStart(box, Data("pil-rgb24-bottomup.tga").c_str());
    std::vector<u32> tga = Shown();
    EXPECT_EQ(std::vector<int>{ 2014 }, ParentCommands);   // the dialog hears the end
    PreviewStart(box, Data("pil-rgb24-none.tif").c_str());
    std::vector<u32> tif = Shown();
    EXPECT_TRUE(tga == tif);
    // 13 x 7 grows to 84 x 45 with 26 rows of margin above: the top-left
    // pixel (0, 0) of the file, and the window colour around.
    EXPECT_EQ(WindowColor(), tga[25 * 84]);
    EXPECT_EQ(WindowColor(), tga[71 * 84]);
    // The fixtures' pixel (x, y) is red (x / 3) x 50, green y x 40, blue
    // (x + y) / 2 x 30 (mod 256), y from the top: (0, 0) is black, and
    // (12, 6) at the bottom right is red 200, green 240, blue 270 % 256.
    EXPECT_EQ(0u, tga[26 * 84]);
    EXPECT_EQ(0xC8F00Eu, tga[70 * 84 + 83]);
}

TEST_F(PreviewTest, OtherFormatsGoToTheLibraryAndAnEmptyNameBuildsNothing)
{
    PreviewStart(box, Data("pil-rgb24-bottomup.tga").c_str());
    std::vector<u32> before = Shown();
    // The library stand-in has no thumbnail to give: the box keeps its
    // picture.
    char jpeg[MAX_PATH];
    GetTempPathA(sizeof jpeg, jpeg);
    lstrcatA(jpeg, "preview.jpg");
    FILE *f = std::fopen(jpeg, "wb");
    ASSERT_NE(nullptr, f);
    std::fputs("\xFF\xD8\xFF", f);
    std::fclose(f);
    PreviewStart(box, jpeg);
    EXPECT_TRUE(before == Shown());
    PreviewStart(box, "");
    PreviewStart(box, nullptr);
    EXPECT_TRUE(before == Shown());
    PreviewSwitch = 0;
    PreviewStart(box, Data("pil-grey8-bottomup.tga").c_str());
    EXPECT_TRUE(before == Shown());
    EXPECT_EQ(5u, ParentCommands.size());
    DeleteFileA(jpeg);
}

TEST_F(PreviewTest, EscEndsALargePreviewAndKeepsWhatWasShown)
{
    // 1200 x 900, 24 bits, uncompressed.
    char path[MAX_PATH];
    GetTempPathA(sizeof path, path);
    lstrcatA(path, "large.tga");
    std::vector<unsigned char> file(18, 0);
    file[2] = 2;
    file[12] = 1200 & 0xFF; file[13] = 1200 >> 8;
    file[14] = 900 & 0xFF; file[15] = 900 >> 8;
    file[16] = 24;
    file.resize(18 + 1200 * 900 * 3, 0x80);
    FILE *f = std::fopen(path, "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);

    PreviewStart(box, path);
    std::vector<u32> whole = Shown();
    EXPECT_EQ(0x808080u, whole[48 * 84 + 40]);

    // A fresh box; Esc released before the preview polls.
    DestroyWindow(box);
    box = CreateWindowA(ZCLASS_PICTUREBOX, "", WS_CHILD | WS_VISIBLE, 10, 10, 84, 97, parent,
                        (HMENU)2010, AppInstance, nullptr);
    PostThreadMessageA(GetCurrentThreadId(), WM_KEYUP, VK_ESCAPE, 0xC0000001);
    DWORD start = GetTickCount();
    PreviewStart(box, path);
    EXPECT_LT(GetTickCount() - start, 1000u);
    std::vector<u32> ended = Shown();
    EXPECT_EQ(WindowColor(), ended[48 * 84 + 40]);          // the background stayed
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_KEYUP, WM_KEYUP, PM_NOREMOVE));
    DeleteFileA(path);
}

} // namespace
