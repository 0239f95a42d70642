/* The XML tree: a document node owning a tree of element, attribute, text,
   comment and CDATA nodes, read from XML text and written back.

   Every node is a kernel object of a "nobox" class ("xmltree_document",
   "xmltree_element", "xmltree_attribute", "xmltree_text", "xmltree_comment",
   "xmltree_cdata"). A node's child list and attribute list own their nodes:
   deleting a node from either frees it, freeing a node frees its subtree.
   The child list is the truth; first/last child and the sibling links are
   derived from it by the tree operations. Inserting a node that already has
   a parent moves it (it is taken out of the old parent's list first).

   Results are 0 on success and -1 on failure unless said otherwise. */
#ifndef KIV_XMLTREE_H
#define KIV_XMLTREE_H

#include "kiv_linklist.h"
#include "kiv_object.h"
#include "kiv_sysfile.h"
#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Value kinds of a node. */
enum {
    KIV_XML_VALUE_NONE = 0,
    KIV_XML_VALUE_ATOMS = 1,
    KIV_XML_VALUE_STRING = 2
};

/* Deepest element nesting a parse accepts. */
#define KIV_XML_MAXDEPTH 1024

/* The node part, shared by every node class. */
typedef struct kiv_xmltree_node {
    kiv_object ob;
    kiv_symbol *name;            /* tag or attribute name; the type symbol of character nodes */
    kiv_atom *v_atoms;           /* owned atom value (kind 1) */
    kiv_int32 v_count;           /* atoms in v_atoms */
    char *v_string;              /* owned string value (kind 2) */
    kiv_symbol *nodetype;        /* "document", "element", "attribute", "text", "comment", "cdata" */
    struct kiv_xmltree_node *parentnode;
    kiv_linklist *childnodes;    /* owns the children; made on the first insertion */
    struct kiv_xmltree_node *firstchild;
    struct kiv_xmltree_node *lastchild;
    struct kiv_xmltree_node *previoussibling;
    struct kiv_xmltree_node *nextsibling;
    kiv_linklist *attributes;    /* owns the attribute nodes; made on the first attribute */
    struct kiv_xmltree_node *ownerdocument;
    char valuekind;              /* KIV_XML_VALUE_* */
} kiv_xmltree_node;

typedef kiv_xmltree_node kiv_xmltree_element;

/* A document: the node part, then the document part. */
typedef struct kiv_xmltree_document {
    kiv_xmltree_node node;
    kiv_symbol *filename;        /* empty at first */
    short path;
    kiv_xmltree_node *currentnode; /* parse state */
    kiv_int32 depth;             /* parse state: element depth */
    char declaration;            /* write an XML declaration */
    kiv_symbol *encoding;        /* "utf-8" at first */
    char pi;                     /* a processing instruction is held */
    kiv_symbol *pi_target;
    kiv_symbol *pi_data;
    void *converter;             /* output encoder, only while a write runs */
    void *parsestate;            /* only while a parse runs */
} kiv_xmltree_document;

/* Text, comment and CDATA nodes. */
typedef struct kiv_xmltree_charnode {
    kiv_xmltree_node node;
    kiv_int32 length;            /* bytes of data, NUL not counted */
    char *data;                  /* owned, NUL-terminated; null when empty */
} kiv_xmltree_charnode;

typedef kiv_xmltree_charnode kiv_xmltree_text;
typedef kiv_xmltree_charnode kiv_xmltree_comment;
typedef kiv_xmltree_charnode kiv_xmltree_cdata;

typedef struct kiv_xmltree_attribute {
    kiv_xmltree_node node;
    kiv_atom_long specified;     /* 1 when read from XML text */
    kiv_xmltree_node *ownerelement; /* the element holding it, or null */
} kiv_xmltree_attribute;

/* ---- classes, constructors and destructors ---- */

/* Makes and registers the six classes (once; later calls do nothing). 0. */
KIV_EXPORT kiv_err xmltree_init(void);

KIV_EXPORT kiv_xmltree_document *xmltree_document_new(void);
KIV_EXPORT kiv_xmltree_element *xmltree_element_new(void);
KIV_EXPORT kiv_xmltree_attribute *xmltree_attribute_new(void);
KIV_EXPORT kiv_xmltree_text *xmltree_text_new(void);
KIV_EXPORT kiv_xmltree_comment *xmltree_comment_new(void);
KIV_EXPORT kiv_xmltree_cdata *xmltree_cdata_new(void);

/* Initialise a node part (and the character part) in place. 0. */
KIV_EXPORT kiv_atom_long xmltree_node_new(kiv_xmltree_node *x, kiv_symbol *type);
KIV_EXPORT kiv_atom_long xmltree_charnode_new(kiv_xmltree_charnode *x, kiv_symbol *type);
/* Frees the subtree, the attributes and the value, and resets the node part. 0. */
KIV_EXPORT kiv_atom_long xmltree_node_free(kiv_xmltree_node *x);
KIV_EXPORT kiv_atom_long xmltree_document_free(kiv_xmltree_document *x);
KIV_EXPORT kiv_atom_long xmltree_element_free(kiv_xmltree_element *x);
KIV_EXPORT kiv_atom_long xmltree_attribute_free(kiv_xmltree_attribute *x);
/* Frees the data, then as xmltree_node_free. 0. */
KIV_EXPORT kiv_atom_long xmltree_charnode_free(kiv_xmltree_charnode *x);
KIV_EXPORT kiv_atom_long xmltree_text_free(kiv_xmltree_text *x);
KIV_EXPORT kiv_atom_long xmltree_comment_free(kiv_xmltree_comment *x);
KIV_EXPORT kiv_atom_long xmltree_cdata_free(kiv_xmltree_cdata *x);
/* Add the node (or character-node) methods and attributes to a class. 0. */
KIV_EXPORT kiv_atom_long xmltree_node_addinterface(struct kiv_class *c);
KIV_EXPORT kiv_atom_long xmltree_charnode_addinterface(struct kiv_class *c);

/* ---- making nodes through a document (not inserted anywhere) ---- */

KIV_EXPORT kiv_xmltree_element *xmltree_document_createelement(kiv_xmltree_document *x, kiv_symbol *name);
KIV_EXPORT kiv_xmltree_attribute *xmltree_document_createattribute(kiv_xmltree_document *x, kiv_symbol *name);
KIV_EXPORT kiv_xmltree_text *xmltree_document_createtextnode(kiv_xmltree_document *x, const char *text);
KIV_EXPORT kiv_xmltree_comment *xmltree_document_createcomment(kiv_xmltree_document *x, const char *text);
KIV_EXPORT kiv_xmltree_cdata *xmltree_document_createcdatasection(kiv_xmltree_document *x, const char *text);
/* "utf-8", "utf-16", "iso-8859-1" or "us-ascii" set the declaration flag and
   the encoding; any other symbol clears the flag and sets "utf-8". 0. */
KIV_EXPORT kiv_atom_long xmltree_document_createheader(kiv_xmltree_document *x, kiv_symbol *encoding);
/* Holds one processing instruction (a later one replaces it). 0. */
KIV_EXPORT kiv_atom_long xmltree_document_createprocessinginstruction(kiv_xmltree_document *x,
                                                                      kiv_symbol *target, kiv_symbol *data);

/* ---- tree operations ---- */

/* A child that has a parent is first taken out of that parent's list. -1 when
   parent or child is null. */
KIV_EXPORT kiv_atom_long xmltree_node_appendchild(kiv_xmltree_node *parent, kiv_xmltree_node *child);
/* Inserts before reference, or at the front when reference is null or no child. */
KIV_EXPORT kiv_atom_long xmltree_node_insertbefore(kiv_xmltree_node *parent, kiv_xmltree_node *child,
                                                   kiv_xmltree_node *reference);
/* Puts child in old's place and frees old; nothing changes when old is no child. */
KIV_EXPORT kiv_atom_long xmltree_node_replacechild(kiv_xmltree_node *parent, kiv_xmltree_node *child,
                                                   kiv_xmltree_node *old);
/* Deletes (frees) the child; 0 also when it was no child. */
KIV_EXPORT kiv_atom_long xmltree_node_removechild(kiv_xmltree_node *parent, kiv_xmltree_node *child);
KIV_EXPORT kiv_atom_long xmltree_node_removeallchildren(kiv_xmltree_node *x);
/* 1 when the node has at least one child, else 0. */
KIV_EXPORT kiv_atom_long xmltree_node_haschildnodes(kiv_xmltree_node *x);
/* Do nothing: 0. */
KIV_EXPORT kiv_atom_long xmltree_node_clonenode(kiv_xmltree_node *x);
KIV_EXPORT kiv_atom_long xmltree_text_splittext(kiv_xmltree_text *x);
KIV_EXPORT kiv_atom_long xmltree_cdata_splittext(kiv_xmltree_cdata *x);

/* ---- finding ---- */

/* Every node of the subtree (the node included) named name, depth first; a
   new list that frees no node (release it with linklist_chuck or
   object_free), or null when none matches. */
KIV_EXPORT kiv_linklist *xmltree_document_getelementsbytagname(kiv_xmltree_node *x, kiv_symbol *name);
KIV_EXPORT kiv_linklist *xmltree_element_getelementsbytagname(kiv_xmltree_node *x, kiv_symbol *name);
/* 1 when the node is named name (name not null), else 0. */
KIV_EXPORT kiv_atom_long xmltree_element_symcompare(void *x, void *name);
KIV_EXPORT kiv_atom_long xmltree_attr_symcompare(void *x, void *name);

/* ---- attributes of an element ---- */

KIV_EXPORT kiv_xmltree_attribute *xmltree_element_getattributenode(kiv_xmltree_element *x, kiv_symbol *name);
/* Replaces (frees) another attribute of the same name; an attribute held by
   another element is taken from it first. 0. */
KIV_EXPORT kiv_atom_long xmltree_element_setattributenode(kiv_xmltree_element *x, kiv_xmltree_attribute *attr);
KIV_EXPORT kiv_atom_long xmltree_element_removeattributenode(kiv_xmltree_element *x, kiv_xmltree_attribute *attr);
KIV_EXPORT kiv_atom_long xmltree_element_removeattribute(kiv_xmltree_element *x, kiv_symbol *name);
/* The value as atoms by the attribute-getter convention (a new sysmem array
   unless *count and *atoms give the caller's). -1 when missing. */
KIV_EXPORT kiv_atom_long xmltree_element_getattribute(kiv_xmltree_element *x, kiv_symbol *name,
                                                      kiv_atom_long *count, kiv_atom **atoms);
/* Sets the value as atoms; for a name the element does not have yet the
   attribute is made and set, and the result is -1. */
KIV_EXPORT kiv_atom_long xmltree_element_setattribute(kiv_xmltree_element *x, kiv_symbol *name,
                                                      kiv_atom_long count, kiv_atom *atoms);
KIV_EXPORT kiv_symbol *xmltree_element_getattribute_sym(kiv_xmltree_element *x, kiv_symbol *name);
KIV_EXPORT kiv_atom_long xmltree_element_getattribute_long(kiv_xmltree_element *x, kiv_symbol *name);
KIV_EXPORT float xmltree_element_getattribute_float(kiv_xmltree_element *x, kiv_symbol *name);
/* Fill at most count values; result: the number of atoms in the value. */
KIV_EXPORT kiv_atom_long xmltree_element_getattribute_sym_array(kiv_xmltree_element *x, kiv_symbol *name,
                                                                kiv_atom_long count, kiv_symbol **out);
KIV_EXPORT kiv_atom_long xmltree_element_getattribute_long_array(kiv_xmltree_element *x, kiv_symbol *name,
                                                                 kiv_atom_long count, kiv_atom_long *out);
KIV_EXPORT kiv_atom_long xmltree_element_getattribute_float_array(kiv_xmltree_element *x, kiv_symbol *name,
                                                                  kiv_atom_long count, float *out);
KIV_EXPORT kiv_atom_long xmltree_element_setattribute_sym(kiv_xmltree_element *x, kiv_symbol *name, kiv_symbol *s);
KIV_EXPORT kiv_atom_long xmltree_element_setattribute_long(kiv_xmltree_element *x, kiv_symbol *name, kiv_atom_long v);
KIV_EXPORT kiv_atom_long xmltree_element_setattribute_float(kiv_xmltree_element *x, kiv_symbol *name, float v);
KIV_EXPORT kiv_atom_long xmltree_element_setattribute_sym_array(kiv_xmltree_element *x, kiv_symbol *name,
                                                                kiv_atom_long count, kiv_symbol **v);
KIV_EXPORT kiv_atom_long xmltree_element_setattribute_long_array(kiv_xmltree_element *x, kiv_symbol *name,
                                                                 kiv_atom_long count, kiv_int32 *v);
KIV_EXPORT kiv_atom_long xmltree_element_setattribute_float_array(kiv_xmltree_element *x, kiv_symbol *name,
                                                                  kiv_atom_long count, float *v);

/* ---- node values ---- */

/* Replaces the value with a copy of the atoms (kind 1); attr is ignored. 0. */
KIV_EXPORT kiv_atom_long xmltree_node_nodevalue(kiv_xmltree_node *x, void *attr, kiv_atom_long count,
                                                kiv_atom *atoms);
/* The value as atoms by the attribute-getter convention; a string value is
   read as atom text. 0. */
KIV_EXPORT kiv_atom_long xmltree_node_getnodevalue(kiv_xmltree_node *x, void *attr, kiv_atom_long *count,
                                                   kiv_atom **atoms);
/* Frees the value; kind 0. 0. */
KIV_EXPORT kiv_atom_long xmltree_node_clearvalue(kiv_xmltree_node *x);
/* Replaces the value with a copy of the text (kind 2). 0. */
KIV_EXPORT kiv_atom_long xmltree_node_setnodevalasstring(kiv_xmltree_node *x, const char *text);
/* The value as text: into *text (*size bytes) when both are given, else a
   new sysmem block in *text and its size (length + 1) in *size. 0. */
KIV_EXPORT kiv_atom_long xmltree_node_getnodevalasstring(kiv_xmltree_node *x, kiv_atom_long *size, char **text);
KIV_EXPORT kiv_symbol *xmltree_node_getnodevalue_sym(kiv_xmltree_node *x);
KIV_EXPORT kiv_atom_long xmltree_node_getnodevalue_long(kiv_xmltree_node *x);
KIV_EXPORT float xmltree_node_getnodevalue_float(kiv_xmltree_node *x);
KIV_EXPORT kiv_atom_long xmltree_node_getnodevalue_sym_array(kiv_xmltree_node *x, kiv_atom_long count, kiv_symbol **out);
KIV_EXPORT kiv_atom_long xmltree_node_getnodevalue_long_array(kiv_xmltree_node *x, kiv_atom_long count,
                                                              kiv_atom_long *out);
KIV_EXPORT kiv_atom_long xmltree_node_getnodevalue_float_array(kiv_xmltree_node *x, kiv_atom_long count, float *out);
KIV_EXPORT kiv_atom_long xmltree_node_nodevalue_sym(kiv_xmltree_node *x, kiv_symbol *s);
KIV_EXPORT kiv_atom_long xmltree_node_nodevalue_long(kiv_xmltree_node *x, kiv_int32 v);
KIV_EXPORT kiv_atom_long xmltree_node_nodevalue_float(kiv_xmltree_node *x, float v);
KIV_EXPORT kiv_atom_long xmltree_node_nodevalue_sym_array(kiv_xmltree_node *x, kiv_atom_long count, kiv_symbol **v);
KIV_EXPORT kiv_atom_long xmltree_node_nodevalue_long_array(kiv_xmltree_node *x, kiv_atom_long count, kiv_int32 *v);
KIV_EXPORT kiv_atom_long xmltree_node_nodevalue_float_array(kiv_xmltree_node *x, kiv_atom_long count, float *v);

/* ---- character data (offsets and counts are clamped into the data) ---- */

KIV_EXPORT kiv_atom_long xmltree_charnode_appenddata(kiv_xmltree_charnode *x, const char *text);
KIV_EXPORT kiv_atom_long xmltree_charnode_insertdata(kiv_xmltree_charnode *x, kiv_int32 offset, const char *text);
KIV_EXPORT kiv_atom_long xmltree_charnode_deletedata(kiv_xmltree_charnode *x, kiv_int32 offset, kiv_int32 count);
KIV_EXPORT kiv_atom_long xmltree_charnode_replacedata(kiv_xmltree_charnode *x, kiv_int32 offset, kiv_int32 count,
                                                      const char *text);
/* A new sysmem string from offset; the count is cut to one less than what
   remains after the offset. Null when the node has no data. */
KIV_EXPORT char *xmltree_charnode_substringdata(kiv_xmltree_charnode *x, kiv_int32 offset, kiv_int32 count);

/* ---- reading and writing ---- */

/* Message "read": a file name symbol, or a dialog. The parse's result, -1
   when the file is not found. */
KIV_EXPORT kiv_atom_long xmltree_document_read(kiv_xmltree_document *x, kiv_symbol *s, kiv_atom_long ac,
                                               kiv_atom *av);
/* Message "write": a file name symbol (a full path), or a dialog. 0, -1 when
   the file cannot be made or a character cannot be written. */
KIV_EXPORT kiv_atom_long xmltree_document_write(kiv_xmltree_document *x, kiv_symbol *s, kiv_atom_long ac,
                                                kiv_atom *av);
/* Writes one node and its subtree at a depth (TAB indentation). 0 or -1. */
KIV_EXPORT kiv_atom_long xmltree_node_write(kiv_xmltree_node *x, kiv_filehandle f, kiv_int32 depth);
/* Posts the console form of the tree. 0. */
KIV_EXPORT kiv_atom_long xmltree_document_print(kiv_xmltree_document *x);

/* expat handlers; the document is the user data. */
KIV_EXPORT void xmltree_document_xmlparse_element_start(void *doc, const char *name, const char **atts);
KIV_EXPORT void xmltree_document_xmlparse_element_end(void *doc, const char *name);
KIV_EXPORT void xmltree_document_xmlparse_characterdata(void *doc, const char *text, int length);
KIV_EXPORT void xmltree_document_xmlparse_comment(void *doc, const char *text);
KIV_EXPORT void xmltree_document_xmlparse_cdata_start(void *doc);
KIV_EXPORT void xmltree_document_xmlparse_cdata_end(void *doc);
KIV_EXPORT void xmltree_document_xmlparse_doctype_start(void *doc, const char *name, const char *sysid,
                                                        const char *pubid, int has_internal_subset);
KIV_EXPORT void xmltree_document_xmlparse_doctype_end(void *doc);
KIV_EXPORT void xmltree_document_xmlparse_default(void *doc, const char *text, int length);

KIV_END_DECLS

#endif
