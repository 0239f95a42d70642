// The XML tree: classes, tree operations and their links, moving nodes that
// have a parent, finding, attributes, values and character data.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_xmltree.h>

#include "containers/xmltree_internal.h"
#include "kiv_test_env.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test gets its own document. Nodes attached under it go when TearDown frees it, so a test
// frees by hand only nodes that have no parent.
class XmlTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        doc = xmltree_document_new();
        // A fatal failure here makes gtest skip the test body, which is why the tests use doc
        // without checking it.
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override { object_free(doc); }

    // The new element belongs to the document but has no parent yet. A test has to attach it or
    // free it.
    kiv_xmltree_element *el(const char *name) { return xmltree_document_createelement(doc, gensym(name)); }
    kiv_xmltree_node *root() { return &doc->node; }

    kiv_xmltree_document *doc = nullptr;
};

// Reads the child list itself and not the sibling links, so expect_links has a separate source to
// compare the links with.
std::vector<kiv_xmltree_node *> children(kiv_xmltree_node *p)
{
    std::vector<kiv_xmltree_node *> out;
    // A node may have no child list at all; the null check turns that into an empty vector.
    for (kiv_atom_long i = 0; p->childnodes && i < linklist_getsize(p->childnodes); i++)
        out.push_back(static_cast<kiv_xmltree_node *>(linklist_getindex(p->childnodes, i)));
    return out;
}

// Joins the child names in list order. With one-letter names a single string shows both the
// membership and the order, such as "eaxcd".
std::string names(kiv_xmltree_node *p)
{
    std::string s;
    for (auto *c : children(p))
        s += c->name->name;
    return s;
}

// First/last child and every sibling link agree with the child list.
void expect_links(kiv_xmltree_node *p)
{
    std::vector<kiv_xmltree_node *> c = children(p);
    // The empty case is split off because front() and back() are undefined on an empty vector; a
    // node without children must have null in both fields.
    EXPECT_EQ(p->firstchild, c.empty() ? nullptr : c.front());
    EXPECT_EQ(p->lastchild, c.empty() ? nullptr : c.back());
    for (size_t i = 0; i < c.size(); i++) {
        EXPECT_EQ(c[i]->parentnode, p);
        // The ends of the chain must be null. For "abcd", a has no previous sibling, b points back
        // to a, and d has no next one.
        EXPECT_EQ(c[i]->previoussibling, i ? c[i - 1] : nullptr) << "at " << i;
        EXPECT_EQ(c[i]->nextsibling, i + 1 < c.size() ? c[i + 1] : nullptr) << "at " << i;
    }
}

TEST_F(XmlTree, ClassesAndInitialState)
{
    // The name is streamed into the message so that a failure tells which class is not registered.
    for (const char *n : {"xmltree_document", "xmltree_element", "xmltree_attribute", "xmltree_text",
                          "xmltree_comment", "xmltree_cdata"})
        EXPECT_NE(class_findbyname(gensym("nobox"), gensym(n)), nullptr) << n;
    EXPECT_EQ(doc->node.nodetype, gensym("document"));
    EXPECT_EQ(doc->node.name, gensym(""));
    EXPECT_EQ(doc->encoding, gensym("utf-8"));
    EXPECT_EQ(doc->declaration, 0);
    kiv_xmltree_text *t = xmltree_document_createtextnode(doc, "hi");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->node.name, gensym("text"));
    EXPECT_EQ(t->node.ownerdocument, root());
    EXPECT_STREQ(t->data, "hi");
    // The length leaves out the terminator: "hi" gives 2.
    EXPECT_EQ(t->length, 2);
    // This node was never attached, so freeing the document would not reach it.
    object_free(t);
    // the node methods are reachable by message
    kiv_xmltree_element *a = el("a");
    // object_method returns a pointer, so an integer result has to be compared as one: status 0
    // shows up as nullptr, and the 1 of haschildnodes as the pointer value 1.
    EXPECT_EQ(object_method(root(), gensym("appendchild"), a), nullptr);
    EXPECT_EQ(root()->firstchild, a);
    EXPECT_EQ(object_method(root(), gensym("haschildnodes")), reinterpret_cast<void *>(1));
}

TEST_F(XmlTree, InsertReplaceRemoveKeepLinks)
{
    // The steps below build on each other: each expected string starts from the one before it, so
    // reordering the calls changes all later results.
    kiv_xmltree_element *a = el("a"), *b = el("b"), *c = el("c"), *d = el("d"), *e = el("e");
    EXPECT_EQ(xmltree_node_appendchild(root(), b), 0);
    EXPECT_EQ(xmltree_node_insertbefore(root(), a, nullptr), 0); // null reference: the front
    EXPECT_EQ(xmltree_node_appendchild(root(), d), 0);
    EXPECT_EQ(xmltree_node_insertbefore(root(), c, d), 0);
    EXPECT_EQ(names(root()), "abcd");
    expect_links(root());
    EXPECT_EQ(a->ownerdocument, root());

    // Stays without a parent for the whole test, to serve as a reference node that is not in the
    // list.
    kiv_xmltree_element *stranger = el("s");
    EXPECT_EQ(xmltree_node_insertbefore(root(), e, stranger), 0); // not a child: the front
    EXPECT_EQ(names(root()), "eabcd");
    expect_links(root());

    kiv_xmltree_element *x = el("x");
    // x takes the exact place of b, turning "eabcd" into "eaxcd". The pointer b must not be used
    // after this.
    EXPECT_EQ(xmltree_node_replacechild(root(), x, b), 0); // b is freed
    EXPECT_EQ(names(root()), "eaxcd");
    expect_links(root());
    // The result is 0 although nothing was replaced, so a caller can't tell from the status
    // whether the old node was found.
    EXPECT_EQ(xmltree_node_replacechild(root(), x, stranger), 0); // not a child: nothing changes
    EXPECT_EQ(names(root()), "eaxcd");

    // Removing a node that is not a child also returns 0 while a child list exists; -1 is seen
    // further down, when the list is gone.
    EXPECT_EQ(xmltree_node_removechild(root(), stranger), 0);
    EXPECT_EQ(names(root()), "eaxcd");
    EXPECT_EQ(xmltree_node_removechild(root(), e), 0);
    EXPECT_EQ(xmltree_node_removechild(root(), d), 0);
    EXPECT_EQ(names(root()), "axc");
    expect_links(root());
    object_free(stranger);

    EXPECT_EQ(xmltree_node_haschildnodes(root()), 1);
    EXPECT_EQ(xmltree_node_removeallchildren(root()), 0);
    EXPECT_EQ(xmltree_node_haschildnodes(root()), 0);
    EXPECT_EQ(root()->firstchild, nullptr);
    EXPECT_EQ(root()->lastchild, nullptr);
    EXPECT_EQ(xmltree_node_removechild(root(), a), -1); // no child list any more
    EXPECT_EQ(xmltree_node_clonenode(root()), 0);
}

TEST_F(XmlTree, InsertingANodeWithAParentMovesIt)
{
    kiv_xmltree_element *p1 = el("p"), *p2 = el("q"), *a = el("a"), *b = el("b"), *c = el("c");
    xmltree_node_appendchild(root(), p1);
    xmltree_node_appendchild(root(), p2);
    xmltree_node_appendchild(p1, a);
    xmltree_node_appendchild(p1, b);
    xmltree_node_appendchild(p1, c);
    // each way of inserting takes the node out of its old list first
    EXPECT_EQ(xmltree_node_appendchild(p2, b), 0);
    EXPECT_EQ(names(p1), "ac");
    EXPECT_EQ(names(p2), "b");
    // c leaves p1 and lands in front of b, so one call changes both lists: "ac" becomes "a" and
    // "b" becomes "cb".
    EXPECT_EQ(xmltree_node_insertbefore(p2, c, b), 0);
    EXPECT_EQ(names(p1), "a");
    EXPECT_EQ(names(p2), "cb");
    // Gives p1 a second child, so that it still has one to check after a has moved away.
    kiv_xmltree_element *z = el("z");
    xmltree_node_appendchild(p1, z);
    // The new node has a parent of its own here. a is taken out of p1 and put where c was, which
    // turns "cb" into "ab".
    EXPECT_EQ(xmltree_node_replacechild(p2, a, c), 0);
    EXPECT_EQ(names(p1), "z");
    EXPECT_EQ(names(p2), "ab");
    // moving within one parent
    EXPECT_EQ(xmltree_node_appendchild(p2, a), 0);
    EXPECT_EQ(names(p2), "ba");
    // Both parents are checked, since a move has to repair the links in the list the node left as
    // well as in the one it joined.
    for (auto *p : {p1, p2})
        expect_links(p);
    // the whole tree is freed by the fixture once: no node is in two lists
}

TEST_F(XmlTree, AttributeNodeHeldByAnotherElementMoves)
{
    kiv_xmltree_element *e1 = el("e"), *e2 = el("f");
    xmltree_node_appendchild(root(), e1);
    xmltree_node_appendchild(root(), e2);
    kiv_xmltree_attribute *a = xmltree_document_createattribute(doc, gensym("k"));
    EXPECT_EQ(xmltree_element_setattributenode(e1, a), 0);
    EXPECT_EQ(xmltree_element_setattributenode(e1, a), 0); // the same node twice: one copy
    EXPECT_EQ(linklist_getsize(e1->attributes), 1);
    EXPECT_EQ(xmltree_element_setattributenode(e2, a), 0);
    // Moving the attribute empties the old element's list, but the list object stays and can still
    // be asked for its size.
    EXPECT_EQ(linklist_getsize(e1->attributes), 0);
    EXPECT_EQ(xmltree_element_getattributenode(e2, gensym("k")), a);
    // another node of the same name replaces (frees) the old one
    kiv_xmltree_attribute *a2 = xmltree_document_createattribute(doc, gensym("k"));
    // From here on only a2 may be used, as a is freed by this call.
    EXPECT_EQ(xmltree_element_setattributenode(e2, a2), 0);
    EXPECT_EQ(linklist_getsize(e2->attributes), 1);
    EXPECT_EQ(xmltree_element_getattributenode(e2, gensym("k")), a2);
    EXPECT_EQ(xmltree_element_removeattribute(e2, gensym("k")), 0);
    EXPECT_EQ(xmltree_element_removeattribute(e2, gensym("k")), -1);
}

TEST_F(XmlTree, FindListsFreeNoNode)
{
    kiv_xmltree_element *item = el("item"), *inner = el("item"), *other = el("other");
    xmltree_node_appendchild(root(), item);
    xmltree_node_appendchild(item, &xmltree_document_createtextnode(doc, "one")->node);
    xmltree_node_appendchild(item, inner);
    xmltree_node_appendchild(root(), other);
    xmltree_node_appendchild(other, &xmltree_document_createtextnode(doc, "two")->node);

    // The search goes below the direct children: inner sits inside item and is still found, after
    // its ancestor.
    kiv_linklist *l = xmltree_document_getelementsbytagname(item, gensym("item"));
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(linklist_getsize(l), 2);
    EXPECT_EQ(linklist_getindex(l, 0), item); // the start node itself
    EXPECT_EQ(linklist_getindex(l, 1), inner);
    object_free(l); // freeing the list frees no node
    EXPECT_EQ(object_isnogood(item), 0);
    EXPECT_EQ(object_isnogood(inner), 0);

    // Text nodes carry the name "text", so a search by that name collects both of them, though
    // they hang under different elements.
    l = xmltree_element_getelementsbytagname(root(), gensym("text"));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(linklist_getsize(l), 2);
    object_free(l);
    // No match gives a null pointer and not an empty list, so callers must check before they ask
    // for the size.
    EXPECT_EQ(xmltree_document_getelementsbytagname(root(), gensym("none")), nullptr);

    l = xmltree_node_getchildrenbyname(root(), gensym("other"));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(linklist_getsize(l), 1);
    // This flag is what lets the list be thrown away while the tree keeps its nodes.
    EXPECT_EQ(linklist_getflags(l), KIV_LL_NOFREE);
    linklist_chuck(l);
    EXPECT_EQ(xmltree_node_getchildrenbyname(inner, gensym("other")), nullptr);
}

// Not a three-way comparison: the result is 1 when a may stand before b and 0 when they must swap.
// "a" against "b" gives 1, "d" against "b" gives 0, and equal names give 1.
kiv_atom_long by_name(void *a, void *b)
{
    return std::strcmp(static_cast<kiv_xmltree_node *>(a)->name->name,
                       static_cast<kiv_xmltree_node *>(b)->name->name) <= 0;
}

TEST_F(XmlTree, SortRebuildsTheLinks)
{
    for (const char *n : {"d", "b", "a", "c"})
        xmltree_node_appendchild(root(), el(n));
    EXPECT_EQ(xmltree_node_sortchildnodes(root(), by_name), 0);
    EXPECT_EQ(names(root()), "abcd");
    expect_links(root());
    kiv_xmltree_element *lone = el("x");
    // An element without children has nothing to sort, and this is reported as -1.
    EXPECT_EQ(xmltree_node_sortchildnodes(lone, by_name), -1);
    object_free(lone);
}

TEST_F(XmlTree, AttributeValues)
{
    kiv_xmltree_element *e = el("e");
    xmltree_node_appendchild(root(), e);
    EXPECT_EQ(xmltree_element_setattribute_long(e, gensym("n"), 5), -1); // new: set, and -1
    EXPECT_EQ(xmltree_element_getattribute_long(e, gensym("n")), 5);
    EXPECT_EQ(xmltree_element_setattribute_long(e, gensym("n"), 6), 0);
    EXPECT_EQ(xmltree_element_getattribute_long(e, gensym("n")), 6);
    // The typed getters return an empty symbol or zero for a missing attribute, the same as for a
    // stored zero. xmltree_element_getattribute tells the two apart by returning -1.
    EXPECT_EQ(xmltree_element_getattribute_sym(e, gensym("missing")), gensym(""));
    EXPECT_EQ(xmltree_element_getattribute_long(e, gensym("missing")), 0);
    EXPECT_EQ(xmltree_element_getattribute_float(e, gensym("missing")), 0.f);
    EXPECT_EQ(xmltree_element_setattribute_sym(e, nullptr, gensym("x")), -1);

    // string values read as atom text
    struct {
        // The text is parsed when it is read: "1.5" is cut to 1, and "0x10" is taken as
        // hexadecimal, 16.
        const char *text;
        kiv_atom_long value;
    } const cases[] = {{"12", 12}, {"1.5", 1}, {"0x10", 16}};
    for (const auto &c : cases) {
        kiv_xmltree_attribute *a = xmltree_document_createattribute(doc, gensym("s"));
        xmltree_node_setnodevalasstring(&a->node, c.text);
        // Every pass uses the same name, so the node of the previous pass is replaced and the
        // getter sees only the newest text.
        xmltree_element_setattributenode(e, a);
        EXPECT_EQ(xmltree_element_getattribute_long(e, gensym("s")), c.value) << c.text;
    }

    kiv_int32 in[3] = {1, -2, 3};
    xmltree_element_setattribute_long_array(e, gensym("arr"), 3, in);
    kiv_atom_long out[2] = {0, 0};
    // Returns the number of values held, 3, although only the 2 that fit are written. A caller
    // must bound its loop by its own room, not by this result.
    EXPECT_EQ(xmltree_element_getattribute_long_array(e, gensym("arr"), 2, out), 3);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], -2);

    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    // With a count of 0 and a null pointer the call supplies the array itself, and the caller has
    // to free it.
    EXPECT_EQ(xmltree_element_getattribute(e, gensym("arr"), &n, &av), 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(atom_getlong(&av[2]), 3);
    sysmem_freeptr(av);
    EXPECT_EQ(xmltree_element_getattribute(e, gensym("none"), &n, &av), -1);
}

TEST_F(XmlTree, NodeValueKinds)
{
    kiv_xmltree_element *e = el("e");
    xmltree_node_nodevalue_float(e, 2.0f);
    char buf[64];
    char *p = buf;
    kiv_atom_long size = sizeof buf;
    EXPECT_EQ(xmltree_node_getnodevalasstring(e, &size, &p), 0);
    EXPECT_STREQ(buf, "2.");
    // size goes in as the room and comes back as the bytes used, terminator included: "2." takes
    // 3.
    EXPECT_EQ(size, 3);

    // A node holds one kind of value at a time, so storing a string drops the atoms, and storing
    // atoms below drops the string.
    xmltree_node_setnodevalasstring(e, "7 eight");
    EXPECT_EQ(e->valuekind, KIV_XML_VALUE_STRING);
    EXPECT_EQ(e->v_atoms, nullptr);
    EXPECT_EQ(xmltree_node_getnodevalue_long(e), 7);
    kiv_symbol *syms[2] = {nullptr, nullptr};
    EXPECT_EQ(xmltree_node_getnodevalue_sym_array(e, 2, syms), 2);
    EXPECT_EQ(syms[1], gensym("eight"));

    xmltree_node_nodevalue_long(e, 4);
    EXPECT_EQ(e->valuekind, KIV_XML_VALUE_ATOMS);
    EXPECT_EQ(e->v_string, nullptr);
    // A null pointer with size 0 asks for a new buffer, which the caller frees.
    char *text = nullptr;
    size = 0;
    xmltree_node_getnodevalasstring(e, &size, &text);
    EXPECT_STREQ(text, "4");
    EXPECT_EQ(size, 2);
    sysmem_freeptr(text);

    kiv_int32 none = 0;
    EXPECT_EQ(xmltree_node_nodevalue_long_array(e, 0, &none), 0); // count 0 only clears
    EXPECT_EQ(e->valuekind, KIV_XML_VALUE_NONE);
    // A null array is refused once the count is above 0.
    EXPECT_EQ(xmltree_node_nodevalue_long_array(e, 1, nullptr), -1);
    object_free(e);
}

TEST_F(XmlTree, LongStringValuesAreBoundedOrKeptWhole)
{
    // Word i is the number i, so any slot can be checked against its own index, and 3000 words are
    // more than the 2048 slots used first.
    std::string words;
    for (int i = 0; i < 3000; i++)
        words += std::to_string(i) + " ";
    // the caller's room bounds the reading
    std::vector<kiv_atom> room(2048);
    kiv_atom_long n = 2048;
    EXPECT_EQ(xmltree_text_toatoms(words.c_str(), &n, room.data()), 0);
    EXPECT_EQ(n, 2048);
    EXPECT_EQ(atom_getlong(&room[2047]), 2047);
    // a value read into a new array keeps every atom
    kiv_xmltree_element *e = el("e");
    xmltree_node_setnodevalasstring(e, words.c_str());
    kiv_atom_long count = 0;
    kiv_atom *av = nullptr;
    xmltree_node_getnodevalue(e, nullptr, &count, &av);
    EXPECT_EQ(count, 3000);
    sysmem_freeptr(av);
    object_free(e);
}

TEST_F(XmlTree, AtomsToText)
{
    kiv_atom a[6];
    atom_setlong(&a[0], -3);
    atom_setfloat(&a[1], 2.5);
    atom_setsym(&a[2], gensym("sym"));
    a[3].type = KIV_A_COMMA;
    a[3].w.l = 0;
    atom_setfloat(&a[4], 2.0);
    a[5].type = KIV_A_DOLLAR;
    a[5].w.l = 1;
    char buf[64];
    xmltree_atoms_totext(buf, sizeof buf, 6, a);
    // The comma joins the atom before it without a space, a whole float keeps its dot, and the
    // dollar atom prints its number, "$1".
    EXPECT_STREQ(buf, "-3 2.5 sym, 2. $1");
    char small[6];
    // Six bytes hold five characters and the terminator; the result counts the characters only.
    EXPECT_EQ(xmltree_atoms_totext(small, sizeof small, 6, a), 5); // cut to the room
    EXPECT_STREQ(small, "-3 2.");
}

kiv_xmltree_text *text_node(kiv_xmltree_document *doc, const char *s)
{
    return xmltree_document_createtextnode(doc, s);
}

TEST_F(XmlTree, CharacterData)
{
    // The count is clipped to what is left, so {4, 9} removes just "ef". A negative offset acts as
    // 0, and one past the end removes nothing.
    struct {
        kiv_int32 offset, count;
        const char *expect;
    } const deletes[] = {{1, 2, "adef"}, {4, 9, "abcd"}, {2, 0, "abcdef"}, {-3, 1, "bcdef"}, {99, 2, "abcdef"}};
    for (const auto &c : deletes) {
        kiv_xmltree_text *t = text_node(doc, "abcdef");
        xmltree_charnode_deletedata(t, c.offset, c.count);
        EXPECT_STREQ(t->data, c.expect) << c.offset << "," << c.count;
        EXPECT_EQ(t->length, kiv_int32(std::strlen(c.expect)));
        object_free(t);
    }
    // Offsets outside the text are moved to the nearest end: 100 appends and -5 inserts at the
    // front.
    struct {
        kiv_int32 offset;
        const char *expect;
    } const inserts[] = {{0, "XYabc"}, {2, "abXYc"}, {100, "abcXY"}, {-5, "XYabc"}};
    for (const auto &c : inserts) {
        kiv_xmltree_text *t = text_node(doc, "abc");
        xmltree_charnode_insertdata(t, c.offset, "XY");
        EXPECT_STREQ(t->data, c.expect) << c.offset;
        object_free(t);
    }
    kiv_xmltree_text *t = text_node(doc, "abcdef");
    char *sub = xmltree_charnode_substringdata(t, 1, 10);
    EXPECT_STREQ(sub, "bcde"); // one less than the five that remain
    sysmem_freeptr(sub);
    // The old and new pieces may differ in length: "bc" goes out and "ZZZ" comes in, so the text
    // grows from 6 to 7 characters.
    xmltree_charnode_replacedata(t, 1, 2, "ZZZ");
    EXPECT_STREQ(t->data, "aZZZdef");
    xmltree_charnode_appenddata(t, "!");
    EXPECT_STREQ(t->data, "aZZZdef!");
    EXPECT_EQ(t->length, 8);
    object_free(t);
    // Null text is accepted and makes a node without characters, from which no substring can be
    // taken.
    kiv_xmltree_text *empty = text_node(doc, nullptr);
    EXPECT_EQ(xmltree_charnode_substringdata(empty, 0, 1), nullptr);
    object_free(empty);
}

TEST_F(XmlTree, GatherText)
{
    kiv_xmltree_element *e = el("e");
    xmltree_node_appendchild(root(), e);
    // Leading space is dropped, a run of white space becomes one space, and double quotes become
    // single ones, giving "say 'hi' there".
    xmltree_node_appendchild(e, &text_node(doc, "  say \"hi\"\n\t there")->node);
    xmltree_node_appendchild(e, &xmltree_document_createcomment(doc, "not text")->node);
    // This exact text adds nothing to the result, and neither do the comment and the blank node.
    xmltree_node_appendchild(e, &text_node(doc, "TEXT_HERE")->node);
    xmltree_node_appendchild(e, &text_node(doc, "   ")->node);
    xmltree_node_appendchild(e, &text_node(doc, "end")->node);
    char buf[64];
    // The last field counts the characters written so far. It must start at 0 and is shared by the
    // calls for all children, so each one continues where the last stopped.
    kiv_xmltree_gather g{buf, sizeof buf, 0};
    linklist_funall(e->childnodes, xmltree_charnode_gathertext, &g);
    EXPECT_STREQ(buf, "say 'hi' there end");
    EXPECT_EQ(g.used, 18);
    // Room for five characters and the terminator, so the gathering stops in the middle of the
    // first node.
    char tiny[6];
    kiv_xmltree_gather t{tiny, sizeof tiny, 0};
    linklist_funall(e->childnodes, xmltree_charnode_gathertext, &t);
    EXPECT_STREQ(tiny, "say '");
}

} // namespace
