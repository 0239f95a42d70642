/* Translation of interface texts: English text to the current language's
   text, from the tables of a translation folder read at start-up. */
#ifndef KIV_TRANSLATION_H
#define KIV_TRANSLATION_H

#include <stddef.h>

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* The translation of s, or s itself (null for null). Any thread. */
KIV_EXPORT kiv_symbol *symbol_tr(kiv_symbol *s);
/* gensym of text, translated when a translation is current. */
KIV_EXPORT kiv_symbol *gensym_tr(const char *text);
/* text itself when no translation is current, else the translated (or interned) text. */
KIV_EXPORT const char *str_tr(const char *text);
/* Formats like sprintf. A translated format is used only when its conversions
   equal the English ones in order (and it has no %n); the output is cut to
   the length the English format gives for the same arguments. Returns the
   characters written, or -1. */
KIV_EXPORT int sprintf_tr(char *dst, const char *fmt, ...) KIV_PRINTF(2, 3);
/* As sprintf_tr into size bytes (cut to fit, always NUL-terminated when size > 0). */
KIV_EXPORT int snprintf_tr(char *dst, size_t size, const char *fmt, ...) KIV_PRINTF(3, 4);
/* text when it is empty, holds no white space, '"', '\\', ';' or ',', or is
   already one well-quoted atom; else text in double quotes with '"' and '\\'
   escaped, in a buffer of the calling thread that the next call reuses. */
KIV_EXPORT const char *mayquote(const char *text);
/* Whether two translation names stand for the same language code. */
KIV_EXPORT int translation_codesmatch(kiv_symbol *a, kiv_symbol *b);

/* Start-up: reads the translation the preferences name. A second call does nothing. */
KIV_EXPORT void translation_init(void);
/* Records the new choice in the preferences; takes effect at the next start.
   0, or -1 ("no such translation" posted). */
KIV_EXPORT kiv_err translation_set(kiv_symbol *name);
KIV_EXPORT kiv_symbol *translation_getcurrentname(void);
/* 1 while a translation other than English is in force. */
KIV_EXPORT int translation_iscurrent(void);
/* The first translation folder whose name matches, as its folder-name symbol, or null. */
KIV_EXPORT kiv_symbol *translation_findbyname(kiv_symbol *name);
/* Size of the buffer translation_nativename writes. */
#define KIV_TRANSLATION_NAME_MAX 512
/* The language's name in itself, written into text (KIV_TRANSLATION_NAME_MAX
   bytes; the sized form: size bytes, cut on a whole character): 0, or -1
   with an empty text when the code is unknown. */
KIV_EXPORT kiv_err translation_nativename(const char *code, char *text);
KIV_EXPORT kiv_err translation_nativename_sized(const char *code, char *text, size_t size);
/* The user's language: a new sysmem code text, and its native name written
   into name (KIV_TRANSLATION_NAME_MAX bytes). Either out may be null. */
KIV_EXPORT void translation_userlanguage(char **code, char *name);
/* The choices of the Language preference: quoted display forms, blank-separated (new sysmem text). */
KIV_EXPORT char *translation_enumvals(void);
/* Reads one translation file, by name in a folder, into the table (".csv" in
   the name: CSV, else quoted pairs): 0, or -1 when it cannot be read. */
KIV_EXPORT kiv_err translation_loadfile(const char *name, short path);
/* Store the records of a translation file's UTF-8 text in the table. */
KIV_EXPORT void translation_parse_csv(const char *text);
KIV_EXPORT void translation_parse_text(const char *text);
/* The Language preference's getter and setter, and the preferences listener. */
KIV_EXPORT kiv_err translation_prefget(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
KIV_EXPORT kiv_err translation_prefset(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT void translation_prefsevent(kiv_atom_long event, int16_t path);
/* Defines the preference "translation" (the Language choice). */
KIV_EXPORT void translation_definepref(void);

KIV_END_DECLS

#endif
