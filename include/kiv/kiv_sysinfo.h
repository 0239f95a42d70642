/* UTF-8 <-> UTF-16 conversions with normalisation to NFC, and what the
   machine and the process are: system name and version, host, memory, the
   program's path, arguments and environment, the user's language. */
#ifndef KIV_SYSINFO_H
#define KIV_SYSINFO_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

struct kiv_atomarray;
struct kiv_dictionary;

/* A new NUL-terminated UTF-16 block (sysmem) of a UTF-8 text, or null;
   outcount (optional) gets the units without the NUL. Malformed UTF-8 gives
   one U+FFFD per bad sequence. */
KIV_EXPORT uint16_t *charset_utf8tounicode_impl(const char *text, kiv_int32 *outcount);
/* A new NUL-terminated UTF-8 block in NFC of len units (0: up to the NUL), or
   null (also for an empty text). A lone surrogate gives U+FFFD. outlen
   (optional) gets the byte length with the NUL. */
KIV_EXPORT char *charset_unicodetoutf8_impl(const uint16_t *text, kiv_int32 len, kiv_int32 *outlen);
/* 1 with a new NFC copy (sysmem) in *out and its size (NUL counted) in
   *outlen when the first len bytes are not all ASCII; else 0. */
KIV_EXPORT int charset_utf8_normalize(const char *text, kiv_int32 len, char **out, kiv_int32 *outlen);

typedef struct kiv_sysversion {
    kiv_int32 major;
    kiv_int32 minor;
    kiv_int32 build;
    kiv_int32 platform;
    char servicepack[128];
    kiv_int32 suitemask;
    kiv_int32 producttype;
} kiv_sysversion;

/* Fills major, minor and build from the running kernel's release. */
KIV_EXPORT void sysinfo_getkernelversion(kiv_sysversion *v);
/* 1 with the system's name and version in buf (256 bytes), 0 when unknown. */
KIV_EXPORT int sysinfo_getwindowsversion(char *buf);
/* Major, minor and build as two-digit BCD in bits 16-23, 8-15 and 0-7. */
KIV_EXPORT kiv_int32 sysinfo_getsysv(void);
/* Fills the three numbers (each optional); returns the build. */
KIV_EXPORT kiv_int32 sysinfo_getsysvers(kiv_int32 *major, kiv_int32 *minor, kiv_int32 *build);
KIV_EXPORT kiv_symbol *sysinfo_getsystemversionsym(void);
/* The program file's full path, or the empty symbol. */
KIV_EXPORT kiv_symbol *sysinfo_getprocessname(void);
/* A new atom array (flag 1: it frees its string objects) of the process's
   arguments without the program path; null when there are none. */
KIV_EXPORT struct kiv_atomarray *sysinfo_getarguments(void);
/* A new dictionary (the caller frees it with object_free) of the process's
   environment in its order: under each name an atom array of the value's
   words and numbers. An entry without "=" is left out, one starting with it
   lands under the empty symbol; of a name given twice the first is kept.
   Text that is not UTF-8 has its bad bytes replaced by U+FFFD. Null when the
   dictionary cannot be made. */
KIV_EXPORT struct kiv_dictionary *sysinfo_gestalt_get_environment(void);
KIV_EXPORT kiv_symbol *sysinfo_gethostname(void);
/* Total physical memory in bytes, 0 when unknown. */
KIV_EXPORT uint64_t sysinfo_getphysicalmemory(void);
/* The user's language as an ISO 639-1 code from LC_ALL, LC_MESSAGES or LANG
   ("en" when none is set or it is "C"/"POSIX"). */
KIV_EXPORT kiv_symbol *sysinfo_getuserlanguage(void);
/* The language's own name for a two-letter code ("de" -> "Deutsch"), or null. */
KIV_EXPORT const char *sysinfo_languagename(const char *code);

KIV_END_DECLS

#endif
