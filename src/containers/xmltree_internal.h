// Internal calls of the XML tree: used by the kernel's own code (the
// documentation pages read their files through these) and by the tests.
#pragma once

#include <kiv/kiv_xmltree.h>

#include <string>

KIV_BEGIN_DECLS

// Sorts the child list (linklist_sort) and rebuilds first/last child and the
// sibling links from the new order. -1 when there is no child list.
KIV_EXPORT kiv_atom_long xmltree_node_sortchildnodes(kiv_xmltree_node *x, kiv_linklist_cmpfn cmp);
// The direct children named name, in a list that frees no node; null when none.
KIV_EXPORT kiv_linklist *xmltree_node_getchildrenbyname(kiv_xmltree_node *x, kiv_symbol *name);
// Appends the matching direct children to *list, making it when it is null.
KIV_EXPORT kiv_atom_long xmltree_node_collectchildrenbyname(kiv_xmltree_node *x, kiv_symbol *name,
                                                            kiv_linklist **list);

// Text gathered over text nodes with linklist_funall.
typedef struct kiv_xmltree_gather {
    char *text;
    kiv_int32 capacity;
    kiv_int32 used;
} kiv_xmltree_gather;
KIV_EXPORT kiv_atom_long xmltree_charnode_gathertext(void *node, void *gather);

// Reads atoms out of text into atoms; *count gives the room on entry and the
// number read on return (reading stops when the room is full).
KIV_EXPORT kiv_atom_long xmltree_text_toatoms(const char *text, kiv_atom_long *count, kiv_atom *atoms);
// Writes the text form of the atoms into text (size bytes, always
// NUL-terminated, cut to fit). Result: the length written.
KIV_EXPORT kiv_atom_long xmltree_atoms_totext(char *text, kiv_atom_long size, kiv_atom_long count,
                                              const kiv_atom *atoms);

// Reads a file into *doc (a new document when *doc is null), replacing its
// children. The parse's result; -1 when the file cannot be opened.
KIV_EXPORT kiv_atom_long xmltree_document_readfile(const char *filename, short path, kiv_xmltree_document **doc);
// Parses length bytes and appends what they hold to the document's children.
KIV_EXPORT kiv_atom_long xmltree_document_readbuffer(kiv_xmltree_document *x, const char *text,
                                                     kiv_atom_long length);
// The parse: 0, -1 on an XML error (posted, with its line), -4 without parser.
KIV_EXPORT kiv_atom_long xmltree_document_parsebuffer(kiv_xmltree_document *x, const char *text,
                                                      kiv_atom_long length, const char *filename);
// Escapes ", &, < and > in *length bytes of text: null when nothing needs it,
// else a new sysmem string whose length goes to *length.
KIV_EXPORT char *xmltree_escapetext(const char *text, kiv_atom_long *length);

KIV_END_DECLS

// ---- shared between the tree's source files ----
namespace kiv::xml {

struct Syms {
    kiv_symbol *empty, *nobox, *nodevalue, *specified, *document, *element, *attribute, *text, *comment,
        *cdata, *utf8, *utf16, *latin1, *ascii;
};
const Syms &syms();

// Appends n bytes to the data (one new block of the exact size). 0.
kiv_atom_long charnode_append(kiv_xmltree_charnode *x, const char *text, size_t n);
// The value's text form (string, formatted atoms, or empty).
std::string value_text(kiv_xmltree_node *x);
// Appends the escaped text; attribute values also turn TAB, LF and CR into
// character references.
void escape_into(std::string &out, const char *text, size_t n, bool attribute);
// One of the four declared encodings, or null.
kiv_symbol *known_encoding(kiv_symbol *s);

} // namespace kiv::xml
