// Encapsulating a selection into a "p" box and opening it up again, with
// the document as the oracle (boxes by text and place, cords between them),
// undo and redo, the temporary names, a failure after the cut, and the
// numbers of "in N" points.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_sysmem.h>

#include "patcher/controller/jpatchercontroller.h"
#include "patcherview/encapsulate.h"
#include "patcherview/patcherview_testing.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace dtest;

namespace {

// An object box's text, else its class.
std::string text_of(void *b)
{
    const kiv_atombuf *t = static_cast<kiv_jbox *>(b)->b_textatoms;
    if (object_classname(b) != S("newobj") || !t || t->a_argc < 1)
        return object_classname(b)->name;
    std::string s;
    for (kiv_int32 i = 0; i < t->a_argc; i++) {
        const kiv_atom &a = t->a_argv[i];
        s += (i ? " " : "") + (a.type == KIV_A_SYM ? std::string(a.w.s->name) : std::to_string(atom_getlong(&a)));
    }
    return s;
}

std::string label(void *b)
{
    kiv_rect r{};
    object_attr_get_rect(b, S("patching_rect"), &r);
    char at[64];
    std::snprintf(at, sizeof at, "@%g,%g", r.x, r.y);
    return text_of(b) + at;
}

// Boxes by text and place, and cords by those labels, sorted: ids aside.
std::vector<std::string> document(void *p)
{
    std::vector<std::string> v;
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
        v.push_back(label(b));
    for (void *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l))
        v.push_back(label(jpatchline_get_box1(l)) + ":" + std::to_string(jpatchline_get_outletnum(l)) + ">" +
                    label(jpatchline_get_box2(l)) + ":" + std::to_string(jpatchline_get_inletnum(l)));
    std::sort(v.begin(), v.end());
    return v;
}

void *find_text(void *p, const std::string &text)
{
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
        if (text_of(b) == text)
            return b;
    return nullptr;
}

// No box of the patcher or of the patchers inside its boxes has a name.
bool no_names(void *p)
{
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
        kiv_symbol *v = jbox_get_varname(b);
        if (v && v->name[0])
            return false;
        void *o = jbox_get_object(b);
        if (o && o != b && object_classname(o) == S("jpatcher") && !no_names(o))
            return false;
    }
    return true;
}

struct Encapsulate : DocTest {
    void *p = nullptr;
    kiv_surface_test *s = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        kiv_surface_test_set_fadetime(0);
    }
    void TearDown() override
    {
        encapsulate_fail_after_cut(0);
        kiv_surface_test_free(s);
        if (p)
            freeobject(p);
    }
    void open()
    {
        p = from_text(document_json({box_json("x", "pack 0 0", 100, 50), box_json("y", "pack 0 0", 300, 50),
                                     box_json("a", "pack 0 0", 100, 200), box_json("b", "pack 0 0", 250, 250),
                                     box_json("z", "pack 0 0", 250, 400)},
                                    {line_json("x", 0, "b", 1), line_json("y", 0, "a", 0), line_json("a", 0, "b", 0),
                                     line_json("b", 0, "z", 0)}));
        ASSERT_NE(p, nullptr);
        s = kiv_surface_test_new(p, 800, 700, 0, 0);
        ASSERT_NE(s, nullptr);
    }
    void select(const std::vector<void *> &boxes)
    {
        std::vector<kiv_atom> a(boxes.size());
        for (size_t i = 0; i < boxes.size(); i++)
            atom_setobj(&a[i], boxes[i]);
        kiv_surface_test_select_boxes(s, kiv_atom_long(a.size()), a.data());
    }
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    void *controller() { return jpatcher_get_controller(p); }
    long serial() { return long(jpatchercontroller_topserialnumber(controller())); }
};

TEST_F(Encapsulate, ASelectionBecomesASubpatcherAndComesBackOut)
{
    open();
    const std::vector<std::string> before = document(p);
    select({box("a"), box("b")});
    ASSERT_EQ(patcherview_encapsulate(kiv_surface_test_view(s), 0), 0);
    void *sub = find_text(p, "p");
    ASSERT_NE(sub, nullptr);
    void *inner = jbox_get_object(sub);
    ASSERT_NE(inner, nullptr);
    // outside: two inputs ordered by the x of the pins they feed, one output
    EXPECT_NE(jpatcher_findline(p, box("y"), 0, sub, 0), nullptr); // into a (x 100)
    EXPECT_NE(jpatcher_findline(p, box("x"), 0, sub, 1), nullptr); // into b's inlet 1 (x 303)
    EXPECT_NE(jpatcher_findline(p, sub, 0, box("z"), 0), nullptr);
    EXPECT_EQ(line_count(p), 3);
    // inside: the two boxes, two inlets and an outlet, joined as before
    EXPECT_EQ(jbox_countinlets(static_cast<kiv_jbox *>(sub)), 2);
    EXPECT_EQ(jbox_countoutlets(static_cast<kiv_jbox *>(sub)), 1);
    EXPECT_EQ(line_count(inner), 4);
    EXPECT_TRUE(no_names(p));
    // undo gives the document back; redo the subpatcher with its contents
    jpatchercontroller_undo(controller());
    EXPECT_EQ(document(p), before);
    jpatchercontroller_redo(controller());
    sub = find_text(p, "p");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(line_count(jbox_get_object(sub)), 4);
    EXPECT_EQ(line_count(p), 3);
    // opened up again: the same boxes and cords, ids aside
    select({sub});
    ASSERT_EQ(patcherview_deencapsulate(kiv_surface_test_view(s)), 0);
    EXPECT_EQ(document(p), before);
    EXPECT_TRUE(no_names(p));
    jpatchercontroller_undo(controller());
    ASSERT_NE(find_text(p, "p"), nullptr);
    EXPECT_EQ(line_count(p), 3);
}

TEST_F(Encapsulate, AFailureAfterTheCutLeavesTheDocumentAsItWas)
{
    open();
    const std::vector<std::string> before = document(p);
    const long steps = serial();
    select({box("a"), box("b")});
    encapsulate_fail_after_cut(1);
    EXPECT_NE(patcherview_encapsulate(kiv_surface_test_view(s), 0), 0);
    EXPECT_EQ(document(p), before);
    EXPECT_EQ(serial(), steps);
    EXPECT_TRUE(no_names(p));
    // a "plexa" box that makes no patcher here fails the same way
    select({box("a"), box("b")});
    EXPECT_NE(patcherview_encapsulate(kiv_surface_test_view(s), 1), 0);
    EXPECT_EQ(document(p), before);
    EXPECT_TRUE(no_names(p));
}

TEST_F(Encapsulate, PlexaPointNumbersAreCheckedConversions)
{
    struct Case {
        const char *text;
        long number;
    };
    const std::vector<Case> cases = {{"in 1", 0},      {"in 2", 1},  {"out 7", 6}, {"in", -1},   {"in 0", -1},
                                     {"in 40000", -1}, {"in x", -1}, {"in -3", -1}, {"in 2x", -1}};
    std::vector<std::string> boxes;
    for (size_t i = 0; i < cases.size(); i++)
        boxes.push_back(box_json("k" + std::to_string(i), cases[i].text, 50, 30.0 + 30 * double(i)));
    p = from_text(document_json(boxes, {}));
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(encapsulate_point_number(jpatcher_getboxbyid(p, S(("k" + std::to_string(i)).c_str()))),
                  cases[i].number);
    }
}

} // namespace
