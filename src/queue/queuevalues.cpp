// queuevalues.cpp - reading, range-checking, storing and formatting the
// values of one queue parameter.
//
// A parameter's text "NAME=v1,v2,..." is cut into value texts, one per
// value record. Numbers are read into 64 bits and checked against the
// record's 32-bit range before they are narrowed, so nothing wraps. Every
// store goes through memcpy: targets are words of settings records at any
// alignment.
#include "queue/queuetable.h"
#include "queue/queuefiles.h"
#include "queue/queueloop.h"
#include "queue/queuestate.h"
#include "queue/queuetext.h"
#include "rastertools/colorrec.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Cuts the next value text: skips leading delimiters, terminates the text
// at the next delimiter and remembers where to go on (strtok without its
// hidden state).
static char *CutValue(char **next, const char *delimiters)
{
    char *p = *next;
    if (!p)
        return nullptr;
    // A run of delimiters counts as one, so "1,,3" yields 1 and then 3: an empty place between
    // commas does not skip a value record.
    p += std::strspn(p, delimiters);
    if (!*p) {
        *next = p;
        return nullptr;
    }
    char *end = std::strpbrk(p, delimiters);
    if (end) {
        *end = 0;
        *next = end + 1;
    } else {
        *next = p + std::strlen(p);
    }
    return p;
}

static bool IsDoubleKind(u32 kind) { return kind == QV_FLOAT || kind == QV_DOUBLE; }

// Integer text as strtol with base 0 would read it, but in 64 bits on every
// build; text that is no number reads as 0.
static i64 ReadInteger(const char *text)
{
    errno = 0;
    // Base 0 follows the prefix: "0x1F" gives 31 and "010" gives 8. Characters after the number
    // are ignored, and text beyond 64 bits saturates instead of wrapping.
    long long v = std::strtoll(text, nullptr, 0);
    return (i64)v;
}

// Either output pointer may be null. An integer or a loop counter fills both results; plain
// floating-point text leaves the integer 0. While a loop is open, a mark anywhere in the text
// outranks its digits.
void QueueReadNumber(QueueState *qs, u32 kind, i64 *outInt, double *outDouble)
{
    const char *text = qs->qs_cursor ? qs->qs_cursor : "";
    const char numberChar = qs->qs_numberChar[0];
    // Without the test for a zero mark, strchr would find the text's terminator and every number
    // inside a loop would be taken for a counter.
    const char *mark = numberChar ? std::strchr(text, numberChar) : nullptr;
    i64 value;
    double dvalue;
    if (qs->qs_loopDepth >= 0 && mark) {
        // A loop counter: "#" the innermost loop, "#n" n levels out.
        while (*mark == numberChar)
            ++mark;
        i64 n = *mark ? ReadInteger(mark) : 0;
        // A negative level counts by its size, so "#-2" means level 2. Clamping comes before
        // negation because the lowest 64-bit value has no positive counterpart; "#-50" becomes 10.
        if (n < 0)
            n = n < -(i64)QUEUE_LOOP_DEPTH ? (i64)QUEUE_LOOP_DEPTH : -n;
        value = QueueLoopCounter(qs, n);
        dvalue = (double)value;
    } else if (IsDoubleKind(kind)) {
        dvalue = std::atof(text);
        value = 0;
    } else {
        value = ReadInteger(text);
        dvalue = (double)value;
    }
    if (outInt)
        *outInt = value;
    if (outDouble)
        *outDouble = dvalue;
}

static i32 Limit(const QueueValue *v, u32 flag, const i32 *var, i32 field)
{
    // The variable is read at each call, so a limit changed by an earlier line applies to the next
    // value checked.
    return (v->qv_flags & flag) && var ? *var : field;
}

bool QueueCheckRange(i64 value, double dvalue, const QueueValue *v)
{
    if (IsDoubleKind(v->qv_kind))
        return dvalue < v->qv_dmin || dvalue > v->qv_dmax;
    i64 min = Limit(v, QVF_MIN_VAR, v->qv_minVar, v->qv_min);
    i64 max = Limit(v, QVF_MAX_VAR, v->qv_maxVar, v->qv_max);
    // 0xFFFFFFFF arrives as 4294967295 and is compared as -1, so it passes when the minimum allows
    // negative values. In the other integer kinds it stays above any 32-bit maximum and fails.
    if (v->qv_kind == QV_HEX && value > INT32_MAX && value <= (i64)UINT32_MAX)
        value = (i32)(u32)value;         // a hexadecimal word may use all 32 bits
    return value < min || value > max;
}

static i32 DefaultOf(const QueueValue *v)
{
    // The default is not range-checked here; a caller that uses it as an index must check it
    // again.
    return Limit(v, QVF_DEFAULT_VAR, v->qv_defaultVar, v->qv_default);
}

static void StoreBytes(void *target, size_t offset, const void *src, size_t n)
{
    std::memcpy((u8 *)target + offset, src, n);
}

// Replaces one byte of a 32-bit word and keeps the other three: byte 0xAB at shift 8 turns
// 0x11223344 into 0x1122AB44.
static void StoreWordByte(void *target, int shift, u8 byte)
{
    u32 w;
    std::memcpy(&w, target, 4);
    w = (w & ~(0xFFu << shift)) | ((u32)byte << shift);
    std::memcpy(target, &w, 4);
}

// The target must not be null, and the value must already be checked or replaced by the default,
// because the narrowing below drops high bits silently.
static void StoreNumber(const QueueValue *v, i64 value, double dvalue)
{
    void *t = v->qv_target;
    // QueueCheckRange converts only its own copy of a hexadecimal word, so 4294967295 still
    // arrives here; keeping the low 32 bits stores 0xFFFFFFFF.
    i32 i = (i32)(u32)value;
    u8 b = (u8)value;
    switch (v->qv_kind) {
    case QV_FLOAT: { float f = (float)dvalue; StoreBytes(t, 0, &f, 4); break; }
    case QV_DOUBLE: StoreBytes(t, 0, &dvalue, 8); break;
    case QV_INT16: { i16 s = (i16)i; StoreBytes(t, 0, &s, 2); break; }
    case QV_INT8: StoreBytes(t, 0, &b, 1); break;
    case QV_BITS16_23: StoreWordByte(t, 16, b); break;
    case QV_BITS8_15: StoreWordByte(t, 8, b); break;
    case QV_BITS0_7: StoreWordByte(t, 0, b); break;
    case QV_BITS24_31: StoreWordByte(t, 24, b); break;
    case QV_RED: StoreBytes(t, offsetof(ColorRec, cr_red), &b, 1); break;
    case QV_GREEN: StoreBytes(t, offsetof(ColorRec, cr_green), &b, 1); break;
    case QV_BLUE: StoreBytes(t, offsetof(ColorRec, cr_blue), &b, 1); break;
    // The record holds three alpha bytes; writing them together keeps them equal, and FormatOne
    // reads back only cr_alpha.
    case QV_ALPHA:
        StoreBytes(t, offsetof(ColorRec, cr_alpha), &b, 1);
        StoreBytes(t, offsetof(ColorRec, cr_hlsAlpha), &b, 1);
        StoreBytes(t, offsetof(ColorRec, cr_cmykAlpha), &b, 1);
        break;
    case QV_CYAN: StoreBytes(t, offsetof(ColorRec, cr_cyan), &b, 1); break;
    case QV_MAGENTA: StoreBytes(t, offsetof(ColorRec, cr_magenta), &b, 1); break;
    case QV_YELLOW: StoreBytes(t, offsetof(ColorRec, cr_yellow), &b, 1); break;
    case QV_BLACK: StoreBytes(t, offsetof(ColorRec, cr_black), &b, 1); break;
    default: StoreBytes(t, 0, &i, 4); break;   // kinds 0, 1 and 6
    }
}

// The first entry from the record's minimum to maximum that begins with
// text (case ignored); -1 when none does.
static int MatchWord(const QueueValue *v, const char *text, int first, int last)
{
    const QueueEnumEntry *list = (const QueueEnumEntry *)v->qv_list;
    if (!list)
        return -1;
    size_t n = std::strlen(text);
    // Shortened words match, so list order matters: with "LINEAR" ahead of "LINE", the text "LINE"
    // would pick "LINEAR". An entry that begins another one must come first to be reachable.
    for (int i = first; i <= last; ++i)
        if (std::strlen(list[i].qe_name) >= n && QueueTextPrefixNoCase(list[i].qe_name, text, n))
            return i;
    return -1;
}

static bool IsNumberKind(u32 kind)
{
    // QV_LOOKUP is left out although its text is a number, because that number is an index and not
    // the value to store.
    return kind <= QV_DOUBLE || kind == QV_HEX || kind == QV_INT16 ||
           (kind >= QV_BITS16_23 && kind <= QV_BLACK) || kind == QV_INT8;
}

// Reads one value text into one record; returns a parse code.
static int ReadOneValue(QueueState *qs, const QueueValue *v, char *text)
{
    qs->qs_cursor = text;
    u32 kind = v->qv_kind;
    if (IsNumberKind(kind)) {
        i64 value;
        double dvalue;
        QueueReadNumber(qs, kind, &value, &dvalue);
        int code = QP_RUN;
        if (QueueCheckRange(value, dvalue, v)) {
            // A number out of range still stores the default before the error is returned, so the
            // target does not keep its earlier value.
            value = DefaultOf(v);
            dvalue = v->qv_ddefault;
            code = QP_RANGE_ERR;
        }
        if (v->qv_target)
            StoreNumber(v, value, dvalue);
        return code;
    }
    switch (kind) {
    case QV_LOOKUP: {
        i64 index = ReadInteger(text);
        int code = QP_RUN;
        if (index < v->qv_min || index > v->qv_max) {
            index = DefaultOf(v);
            code = QP_RANGE_ERR;
        }
        const i32 *table = (const i32 *)v->qv_list;
        // Checked again because the default may itself lie outside the table; the target then
        // keeps its old value.
        if (v->qv_target && table && index >= v->qv_min && index <= v->qv_max)
            std::memcpy(v->qv_target, &table[index], 4);
        return code;
    }
    case QV_ENUM:
    case QV_ENUM_DOUBLE:
    case QV_ENUM8: {
        // For the word kinds qv_min and qv_max are the first and last list positions to search,
        // not limits on the stored value.
        int i = MatchWord(v, text, v->qv_min, v->qv_max);
        if (i < 0)
            return QP_SYNTAX_ERR;
        const QueueEnumEntry &e = ((const QueueEnumEntry *)v->qv_list)[i];
        if (v->qv_target) {
            if (kind == QV_ENUM_DOUBLE)
                StoreBytes(v->qv_target, 0, &e.qe_double, 8);
            else if (kind == QV_ENUM8) {
                u8 b = (u8)e.qe_value;
                StoreBytes(v->qv_target, 0, &b, 1);
            } else
                StoreBytes(v->qv_target, 0, &e.qe_value, 4);
        }
        return QP_RUN;
    }
    case QV_FLAGPAIR: {
        int i = MatchWord(v, text, 0, 1);
        if (i < 0)
            return QP_SYNTAX_ERR;
        if (v->qv_target) {
            const QueueEnumEntry *pair = (const QueueEnumEntry *)v->qv_list;
            u32 w;
            std::memcpy(&w, v->qv_target, 4);
            // Entry 0 holds a mask that clears, entry 1 the bits to set: with values -5 and 4, a
            // word of 7 becomes 3 through entry 0, and 3 becomes 7 through entry 1.
            w = i == 0 ? (w & (u32)pair[0].qe_value) : (w | (u32)pair[1].qe_value);
            std::memcpy(v->qv_target, &w, 4);
        }
        return QP_RUN;
    }
    case QV_TEXT:
    case QV_TEXT_PTR: {
        char *dst = (char *)v->qv_target;
        // The target here is the address of a char pointer, so the buffer is found at run time; if
        // that pointer is null, the text is read but not stored.
        if (kind == QV_TEXT_PTR && dst)
            std::memcpy(&dst, v->qv_target, sizeof dst);
        u32 pflags = qs->qs_param ? qs->qs_param->qp_flags : 0;
        if (!(pflags & (QPF_MUST_EXIST | QPF_OUTPUT | QPF_PATH))) {
            // Plain text (a caption, a message): copied as written, up to
            // the record's own length rather than a file name's.
            while (*text == '"')
                ++text;
            // A negative length would become a huge size_t, so such a record stores nothing. The
            // buffer needs qv_max + 1 characters.
            if (dst && v->qv_max >= 0)
                QueueTextCopy(dst, text, (size_t)v->qv_max);
            return QP_RUN;
        }
        char name[PV_MAX_PATH];
        int code = QueueReadFileName(qs, name);
        if (code != QP_RUN)
            return code;
        if (dst && v->qv_max >= 0)
            QueueTextCopy(dst, name, (size_t)v->qv_max);
        return QP_RUN;
    }
    default:
        return QP_RUN;      // no such kind: the text is read and ignored
    }
}

// Cuts the text in place and stops at the first failure; values stored before it stay stored, so a
// failed line may have changed some settings.
int QueueParseValues(QueueState *qs)
{
    const QueueParam *param = qs->qs_param;
    if (!param)
        return QP_SYNTAX_ERR;
    QueueSetError(qs, "");
    char *next = qs->qs_cursor;
    for (u32 i = 0; i < param->qp_count; ++i) {
        const QueueValue *v = &param->qp_values[i];
        QueueSetError(qs, param->qp_name);
        // The dots show the position of the value: if the third value of "SIZE=" is 999 and fails,
        // the error text reads "SIZE=...,...,999".
        for (u32 k = 0; k < i; ++k)
            QueueAppendError(qs, "...,");
        bool text = v->qv_kind == QV_TEXT || v->qv_kind == QV_TEXT_PTR;
        // Text ends only at a quote, so commas and equals signs inside it survive; the other kinds
        // end at those as well.
        char *value = CutValue(&next, text ? "\"" : ",=\"");
        if (!value) {
            // A missing optional value leaves its target unchanged. The loop goes on, so a
            // required value after it still reports the blank argument.
            if (v->qv_flags & QVF_OPTIONAL)
                continue;
            return QP_BLANK_ARG;
        }
        QueueAppendError(qs, value);
        int code = ReadOneValue(qs, v, value);
        if (code != QP_RUN)
            return code;
    }
    return QP_RUN;
}

// {============================================================ formatting
static void Append(char *out, size_t outSize, size_t *len, bool *fits, const char *text)
{
    size_t n = std::strlen(text);
    // The 1 counts the terminator. A piece that does not fit is left out whole, and fits is never
    // set back to true, so a shorter piece added later cannot hide the failure.
    if (*len + n + 1 > outSize) {
        *fits = false;
        return;
    }
    std::memcpy(out + *len, text, n + 1);
    *len += n;
}

static const char *WordOf(const QueueValue *v, i32 current, double dcurrent, int first, int last)
{
    const QueueEnumEntry *list = (const QueueEnumEntry *)v->qv_list;
    for (int i = first; list && i <= last; ++i) {
        // Exact comparison of doubles works for values set by a word, since ReadOneValue copies
        // the entry's own qe_double. The 8-bit kind compares low bytes because only that byte was
        // stored: an entry of 300 matches 44.
        bool same = v->qv_kind == QV_ENUM_DOUBLE ? list[i].qe_double == dcurrent
                  : v->qv_kind == QV_ENUM8 ? (u8)list[i].qe_value == (u8)current
                  : list[i].qe_value == current;
        if (same)
            return list[i].qe_name;
    }
    return nullptr;
}

// Bytes of the target that hold an integer of the kind (0: not an integer).
static size_t IntWidth(u32 kind)
{
    switch (kind) {
    case QV_INT8: case QV_ENUM8: return 1;
    case QV_INT16: return 2;
    case QV_INT: case QV_INT_ALT: case QV_HEX: case QV_LOOKUP: case QV_ENUM: case QV_FLAGPAIR:
    case QV_BITS16_23: case QV_BITS8_15: case QV_BITS0_7: case QV_BITS24_31: return 4;
    // An integer kind without a width here would be formatted as 0, because FormatOne would copy
    // none of its bytes.
    default: return 0;
    }
}

static void FormatOne(const QueueValue *v, char *buf, size_t size)
{
    // The text stays empty when there is no target, a null text pointer or no matching word or
    // table entry; the value's place in the line is then blank.
    buf[0] = 0;
    const u8 *t = (const u8 *)v->qv_target;
    if (!t)
        return;
    i32 i = 0;
    double d = 0;
    // Copying only the kind's width avoids reading past a one- or two-byte target. On a
    // little-endian machine the bytes land in the low end of i.
    std::memcpy(&i, t, IntWidth(v->qv_kind));
    switch (v->qv_kind) {
    // Only two decimals are recorded: 1.2345 becomes 1.23, and playing the line back sets 1.23.
    case QV_FLOAT: { float f; std::memcpy(&f, t, 4); std::snprintf(buf, size, "%01.2f", f); break; }
    case QV_DOUBLE: std::memcpy(&d, t, 8); std::snprintf(buf, size, "%01.2f", d); break;
    case QV_TEXT: std::snprintf(buf, size, "\"%s\"", (const char *)t); break;
    case QV_TEXT_PTR: {
        const char *p;
        std::memcpy(&p, t, sizeof p);
        if (p)
            std::snprintf(buf, size, "\"%s\"", p);
        break;
    }
    case QV_HEX: std::snprintf(buf, size, "0x%x", (u32)i); break;
    // The cast restores the sign: the bytes of -1 were copied as 65535. The 8-bit kind below is
    // written unsigned, 0 to 255.
    case QV_INT16: std::snprintf(buf, size, "%d", (int)(i16)i); break;
    case QV_INT8: std::snprintf(buf, size, "%d", (int)(u8)i); break;
    case QV_LOOKUP: {
        const i32 *table = (const i32 *)v->qv_list;
        // Turns the stored value back into its index, which is what the parser expects: with a
        // table of 1, 4, 8 from index 0, a stored 4 is written as "1".
        for (i32 k = v->qv_min; table && k <= v->qv_max; ++k)
            if (table[k] == i) {
                std::snprintf(buf, size, "%d", (int)k);
                break;
            }
        break;
    }
    case QV_ENUM: case QV_ENUM8: case QV_ENUM_DOUBLE: {
        if (v->qv_kind == QV_ENUM_DOUBLE)
            std::memcpy(&d, t, 8);
        const char *w = WordOf(v, i, d, v->qv_min, v->qv_max);
        if (w)
            std::snprintf(buf, size, "%s", w);
        break;
    }
    case QV_FLAGPAIR: {
        const QueueEnumEntry *pair = (const QueueEnumEntry *)v->qv_list;
        // Any one bit of entry 1 found in the word selects its name; otherwise entry 0 is written.
        std::snprintf(buf, size, "%s", ((u32)i & (u32)pair[1].qe_value) ? pair[1].qe_name : pair[0].qe_name);
        break;
    }
    case QV_BITS16_23: std::snprintf(buf, size, "%u", ((u32)i >> 16) & 0xFF); break;
    case QV_BITS8_15: std::snprintf(buf, size, "%u", ((u32)i >> 8) & 0xFF); break;
    case QV_BITS0_7: std::snprintf(buf, size, "%u", (u32)i & 0xFF); break;
    case QV_BITS24_31: std::snprintf(buf, size, "%u", ((u32)i >> 24) & 0xFF); break;
    case QV_RED: std::snprintf(buf, size, "%u", t[offsetof(ColorRec, cr_red)]); break;
    case QV_GREEN: std::snprintf(buf, size, "%u", t[offsetof(ColorRec, cr_green)]); break;
    case QV_BLUE: std::snprintf(buf, size, "%u", t[offsetof(ColorRec, cr_blue)]); break;
    case QV_ALPHA: std::snprintf(buf, size, "%u", t[offsetof(ColorRec, cr_alpha)]); break;
    case QV_CYAN: std::snprintf(buf, size, "%u", t[offsetof(ColorRec, cr_cyan)]); break;
    case QV_MAGENTA: std::snprintf(buf, size, "%u", t[offsetof(ColorRec, cr_magenta)]); break;
    case QV_YELLOW: std::snprintf(buf, size, "%u", t[offsetof(ColorRec, cr_yellow)]); break;
    case QV_BLACK: std::snprintf(buf, size, "%u", t[offsetof(ColorRec, cr_black)]); break;
    default: std::snprintf(buf, size, "%d", (int)i); break;
    }
}

size_t QueueFormatValues(const QueueParam *param, char *out, size_t outSize)
{
    if (!param || !param->qp_count || !outSize)
        return 0;
    size_t len = 0;
    bool fits = true;
    out[0] = 0;
    Append(out, outSize, &len, &fits, param->qp_name);
    for (u32 i = 0; i < param->qp_count && fits; ++i) {
        char value[PV_MAX_PATH + 8];
        FormatOne(&param->qp_values[i], value, sizeof value);
        if (i)
            Append(out, outSize, &len, &fits, ",");
        Append(out, outSize, &len, &fits, value);
    }
    // A partial line could parse as a valid one with values missing, so the result is all or
    // nothing.
    if (!fits) {
        out[0] = 0;
        return 0;
    }
    return len;
}
// }============================================================ formatting
