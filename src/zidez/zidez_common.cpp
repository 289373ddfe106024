// zidez_common.cpp - helpers shared by the controls: parent notification,
// the creating module, the range text and number readers, buddy echo.
#include "zidez/zidez_internal.h"

#include <stdlib.h>
#include <string.h>
#include <math.h>

// Helpers that link a control to its surroundings: the parent it notifies, the module its
// resources come from, and the edit that echoes its value. Notifications are sent, not posted, so
// the parent may destroy the control before the call returns; the result tells the caller whether
// its window, and thus its state, can still be used. Range texts and buddy texts are both read
// with strtod, and non-finite numbers are refused.
bool ZidezNotifyWith(HWND control, WORD code, LPARAM lParam)
{
    HWND parent = GetParent(control);
    if (parent) {
        WORD id = (WORD)GetDlgCtrlID(control);
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), lParam);
    }
    return IsWindow(control) != FALSE;
}

bool ZidezNotify(HWND control, WORD code)
{
    return ZidezNotifyWith(control, code, (LPARAM)control);
}

HINSTANCE ZidezCreatorInstance(HWND hwnd, const CREATESTRUCTA *cs)
{
    if (cs && cs->hInstance)
        return cs->hInstance;
    HWND parent = GetParent(hwnd);
    if (parent) {
        HINSTANCE inst = (HINSTANCE)GetWindowLongPtrA(parent, GWLP_HINSTANCE);
        if (inst)
            return inst;
    }
    return GetModuleHandleA(nullptr);
}

// Answers -1 without a point, so "5" differs from "5.", which gives 0. Counting stops at the first
// non-digit: "1.25e3" gives 2.
static int DecimalsOf(const char *start, const char *end)
{
    const char *dot = (const char *)memchr(start, '.', (size_t)(end - start));
    if (!dot)
        return -1;
    int n = 0;
    for (const char *p = dot + 1; p < end && *p >= '0' && *p <= '9'; ++p)
        ++n;
    return n;
}

// "0 10 0.25 1001" gives minimum 0, maximum 10, step 0.25, two decimals and buddy 1001. Reading
// stops at the first unreadable number, and fields not reached keep the caller's defaults, which
// must therefore be set beforehand.
void ZidezParseRangeText(const char *text, ZidezRangeText *out)
{
    out->rt_count = 0;
    out->rt_decimals = -1;
    if (!text)
        return;
    double values[4] = {};
    const char *p = text;
    while (out->rt_count < 4) {
        char *end = nullptr;
        double v = strtod(p, &end);
        if (end == p || !isfinite(v))
            break;
        // The fourth number is an id, so its digits don't affect the decimals.
        if (out->rt_count < 3) {
            int d = DecimalsOf(p, end);
            if (d > out->rt_decimals)
                out->rt_decimals = d;
        }
        values[out->rt_count++] = v;
        p = end;
    }
    if (out->rt_count >= 1) out->rt_min = values[0];
    if (out->rt_count >= 2) out->rt_max = values[1];
    if (out->rt_count >= 3 && values[2] > 0) out->rt_step = values[2];
    if (out->rt_count >= 4 && values[3] >= 1 && values[3] <= 65535)
        out->rt_buddy = (int)values[3];
    // Keeps the range from being inverted: "10 5" becomes 10 to 10.
    if (out->rt_max < out->rt_min)
        out->rt_max = out->rt_min;
}

bool ZidezParseNumber(const char *text, double *value)
{
    if (!text)
        return false;
    char *end = nullptr;
    double v = strtod(text, &end);
    if (end == text || !isfinite(v))
        return false;
    // strtod skips leading blanks itself; trailing ones are allowed here, but anything else, as in
    // "12x", refuses the text.
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end)
        return false;
    *value = v;
    return true;
}

void ZidezWindowText(HWND hwnd, char *buffer, int size)
{
    buffer[0] = 0;
    if (hwnd)
        GetWindowTextA(hwnd, buffer, size);
}

void ZidezWriteBuddy(HWND buddy, const char *text, double value)
{
    if (!buddy)
        return;
    char now[64];
    ZidezWindowText(buddy, now, sizeof now);
    // Compares numbers, not texts: an edit holding "1.50" is left alone when the value is 1.5.
    double shown;
    if (ZidezParseNumber(now, &shown) && shown == value)
        return;
    SetWindowTextA(buddy, text);
}

HFONT ZidezCreateSmallFont(int height, bool bold)
{
    if (height < 6)
        height = 6;
    LOGFONTA lf = {};
    // A negative height asks for character height, without the internal leading.
    lf.lfHeight = -height;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    lstrcpynA(lf.lfFaceName, "Tahoma", LF_FACESIZE);
    return CreateFontIndirectA(&lf);
}
