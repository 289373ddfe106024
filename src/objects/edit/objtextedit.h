// objects/edit/objtextedit.h - text objects: finishing typed text into one text object,
// re-editing one, restyling it with a new style, and taking its style.
//
// Usage:
//   1. ObjTextEntryAddLine, then ObjTextEntryFinish ends an entry: new text
//      becomes one selected text object (one undo step), or one lasso per
//      glyph in an image window; a re-edit is stored back (ObjTextEditCommit).
//   2. ObjTextEditBegin (6115) puts ObjCurrent's glyphs back into the line
//      table, shown through the object's transform, with the object's
//      style as the working one until the commit.
//   3. ObjTextRestyle (2132 after Text Options was confirmed) sets the
//      glyphs again in the style just chosen; ObjTextPickStyle (2144) makes
//      the object's style the current one.
//   4. ObjTextCommand runs the router's text slot by command id.
// A record that holds no line or more than the line table is refused by
// the re-edit and the restyle; counts are taken from the glyph lists.
#pragma once
#include "platform/pvbase.h"
#include "objects/model/objrec.h"

struct VirtualImage;

extern i32 TextReEdit;              // the entry re-edits ObjCurrent
extern i32 TextSavedTool;           // the tool to go back to after a re-edit
extern i32 TextStyleSwapped;        // a re-edit swapped the working style

// Ends text entry (after ObjTextEntryAddLine); lasso 1 in an image
// window's lasso world. 1, or 0 on failure.
int  ObjTextEntryFinish(int lasso, VirtualImage *vi);
// Command 6115: edits ObjCurrent, a text object. 1 when the edit began.
int  ObjTextEditBegin(VirtualImage *vi);
// Stores the re-edited glyphs into ObjCurrent; 1, or 0 when the undo
// checkpoint is refused or memory runs out.
int  ObjTextEditCommit(int restoreTool, VirtualImage *vi);
// Command 2132 once the new style is in the settings and the cache.
int  ObjTextRestyle(VirtualImage *vi);
// Command 2144: the one selected text object's style becomes current.
void ObjTextPickStyle(VirtualImage *vi);
// The router's text commands: 6186 ends the entry, 6106 deletes forward,
// 6115 re-edits, 2132 restyles, 2144 picks the style.
void ObjTextCommand(int id, VirtualImage *vi);

// A text record the line table can hold: 1 to 256 lines.
bool ObjTextRecordUsable(const ObjTextRecord *t);

// Breaks ObjCurrent, a text object, into its visible glyphs (lasso 1:
// they stay unselected). 0 on failure.
int  ObjBreakText(int lasso, VirtualImage *vi);
