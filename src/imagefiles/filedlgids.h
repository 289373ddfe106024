// filedlgids.h - dialog templates and control ids of the image-file
// dialogs (the file dialogs, save options, page and PhotoCD questions).
// Plain #defines: the resource compiler reads this file too.
#pragma once

// Image open and save dialog (common-dialog template).
#define IDD_IMAGE_FILE        2000
#define IDC_PREVIEW_BOX       2010
#define IDC_INFO_BUTTON       2005
#define IDC_PREVIEW_CHECK     2012
#define IDC_PREVIEW_DONE      2014
#define IDC_MASK_GROUP        28204
#define IDC_MASK_NONE         28203
#define IDC_MASK_ALPHA        28205
#define IDC_MASK_MATTE        28206
#define IDC_HELP_BUTTON       6820
#define RES_RWFILE            "RWFILE"

// Multiple Page Image.
#define IDD_IMAGE_PAGE        32160
#define IDC_PAGE_SPIN         32161
#define IDC_PAGE_TEXT         32162

// PhotoCD Options: buttons 32003 to 32008.
#define IDD_PHOTOCD           32000

// Image Save Options layouts.
#define IDD_SAVE_IMAGE        32100
#define IDD_SAVE_TIF          32150
#define IDD_SAVE_PALETTE      32151
#define IDD_SAVE_JPEG         32152
#define IDD_SAVE_TGA          32153
#define IDD_SAVE_GREY         32154
#define IDD_SAVE_KRD          32155
#define IDD_SAVE_CMYK         32156
#define IDC_SO_COMPRESS_NO    32101
#define IDC_SO_COMPRESS_YES   32102
#define IDC_SO_BITS8          32103
#define IDC_SO_BITS16         32104
#define IDC_SO_BITS24         32105
#define IDC_SO_BITS32         32106
#define IDC_SO_GREY           32107
#define IDC_SO_COLOR          32108
#define IDC_SO_DITHER_NONE    32109
#define IDC_SO_DITHER_FIXED   32110
#define IDC_SO_DITHER_DIFFUSE 32111
#define IDC_SO_QUALITY        32112
#define IDC_SO_RLE_NO         32113
#define IDC_SO_RLE_YES        32114
#define IDC_SO_QUALITY_EDIT   32115
#define IDC_SO_GREY_RLE_NO    32116
#define IDC_SO_GREY_RLE_YES   32117
#define IDC_SO_BITS32_CMYK    32118
#define IDC_SO_BITS40         32119
