// toolbartable.h - the toolbar's fixed table of entries and its layout.
//
// ToolbarButtons lists every control the toolbar can show (182 entries,
// indexed 0..181); the layout says which of them it shows, in order. The
// layout lives as text, two hexadecimal digits per table index
// (ToolbarLayout, "-1" for an empty layout), and parsed as a list of
// indexes ended by -1 (ToolbarLayoutList). The text is kept in memory only,
// so every run starts with the default layout.
//
//   ToolbarLayoutRead();       // text -> list (the toolbar's creation)
//   ... ToolbarLayoutList[i] for i < ToolbarLayoutCount ...
//   ToolbarLayoutWrite();      // list -> text (the toolbar's destruction)
#pragma once
#include "platform/pvbase.h"

enum ToolbarKind : u32 {
    TBK_GAP = 0,        // no control: only its width counts
    TBK_PICTURE = 1,    // "Bitmap Button Class"
    TBK_SLIDER = 2,     // "Sliderbar Class"
    TBK_SPIN = 3,       // "Spin Button Class"
    TBK_LIST = 4,       // drop-down list
    TBK_EDIT = 5,       // edit field
};

enum {
    ToolbarButtonCount = 182,
    TOOLBAR_LAYOUT_CHARS = 384,
    TOOLBAR_LAYOUT_MAX = 190,
    TOOLBAR_GROUP_MACRO = 4,
};

// Called with the toolbar's WM_COMMAND before its command goes to the frame.
typedef intptr_t (*ToolbarCommandHookFn)(PvHandle window, u32 message, uintptr_t wParam, intptr_t lParam);
typedef void (*ToolbarCreateHookFn)(int index);

struct ToolbarButton {
    u32 tb_kind;                        // ToolbarKind
    PvHandle tb_window;                 // the control while the toolbar exists
    i32 tb_width, tb_height;            // pixels; the next control starts tb_width further right
    const char *tb_name;                // picture buttons: the bitmap resource; others: the text
    PvHandle tb_sparePicture;           // never filled
    PvHandle tb_picture;                // a macro button's picture from its file, or 0
    ToolbarCreateHookFn tb_createHook;  // after the control is made, or null
    ToolbarCommandHookFn tb_commandHook;
    u32 tb_commandId;                   // sent to the frame
    u32 tb_ignore;                      // non-zero: the control's notifications are ignored
    u32 tb_controlId;                   // the control's child id (= the command id)
    u32 tb_style;                       // extra style of sliders and spin buttons
    u32 tb_group;                       // 4: a macro button
};

extern ToolbarButton ToolbarButtons[ToolbarButtonCount];
extern char ToolbarLayout[TOOLBAR_LAYOUT_CHARS];
extern i32 ToolbarLayoutList[TOOLBAR_LAYOUT_MAX + 1];
extern int ToolbarLayoutCount;

// The layout the program starts with: 19 entries, 6 gaps and 13 buttons.
extern const char ToolbarDefaultLayout[];

// Parses ToolbarLayout into the list: "-1" (at its start) empties it; then
// two characters at a time are read as a hexadecimal number until the text
// ends, a pair is not hexadecimal or 190 pairs are read; values of 182 and
// more are dropped. Returns the count.
int ToolbarLayoutRead(void);
// Writes the list back as two lower-case digits per entry, "-1" when empty.
void ToolbarLayoutWrite(void);
// The sum of the widths of the listed entries.
int ToolbarLayoutWidth(void);
