// The drawer's reference tab asks the first selected box's object for its
// reference page name, into a buffer of 1024 bytes, with the patcher's class
// name space; a box without the method gives no page name.
#include <gtest/gtest.h>

#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>

#include "patcherframe/drawercontroller.h"
#include "patcherview/patcherview_init.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

using namespace dtest;

namespace {

// A box whose reference page is as long as its "pagelength" asks (the name
// fills the caller's buffer up to its terminator).
struct Page {
    // The box header has to stay the first member, since a pointer to Page is also used as a
    // pointer to the object.
    kiv_jbox box;
    kiv_atom_long pagelength;
};

// Holds the name space from the latest refpagename call. It is reset to null before each row, so a
// stale value cannot pass for a new call.
kiv_symbol *g_namespace = nullptr;

void *page_refpagename(Page *x, kiv_symbol *ns, char *out)
{
    g_namespace = ns;
    // The length is held to 0..1023, and the copy adds the terminator: 1023 letters write exactly
    // 1024 bytes, 0 writes a lone terminator, and a negative length counts as 0.
    const std::string name(size_t(std::clamp<kiv_atom_long>(x->pagelength, 0, 1023)), 'p');
    std::memcpy(out, name.c_str(), name.size() + 1);
    return nullptr;
}

void page_free(Page *x)
{
    jbox_free(&x->box);
}

// Declared ahead because page_class registers this constructor, while the constructor calls
// page_class to find its class.
void *page_new(kiv_symbol *name, kiv_atom_long ac, kiv_atom *av);

kiv_class *page_class(bool withmethod)
{
    static kiv_class *with = nullptr, *without = nullptr;
    // The reference makes the assignment below land in the matching static, so each class is
    // registered once per process however often SetUp asks for it.
    kiv_class *&c = withmethod ? with : without;
    if (!c) {
        c = class_new(withmethod ? "dref_page" : "dref_plain", kmeth(page_new), kmeth(page_free), sizeof(Page), nullptr,
                      KIV_A_GIMME, 0);
        c->c_flags |= KIV_CLASS_DICTIONARY;
        jbox_initclass(c, 0);
        class_addattr(c, attr_offset_new("pagelength", S("long"), 0, nullptr, nullptr, offsetof(Page, pagelength)));
        if (withmethod)
            class_addmethod(c, kmeth(page_refpagename), "refpagename", KIV_A_CANT, 0);
        class_register(S("box"), c);
    }
    return c;
}

void *page_new(kiv_symbol *name, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    // Both classes share this constructor, and the name it was called by picks the class:
    // "dref_page" gets the one with the method, and other names get the plain one.
    auto *x = static_cast<Page *>(object_alloc(page_class(name == S("dref_page"))));
    jbox_new(&x->box, 0, ac, av);
    x->box.b_object = x;
    // Reads "pagelength" from the box's dictionary into the field. It runs after jbox_new has set
    // up the header and before the box is declared ready.
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

std::string page_json(const std::string &id, const char *kivclass, long length, double y)
{
    return "{ \"box\" : { \"id\" : \"" + id + "\", \"kivclass\" : \"" + kivclass +
           "\", \"pagelength\" : " + std::to_string(length) + ", \"patching_rect\" : [ 10.0, " + std::to_string(y) +
           ", 40.0, 30.0 ] } }";
}

// The reference views made, with the page name each was given.
struct Made {
    kiv_object ob;
};
// The flag keeps a null page apart from an empty string, which would otherwise both be stored as
// "".
std::vector<std::pair<std::string, bool>> g_pages; // (page, had one)
std::vector<void *> g_views;

void *make_view(void *, kiv_symbol *tab, const char *page)
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("dref_view", nullptr, nullptr, sizeof(Made), nullptr, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    // A view is made for whichever tab asks, but only calls for the reference tab are recorded, so
    // the size of g_pages counts those alone.
    if (tab == S("Reference"))
        g_pages.push_back({page ? page : "", page != nullptr});
    void *v = object_alloc(c);
    g_views.push_back(v);
    return v;
}

struct DrawerReference : DocTest {
    void SetUp() override
    {
        DocTest::SetUp();
        patcherview_classinit();
        drawercontroller_classinit();
        page_class(true);
        page_class(false);
        g_pages.clear();
        g_views.clear();
        drawercontroller_set_viewmaker(make_view);
    }
    void TearDown() override
    {
        drawercontroller_set_viewmaker(nullptr);
        // Some views may already have been freed by the time the test ends, so only those still
        // good are freed here.
        for (void *v : g_views)
            if (!object_isnogood(v))
                freeobject(v);
        g_views.clear();
        DocTest::TearDown();
    }
};

} // namespace

TEST_F(DrawerReference, TheSelectedBoxsPageNameFillsTheBufferUpToItsTerminatorAndNoMethodGivesNone)
{
    void *p = from_text(document_json({page_json("short", "dref_page", 9, 10), page_json("long", "dref_page", 1023, 60),
                                       page_json("empty", "dref_page", 0, 110), page_json("plain", "dref_plain", 5, 160)},
                                      {}));
    ASSERT_NE(p, nullptr);
    object_attr_setsym(p, S("classnamespace"), S("box"));
    kiv_atom a[2];
    atom_setobj(&a[0], p);
    atom_setsym(&a[1], S(""));
    void *view = object_new_typed(S("nobox"), S("patcherview"), 2, a);
    ASSERT_NE(view, nullptr);
    void *c = drawercontroller_new(view);
    ASSERT_NE(c, nullptr);
    struct Row {
        const char *id;
        size_t length;
        // "empty" and "plain" expect the same result by different routes. For "empty" the method
        // runs and writes an empty name, which must reach the view maker as null. For "plain"
        // there is no method to call, which is why the name space check below leaves it out.
        bool page;
    } rows[] = {{"short", 9, true}, {"long", 1023, true}, {"empty", 0, false}, {"plain", 0, false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.id);
        g_pages.clear();
        g_namespace = nullptr;
        kiv_atom one;
        atom_setobj(&one, box(p, r.id));
        // Replaces the selection with this one box, so the page name can only come from it.
        object_attr_setvalueof(view, S("selectedboxes"), 1, &one);
        showReference(c);
        ASSERT_EQ(g_pages.size(), 1u) << "a new reference view for a selection";
        EXPECT_EQ(g_pages[0].second, r.page);
        EXPECT_EQ(g_pages[0].first.size(), r.length);
        if (std::string(r.id) != "plain") {
            EXPECT_EQ(g_namespace, S("box")) << "the patcher's class name space";
        }
    }
    // without a selection the reference view made stays
    object_attr_setvalueof(view, S("selectedboxes"), 0, nullptr);
    // The last row left an entry in the list; it is emptied so that a further call of the view
    // maker would be seen.
    g_pages.clear();
    showReference(c);
    EXPECT_TRUE(g_pages.empty());
    freeobject(c);
    freeobject(view);
    freeobject(p);
}
