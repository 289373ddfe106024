// objects/model/textstyle.h - the records that hold a text style: the user's choices
// (TextStyle, in every settings block) and the block a text is set from
// (TextStyleBlock: the choices, the glyph font and the placement). The word
// views stay for the queue's parameter table, which addresses words.
#pragma once
#include "platform/pvbase.h"

enum {
    TEXT_FACE_CHARS = 40, TEXT_GLYPH_FACE_CHARS = 260, TEXT_FONT_FACE_CHARS = 32,
    TEXT_STYLE_WORDS = 17, TEXT_STYLE_BLOCK_WORDS = 104,
    TEXT_ALIGN_LEFT = 28104, TEXT_ALIGN_CENTER = 28105, TEXT_ALIGN_RIGHT = 28106,
    TEXT_FLAG_BOLD = 1, TEXT_FLAG_ITALIC = 2,
};

struct TextStyle {
    union {
        u32 ts_words[TEXT_STYLE_WORDS];
        struct {
            char ts_face[TEXT_FACE_CHARS];  // "(none)": no face chosen yet
            u32 ts_reserved;                // 40; not used by text objects
            i32 ts_pointSize;               // 1..999: full glyph height of the font, points
            i32 ts_width;                   // 1..999: per cent of the font's proportions
            i32 ts_align;                   // TEXT_ALIGN_*
            i32 ts_tracking;                // -250..250
            i32 ts_spacing;                 // -250..250: per cent of the font height
            u32 ts_flags;                   // TEXT_FLAG_*
        };
    };
};
static_assert(sizeof(TextStyle) == TEXT_STYLE_WORDS * 4, "text style is 17 words");

// A Windows LOGFONT's layout, field for field.
struct TextFontRecord {
    i32 tf_height, tf_width, tf_escapement, tf_orientation, tf_weight;
    u8 tf_italic, tf_underline, tf_strikeOut, tf_charSet;
    u8 tf_outPrecision, tf_clipPrecision, tf_quality, tf_pitchAndFamily;
    char tf_faceName[TEXT_FONT_FACE_CHARS];
};
static_assert(sizeof(TextFontRecord) == 60, "font record is 60 bytes");

struct TextStyleBlock {
    union {
        u32 tsb_words[TEXT_STYLE_BLOCK_WORDS];
        struct {
            TextStyle tsb_style;
            char tsb_glyphFace[TEXT_GLYPH_FACE_CHARS];  // face the glyphs came from
            i32 tsb_origin[2];          // object units: where the entry started
            i32 tsb_glyphBox[4];        // glyph units: all glyphs of the font
            u32 tsb_fontRecordSet;      // 1 once a glyph cache was built from the font record
            TextFontRecord tsb_font;    // the font chosen in Text Options
        };
    };
};
static_assert(sizeof(TextStyleBlock) == TEXT_STYLE_BLOCK_WORDS * 4, "style block is 104 words");

// The master copy's defaults: "(none)", 40, 24 points, 100 %, left, 0, 0, 0.
void TextStyleSetDefaults(TextStyle *style);
