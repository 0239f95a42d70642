/* File formats: suffixes and their four-character types, file kinds and the
   type sniffers. */
#ifndef KIV_FILEFORMAT_H
#define KIV_FILEFORMAT_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Four-character type codes. */
#define KIV_FOURCC(a, b, c, d) \
    ((kiv_uint32)(a) << 24 | (kiv_uint32)(b) << 16 | (kiv_uint32)(c) << 8 | (kiv_uint32)(d))
#define KIV_TYPE_EXTERNAL KIV_FOURCC('k', 'v', '6', '4')
#define KIV_TYPE_JSON KIV_FOURCC('J', 'S', 'O', 'N')
#define KIV_TYPE_KIVB KIV_FOURCC('k', 'i', 'v', 'b')
#define KIV_TYPE_TEXT KIV_FOURCC('T', 'E', 'X', 'T')
#define KIV_TYPE_FOLDER KIV_FOURCC('f', 'o', 'l', 'd')
#define KIV_TYPE_PROJECT KIV_FOURCC('k', 'P', 'r', 'j')
#define KIV_TYPE_COLLECTIVE KIV_FOURCC('k', 'v', '@', 'c')

/* One registered suffix of a type. */
typedef struct kiv_fileformat {
    kiv_symbol *suffix; /* with its dot: ".kve64" */
    kiv_uint32 type;
    kiv_int32 flags;
    kiv_symbol *kind;   /* file kind ("patcher", "external", ...) or null */
} kiv_fileformat;

/* A sniffer: 1 when the first bytes of a file are of its type. */
typedef kiv_int32 (*kiv_sniffer_fn)(const unsigned char *bytes, kiv_ptr_int size);

/* Makes the format table, the kinds and the sniffers (once; every call
   below also makes them on first use): 0. */
KIV_EXPORT kiv_err fileformat_init(void);
/* Registers a suffix of a type (a later suffix of the same text replaces it),
   with its flags, file kind and a first associated name (extra; null or the
   empty symbol for none). */
KIV_EXPORT kiv_err fileformat_define(const char *suffix, kiv_uint32 type, kiv_int32 flags, kiv_symbol *kind,
                                     kiv_symbol *extra);
/* Associates one more name with a registered suffix of a type: 0, -1 when
   the suffix is not registered for that type. */
KIV_EXPORT kiv_err fileformat_addassociation(kiv_symbol *extra, const char *suffix, kiv_uint32 type);
/* The index'th name associated with a suffix, or null. */
KIV_EXPORT kiv_symbol *fileformat_getassociation(const char *suffix, kiv_atom_long index);
/* The format entry of the name's suffix among the types (any type when
   numtypes is 0 or below, or the only type is 0); the suffix is removed from
   the name in place and the type written to types[0] when that was 0. Null,
   the name untouched, when the suffix belongs to none of the types. */
KIV_EXPORT kiv_fileformat *fileformat_lookup(char *name, kiv_uint32 *types, kiv_int32 numtypes, kiv_int32 flags);
/* Posts every entry: "suffix -> type, flags n, ambiguous 0/1" (ambiguous:
   another suffix differs from it only in case). */
KIV_EXPORT void fileformat_dump(void);
/* The type registered for the name's suffix (case-free), 0 when none. */
KIV_EXPORT kiv_uint32 fileformat_suffixtotype(const char *name);
/* The first suffix registered for a type, or null. */
KIV_EXPORT const char *fileformat_typetosuffix(kiv_uint32 type);
/* The four characters of a type, highest byte first, into out (5 bytes). */
KIV_EXPORT void fileformat_typetostring(kiv_uint32 type, char *out);
/* Adds a sniffer for a type: a file is of the type when its first `length`
   bytes equal the pattern (none when length is 0) and fn, when given, says
   so. Sniffers run in the order they were added: 0, -2 without either test. */
KIV_EXPORT kiv_err fileformat_installsniffer(kiv_uint32 type, kiv_sniffer_fn fn, kiv_int32 length, const void *pattern);
/* The type the bytes look like (JSON, kivb, text), 0 when none recognises them. */
KIV_EXPORT kiv_uint32 fileformat_sniffbytes(const unsigned char *bytes, kiv_ptr_int size);
/* The type of a file in a folder: by its suffix, else by sniffing. 0 and the
   type, -1 when the file cannot be read. */
KIV_EXPORT kiv_err fileformat_sniffname(const char *name, short path, kiv_uint32 *type);
/* The name's suffix registered for one of the types (any type when the
   list is null or the count 0): 0 and the suffix, -1 and the empty symbol. */
KIV_EXPORT kiv_err fileformat_matchsuffix(const char *name, kiv_symbol **suffix, const kiv_uint32 *types,
                                          kiv_int32 numtypes);
/* The symbol of a type's four characters ("JSON"). */
KIV_EXPORT kiv_symbol *fileformat_typetosym(kiv_uint32 type);
/* The first suffix registered for a type given as its four characters: 0
   and the suffix, -1 and the empty symbol when none. */
KIV_EXPORT kiv_err filetype_defaultextension(const char *typetext, kiv_symbol **ext);
/* The file kind of a name by its suffix, else the kind of the default type
   (0: none): 0 and the kind, -1 with null. */
KIV_EXPORT kiv_err filekind_findbysuffix(const char *name, kiv_uint32 deftype, kiv_symbol **kind);

/* A file kind and the type it was found by. */
typedef struct kiv_filekind {
    kiv_symbol *kind;
    kiv_uint32 type;
} kiv_filekind;
/* Adds a type to a kind (made when new). */
KIV_EXPORT kiv_err filekind_define(kiv_symbol *kind, kiv_uint32 type);
/* 0 and the types of a kind in a new block the caller frees with
   sysmem_freeptr (null for none), *flag 1 when there is at least one;
   non-zero, count 0, for an unknown kind. */
KIV_EXPORT kiv_err filekind_getfiletypes(kiv_symbol *kind, kiv_int32 *count, kiv_uint32 **types, char *flag);
/* The kind of a file (filekind_lookup): 0 and the kind, non-zero with null. */
KIV_EXPORT kiv_err filekind_getname(const char *name, short path, kiv_symbol **kind);
/* The icon image of a file kind, or null (no images on this build yet). */
KIV_EXPORT void *filekind_nametoicon(kiv_symbol *kind);

/* Groups of document types for typelist_make. */
enum {
    KIV_TYPELIST_PATCHERS = 1,    /* "JSON", "kivb", "TEXT" */
    KIV_TYPELIST_EXTERNALS = 2,   /* "kv64" */
    KIV_TYPELIST_COLLECTIVES = 4, /* "kv@c" */
    KIV_TYPELIST_PROJECTS = 8     /* "kPrj" */
};
#define KIV_TYPELIST_MAX 16
/* Writes the types of the selected groups into types (room for
   KIV_TYPELIST_MAX) and their number into *count: 0. */
KIV_EXPORT kiv_err typelist_make(kiv_uint32 *types, kiv_int32 selection, kiv_int32 *count);
/* 0 and the kind of a file: by its suffix, else the first kind holding the
   type its contents show; non-zero when none. */
KIV_EXPORT kiv_err filekind_lookup(const char *name, short path, kiv_filekind *out);
/* Posts each kind with its types. */
KIV_EXPORT void filekind_dump(void);
KIV_END_DECLS

#endif
