// queuetoken.cpp - the tokenizer of queue lines and UnescapeText.
//
// The cursor is per thread (ThreadData), so a line can be taken apart a
// token at a time. Tokens are terminated in place: the text must be a
// writable, terminated string.
#include "queue/queueparse.h"
#include "shell/mem.h"
#include "shell/threaddata.h"
#include <cstring>

char *QueueNextToken(char *start, const char *delimiters)
{
    char *&cursor = ThreadDataGet()->td_queueCursor;
    if (start)
        cursor = start;
    char *p = cursor;
    if (!p || !*p)
        return nullptr;

    // The first quote at or after the cursor and the one that closes it.
    char *open = std::strchr(p, '"');
    char *close = open ? std::strchr(open + 1, '"') : nullptr;

    // Delimiters and runs of quotes before the token are skipped; an empty
    // pair of quotes between blanks makes no (empty) token of its own.
    for (;;) {
        p += std::strspn(p, delimiters);
        if (*p != '"')
            break;
        while (*p == '"')
            ++p;
    }
    if (!*p) {
        cursor = p;
        return nullptr;
    }
    char *token = p;
    char *delim = std::strpbrk(token, delimiters);

    // A quoted stretch keeps its blanks: the token runs to the closing
    // quote when no delimiter comes before the quotes end. A closing quote
    // that lies before the token (an empty pair skipped above) quotes
    // nothing.
    if (open && close && close >= token &&
        (!delim || delim > close || (delim > open && delim < close))) {
        *close = 0;
        cursor = close + 1;
        return token;
    }
    if (!delim) {
        cursor = token + std::strlen(token);
    } else {
        *delim = 0;
        cursor = delim + 1;
    }
    return token;
}

char *UnescapeText(const char *text)
{
    size_t n = std::strlen(text);
    char *copy = (char *)MemAlloc(n + 1);
    if (!copy)
        return nullptr;
    std::memcpy(copy, text, n + 1);
    char *out = copy;
    for (const char *in = copy; *in; ++in) {
        if (*in == '\\' && in[1]) {
            ++in;
            switch (*in) {
            case 'n': case 'N': *out++ = '\n'; break;
            case 't': case 'T': *out++ = '\t'; break;
            default:            *out++ = *in;  break;
            }
        } else {
            *out++ = *in;
        }
    }
    *out = 0;
    return copy;
}
