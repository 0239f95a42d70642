/* Preferences: the application-wide settings kept between runs as
   attributes of the receiver "kiv", the free-form simple preferences and the
   text preference files of the settings folder. */
#ifndef KIV_PREFERENCES_H
#define KIV_PREFERENCES_H

#include "kiv_types.h"

struct kiv_binbuf;
struct kiv_class;
struct kiv_dictionary;

KIV_BEGIN_DECLS

/* Flags of the define operations. */
enum {
    KIV_PREFS_INVISIBLE = 1, /* not listed in the Preferences window */
    KIV_PREFS_NOSAVE = 2     /* never written to the preferences file */
};

/* The user's settings folder as a path id: 0, -1 without a home folder,
   65535 when it is missing and create is 0 or it cannot be made. */
KIV_EXPORT kiv_err preferences_path(const char *name, short create, short *path);
/* The sub-folder name of folder path: 0 with its id; -1 when missing and
   create is 0; else the result of making it. */
KIV_EXPORT kiv_err preferences_subpath(const char *name, short path, short create, short *subpath);

KIV_EXPORT void *preferences_define(const char *name, const char *type, const char *label, const char *style,
                                    const char *category, kiv_atom_long attrflags, kiv_method get, kiv_method set,
                                    kiv_atom_long flags);
KIV_EXPORT void *preferences_defineoption(const char *name, const char *label, const char *category, char *ptr,
                                          kiv_method notify, kiv_atom_long flags);
KIV_EXPORT void *preferences_class_define(struct kiv_class *c, const char *name, const char *type, const char *label,
                                          const char *style, const char *category, kiv_atom_long attrflags,
                                          kiv_method get, kiv_method set, kiv_atom_long flags);
KIV_EXPORT void *preferences_class_defineoption(struct kiv_class *c, const char *name, const char *label,
                                                const char *category, char *ptr, kiv_method notify,
                                                kiv_atom_long flags);

KIV_EXPORT kiv_err preferences_setatoms(kiv_symbol *name, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT kiv_err preferences_getatoms(kiv_symbol *name, kiv_atom_long *ac, kiv_atom **av);
KIV_EXPORT kiv_err preferences_setchar(kiv_symbol *name, signed char v);
KIV_EXPORT kiv_err preferences_setlong(kiv_symbol *name, kiv_int32 v);
KIV_EXPORT kiv_err preferences_setsym(kiv_symbol *name, kiv_symbol *v);
KIV_EXPORT signed char preferences_getchar(kiv_symbol *name);
KIV_EXPORT kiv_atom_long preferences_getlong(kiv_symbol *name);
KIV_EXPORT kiv_symbol *preferences_getsym(kiv_symbol *name);
/* The value the preferences file held at start-up: 0, or -1 when no file was
   read or it had no such key. */
KIV_EXPORT kiv_err preferences_getatomforkey(kiv_symbol *key, kiv_atom *a);
/* A dictionary file of the settings folder, read or written. */
KIV_EXPORT kiv_err preferences_readdictionary(const char *filename, struct kiv_dictionary **d);
KIV_EXPORT kiv_err preferences_writedictionary(struct kiv_dictionary *d, const char *filename);

/* The simple preferences: one dictionary, written back shortly after every change. */
KIV_EXPORT struct kiv_dictionary *simpleprefs_dictionary(void);

/* Text preference files: each line a message, written from a message buffer. */
KIV_EXPORT struct kiv_binbuf *textpreferences_open(void);
KIV_EXPORT void textpreferences_add(struct kiv_binbuf *b, const char *fmt, ...);
KIV_EXPORT void textpreferences_addoption(struct kiv_binbuf *b, const char *fmt, ...);
KIV_EXPORT void textpreferences_addraw(struct kiv_binbuf *b, const char *fmt, ...);
KIV_EXPORT void textpreferences_addrect(struct kiv_binbuf *b, const char *name, short a, short b2, short c,
                                        short d);
/* Writes the buffer as text (a temporary file renamed over the old one) and frees it. */
KIV_EXPORT kiv_err textpreferences_close(struct kiv_binbuf *b, const char *filename, short path);
/* Runs every line of a file of the settings folder (path 0; any other path reads nothing). */
KIV_EXPORT kiv_err textpreferences_read(const char *filename, short path, short flags);
KIV_EXPORT kiv_err textpreferences_default(void);

/* Per-patcher default values of attributes; patcher -1 is the application-wide entry. */
KIV_EXPORT kiv_err patcher_setdefault(void *patcher, kiv_symbol *attrname, kiv_atom_long ac, kiv_atom *av);
/* The default of (patcher, attribute), else of its enclosing patchers, else the
   application-wide one, copied into av: a non-zero *ac on entry is the room
   av has (at most that many are copied); *ac becomes the count. 0, or -1. */
KIV_EXPORT kiv_err patcher_getdefault(void *patcher, kiv_symbol *attrname, kiv_atom_long *ac, kiv_atom *av);
KIV_EXPORT kiv_err patcher_removedefault(void *patcher, kiv_symbol *attrname);

KIV_END_DECLS

#endif
