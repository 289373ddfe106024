// columnbox_win.cpp - the message box of texts laid out as columns: each
// line a label, a run of tabs and a value (the image information box, the
// facts of a file). The system's box expands a tab to a fixed stop of its
// font, so how many tabs a label needs depends on the font (short labels
// fall one stop short), and it measures such lines a few pixels narrower
// than it draws them (the end of the longest value is cut). This box puts
// the labels in one column and the values in a second, each control as
// wide as its text in the box's font, with the icon and the OK button of a
// message box.
#include "platform/columnbox.h"
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct ColumnLine {
    std::string cl_label;   // without the spaces before its tabs
    std::string cl_value;   // empty for a line without a tab
    bool cl_split;          // the line has a tab
};

struct ColumnBox {
    const char *cb_text;
    const char *cb_caption;
    u32 cb_style;
    HFONT cb_font;
};

std::vector<ColumnLine> SplitColumns(const char *text)
{
    std::vector<ColumnLine> lines;
    const char *p = text;
    while (*p) {
        const char *end = std::strchr(p, '\n');
        if (!end)
            end = p + std::strlen(p);
        const char *tab = (const char *)std::memchr(p, '\t', (size_t)(end - p));
        ColumnLine line;
        line.cl_split = tab != nullptr;
        const char *labelEnd = tab ? tab : end;
        while (labelEnd > p && (labelEnd[-1] == ' ' || labelEnd[-1] == '\r'))
            --labelEnd;
        line.cl_label.assign(p, labelEnd);
        if (tab) {
            const char *value = tab;
            while (value < end && *value == '\t')
                ++value;
            const char *valueEnd = end;
            while (valueEnd > value && valueEnd[-1] == '\r')
                --valueEnd;
            line.cl_value.assign(value, valueEnd);
        }
        lines.push_back(line);
        p = *end ? end + 1 : end;
    }
    return lines;
}

SIZE TextSize(HDC dc, const std::string &s)
{
    RECT r = { 0, 0, 0, 0 };
    DrawTextA(dc, s.empty() ? " " : s.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return { s.empty() ? 0 : r.right, r.bottom };
}

LPCSTR IconOf(u32 style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    }
    return nullptr;
}

HWND AddControl(HWND dlg, const char *cls, const char *text, DWORD style, int id, int x, int y, int w, int h,
                HFONT font)
{
    HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, dlg,
                             (HMENU)(INT_PTR)id, GetModuleHandleA(nullptr), nullptr);
    if (c && font)
        SendMessageA(c, WM_SETFONT, (WPARAM)font, FALSE);
    return c;
}

// Builds the controls and sizes the box around them, centred on its owner.
void LayOut(HWND dlg, ColumnBox *box)
{
    SetWindowTextA(dlg, box->cb_caption ? box->cb_caption : "Error");
    const std::vector<ColumnLine> lines = SplitColumns(box->cb_text);
    HDC dc = GetDC(dlg);
    HGDIOBJ oldFont = SelectObject(dc, box->cb_font ? (HGDIOBJ)box->cb_font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    const int lineH = tm.tmHeight, margin = tm.tmHeight, gap = 2 * tm.tmAveCharWidth;
    int labelW = 0, valueW = 0, wholeW = 0;
    for (const ColumnLine &l : lines) {
        const int w = TextSize(dc, l.cl_label).cx;
        if (l.cl_split) {
            labelW = w > labelW ? w : labelW;
            const int v = TextSize(dc, l.cl_value).cx;
            valueW = v > valueW ? v : valueW;
        } else {
            wholeW = w > wholeW ? w : wholeW;
        }
    }
    const int buttonW = MulDiv(tm.tmAveCharWidth, 50, 4), buttonH = MulDiv(tm.tmHeight, 14, 8);
    const int okTextW = TextSize(dc, "OK").cx + 2 * tm.tmAveCharWidth;
    SelectObject(dc, oldFont);
    ReleaseDC(dlg, dc);

    int x = margin, top = margin, iconBottom = margin;
    if (LPCSTR icon = IconOf(box->cb_style)) {
        const int iw = GetSystemMetrics(SM_CXICON), ih = GetSystemMetrics(SM_CYICON);
        HWND pic = AddControl(dlg, "STATIC", nullptr, SS_ICON, -1, margin, margin, iw, ih, nullptr);
        SendMessageA(pic, STM_SETICON, (WPARAM)LoadIconA(nullptr, icon), 0);
        x = margin + iw + margin;
        iconBottom = margin + ih;
    }
    const int valueX = x + labelW + gap;
    const int columnsW = labelW + valueW > 0 ? labelW + gap + valueW : 0;
    const int textRight = x + (wholeW > columnsW ? wholeW : columnsW);
    int y = top;
    for (const ColumnLine &l : lines) {
        const DWORD ss = SS_LEFTNOWORDWRAP | SS_NOPREFIX;
        if (l.cl_split) {
            AddControl(dlg, "STATIC", l.cl_label.c_str(), ss, -1, x, y, labelW, lineH, box->cb_font);
            AddControl(dlg, "STATIC", l.cl_value.c_str(), ss, -1, valueX, y, valueW, lineH, box->cb_font);
        } else {
            AddControl(dlg, "STATIC", l.cl_label.c_str(), ss, -1, x, y, textRight - x, lineH, box->cb_font);
        }
        y += lineH;
    }
    const int bw = buttonW > okTextW ? buttonW : okTextW;
    int clientW = textRight + margin;
    if (clientW < bw + 2 * margin)
        clientW = bw + 2 * margin;
    const int buttonY = (y > iconBottom ? y : iconBottom) + margin;
    AddControl(dlg, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, (clientW - bw) / 2, buttonY, bw,
               buttonH, box->cb_font);
    const int clientH = buttonY + buttonH + margin;

    RECT r = { 0, 0, clientW, clientH };
    AdjustWindowRectEx(&r, (DWORD)GetWindowLongA(dlg, GWL_STYLE), FALSE, (DWORD)GetWindowLongA(dlg, GWL_EXSTYLE));
    const int w = r.right - r.left, h = r.bottom - r.top;
    RECT around;
    HWND owner = GetWindow(dlg, GW_OWNER);
    if (!owner || !GetWindowRect(owner, &around))
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &around, 0);
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    int left = (around.left + around.right - w) / 2, topY = (around.top + around.bottom - h) / 2;
    if (left + w > work.right) left = work.right - w;
    if (topY + h > work.bottom) topY = work.bottom - h;
    if (left < work.left) left = work.left;
    if (topY < work.top) topY = work.top;
    SetWindowPos(dlg, nullptr, left, topY, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK ColumnBoxProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        LayOut(dlg, (ColumnBox *)lp);
        SetFocus(GetDlgItem(dlg, IDOK));
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

} // namespace

int SysColumnBox(PvHandle owner, const char *text, const char *caption, u32 style)
{
    // A template without controls: the box builds them when it opens.
    struct alignas(4) {
        DLGTEMPLATE t;
        WORD menu, windowClass, title;
    } tpl = {};
    tpl.t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    NONCLIENTMETRICSA ncm = {};
    ncm.cbSize = sizeof ncm;
    ColumnBox box = { text ? text : "", caption, style, nullptr };
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0))
        box.cb_font = CreateFontIndirectA(&ncm.lfMessageFont);
    if (style & MB_ICONMASK)
        MessageBeep(style & MB_ICONMASK);
    INT_PTR r = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), &tpl.t, (HWND)owner, ColumnBoxProc, (LPARAM)&box);
    if (box.cb_font)
        DeleteObject(box.cb_font);
    return r == -1 ? 0 : IDOK;
}
