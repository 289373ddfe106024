// queuefiles.cpp - file-name values: wildcard search, '#' numbering from
// the innermost loop counter, '@' list files, and the existence checks.
//
// The substitutions run in a fixed order (wildcards, numbering, list) and
// each rebuilds the name from its four path parts. Each clears its own
// "move on" flags when done, so every line of one loop pass sees the same
// file, number and list line.
#include "queue/queuefiles.h"
#include "queue/queueloop.h"
#include "queue/queuestate.h"
#include "queue/queuetable.h"
#include "queue/queuetext.h"
#include "platform/beep.h"
#include "platform/fileio.h"
#include "platform/findfile.h"
#include "shell/errors.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include <cstdio>
#include <cstring>

// Turns the file-name value at the queue's cursor into a concrete path and checks it where the
// parameter asks for that. QueueReadFileName splits the text into parts, lets the wildcard,
// numbering and list steps replace the parts that hold their marks, joins the parts again and then
// calls QueueCheckFile. The search, the open list file, the last numbered name and the last list
// line live in QueueState, so they carry over from one queue line to the next until a QF_ flag
// restarts or advances them. The beep goes through a pointer so that it can be replaced.
void (*QueueBeepSeam)(u32 frequency, u32 milliseconds) = SysBeep;

// {============================================================ path parts
static bool IsSeparator(char c) { return c == '\\' || c == '/'; }

static void CopyPart(char *dst, const char *from, size_t n)
{
    // A part is cut at 259 characters, so dst must hold PV_MAX_PATH bytes.
    if (n > PV_MAX_PATH - 1)
        n = PV_MAX_PATH - 1;
    std::memcpy(dst, from, n);
    dst[n] = 0;
}

void QueuePathSplit(const char *path, QueuePathParts *parts)
{
    const char *p = path;
    // The folder keeps its last separator and the extension its dot, so the parts joined give the
    // path back: "C:\in\a.b.pcx" splits into "C:", "\in\", "a.b" and ".pcx". The dot is sought
    // only after the last separator, so one in a folder name does not count.
    size_t drive = (p[0] && p[1] == ':') ? 2 : 0;
    CopyPart(parts->pp_drive, p, drive);
    p += drive;
    const char *lastSep = nullptr;
    for (const char *q = p; *q; ++q)
        if (IsSeparator(*q))
            lastSep = q;
    const char *name = lastSep ? lastSep + 1 : p;
    CopyPart(parts->pp_folder, p, (size_t)(name - p));
    const char *dot = std::strrchr(name, '.');
    size_t nameLen = std::strlen(name);
    size_t baseLen = dot ? (size_t)(dot - name) : nameLen;
    CopyPart(parts->pp_base, name, baseLen);
    CopyPart(parts->pp_ext, name + baseLen, nameLen - baseLen);
}

void QueuePathJoin(const QueuePathParts *parts, char *out, size_t outSize)
{
    if (!outSize)
        return;
    out[0] = 0;
    size_t len = 0;
    const char *pieces[4] = { parts->pp_drive, parts->pp_folder, parts->pp_base, parts->pp_ext };
    for (const char *piece : pieces) {
        size_t n = std::strlen(piece);
        // Each piece is cut to the room left, so len never passes outSize - 1 and the subtraction
        // cannot wrap.
        if (len + n > outSize - 1)
            n = outSize - 1 - len;
        std::memcpy(out + len, piece, n);
        len += n;
        out[len] = 0;
    }
}
// }============================================================ path parts

// {============================================================ numbering
void FormatFixedNumber(i64 number, char *buffer, size_t bufferSize, int decimals, int width)
{
    // A width without room for the decimals and their point leaves the buffer as it was.
    if (width < 1 || width - 1 < decimals)
        return;
    char digits[24];
    // Negating as unsigned also works for the lowest i64, whose positive value does not fit an
    // i64.
    u64 magnitude = number < 0 ? (u64)0 - (u64)number : (u64)number;
    int n = std::snprintf(digits, sizeof digits, "%llu", (unsigned long long)magnitude);
    // A number wider than its field extends the text, so the longer of the two decides whether the
    // buffer is large enough.
    size_t need = (size_t)(n > width ? n : width) + 1;
    if (need > bufferSize)
        return;
    std::memset(buffer, 0, (size_t)width + 1);
    if (n < width) {
        std::memset(buffer, ' ', (size_t)(width - n));
        std::memcpy(buffer + (width - n), digits, (size_t)n + 1);
    } else {
        std::memcpy(buffer, digits, (size_t)n + 1);
    }
    // The digits before the point move one place left to make room for it. With width 6 and 2
    // decimals, 1234 goes from "  1234" to " 12.34", and 5 becomes "   .05" once the blanks after
    // the point are zeros.
    if (decimals > 0) {
        int point = width - 1 - decimals;
        std::memmove(buffer, buffer + 1, (size_t)point);
        buffer[point] = '.';
        for (int i = width - decimals; i < width; ++i)
            if (buffer[i] == ' ')
                buffer[i] = '0';
    }
    // The sign takes the last blank, next to the digits: -7 in a field of 4 gives "  -7".
    if (number < 0) {
        char *blank = nullptr;
        for (char *p = buffer; *p; ++p)
            if (*p == ' ')
                blank = p;
        if (blank)
            *blank = '-';
    }
}

// Writes the counter over the run that starts at the first number
// character of part, filling the field's leading blanks.
static void NumberPart(const QueueState *qs, char *part, size_t partSize, i64 counter)
{
    char *mark = std::strchr(part, qs->qs_numberChar[0]);
    if (!mark)
        return;
    // The field runs from the first mark to the end of the part. For "pic###" and counter 7 it is
    // 3 wide and becomes "  7", which a fill character of '0' turns into "pic007".
    int width = (int)std::strlen(mark);
    if (width <= 0 || qs->qs_loopDepth < 0)
        return;
    size_t room = partSize - (size_t)(mark - part);
    FormatFixedNumber(counter, mark, room, 0, width);
    for (char *p = mark; *p == ' '; ++p)
        *p = qs->qs_fillChar[0];
}

void QueueNumberName(QueueState *qs, const char *text)
{
    QueuePathParts parts;
    QueuePathSplit(text, &parts);
    // Base and extension take the same counter; drive and folder are never numbered and are not
    // stored.
    if (qs->qs_numberChar[0]) {
        i64 counter = QueueLoopCounter(qs, 0);
        NumberPart(qs, parts.pp_base, sizeof parts.pp_base, counter);
        NumberPart(qs, parts.pp_ext, sizeof parts.pp_ext, counter);
    }
    size_t b = std::strlen(parts.pp_base), e = std::strlen(parts.pp_ext);
    if (b + e + 1 > sizeof qs->qs_numberedName)
        e = sizeof qs->qs_numberedName - 1 - b;   // cannot happen: b, e < 260
    parts.pp_ext[e] = 0;
    std::memcpy(qs->qs_numberedName, parts.pp_base, b);
    std::memcpy(qs->qs_numberedName + b, parts.pp_ext, e + 1);
}

void QueueFillNumber(QueueState *qs, const char *digits, char *pattern)
{
    const char nc = qs->qs_numberChar[0];
    if (!nc)
        return;
    long i = (long)std::strlen(pattern) - 1;
    long j = (long)std::strlen(digits) - 1;
    // Both texts are read from their right ends, so one stored number serves fields of different
    // lengths: digits "pic007" and pattern "out####" give "out#007", and the loop below fills the
    // last mark. Only marks at the very end of the pattern are replaced.
    while (i >= 0 && j >= 0 && pattern[i] == nc && digits[j] >= '0' && digits[j] <= '9')
        pattern[i--] = digits[j--];
    while (i >= 0 && pattern[i] == nc)
        pattern[i--] = qs->qs_fillChar[0];
}
// }============================================================ numbering

// {============================================================ list files
void QueueCloseFiles(QueueState *qs)
{
    // Handles become null once closed, so a second call does nothing. The flags and the last match
    // are left alone.
    if (qs->qs_findHandle) {
        FindFileClose(qs->qs_findHandle);
        qs->qs_findHandle = nullptr;
    }
    if (qs->qs_listFile) {
        std::fclose((FILE *)qs->qs_listFile);
        qs->qs_listFile = nullptr;
    }
}

// Reads one line of at most max characters into line; the rest of a
// longer line is skipped, the line break and a carriage return before it
// are dropped. False at the end of the file.
static bool ReadLine(FILE *f, char *line, size_t max)
{
    size_t n = 0;
    int c = std::getc(f);
    // Only an end of file met before any character ends the reading; a blank line returns true
    // with an empty text.
    if (c == EOF)
        return false;
    for (; c != EOF && c != '\n'; c = std::getc(f))
        if (n < max)
            line[n++] = (char)c;
    if (n && line[n - 1] == '\r')
        --n;
    line[n] = 0;
    return true;
}

int QueueReadListLine(QueueState *qs)
{
    if (!qs->qs_listFileName[0])
        return QP_RUN;
    // The restart flag is tested here but not cleared; that is left to the caller, and until then
    // each call opens the file anew.
    if ((qs->qs_flags & QF_LIST_RESTART) || !qs->qs_listFile) {
        if (qs->qs_listFile) {
            std::fclose((FILE *)qs->qs_listFile);
            qs->qs_listFile = nullptr;
        }
        FILE *f = std::fopen(qs->qs_listFileName, "r");
        if (!f) {
            SaveLastError(PV_ERR_SYSTEM);
            // With the name emptied, later file names skip the list step instead of failing on the
            // same file again.
            qs->qs_listFileName[0] = 0;
            return QP_PROCESS_ERR;
        }
        qs->qs_listFile = f;
    }
    char line[QUEUE_LIST_LINE_MAX];
    while (ReadLine((FILE *)qs->qs_listFile, line, sizeof line - 1)) {
        // Blank lines are skipped, since an empty qs_listLine means that no line has been read
        // yet.
        if (line[0]) {
            std::memcpy(qs->qs_listLine, line, sizeof qs->qs_listLine);
            return QP_RUN;
        }
    }
    // The end shows only on the read after the last line, and qs_listLine still holds that line.
    qs->qs_flags |= QF_LIST_RESTART;
    std::fclose((FILE *)qs->qs_listFile);
    qs->qs_listFile = nullptr;
    return QP_LIST_END;
}
// }============================================================ list files

// {============================================================ checks
bool QueueCheckFile(const char *name, int mode)
{
    if (!name || !*name) {
        MessageBoxF(nullptr, Msg(MSG_QUEUE_ERROR_CAPTION), PV_MB_ICONEXCLAMATION, "%s",
                    Msg(MSG_QUEUE_NO_FILE_NAME));
        return false;
    }
    // Sharing both ways lets a file pass that another program has open for writing.
    PvFile f = FileOpen(name, FOPEN_READ, FSHARE_READ | FSHARE_WRITE);
    if (f != PV_INVALID_FILE) {
        FileClose(f);
        return true;
    }
    // Mode 0 demands a readable file; any other mode goes on to accept an output file that does
    // not exist yet.
    if (mode == 0) {
        ReportError(SaveLastError(PV_ERR_SYSTEM), name);
        return false;
    }
    // An existing file that cannot be read passes too; it must never be
    // created over (that would empty it) or removed.
    if (FindFileExists(name))
        return true;
    // Prove that the file can be written: create it and remove it again.
    f = FileOpen(name, FOPEN_WRITE | FOPEN_CREATE, 0);
    if (f == PV_INVALID_FILE) {
        ReportError(SaveLastError(PV_ERR_SYSTEM), name);
        return false;
    }
    // The file was opened without sharing, so it is closed before it is deleted.
    FileClose(f);
    FileDelete(name);
    return true;
}
// }============================================================ checks

// {============================================================ reading
static bool HasWildcard(const char *s) { return std::strpbrk(s, "*?") != nullptr; }

// The wildcard step: starts, moves or keeps the search; returns a code.
static int WildcardStep(QueueState *qs, const char *pattern)
{
    // With no flag set and a match at hand, neither branch below runs and the last match stays in
    // use.
    bool noSearchYet = !qs->qs_findHandle && !qs->qs_findData.ff_name[0];
    if ((qs->qs_flags & QF_WILD_RESTART) || noSearchYet) {
        if (qs->qs_findHandle) {
            FindFileClose(qs->qs_findHandle);
            qs->qs_findHandle = nullptr;
        }
        // Cleared first so that a failed search leaves no earlier name behind.
        qs->qs_findData.ff_name[0] = 0;
        PvHandle h = FindFileFirst(pattern, &qs->qs_findData);
        if (!h) {
            SaveLastError(PV_ERR_SYSTEM);
            qs->qs_flags |= QF_WILD_RESTART;
            return QP_PROCESS_ERR;
        }
        qs->qs_findHandle = h;
        // The first match also uses up a pending "next"; otherwise the following line would step
        // on and skip that file.
        qs->qs_flags &= ~(u32)(QF_WILD_RESTART | QF_WILD_NEXT);
    } else if (qs->qs_findHandle && (qs->qs_flags & QF_WILD_NEXT)) {
        if (FindFileNext(qs->qs_findHandle, &qs->qs_findData)) {
            qs->qs_flags &= ~(u32)QF_WILD_NEXT;
        } else {
            FindFileClose(qs->qs_findHandle);
            qs->qs_findHandle = nullptr;
            qs->qs_flags |= QF_WILD_RESTART;
            return QP_LIST_END;
        }
    }
    return QP_RUN;
}

int QueueReadFileName(QueueState *qs, char *name)
{
    const char *text = qs->qs_cursor ? qs->qs_cursor : "";
    while (*text == '"')
        ++text;
    QueueTextCopy(name, text, PV_MAX_PATH - 1);

    u32 pflags = qs->qs_param ? qs->qs_param->qp_flags : 0;
    // Without one of these flags the value is plain text and its marks are kept as typed.
    if (!(pflags & (QPF_MUST_EXIST | QPF_OUTPUT | QPF_PATH)))
        return QP_RUN;

    char written[PV_MAX_PATH];
    // This copy decides which steps run, so a number character in a matched file name does not
    // start numbering by itself.
    QueueTextCopy(written, name, PV_MAX_PATH - 1);
    QueuePathParts parts;
    QueuePathSplit(written, &parts);
    int code = QP_RUN;

    if (HasWildcard(written)) {
        code = WildcardStep(qs, written);
        // Only the parts that hold a wildcard are replaced: "C:\in\*.pcx" matching "CAR.PCX" gives
        // "CAR" with ".pcx" as typed. After an ended or failed search the wildcards stay in the
        // name.
        if (code == QP_RUN) {
            QueuePathParts match;
            QueuePathSplit(qs->qs_findData.ff_name, &match);
            if (HasWildcard(parts.pp_base))
                std::memcpy(parts.pp_base, match.pp_base, sizeof parts.pp_base);
            if (HasWildcard(parts.pp_ext))
                std::memcpy(parts.pp_ext, match.pp_ext, sizeof parts.pp_ext);
        }
    }

    // Numbering keeps the wildcard step's code: an ended search must end
    // the loop even when the name is numbered too, or the loop would start
    // the search again for ever.
    const char nc = qs->qs_numberChar[0];
    if (nc && std::strchr(written, nc)) {
        // Without a flag the stored name is used again, which gives each line of a pass the same
        // number, fitted to its own field.
        if (qs->qs_flags & (QF_NUM_RESTART | QF_NUM_NEXT)) {
            QueueNumberName(qs, written);
            qs->qs_flags &= ~(u32)(QF_NUM_RESTART | QF_NUM_NEXT);
        }
        QueuePathParts numbered;
        QueuePathSplit(qs->qs_numberedName, &numbered);
        if (std::strchr(parts.pp_base, nc))
            QueueFillNumber(qs, numbered.pp_base, parts.pp_base);
        if (std::strchr(parts.pp_ext, nc))
            QueueFillNumber(qs, numbered.pp_ext, parts.pp_ext);
    }

    const char lc = qs->qs_listChar[0];
    if (lc && std::strchr(written, lc) && qs->qs_listFileName[0]) {
        if (qs->qs_flags & (QF_LIST_RESTART | QF_LIST_NEXT) || !qs->qs_listLine[0]) {
            int listCode = QueueReadListLine(qs);
            // Cleared after the read, because QueueReadListLine needs the restart flag; this also
            // drops the one it sets at the end of the list, hence the next step.
            qs->qs_flags &= ~(u32)(QF_LIST_RESTART | QF_LIST_NEXT);
            if (listCode == QP_LIST_END)
                qs->qs_flags |= QF_LIST_RESTART;   // the next use starts the list again
            // An error or end from the wildcard step takes precedence over the list's result.
            if (code == QP_RUN)
                code = listCode;
        }
        QueuePathParts line;
        QueuePathSplit(qs->qs_listLine, &line);
        // A marked part is replaced whole by its counterpart: "C:\out\@.zol" with the list line
        // "D:\in\car.pcx" gives "C:\out\car.zol". The copy takes PV_MAX_PATH bytes, so each part
        // must be an array of that size.
        char *mine[4] = { parts.pp_drive, parts.pp_folder, parts.pp_base, parts.pp_ext };
        const char *theirs[4] = { line.pp_drive, line.pp_folder, line.pp_base, line.pp_ext };
        for (int i = 0; i < 4; ++i)
            if (std::strchr(mine[i], lc))
                std::memcpy(mine[i], theirs[i], PV_MAX_PATH);
    }

    QueuePathJoin(&parts, name, PV_MAX_PATH);

    // The step that failed has already saved the system error, so only its code is reported, with
    // the value as typed.
    if (code == QP_PROCESS_ERR) {
        QueueBeepSeam(500, 125);
        ReportError(PV_ERR_SYSTEM, text);
        return QP_PROCESS_ERR;
    }
    // Returned before the checks, since the name may still hold wildcards and would raise a
    // needless error.
    if (code == QP_LIST_END)
        return QP_LIST_END;
    if ((pflags & QPF_MUST_EXIST) && !QueueCheckFile(name, 0))
        return QP_PROCESS_ERR;
    if ((pflags & QPF_OUTPUT) && !QueueCheckFile(name, 5))
        return QP_PROCESS_ERR;
    return QP_RUN;
}
// }============================================================ reading
