// colorbar.cpp - the colour bar's arithmetic: how many patches fit, how
// far an arrow scrolls, which patch lies under a click.
#include "shell/colorbar.h"

enum { BAR_ENTRIES = 256 };

i32 PaletteFirstVisible;
i32 PaletteVisibleCount;

i32 PaletteBarFit(i32 *first, i32 boxWidth, i32 h)
{
    if (*first < 0)
        *first = 0;
    if (*first > BAR_ENTRIES - 1)
        *first = BAR_ENTRIES - 1;
    if (h < 1)
        h = 1;
    i32 visible = BAR_ENTRIES - *first;
    while (*first > 0 && visible * h < boxWidth) {
        --*first;
        ++visible;
    }
    // No patch may start at or past the box's right edge: one that did
    // would count as shown while nothing of it is, and the scroll limit
    // would then never bring the last entry into view.
    while (visible > 1 && (visible - 1) * h >= boxWidth)
        --visible;
    return visible;
}

i32 PaletteBarScroll(i32 first, i32 visible, i32 direction, i32 step)
{
    if (direction < 1) {
        first -= step;
        return first < 0 ? 0 : first;
    }
    first += step;
    if (first > BAR_ENTRIES - visible)
        first = BAR_ENTRIES - visible;
    return first < 0 ? 0 : first;
}

i32 PaletteBarIndexAt(i32 first, i32 x, i32 h)
{
    if (h < 1)
        h = 1;
    i32 index = first + (x < 0 ? 0 : x) / h;
    return index > BAR_ENTRIES - 1 ? BAR_ENTRIES - 1 : index;
}
