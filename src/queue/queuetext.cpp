// queuetext.cpp - case-blind comparisons and bounded copies.
#include "queue/queuetext.h"
#include <cstring>

// Compares and copies terminated strings byte by byte, folding only a to z, so accented letters
// must match exactly.
static int Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

bool QueueTextEqualNoCase(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        if (Upper((unsigned char)*a) != Upper((unsigned char)*b))
            return false;
        if (!*a)
            return true;
    }
}

bool QueueTextPrefixNoCase(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (Upper((unsigned char)a[i]) != Upper((unsigned char)b[i]))
            return false;
        // The characters were just found equal, so both texts end here; going on would read past
        // their terminators.
        if (!a[i])
            return true;
    }
    return true;
}

void QueueTextCopy(char *dst, const char *src, size_t max)
{
    size_t n = std::strlen(src);
    if (n > max)
        n = max;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}
