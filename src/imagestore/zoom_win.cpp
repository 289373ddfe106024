// zoom_win.cpp - zoom and scrolling of image views.
#include "imagestore/zoom.h"
#include "imagestore/vimage.h"

void ZoomBuildMenu(HWND, HMENU) {}
int  ImageWndScroll(HWND, UINT, int, int) { return 0; }

// A bar is shown while the zoomed image is larger than the view.
int SetImageHScroll(HWND view, VirtualImage *vi)
{
    bool show = vi->vi_origin.x < 0 || vi->vi_extent.x > vi->vi_viewRight;
    ShowScrollBar(view, SB_HORZ, show);
    vi->vi_viewFlags = show ? (vi->vi_viewFlags | VIVIEW_HSCROLL) : (vi->vi_viewFlags & ~VIVIEW_HSCROLL);
    return show ? 1 : 0;
}

int SetImageVScroll(HWND view, VirtualImage *vi)
{
    bool show = vi->vi_origin.y < 0 || vi->vi_extent.y > vi->vi_viewTop;
    ShowScrollBar(view, SB_VERT, show);
    vi->vi_viewFlags = show ? (vi->vi_viewFlags | VIVIEW_VSCROLL) : (vi->vi_viewFlags & ~VIVIEW_VSCROLL);
    return show ? 1 : 0;
}

int ZoomToolProc(HWND, UINT, WPARAM, LPARAM) { return 1; }
int ScrollToolProc(HWND, UINT, WPARAM, LPARAM) { return 1; }
