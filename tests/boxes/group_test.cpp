// Box groups (their list, members that go, saving and loading) and the box
// life cycle as the views and the patcher see it.
#include "box_test_util.h"

#include <kiv/kiv_atomarray.h>

using namespace btest;

using Groups = BoxTest;

namespace {

// Packs box pointers into object atoms in the order given, the count-and-array form that
// jboxgroup_register takes. The atoms hold bare pointers, so the boxes must outlive their use.
std::vector<kiv_atom> atoms_of(std::initializer_list<void *> boxes)
{
    std::vector<kiv_atom> v;
    for (void *b : boxes) {
        kiv_atom a;
        atom_setobj(&a, b);
        v.push_back(a);
    }
    return v;
}

// Counts a group's boxes by fetching its atom array and freeing it straight away, as the caller
// owns that array. The count starts at 0, so a call that fills nothing reads as an empty group.
kiv_atom_long members(void *group)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    jboxgroup_getboxes(group, &ac, &av);
    sysmem_freeptr(av);
    return ac;
}

} // namespace

TEST_F(Groups, RegisterFindSaveAndLoad)
{
    kiv_jbox *a = newobj(p, "btest_counter");
    kiv_jbox *b = newobj(p, "btest_counter");
    kiv_jbox *c = newobj(p, "btest_counter");
    EXPECT_EQ(jboxgroup_register(nullptr, p, 0, nullptr), -1);
    std::vector<kiv_atom> ab = atoms_of({a, b});
    ASSERT_EQ(jboxgroup_register(nullptr, p, 2, ab.data()), 0);
    EXPECT_EQ(jboxgroup_getgroupforbox(a, nullptr, nullptr), 0);
    EXPECT_EQ(jboxgroup_getgroupforbox(c, nullptr, nullptr), -1);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // Asked with out-pointers, the lookup through one member hands back the whole membership: b
    // yields 2 atoms, for a and b. The array is the caller's to free.
    ASSERT_EQ(jboxgroup_getgroupforbox(b, &ac, &av), 0);
    EXPECT_EQ(ac, 2);
    sysmem_freeptr(av);
    kiv_dictionary *d = dictionary_new();
    ASSERT_EQ(jboxgroup_savegroups(d, jboxgroup_getlist(p)), 0);
    kiv_handle h = nullptr;
    dictionary_tojson(d, &h);
    std::string json = h->data;
    sysmem_freehandle(h);
    EXPECT_NE(json.find("\"boxgroups\""), std::string::npos) << json;
    EXPECT_NE(json.find(jbox_get_id(a)->name), std::string::npos) << json;
    // a member that goes leaves the group; below two members it ends
    auto *group = static_cast<kiv_linklist *>(jboxgroup_getlist(p));
    // g is good only while the group lives. Once the last deletion ends the group, the test asks
    // the list for its size and no longer touches g.
    void *g = linklist_getindex(group, 0);
    // Membership runs from 2 to 3 with c, to 2 after b goes, then to 1 after c goes. One is too
    // few, so the group leaves the list although a itself still exists.
    ASSERT_EQ(jboxgroup_addbox(g, c), 0);
    jpatcher_deleteobj(p, b);
    EXPECT_EQ(members(g), 2);
    jpatcher_deleteobj(p, c);
    EXPECT_EQ(linklist_getsize(group), 0);
    EXPECT_EQ(jboxgroup_getgroupforbox(a, nullptr, nullptr), -1);
    freeobject(d);
}

TEST_F(Groups, LoadingRegistersOnlyGroupsOfTwoOrMore)
{
    kiv_jbox *a = newobj(p, "btest_counter");
    kiv_jbox *b = newobj(p, "btest_counter");
    // Four entries: a, b and an unknown id; a and an unknown id; a plain array of b and a; and the
    // number 5. They come down to 2, 1, 2 and no boxes, so two groups are registered, and a and b
    // each belong to both.
    std::string text = std::string("{ \"boxgroups\" : [ { \"boxes\" : [ \"") + jbox_get_id(a)->name + "\", \"" +
                       jbox_get_id(b)->name + "\", \"obj-999\" ] }, { \"boxes\" : [ \"" + jbox_get_id(a)->name +
                       "\", \"obj-998\" ] }, [ \"" + jbox_get_id(b)->name + "\", \"" + jbox_get_id(a)->name +
                       "\" ], 5 ] }";
    kiv_dictionary *d = dictionary_new();
    ASSERT_EQ(dictionary_parsejson(d, kiv_atom_long(text.size()), text.c_str()), 0);
    EXPECT_EQ(jboxgroup_loadgroups(p, d), 0);
    auto *list = static_cast<kiv_linklist *>(jboxgroup_getlist(p));
    ASSERT_NE(list, nullptr);
    // the ids found of the first group, nothing of the one-box group, the plain array
    ASSERT_EQ(linklist_getsize(list), 2);
    EXPECT_EQ(members(linklist_getindex(list, 0)), 2);
    EXPECT_EQ(members(linklist_getindex(list, 1)), 2);
    // The method's pointer-sized result carries a number, hence the cast. It counts from 1: the
    // group at list index 1 answers 2.
    EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(object_method(linklist_getindex(list, 1), S("getindex"))), 2);
    freeobject(d);
}

TEST_F(Groups, ViewsHearOfNewAndFreedBoxes)
{
    // The view has to exist before the box is made, or it would miss the newobject notification.
    auto *view = static_cast<View *>(make_view(p));
    kiv_jbox *b = newobj(p, "btest_counter");
    EXPECT_NE(std::find(view->log->begin(), view->log->end(), "boxnotify newobject"), view->log->end());
    // a notification of another sender is ignored
    EXPECT_EQ(jbox_notify(b, S("x"), S("free"), p, nullptr), 0);
    view->log->clear();
    jbox_notify(b, S("x"), S("rebuildcontainedview"), b, nullptr);
    EXPECT_EQ(view->log->back(), "boxnotify rebuildcontainedview");
    jpatcher_deleteobj(p, b);
    EXPECT_NE(std::find(view->log->begin(), view->log->end(), "boxnotify free"), view->log->end());
    EXPECT_EQ(jpatcher_get_count(p), 0);
    // no window shows a patcher
    EXPECT_EQ(jpatcher_hasvisibleviews(p), 0);
    // A view object alone does not count as visible: with the view above still alive, the answer
    // was 0 until this call.
    show();
    EXPECT_EQ(jpatcher_hasvisibleviews(p), 1);
    freeobject(view);
}

TEST_F(Groups, TheNewestObjectAndTheCreatedList)
{
    // From here on new boxes are recorded in the order of their making, so a comes before b below.
    jpatcher_begincreatedobjects(p);
    kiv_jbox *a = newobj(p, "btest_counter");
    kiv_jbox *b = newobj(p, "");
    // The symbol's thing is the address of a variable that holds the newest object, so it is read
    // as a pointer to a pointer.
    EXPECT_EQ(*reinterpret_cast<void **>(S("g_kiv_newest")->thing), b);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(jpatcher_getcreatedobjects(p, &ac, &av), 0);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(av[0].w.o, static_cast<void *>(a));
    EXPECT_EQ(av[1].w.o, static_cast<void *>(b));
    sysmem_freeptr(av);
    jpatcher_clearcreatedobjects(p);
    // two boxes with one id: the second gets a fresh one
    kiv_dictionary *d = dictionary_sprintf("@kivclass newobj @text btest_counter @id obj-50");
    void *x = make_from(p, d);
    void *y = make_from(p, d);
    EXPECT_EQ(jbox_get_id(x), S("obj-50"));
    EXPECT_NE(jbox_get_id(y), S("obj-50"));
    freeobject(d);
}

TEST_F(Groups, ABoxThatCanShowAViewKeepsItsViewAttributes)
{
    kiv_dictionary *d = dictionary_sprintf("@kivclass btest_viewbox @bgmode 2 @offset 3 4 @border 1");
    auto *b = static_cast<kiv_jbox *>(make_from(p, d));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(jboxview_candisplayview(b), 1);
    EXPECT_EQ(object_attr_getlong(b, S("bgmode")), 2);
    EXPECT_EQ(object_attr_getlong(b, S("border")), 1);
    double off[2] = {0, 0};
    object_attr_getdouble_array(b, S("offset"), 2, off);
    EXPECT_EQ(off[1], 4);
    void *cache = nullptr;
    EXPECT_NE(object_obex_lookup(b, S("cached_jboxview_attributes"), &cache), 0);
    // hidden view: the other view attributes are disabled
    EXPECT_EQ(object_attr_getdisabled(b, S("bgmode")), 1);
    object_attr_setlong(b, S("viewvisibility"), 1);
    EXPECT_EQ(object_attr_getdisabled(b, S("bgmode")), 0);
    // The saved record belongs to the test. It holds bgmode as 2, the value from the making, since
    // changing the view's visibility left it alone.
    kiv_dictionary *rec = saved_record(b);
    kiv_atom_long mode = 0;
    EXPECT_EQ(dictionary_getlong(rec, S("bgmode"), &mode), 0);
    EXPECT_EQ(mode, 2);
    EXPECT_TRUE(dictionary_hasentry(rec, S("viewvisibility")));
    freeobject(rec);
    // the offset takes exactly two values
    EXPECT_NE(object_attr_setdouble_array(b, S("offset"), 1, off), 0);
    // a port box's assistance
    void *port = make_from(p, dictionary_sprintf("@kivclass outlet @comment hello"));
    char text[512] = {0};
    // The answer comes back through the last argument, a buffer the caller supplies; the outlet's
    // comment is returned in quotes.
    object_method(port, S("assist"), nullptr, nullptr, nullptr, text);
    EXPECT_STREQ(text, "\"hello\"");
    object_attr_setsym(port, S("comment"), S(""));
    object_method(port, S("assist"), nullptr, nullptr, nullptr, text);
    EXPECT_STREQ(text, "Sends Messages Out Patcher's Outlet");
    freeobject(d);
}
