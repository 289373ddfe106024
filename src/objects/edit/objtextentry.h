// objects/edit/objtextentry.h - interactive text entry: typed characters become glyph
// objects on up to 255 lines, shown as XOR outlines with a caret, until the
// text is finished into one text object (objtextedit.h).
//
// Usage:
//   1. A press of the text tool (with a glyph cache) sets TextEntryActive
//      and calls ObjTextEntryBegin at the object point pressed.
//   2. Character messages go to ObjTextEntryChar, End, Home and the arrow
//      keys to ObjTextEntryKey; a repaint calls ObjTextEntryRedraw.
//   3. The entry ends with ObjTextEntryAddLine, then ObjTextEntryFinish.
// Every handler removes the caret first and draws it again last; glyphs
// and caret are XOR figures, so drawing one twice removes it. Glyph objects
// belong to the line table until the text is finished. User-interface
// thread only; one entry for the whole program.
#pragma once
#include "platform/pvbase.h"
#include "objects/model/objrec.h"

struct VirtualImage;
struct GlyphCacheEntry;

enum {
    TEXT_MAX_LINES = 256,           // the line table
    TEXT_LAST_NEW_LINE = 254,       // Enter works while the last line index is below this
    TEXT_DELETE_FORWARD = -83,      // the dispatcher's translation of Clear
    TEXT_CHAR_BACKSPACE = 8, TEXT_CHAR_ENTER = 13, TEXT_CHAR_ESCAPE = 27,
    TEXT_TOOL = 2109,
};

// The words of a line of the table and of a text record (ObjTextLine).
enum { TL_RESERVED = 0, TL_BASELINE = 1, TL_COUNT = 2 };

extern ObjTextLine TextLines[TEXT_MAX_LINES];
extern i32 TextLastLine;            // index of the last line; the line count once ended
extern i32 TextCurLine;             // the cursor's line
extern i32 TextCursor;              // glyphs before the cursor on that line
extern i32 TextCaretShown;
extern ObjTransform TextEditTransform;   // identity for new text, the object's when re-editing
extern double TextEditSin, TextEditCos;
extern i32 TextKernStep;            // per cent of the width of "M" per Ctrl+arrow
extern i32 TextEntryActiveFlag;     // text is being entered

// A text object is being typed into.
int  TextEntryActive(void);

// Starts new text with its origin at the object point (x, y).
void ObjTextEntryBegin(i32 x, i32 y, VirtualImage *vi);
// One character message (flag ignored): -83 deletes forward, 8 is
// Backspace, 13 Enter, any other code in the font's range adds a glyph.
// Characters arrive unsigned (0..255). Nothing before a glyph cache exists.
int  ObjTextEntryChar(int character, int flag, PvHandle window);
int  ObjTextEntryCharIn(int character, VirtualImage *vi);
// End, Home, Left, Up, Right, Down; with Ctrl, Left and Right kern.
void ObjTextEntryKey(int key, int ctrl, VirtualImage *vi);
// Redraws glyphs and caret inside a window-pixel rectangle (inclusive).
void ObjTextEntryRedraw(const PolyRect *pixels, VirtualImage *vi);
// Hides the caret and turns TextLastLine into the line count.
void ObjTextEntryAddLine(VirtualImage *vi);

// Inner steps, also used by the restyle: a glyph of the cache entry at the
// cursor (0 when it could not be made), a new line at the cursor (0 when
// the table is full), and the caret.
int  ObjTextEntryAddChar(const GlyphCacheEntry *entry, int draw, VirtualImage *vi);
int  ObjTextEntryNewLine(int draw, VirtualImage *vi);
void ObjTextShowCaret(VirtualImage *vi);
void ObjTextDrawCaret(VirtualImage *vi);
void ObjTextCaretPos(i32 *x, i32 *y, VirtualImage *vi);
// XOR outline of one glyph through the edit transform.
void ObjTextDrawGlyph(ObjRecord *glyph, VirtualImage *vi);
// Empties every line of the table (reserved 0, the baseline at y, no
// glyphs), freeing glyphs left on it.
void ObjTextLinesReset(i32 baseline);

// A glyph shows ink: not a space, and a joined glyph has members.
bool ObjTextGlyphVisible(const ObjRecord *glyph);
// Glyphs on a list (the list, not a stored count).
i32  ObjTextListCount(const ObjList *list);

// Derived sizes of the working style, object units.
i32  ObjTextEmWidth(VirtualImage *vi);      // width of "M"
i32  ObjTextTrack(VirtualImage *vi);        // extra space after each glyph
i32  ObjTextPitch(VirtualImage *vi);        // baseline to the next one (negative: down)
// ObjTextScale for a record.
void ObjTextScaleIn(i32 *x, i32 *y, const VirtualImage *vi);
