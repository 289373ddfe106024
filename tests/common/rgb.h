// rgb.h - a colour given by its RGB bytes and alpha, the other models and
// bytes left zero.
#pragma once
#include "rastertools/colorrec.h"

inline ColorRec Rgb(u8 r, u8 g, u8 b, u8 a = 255)
{
    ColorRec c{};
    c.cr_red = r;
    c.cr_green = g;
    c.cr_blue = b;
    c.cr_alpha = a;
    return c;
}
