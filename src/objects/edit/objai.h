// objects/edit/objai.h - Illustrator import: the paths and colours of an .AI text file
// become closed or open Bezier objects, grouped, centred on the image,
// placed on the active layer and selected.
//
// Usage:
//   1. ImportAiFile(path, record) for command 6045: wait cursor, AiReadFile,
//      cursor back.
//   2. AiReadFile reads the file line by line (at most 123 characters a
//      line; a longer one is skipped whole), cuts each line into at most 8
//      tokens at blanks and commas, and runs the line's last token as an
//      operator of AiOperators with the tokens just before it as operands.
//      A line with too few operands does nothing; unknown operators and
//      comments ('%') are skipped.
//   3. The path operators fill the node buffer; f F s S b B emit it
//      (AiEmitPath) into the compound list; u ... U join the filled paths
//      between them (AiCloseCompound); a colour change hands them on as
//      they are. At the end AiPlaceImport groups everything.
//   4. AiReadText runs the same reader over text in memory (tests, fuzzing).
//
// Numbers are read by our own code so that both builds agree. Values that
// are not finite count as 0; coordinates are held to +-2^24 object units,
// widths to 1..2^16, colour bytes to 0..255.
//
// User-interface thread only.
#pragma once
#include "platform/pvbase.h"
#include "objects/model/objrec.h"

struct VirtualImage;

enum {
    AI_NODE_BUFFER = 1024,          // nodes of the path being built (1,023 used)
    AI_NODE_LIMIT = AI_NODE_BUFFER - 1,
    AI_LINE_MAX = 124,              // a line reaching this length unended is skipped
    AI_TOKENS_MAX = 8,
    AI_COORD_LIMIT = 1 << 24,       // object units either side of 0
    AI_WIDTH_LIMIT = 1 << 16,
};

// The state of one import.
struct AiState {
    i32 as_bounds[4];               // x0, y0, x1, y1 of every emitted point
    i32 as_boundsSet;               // 0 until the first point
    i32 as_depth;                   // nesting of u ... U
    i32 as_members;                 // filled paths emitted since the compound list was emptied
    double as_scale;                // file units to object units: 32
    i32 as_count;                   // nodes of the path being built
    ColorRec as_stroke;             // starts black, opaque
    ColorRec as_fill;               // starts black, opaque
    i32 as_lineWidth;               // object units, at least 1
    ObjList as_compound;            // emitted paths not yet handed on
    ObjList as_imported;            // objects ready to be grouped
    ObjNode *as_nodes;              // AI_NODE_BUFFER nodes
};

// A line's operands: the tokens before the operator (ao_count of them).
struct AiOperands {
    const char *ao_text[AI_TOKENS_MAX];
    i32 ao_length[AI_TOKENS_MAX];
    i32 ao_count;
};

typedef void (*AiHandler)(const AiOperands *ops, AiState *st, VirtualImage *vi);

// One operator: its name, how many operands it reads, its handler.
struct AiOperator {
    const char *aop_name;
    i32 aop_operands;
    AiHandler aop_handler;
};
// The 24 operators in lookup order (m M l L c C f F s S k K w W b B U u g G
// y Y v V), ended by a null name.
extern const AiOperator AiOperators[];

// Emit modes.
enum { AI_FILL_STROKE = 0, AI_FILL = 1, AI_STROKE = 2 };

// ---- the reader --------------------------------------------------------------------
// 1 when the file was read (also when nothing was imported), 0 when it could
// not be opened (the system error is shown with the path) or memory ran short.
int  ImportAiFile(const char *path, VirtualImage *vi);
int  AiReadFile(const char *path, VirtualImage *vi);
int  AiReadText(const char *text, size_t size, VirtualImage *vi);

void AiInitState(AiState *st);
// Frees the node buffer and every object still in the two lists.
void AiFreeState(AiState *st);
// Runs one line (no end-of-line characters) against the state.
void AiRunLine(const char *line, size_t length, AiState *st, VirtualImage *vi);
// A number token by our own reading: sign, digits, point, digits, exponent;
// what follows is ignored; no digits give 0; a result not finite gives 0.
double AiNumber(const char *text, i32 length);

// ---- the handlers ------------------------------------------------------------------
void AiMoveTo(const AiOperands *ops, AiState *st, VirtualImage *vi);
void AiIgnoreOp(const AiOperands *ops, AiState *st, VirtualImage *vi);
void AiLineTo(const AiOperands *ops, AiState *st, VirtualImage *vi);
void AiCurveC(const AiOperands *ops, AiState *st, VirtualImage *vi);
void AiFill(const AiOperands *ops, AiState *st, VirtualImage *vi);
void AiStroke(const AiOperands *ops, AiState *st, VirtualImage *vi);
void AiCmykFill(const AiOperands *ops, AiState *st, VirtualImage *vi);
void AiCmykStroke(const AiOperands *ops, AiState *st, VirtualImage *vi);
void AiLineWidth(const AiOperands *ops, AiState *st, VirtualImage *vi);
void AiIgnoreW(const AiOperands *ops, AiState *st, VirtualImage *vi);
void AiFillStroke(const AiOperands *ops, AiState *st, VirtualImage *vi);
void AiEndCompound(const AiOperands *ops, AiState *st, VirtualImage *vi);
void AiBeginCompound(const AiOperands *ops, AiState *st, VirtualImage *vi);
void AiGrayFill(const AiOperands *ops, AiState *st, VirtualImage *vi);
void AiGrayStroke(const AiOperands *ops, AiState *st, VirtualImage *vi);
void AiCurveY(const AiOperands *ops, AiState *st, VirtualImage *vi);
void AiCurveV(const AiOperands *ops, AiState *st, VirtualImage *vi);

// ---- objects -----------------------------------------------------------------------
// The path in the node buffer as an object at the end of the compound list
// (a fill needs 3 nodes, a stroke 2). 1, or 0 when nothing was emitted.
int  AiEmitPath(AiState *st, int mode);
// The compound list as one joined object on the imported list. 1, or 0 on
// an allocation failure (the compound list stays).
int  AiCloseCompound(AiState *st, VirtualImage *vi);
// Moves the compound list to the end of the imported list; members := 0.
void AiHandOn(AiState *st);
// Groups the imported list, centres it on the image and, after an undo
// checkpoint, puts it on the active layer as the single selection. 1, or 0
// on an allocation failure or a refused checkpoint (nothing inserted).
int  AiPlaceImport(AiState *st, VirtualImage *vi);

// What placing asks of the Draw-mode selection: clear it before the insert,
// then make the placed group the single selection with its pick frame.
void AiSelectionClear(VirtualImage *vi);
void AiSelectionSet(ObjRecord *group, VirtualImage *vi);
