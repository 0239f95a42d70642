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

/* One registered suffix of a type. */
typedef struct kiv_fileformat {
    kiv_symbol *suffix; /* with its dot: ".kve64" */
    kiv_uint32 type;
    kiv_int32 flags;
    kiv_symbol *kind;   /* file kind ("patcher", "external", ...) or null */
} kiv_fileformat;

/* A sniffer: 1 when the first bytes of a file are of its type. */
typedef kiv_int32 (*kiv_sniffer_fn)(const unsigned char *bytes, kiv_ptr_int size);

/* Registers a suffix of a type (a later suffix of the same text replaces it). */
KIV_EXPORT kiv_err fileformat_define(const char *suffix, kiv_uint32 type, kiv_int32 flags, kiv_symbol *kind);
/* The format entry of the name's suffix among the types (any type when
   numtypes is 0 or below, or the only type is 0); the suffix is removed from
   the name in place and the type written to types[0] when that was 0. Null,
   the name untouched, when the suffix belongs to none of the types. */
KIV_EXPORT kiv_fileformat *fileformat_lookup(char *name, kiv_uint32 *types, kiv_int32 numtypes, kiv_int32 flags);
/* The type registered for the name's suffix (case-free), 0 when none. */
KIV_EXPORT kiv_uint32 fileformat_suffixtotype(const char *name);
/* The first suffix registered for a type, or null. */
KIV_EXPORT const char *fileformat_typetosuffix(kiv_uint32 type);
/* The four characters of a type, highest byte first, into out (5 bytes). */
KIV_EXPORT void fileformat_typetostring(kiv_uint32 type, char *out);
/* Adds a sniffer for a type; sniffers run in the order they were added. */
KIV_EXPORT kiv_err fileformat_installsniffer(kiv_uint32 type, kiv_sniffer_fn fn);
/* The type the bytes look like (JSON, kivb, text), 0 when none recognises them. */
KIV_EXPORT kiv_uint32 fileformat_sniffbytes(const unsigned char *bytes, kiv_ptr_int size);
/* The type of a file in a folder: by its suffix, else by sniffing. 0 and the
   type, -1 when the file cannot be read. */
KIV_EXPORT kiv_err fileformat_sniffname(const char *name, short path, kiv_uint32 *type);
/* The file kind of a name by its suffix (null when none). */
KIV_EXPORT kiv_symbol *filekind_findbysuffix(const char *name);

/* A file kind and the type it was found by. */
typedef struct kiv_filekind {
    kiv_symbol *kind;
    kiv_uint32 type;
} kiv_filekind;
/* Most types filekind_getfiletypes writes. */
#define KIV_FILEKIND_MAXTYPES 32
/* Adds a type to a kind (made when new). */
KIV_EXPORT kiv_err filekind_define(kiv_symbol *kind, kiv_uint32 type);
/* 0 and the types of a kind (at most KIV_FILEKIND_MAXTYPES; flags 0),
   non-zero for an unknown kind. */
KIV_EXPORT kiv_err filekind_getfiletypes(kiv_symbol *kind, kiv_int32 *count, kiv_uint32 *types, kiv_int32 *flags);
/* 0 and the kind of a file: by its suffix, else the first kind holding the
   type its contents show; non-zero when none. */
KIV_EXPORT kiv_err filekind_lookup(const char *name, short path, kiv_filekind *out);
/* Posts each kind with its types. */
KIV_EXPORT void filekind_dump(void);
KIV_END_DECLS

#endif
