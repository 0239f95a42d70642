// The XML tree: node classes, construction, tree operations and finding.
//
// Invariants:
// - A node's child list is the truth. Each child-list operation runs under
//   the global critical section and leaves firstchild, lastchild and the
//   previous/next sibling links of the touched nodes in step with the list.
// - A node is in at most one child list: inserting a node that has a parent
//   first takes it out of that parent's list (without freeing it). The same
//   holds for an attribute node and the attribute list of its element.
// - Lists returned by the finders have KIV_LL_NOFREE: freeing them frees no node.
#include "containers/xmltree_internal.h"
#include "containers/xmltree_seams.h"
#include "containers/method_cast.h"
#include "system/critical_guard.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

using kiv::cont::M;

namespace kiv::xml {

// Builds and edits the node tree and registers its classes. xmltree_init has to run first: it
// creates the classes, whose pointers the plain constructors allocate from, while a document's
// create functions go through object_new by class name. The inserting calls share one path: detach
// the node, change the parent's list, then repair the sibling, end and owner links around it.
// Freeing runs from the top down, since a node's destructor frees its child list and with it the
// children. Shared state is the symbol table, the class pointers and the tree itself.
const Syms &syms()
{
    // Filled by position, so this order has to match the members of Syms. As a local static it is
    // built on the first call and just once, even with several threads.
    static const Syms s = {gensym(""),        gensym("nobox"),      gensym("nodevalue"), gensym("specified"),
                           gensym("document"), gensym("element"),   gensym("attribute"), gensym("text"),
                           gensym("comment"),  gensym("cdata"),     gensym("utf-8"),     gensym("utf-16"),
                           gensym("iso-8859-1"), gensym("us-ascii")};
    return s;
}

kiv_symbol *known_encoding(kiv_symbol *s)
{
    const Syms &k = syms();
    return s == k.utf8 || s == k.utf16 || s == k.latin1 || s == k.ascii ? s : nullptr;
}

} // namespace kiv::xml

using kiv::xml::syms;
using node_t = kiv_xmltree_node;

namespace {

// The six class pointers are null until xmltree_init sets them. The constructors hand them to
// object_alloc, so that call has to come before the first node is made.
kiv_class *g_document_class = nullptr;
kiv_class *g_element_class = nullptr;
kiv_class *g_attribute_class = nullptr;
kiv_class *g_text_class = nullptr;
kiv_class *g_comment_class = nullptr;
kiv_class *g_cdata_class = nullptr;

using GlobalLock = kiv::CriticalGuard;

// link_at and unlink_at ask for i - 1 and i + 1 without a range check: -1, left of the first
// child, is answered here, and an index past the end relies on linklist_getindex returning null.
node_t *child_at(kiv_linklist *l, kiv_atom_long i)
{
    return i < 0 ? nullptr : static_cast<node_t *>(linklist_getindex(l, i));
}

// First and last child from the list.
void set_ends(node_t *p)
{
    kiv_linklist *l = p->childnodes;
    void *last = nullptr;
    if (l && linklist_getsize(l) > 0) {
        p->firstchild = child_at(l, 0);
        linklist_last(l, &last);
    } else {
        p->firstchild = nullptr;
    }
    p->lastchild = static_cast<node_t *>(last);
}

// A document has no ownerdocument of its own (xmltree_node_new leaves it null), so its direct
// children get the document itself as owner; further down, a child copies its parent's pointer.
void adopt(node_t *p, node_t *c)
{
    c->parentnode = p;
    c->ownerdocument = p->ownerdocument ? p->ownerdocument : p;
}

// Links the child at index i with its list neighbours.
void link_at(node_t *p, node_t *c, kiv_atom_long i)
{
    // Call this only once the list holds c at index i, since both neighbours are read from the
    // list. Example: B inserted at 1 into A, C gives prev A and next C, and the four links between
    // the three nodes are set.
    node_t *prev = child_at(p->childnodes, i - 1);
    node_t *next = child_at(p->childnodes, i + 1);
    c->previoussibling = prev;
    c->nextsibling = next;
    if (prev)
        prev->nextsibling = c;
    if (next)
        next->previoussibling = c;
    adopt(p, c);
    set_ends(p);
}

// Removes the element at index i (freeing the node when free_it) and links
// its former neighbours to each other.
void unlink_at(node_t *p, kiv_atom_long i, bool free_it)
{
    // Both neighbours are looked up before the removal, which shifts the later indexes down by
    // one. The removed node's own links are left as they are; detach clears them when the node
    // lives on.
    node_t *prev = child_at(p->childnodes, i - 1);
    node_t *next = child_at(p->childnodes, i + 1);
    if (free_it)
        linklist_deleteindex(p->childnodes, i);
    else
        linklist_chuckindex(p->childnodes, i);
    if (prev)
        prev->nextsibling = next;
    if (next)
        next->previoussibling = prev;
    set_ends(p);
}

// Takes the node out of its parent's child list, without freeing it.
void detach(node_t *c)
{
    // A new node without a parent just has its links cleared, so callers need no test of their
    // own. No lock is taken here: the callers hold it already.
    node_t *p = c->parentnode;
    if (p && p->childnodes) {
        kiv_atom_long i = linklist_objptr2index(p->childnodes, c);
        if (i >= 0)
            unlink_at(p, i, false);
    }
    c->parentnode = nullptr;
    c->previoussibling = nullptr;
    c->nextsibling = nullptr;
}

// The list is made on the first insertion, so a leaf keeps childnodes null and code reading it has
// to test for that. Without KIV_LL_NOFREE, unlike the finders' lists, this one owns its nodes.
bool ensure_children(node_t *p)
{
    if (!p->childnodes)
        p->childnodes = linklist_new();
    return p->childnodes != nullptr;
}

kiv_linklist *new_ref_list()
{
    kiv_linklist *l = linklist_new();
    if (l)
        linklist_flags(l, KIV_LL_NOFREE);
    return l;
}

// out points at the caller's list pointer, so the list can be created at the first match; with no
// match the pointer keeps its value.
struct Find {
    kiv_symbol *name;
    kiv_linklist **out;
};

kiv_atom_long find_in_tree(void *obj, void *arg);

// Goes depth first, testing a node before its children, the start node included. The name alone is
// compared, not the node type, so a search for the symbol text also collects text nodes. Attribute
// nodes are not visited.
void find_node(node_t *n, Find *f)
{
    if (n->name == f->name) {
        if (!*f->out)
            *f->out = new_ref_list();
        if (*f->out)
            linklist_append(*f->out, n);
    }
    if (n->childnodes)
        linklist_funall(n->childnodes, find_in_tree, f);
}

kiv_atom_long find_in_tree(void *obj, void *arg)
{
    find_node(static_cast<node_t *>(obj), static_cast<Find *>(arg));
    return 0;
}

// object_new gets the class name with the nobox symbol, the same one xmltree_init registers under.
// ownerdocument is set here although the node has no parent yet; adopt sets it anew on insertion.
void *make_node(kiv_symbol *classname, node_t *owner)
{
    auto *x = static_cast<node_t *>(object_new(syms().nobox, classname));
    if (x)
        x->ownerdocument = owner;
    return x;
}

kiv_xmltree_charnode *make_charnode(kiv_symbol *classname, kiv_xmltree_document *doc, const char *text)
{
    auto *x = static_cast<kiv_xmltree_charnode *>(make_node(classname, &doc->node));
    if (x && text && *text)
        kiv::xml::charnode_append(x, text, std::strlen(text));
    return x;
}

} // namespace

// ---- constructors and destructors ----

extern "C" KIV_EXPORT kiv_atom_long xmltree_node_new(kiv_xmltree_node *x, kiv_symbol *type)
{
    if (!x)
        return -1;
    // Overwrites the fields without freeing what they point to, as a constructor has nothing to
    // free yet. A node in use has to go through xmltree_node_free, which releases its contents and
    // then calls this to reset it.
    x->name = syms().empty;
    x->v_atoms = nullptr;
    x->v_count = 0;
    x->v_string = nullptr;
    x->nodetype = type ? type : syms().empty;
    x->parentnode = nullptr;
    x->childnodes = nullptr;
    x->firstchild = x->lastchild = nullptr;
    x->previoussibling = x->nextsibling = nullptr;
    x->attributes = nullptr;
    x->ownerdocument = nullptr;
    x->valuekind = KIV_XML_VALUE_NONE;
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_charnode_new(kiv_xmltree_charnode *x, kiv_symbol *type)
{
    if (!x)
        return -1;
    // The node part has to come first: it sets nodetype, which the next line copies. Character
    // nodes thus carry their type as their name, for example text or comment.
    xmltree_node_new(&x->node, type);
    x->node.name = x->node.nodetype;
    x->length = 0;
    x->data = nullptr;
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_node_free(kiv_xmltree_node *x)
{
    if (!x)
        return 0;
    // Order matters: children, attributes and value are released while their pointers are still
    // there, and only then does xmltree_node_new null them. Freeing the child list runs the
    // destructor of each child, which does the same one level down.
    xmltree_node_removeallchildren(x);
    if (x->attributes)
        object_free(x->attributes);
    x->attributes = nullptr;
    xmltree_node_clearvalue(x);
    xmltree_node_new(x, nullptr);
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_charnode_free(kiv_xmltree_charnode *x)
{
    if (!x)
        return 0;
    sysmem_freeptr(x->data);
    x->data = nullptr;
    x->length = 0;
    return xmltree_node_free(&x->node);
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_document_free(kiv_xmltree_document *x)
{
    return xmltree_node_free(x ? &x->node : nullptr);
}
extern "C" KIV_EXPORT kiv_atom_long xmltree_element_free(kiv_xmltree_element *x)
{
    return xmltree_node_free(x);
}
extern "C" KIV_EXPORT kiv_atom_long xmltree_attribute_free(kiv_xmltree_attribute *x)
{
    return xmltree_node_free(x ? &x->node : nullptr);
}
extern "C" KIV_EXPORT kiv_atom_long xmltree_text_free(kiv_xmltree_text *x)
{
    return xmltree_charnode_free(x);
}
extern "C" KIV_EXPORT kiv_atom_long xmltree_comment_free(kiv_xmltree_comment *x)
{
    return xmltree_charnode_free(x);
}
extern "C" KIV_EXPORT kiv_atom_long xmltree_cdata_free(kiv_xmltree_cdata *x)
{
    return xmltree_charnode_free(x);
}

extern "C" KIV_EXPORT kiv_xmltree_document *xmltree_document_new(void)
{
    auto *x = static_cast<kiv_xmltree_document *>(object_alloc(g_document_class));
    if (!x)
        return nullptr;
    xmltree_node_new(&x->node, syms().document);
    x->filename = syms().empty;
    x->path = 0;
    x->currentnode = nullptr;
    x->depth = 0;
    x->declaration = 0;
    x->encoding = syms().utf8;
    x->pi = 0;
    x->pi_target = syms().empty;
    x->pi_data = syms().empty;
    x->converter = nullptr;
    x->parsestate = nullptr;
    return x;
}

extern "C" KIV_EXPORT kiv_xmltree_element *xmltree_element_new(void)
{
    auto *x = static_cast<kiv_xmltree_element *>(object_alloc(g_element_class));
    if (x)
        xmltree_node_new(x, syms().element);
    return x;
}

extern "C" KIV_EXPORT kiv_xmltree_attribute *xmltree_attribute_new(void)
{
    auto *x = static_cast<kiv_xmltree_attribute *>(object_alloc(g_attribute_class));
    if (!x)
        return nullptr;
    xmltree_node_new(&x->node, syms().attribute);
    x->specified = 0;
    x->ownerelement = nullptr;
    return x;
}

namespace {
kiv_xmltree_charnode *charnode_alloc(kiv_class *c, kiv_symbol *type)
{
    auto *x = static_cast<kiv_xmltree_charnode *>(object_alloc(c));
    if (x)
        xmltree_charnode_new(x, type);
    return x;
}
} // namespace

extern "C" KIV_EXPORT kiv_xmltree_text *xmltree_text_new(void)
{
    return charnode_alloc(g_text_class, syms().text);
}
extern "C" KIV_EXPORT kiv_xmltree_comment *xmltree_comment_new(void)
{
    return charnode_alloc(g_comment_class, syms().comment);
}
extern "C" KIV_EXPORT kiv_xmltree_cdata *xmltree_cdata_new(void)
{
    return charnode_alloc(g_cdata_class, syms().cdata);
}

// ---- making nodes through a document ----

extern "C" KIV_EXPORT kiv_xmltree_element *xmltree_document_createelement(kiv_xmltree_document *x,
                                                                          kiv_symbol *name)
{
    auto *e = static_cast<kiv_xmltree_element *>(make_node(gensym("xmltree_element"), x ? &x->node : nullptr));
    if (e && name)
        e->name = name;
    return e;
}

extern "C" KIV_EXPORT kiv_xmltree_attribute *xmltree_document_createattribute(kiv_xmltree_document *x,
                                                                              kiv_symbol *name)
{
    auto *a =
        static_cast<kiv_xmltree_attribute *>(make_node(gensym("xmltree_attribute"), x ? &x->node : nullptr));
    if (a && name)
        a->node.name = name;
    return a;
}

extern "C" KIV_EXPORT kiv_xmltree_text *xmltree_document_createtextnode(kiv_xmltree_document *x, const char *text)
{
    return make_charnode(gensym("xmltree_text"), x, text);
}

extern "C" KIV_EXPORT kiv_xmltree_comment *xmltree_document_createcomment(kiv_xmltree_document *x,
                                                                          const char *text)
{
    return make_charnode(gensym("xmltree_comment"), x, text);
}

extern "C" KIV_EXPORT kiv_xmltree_cdata *xmltree_document_createcdatasection(kiv_xmltree_document *x,
                                                                             const char *text)
{
    return make_charnode(gensym("xmltree_cdata"), x, text);
}

// ---- tree operations ----

extern "C" KIV_EXPORT kiv_atom_long xmltree_node_appendchild(kiv_xmltree_node *parent, kiv_xmltree_node *child)
{
    if (!parent || !child)
        return -1;
    GlobalLock lock;
    // Done before detach, so that a failed list allocation leaves the child where it was.
    if (!ensure_children(parent))
        return -1;
    // Has to precede reading the last element, because the child may be that element itself.
    // Appending C to A, B, C: the list is A, B by then, last is B, and C is linked behind B
    // instead of behind itself.
    detach(child);
    void *last = nullptr;
    linklist_last(parent->childnodes, &last);
    if (linklist_append(parent->childnodes, child) < 0)
        return -1;
    auto *prev = static_cast<node_t *>(last);
    child->previoussibling = prev;
    if (prev)
        prev->nextsibling = child;
    child->nextsibling = nullptr;
    adopt(parent, child);
    parent->firstchild = child_at(parent->childnodes, 0);
    parent->lastchild = child;
    return 0;
}

// A null reference, or one that is not a child of parent, puts the child at the front of the list.
// Returns 0 on success and -1 for a null parent or child or a failed list operation.
extern "C" KIV_EXPORT kiv_atom_long xmltree_node_insertbefore(kiv_xmltree_node *parent, kiv_xmltree_node *child,
                                                              kiv_xmltree_node *reference)
{
    if (!parent || !child)
        return -1;
    GlobalLock lock;
    if (!ensure_children(parent))
        return -1;
    // Has to be caught before detach: the reference would then be gone from the list and the child
    // would land at the front.
    if (child == reference)
        return 0;
    detach(child);
    // Looked up after detach, since taking out an earlier child shifts the reference. Moving A
    // before C in A, B, C: the list is B, C by now, C has index 1 and the result is B, A, C; the
    // old index 2 would give B, C, A.
    kiv_atom_long i = reference ? linklist_objptr2index(parent->childnodes, reference) : 0;
    if (i < 0)
        i = 0;
    i = linklist_insertindex(parent->childnodes, child, i);
    if (i < 0)
        return -1;
    link_at(parent, child, i);
    return 0;
}

// Frees old on success. If old is not a child of parent, or is the new child itself, nothing
// changes and the result is still 0, so 0 does not prove that a replacement took place.
extern "C" KIV_EXPORT kiv_atom_long xmltree_node_replacechild(kiv_xmltree_node *parent, kiv_xmltree_node *child,
                                                              kiv_xmltree_node *old)
{
    if (!parent || !old || !child)
        return -1;
    GlobalLock lock;
    if (!parent->childnodes)
        return -1;
    if (linklist_objptr2index(parent->childnodes, old) < 0 || child == old)
        return 0;
    detach(child);
    // The index is taken again because detach may have removed a child ahead of old. Replacing C
    // by A in A, B, C: after detach C is at 1, A goes in at 1 and pushes C to 2, and deleting
    // index 2 leaves B, A.
    kiv_atom_long i = linklist_objptr2index(parent->childnodes, old);
    // Inserting before deleting means that a failed insertion still leaves old in the list; the
    // child, though, is already detached by then.
    if (linklist_insertindex(parent->childnodes, child, i) < 0)
        return -1;
    linklist_deleteindex(parent->childnodes, i + 1);
    // Linking waits until old is gone; before that, the neighbour at i + 1 would be old itself.
    link_at(parent, child, i);
    return 0;
}

// Frees the child along with its subtree, so the caller's pointer is dead afterwards. To keep the
// node, append it to another parent instead, which moves it. A node that is not in the list is
// left alone, and the result is 0.
extern "C" KIV_EXPORT kiv_atom_long xmltree_node_removechild(kiv_xmltree_node *parent, kiv_xmltree_node *child)
{
    if (!parent || !child)
        return -1;
    GlobalLock lock;
    if (!parent->childnodes)
        return -1;
    kiv_atom_long i = linklist_objptr2index(parent->childnodes, child);
    if (i >= 0)
        unlink_at(parent, i, true);
    return 0;
}

// Freeing the list frees the nodes in it, each with its own subtree. With childnodes null again,
// the next insertion starts a new list through ensure_children.
extern "C" KIV_EXPORT kiv_atom_long xmltree_node_removeallchildren(kiv_xmltree_node *x)
{
    if (!x)
        return 0;
    if (x->childnodes)
        object_free(x->childnodes);
    x->childnodes = nullptr;
    x->firstchild = x->lastchild = nullptr;
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_node_haschildnodes(kiv_xmltree_node *x)
{
    return x && x->childnodes && linklist_getsize(x->childnodes) > 0 ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_node_sortchildnodes(kiv_xmltree_node *x, kiv_linklist_cmpfn cmp)
{
    if (!x || !x->childnodes)
        return -1;
    linklist_sort(x->childnodes, cmp);
    // the sort moves only the list: rebuild the links from the new order
    GlobalLock lock;
    // A copy of the pointers in list order lets each node find both neighbours by position,
    // without an index lookup in the list for each link.
    std::vector<void *> nodes(static_cast<size_t>(linklist_getsize(x->childnodes)));
    kiv_atom_long n = nodes.empty() ? 0 : linklist_makearray(x->childnodes, nodes.data(), kiv_atom_long(nodes.size()));
    for (kiv_atom_long i = 0; i < n; i++) {
        auto *c = static_cast<node_t *>(nodes[size_t(i)]);
        c->previoussibling = i > 0 ? static_cast<node_t *>(nodes[size_t(i - 1)]) : nullptr;
        c->nextsibling = i + 1 < n ? static_cast<node_t *>(nodes[size_t(i + 1)]) : nullptr;
    }
    x->firstchild = n > 0 ? static_cast<node_t *>(nodes[0]) : nullptr;
    x->lastchild = n > 0 ? static_cast<node_t *>(nodes[size_t(n - 1)]) : nullptr;
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_node_clonenode(kiv_xmltree_node *)
{
    return 0;
}
extern "C" KIV_EXPORT kiv_atom_long xmltree_text_splittext(kiv_xmltree_text *)
{
    return 0;
}
extern "C" KIV_EXPORT kiv_atom_long xmltree_cdata_splittext(kiv_xmltree_cdata *)
{
    return 0;
}

// ---- finding ----

extern "C" KIV_EXPORT kiv_linklist *xmltree_element_getelementsbytagname(kiv_xmltree_node *x, kiv_symbol *name)
{
    if (!x || !name)
        return nullptr;
    // Stays null when nothing matches, so a caller has to test the result before using it as a
    // list. A returned list is the caller's to free; the nodes stay with the tree.
    kiv_linklist *out = nullptr;
    Find f{name, &out};
    find_node(x, &f);
    return out;
}

extern "C" KIV_EXPORT kiv_linklist *xmltree_document_getelementsbytagname(kiv_xmltree_node *x, kiv_symbol *name)
{
    return xmltree_element_getelementsbytagname(x, name);
}

// Looks at direct children only, unlike find_node. Matches are appended to *list if it is set, so
// several calls can gather into one list; if it is null, the list is made at the first match.
// *list must therefore be initialised before the call.
extern "C" KIV_EXPORT kiv_atom_long xmltree_node_collectchildrenbyname(kiv_xmltree_node *x, kiv_symbol *name,
                                                                       kiv_linklist **list)
{
    if (!x || !list || !x->childnodes)
        return 0;
    struct Ctx {
        kiv_symbol *name;
        kiv_linklist **list;
    } ctx{name, list};
    linklist_funall(
        x->childnodes,
        [](void *obj, void *arg) -> kiv_atom_long {
            auto *c = static_cast<Ctx *>(arg);
            if (xmltree_element_symcompare(obj, c->name)) {
                if (!*c->list)
                    *c->list = new_ref_list();
                if (*c->list)
                    linklist_append(*c->list, obj);
            }
            return 0;
        },
        &ctx);
    return 0;
}

extern "C" KIV_EXPORT kiv_linklist *xmltree_node_getchildrenbyname(kiv_xmltree_node *x, kiv_symbol *name)
{
    kiv_linklist *out = nullptr;
    xmltree_node_collectchildrenbyname(x, name, &out);
    return out;
}

// Takes void pointers so that it also fits as a callback of the list search. The cast relies on
// the node part standing at the start of the record, for attributes as well. A null x or name
// gives 0.
extern "C" KIV_EXPORT kiv_atom_long xmltree_element_symcompare(void *x, void *name)
{
    return x && name && static_cast<node_t *>(x)->name == static_cast<kiv_symbol *>(name) ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_attr_symcompare(void *x, void *name)
{
    return xmltree_element_symcompare(x, name);
}

// ---- attribute nodes of an element ----

extern "C" KIV_EXPORT kiv_xmltree_attribute *xmltree_element_getattributenode(kiv_xmltree_element *x,
                                                                              kiv_symbol *name)
{
    if (!x || !x->attributes || !name)
        return nullptr;
    void *found = nullptr;
    linklist_findfirst(x->attributes, &found, xmltree_attr_symcompare, name);
    return static_cast<kiv_xmltree_attribute *>(found);
}

// The element's list takes over attr: it is freed with x, or when another attribute of the same
// name is set. If attr is already the one found under its name, nothing changes and the result is
// 0.
extern "C" KIV_EXPORT kiv_atom_long xmltree_element_setattributenode(kiv_xmltree_element *x,
                                                                     kiv_xmltree_attribute *attr)
{
    if (!x || !attr)
        return -1;
    if (!x->attributes && !(x->attributes = linklist_new()))
        return -1;
    kiv_xmltree_attribute *existing = xmltree_element_getattributenode(x, attr->node.name);
    if (existing == attr)
        return 0;
    // an attribute held by another element moves: never in two lists
    if (attr->ownerelement && attr->ownerelement != x && attr->ownerelement->attributes)
        linklist_chuckobject(attr->ownerelement->attributes, attr);
    else if (attr->ownerelement == x)
        linklist_chuckobject(x->attributes, attr);
    // Reached only when existing is a different node, as the same node has returned above;
    // otherwise this would free the attribute about to be appended.
    if (existing)
        linklist_deleteobject(x->attributes, existing);
    linklist_append(x->attributes, attr);
    attr->ownerelement = x;
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_element_removeattributenode(kiv_xmltree_element *x,
                                                                        kiv_xmltree_attribute *attr)
{
    if (x && attr)
        xmltree_element_removeattribute(x, attr->node.name);
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_element_removeattribute(kiv_xmltree_element *x, kiv_symbol *name)
{
    // The lookup also covers a null element, a null name and a missing attribute list, so past the
    // next test x->attributes is known to exist.
    kiv_xmltree_attribute *a = xmltree_element_getattributenode(x, name);
    if (!a)
        return -1;
    linklist_deleteobject(x->attributes, a);
    return 0;
}

// ---- classes ----

namespace {

void *m_print(kiv_xmltree_document *x)
{
    xmltree_document_print(x);
    return nullptr;
}

void add_cant(kiv_class *c, kiv_method m, const char *name)
{
    class_addmethod(c, m, name, KIV_A_CANT, 0);
}

// One offset attribute of a node class.
struct AttrDesc {
    const char *name;
    const char *type;  // "atom", "symbol", "object", "long"
    size_t offset;     // of the field in the record (unused when get is given)
    kiv_method get;    // custom getter, or null
    kiv_method set;    // custom setter, or null
};

void add_attributes(kiv_class *c, const AttrDesc *attrs, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const AttrDesc &a = attrs[i];
        if (void *attr = attr_offset_new(a.name, gensym(a.type), 0, a.get, a.set, kiv_uint32(a.offset)))
            class_addattr(c, attr);
    }
}

// The offsets are taken from node_t but applied to the records of all six classes, which works
// only while the node part stands at the start of each. nodevalue has accessors for both
// directions, so its offset 0 is not used.
void add_node_attributes(kiv_class *c)
{
    static const AttrDesc attrs[] = {
        {"nodevalue", "atom", 0, M(xmltree_node_getnodevalue), M(xmltree_node_nodevalue)},
        {"nodename", "symbol", offsetof(node_t, name), nullptr, nullptr},
        {"nodetype", "symbol", offsetof(node_t, nodetype), nullptr, nullptr},
        {"parentnode", "object", offsetof(node_t, parentnode), nullptr, nullptr},
        {"childnodes", "object", offsetof(node_t, childnodes), nullptr, nullptr},
        {"firstchild", "object", offsetof(node_t, firstchild), nullptr, nullptr},
        {"lastchild", "object", offsetof(node_t, lastchild), nullptr, nullptr},
        {"previoussibling", "object", offsetof(node_t, previoussibling), nullptr, nullptr},
        {"nextsibling", "object", offsetof(node_t, nextsibling), nullptr, nullptr},
        {"attributes", "object", offsetof(node_t, attributes), nullptr, nullptr},
        {"ownerdocument", "object", offsetof(node_t, ownerdocument), nullptr, nullptr},
    };
    add_attributes(c, attrs, sizeof attrs / sizeof attrs[0]);
}

// Setter for the filename attribute: the first atom alone counts, and a missing one or one that is
// not a symbol resets the name to the empty symbol.
kiv_atom_long document_filename(kiv_xmltree_document *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    x->filename = ac > 0 && av && av->type == KIV_A_SYM ? av->w.s : syms().empty;
    return 0;
}

kiv_class *make_class(const char *name, kiv_method ctor, kiv_method dtor, size_t size)
{
    return class_new(name, ctor, dtor, kiv_atom_long(size), nullptr, KIV_A_GIMME, 0);
}

} // namespace

extern "C" KIV_EXPORT kiv_atom_long xmltree_node_addinterface(struct kiv_class *c)
{
    if (!c)
        return -1;
    add_node_attributes(c);
    add_cant(c, M(xmltree_node_insertbefore), "insertbefore");
    add_cant(c, M(xmltree_node_replacechild), "replacechild");
    add_cant(c, M(xmltree_node_removechild), "removechild");
    add_cant(c, M(xmltree_node_appendchild), "appendchild");
    add_cant(c, M(xmltree_node_haschildnodes), "haschildnodes");
    add_cant(c, M(xmltree_node_clonenode), "clonenode");
    add_cant(c, M(xmltree_node_removeallchildren), "removeallchildren");
    add_cant(c, M(xmltree_node_setnodevalasstring), "setnodevalueasstring");
    add_cant(c, M(xmltree_node_getnodevalasstring), "getnodevalueasstring");
    // The two atom methods reuse the accessors of the nodevalue attribute, so both routes to a
    // value run the same code; the string pair above has functions of its own.
    add_cant(c, M(xmltree_node_nodevalue), "setnodevalueasatoms");
    add_cant(c, M(xmltree_node_getnodevalue), "getnodevalueasatoms");
    add_cant(c, M(xmltree_node_sortchildnodes), "sortchildnodes");
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_charnode_addinterface(struct kiv_class *c)
{
    if (!c)
        return -1;
    xmltree_node_addinterface(c);
    static const AttrDesc attrs[] = {
        {"length", "long", offsetof(kiv_xmltree_charnode, length), nullptr, nullptr}};
    add_attributes(c, attrs, 1);
    add_cant(c, M(xmltree_charnode_substringdata), "substringdata");
    add_cant(c, M(xmltree_charnode_appenddata), "appenddata");
    add_cant(c, M(xmltree_charnode_insertdata), "insertdata");
    add_cant(c, M(xmltree_charnode_deletedata), "deletedata");
    add_cant(c, M(xmltree_charnode_replacedata), "replacedata");
    return 0;
}

extern "C" KIV_EXPORT kiv_err xmltree_init(void)
{
    static std::atomic<bool> done{false};
    // exchange sets the flag and returns its old value in one step, so of several callers just one
    // goes on to register the classes; the others get 0 at once.
    if (done.exchange(true))
        return 0;
    (void)syms();

    kiv_class *c = make_class("xmltree_document", M(xmltree_document_new), M(xmltree_document_free),
                              sizeof(kiv_xmltree_document));
    if (c) {
        xmltree_node_addinterface(c);
        static const AttrDesc attrs[] = {{"filename", "symbol", offsetof(kiv_xmltree_document, filename),
                                          nullptr, M(document_filename)}};
        add_attributes(c, attrs, 1);
        class_addmethod(c, M(xmltree_document_read), "read", KIV_A_GIMME, 0);
        class_addmethod(c, M(xmltree_document_write), "write", KIV_A_GIMME, 0);
        class_addmethod(c, M(m_print), "print", 0);
        add_cant(c, M(xmltree_document_createelement), "createelement");
        add_cant(c, M(xmltree_document_createtextnode), "createtextnode");
        add_cant(c, M(xmltree_document_createcomment), "createcomment");
        add_cant(c, M(xmltree_document_createcdatasection), "createcdatasection");
        add_cant(c, M(xmltree_document_createheader), "createheader");
        add_cant(c, M(xmltree_document_createprocessinginstruction), "createprocessinginstruction");
        add_cant(c, M(xmltree_document_createattribute), "createattribute");
        add_cant(c, M(xmltree_document_getelementsbytagname), "getelementsbytagname");
        add_cant(c, M(xmltree_document_readbuffer), "readbuffer");
        class_register(syms().nobox, c);
        g_document_class = c;
    }

    c = make_class("xmltree_element", M(xmltree_element_new), M(xmltree_element_free), sizeof(kiv_xmltree_element));
    if (c) {
        xmltree_node_addinterface(c);
        // tagname has the same offset as nodename, so the two are names for one field and a change
        // through either shows in both.
        static const AttrDesc attrs[] = {{"tagname", "symbol", offsetof(node_t, name), nullptr, nullptr}};
        add_attributes(c, attrs, 1);
        add_cant(c, M(xmltree_element_getattribute), "getattribute");
        add_cant(c, M(xmltree_element_setattribute), "setattribute");
        add_cant(c, M(xmltree_element_removeattribute), "removeattribute");
        add_cant(c, M(xmltree_element_getattributenode), "getattributenode");
        add_cant(c, M(xmltree_element_setattributenode), "setattributenode");
        add_cant(c, M(xmltree_element_removeattributenode), "removeattributenode");
        add_cant(c, M(xmltree_element_getelementsbytagname), "getelementsbytagname");
        class_register(syms().nobox, c);
        g_element_class = c;
    }

    c = make_class("xmltree_attribute", M(xmltree_attribute_new), M(xmltree_attribute_free),
                   sizeof(kiv_xmltree_attribute));
    if (c) {
        xmltree_node_addinterface(c);
        static const AttrDesc attrs[] = {
            {"name", "symbol", offsetof(node_t, name), nullptr, nullptr},
            {"specified", "long", offsetof(kiv_xmltree_attribute, specified), nullptr, nullptr}};
        add_attributes(c, attrs, 2);
        class_register(syms().nobox, c);
        g_attribute_class = c;
    }

    // One row per character class: split is null where there is no splittext method, and slot is
    // the global that the matching constructor allocates from.
    struct CharClass {
        const char *name;
        kiv_method ctor, dtor, split;
        kiv_class **slot;
    } const chars[] = {
        {"xmltree_text", M(xmltree_text_new), M(xmltree_text_free), M(xmltree_text_splittext), &g_text_class},
        {"xmltree_comment", M(xmltree_comment_new), M(xmltree_comment_free), nullptr, &g_comment_class},
        {"xmltree_cdata", M(xmltree_cdata_new), M(xmltree_cdata_free), M(xmltree_cdata_splittext), &g_cdata_class},
    };
    for (const CharClass &cc : chars) {
        c = make_class(cc.name, cc.ctor, cc.dtor, sizeof(kiv_xmltree_charnode));
        if (!c)
            continue;
        xmltree_charnode_addinterface(c);
        if (cc.split)
            add_cant(c, cc.split, "splittext");
        class_register(syms().nobox, c);
        *cc.slot = c;
    }
    return 0;
}
