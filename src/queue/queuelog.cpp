// queuelog.cpp - queue log lines.
#include "queue/queuelog.h"
#include "queue/queuestate.h"
#include "shell/threaddata.h"
#include <cstdio>
#include <cstring>
#include <ctime>

static const char *LocalTimeText(void)
{
    std::time_t now = std::time(nullptr);
    const char *text = std::ctime(&now);
    return text ? text : "";
}

QueueLogClockFn QueueLogClockSeam = LocalTimeText;

int QueueLog(QueueState *qs, int count, ...)
{
    va_list texts;
    va_start(texts, count);
    int r = QueueLogV(qs, count, texts);
    va_end(texts);
    return r;
}

int QueueLogV(QueueState *qs, int count, va_list texts)
{
    if (!qs)
        return 0;
    char *buffer = ThreadDataGet()->td_queueLog;
    const size_t size = THREAD_QUEUELOG_MAX;
    int len = std::snprintf(buffer, size, "(%d) ", (int)qs->qs_currentLine);
    if (len < 0)
        len = 0;
    size_t used = (size_t)len;
    auto append = [&](const char *text) -> bool {
        size_t n = std::strlen(text);
        if (used + n >= size)
            return false;
        std::memcpy(buffer + used, text, n + 1);
        used += n;
        return true;
    };
    if (qs->qs_flags & QF_TIMESTAMP) {
        append(QueueLogClockSeam());
        append(": ");
    }
    append("\"");
    bool first = true;
    bool room = true;
    for (int i = 0; i < count; ++i) {
        const char *text = va_arg(texts, const char *);
        if (!text || !room)
            continue;
        // A text that would fill the buffer is left out, and so are the
        // ones after it; the closing quote still fits (reserved below).
        size_t n = std::strlen(text) + (first ? 0 : 1);
        if (used + n + 2 >= size) {
            room = false;
            continue;
        }
        if (!first)
            append(" ");
        append(text);
        first = false;
    }
    for (size_t i = 0; i < used; ++i)
        if (buffer[i] == '\n' || buffer[i] == '\r')
            buffer[i] = ' ';
    // The quote and line break always end the line (the texts above
    // stopped two characters short of the end).
    if (used + 2 >= size)
        used = size - 3;
    buffer[used++] = '"';
    buffer[used++] = '\n';
    buffer[used] = 0;
    QueueSetError(qs, buffer);
    if (!qs->qs_logFileName[0])
        return 0;
    std::FILE *f = std::fopen(qs->qs_logFileName, "a");
    bool ok = f != nullptr;
    if (f) {
        ok = std::fputs(buffer, f) >= 0;
        ok = std::fclose(f) == 0 && ok;
    }
    if (ok)
        return 0;
    qs->qs_logFileName[0] = 0;
    qs->qs_flags &= ~(u32)(QF_LOGGING | QF_LOG_LINES);
    return QP_PROCESS_ERR;
}
