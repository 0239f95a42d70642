// Number text in the "C" locale, whatever locale the process or a toolkit has set:
// every number in a message, a post or a file goes through these.
#pragma once

#include <cstdarg>
#include <cstddef>

#include <kiv/kiv_export.h>

// vsnprintf under the "C" locale; same result and cut as vsnprintf.
int kiv_vsnprintf_c(char *buf, size_t size, const char *fmt, va_list ap);
int kiv_snprintf_c(char *buf, size_t size, const char *fmt, ...) KIV_PRINTF(3, 4);
// strtod / strtof under the "C" locale.
double kiv_strtod_c(const char *s, char **end);
float kiv_strtof_c(const char *s, char **end);
