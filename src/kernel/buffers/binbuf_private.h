// Kernel-internal view of message buffers and the shared text and evaluation
// helpers of binbufs, atom buffers and binary documents.
//
// Block layout: [0, typesize) holds one type byte per atom and a 0 after the
// last; [typesize, used) holds one 8-byte value per atom, none for the
// separators. Stored types are 1, 2, 3, 4, 10, 11, 12 and 13.
#pragma once

#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_object.h>

#include "kernel/builtin.h"

#include <string>
#include <vector>

struct kiv_binbuf {
    void *b_messlist;       // two-word header
    kiv_ptr_int b_magic;
    kiv_handle_rec b_store; // data, used size, capacity, lock flags
    kiv_uint32 b_typesize;  // multiple of 8
    kiv_uint32 b_count;     // atoms stored
    kiv_uint32 b_used;      // end of the value area
};


// Makes the block hold at least size bytes: true on success.
bool binbuf_reserve(kiv_binbuf *b, kiv_atom_long size);
// True for the types a binbuf stores.
bool binbuf_storable(int type);
// True when the type stores an 8-byte value.
inline bool binbuf_hasvalue(int type)
{
    return type != KIV_A_SEMI && type != KIV_A_COMMA;
}

// The symbol conversion of binbuf_append, in place.
void kiv_atoms_convert_symbols(kiv_atom_long ac, kiv_atom *av);
// Reads the atoms of text (len bytes, as it is) onto out: false when memory fails.
bool kiv_read_atoms(const char *text, kiv_atom_long len, std::vector<kiv_atom> &out);
// The same reading, handing each atom to put (false from put stops it, and the
// answer is then false).
bool kiv_read_atoms_each(const char *text, kiv_atom_long len, bool (*put)(void *, const kiv_atom &), void *to);
// Parses text into atoms (Mac Roman converted when not UTF-8): false when
// memory fails.
bool kiv_text_toatoms(const char *text, kiv_atom_long len, std::vector<kiv_atom> &out);


KIV_BEGIN_DECLS
// A binbuf that starts with "table": its integers in a new handle (*h), null
// returned. Otherwise the binbuf is evaluated, and the result is returned when
// it is the newest object the new-object receiver made, else null.
KIV_EXPORT void *binbuf_istable(kiv_binbuf *b, kiv_handle *h, kiv_atom_long *count);
// A whole "kivb" document: when it starts with "table", the integers after it
// in a new handle; else evaluated with the arguments and the result returned.
KIV_EXPORT void *binarydocument_load(const char *name, short path, kiv_handle *table, kiv_atom_long *tablecount,
                                     kiv_atom_long argc, const kiv_atom *argv);
// Sets *flag when the file's fourth byte is not 1 (not an old-format file): 0, or non-zero.
KIV_EXPORT kiv_err binarydocument_sniff(const char *name, short path, int *flag);
KIV_END_DECLS
