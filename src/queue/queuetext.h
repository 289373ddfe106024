// queuetext.h - small text helpers of the queue language: comparisons that
// ignore ASCII case (command words, parameter names and value words are
// matched that way whatever the C library's locale), and bounded copies.
#pragma once
#include "platform/pvbase.h"

// Whole texts equal, case ignored.
bool QueueTextEqualNoCase(const char *a, const char *b);
// The first n characters equal, case ignored (a shorter text compares its
// terminator, so it only matches when both end together).
bool QueueTextPrefixNoCase(const char *a, const char *b, size_t n);
// Copies at most max characters of src and terminates dst (dst holds
// max + 1 characters).
void QueueTextCopy(char *dst, const char *src, size_t max);
