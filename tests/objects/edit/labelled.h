// objects/edit/labelled.h - objects of the Arrange tests are told apart by a label in
// their glyph character.
#pragma once
#include <string>
#include "objects/model/objrec.h"
#include "objects/edit/objselect.h"

// Marks the top-level objects of the list with the given labels selected,
// counting them; the last one named is current.
inline void SelectLabelled(ObjList &list, const std::string &labels)
{
    for (char c : labels)
        for (ObjRecord *o = list.ol_head; o; o = o->or_next)
            if (o->or_glyphChar == (u8)c) {
                o->or_selected = 1;
                ObjSelectedCount++;
                ObjCurrent = o;
            }
}
