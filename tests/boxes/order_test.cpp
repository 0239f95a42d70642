// A box's place in the drawing order: new boxes at the back of their layer,
// the moving methods and their answers, and moves asked for while the box
// list is being walked.
#include "box_test_util.h"

#include <kiv/kiv_defer.h>
#include <kiv/kiv_sched.h>

using namespace btest;

namespace {

struct Order : BoxTest {
    std::vector<kiv_jbox *> bg, fg;
    // three background boxes, then five others
    void build()
    {
        for (int i = 0; i < 3; i++) {
            kiv_dictionary *d = dictionary_sprintf("@kivclass newobj @text btest_counter @background 1");
            bg.push_back(static_cast<kiv_jbox *>(make_from(p, d)));
            freeobject(d);
        }
        for (int i = 0; i < 5; i++)
            fg.push_back(newobj(p, "btest_counter"));
    }
    kiv_atom_long at(kiv_jbox *b) { return index_of(p, b); }
    kiv_atom_long call(kiv_jbox *b, const char *m, void *arg = nullptr)
    {
        return reinterpret_cast<kiv_ptr_int>(object_method(b, S(m), arg));
    }
    kiv_atom_long bgcount() { return object_attr_getlong(p, S("bgcount")); }
};

void pump()
{
    for (int i = 0; i < 20 && defer_pendingcount() > 0; i++)
        mainthread_pump_pass();
}

} // namespace

TEST_F(Order, NewBoxesGoToTheBackOfTheirLayer)
{
    build();
    EXPECT_EQ(bgcount(), 3);
    for (kiv_jbox *b : bg)
        EXPECT_LT(at(b), 3);
    // with three background boxes a new one lands at index 3
    kiv_jbox *late = newobj(p, "btest_counter");
    EXPECT_EQ(at(late), 3);
    kiv_dictionary *d = dictionary_sprintf("@kivclass newobj @text btest_counter @background 1");
    auto *latebg = static_cast<kiv_jbox *>(make_from(p, d));
    EXPECT_EQ(at(latebg), 0);
    EXPECT_EQ(bgcount(), 4);
    // "orderfront" in the record puts it in front
    kiv_dictionary *front = dictionary_sprintf("@kivclass newobj @text btest_counter @orderfront 1");
    void *f = make_from(p, front);
    EXPECT_EQ(at(static_cast<kiv_jbox *>(f)), jpatcher_get_count(p) - 1);
    // "orderbefore" names a box by id
    std::string text = std::string("@kivclass newobj @text btest_counter @orderbefore ") + jbox_get_id(fg[2])->name;
    kiv_dictionary *before = dictionary_sprintf("%s", text.c_str());
    auto *bb = static_cast<kiv_jbox *>(make_from(p, before));
    EXPECT_EQ(at(bb) + 1, at(fg[2]));
    for (kiv_dictionary *x : {d, front, before})
        freeobject(x);
}

TEST_F(Order, LayerCases)
{
    build();
    // "sendtoback" on a foreground box puts it at index 3
    EXPECT_EQ(call(fg[4], "sendtoback"), 0);
    EXPECT_EQ(at(fg[4]), 3);
    // "bringtofront" on a background box: at "bgcount" read without it
    kiv_jbox *first = static_cast<kiv_jbox *>(linklist_getindex(static_cast<kiv_patcher *>(p)->boxes, 0));
    EXPECT_EQ(call(first, "bringtofront"), 0);
    EXPECT_EQ(at(first), 2);
    // "sendbackward" on the first foreground box moves nothing but tells the views
    kiv_jbox *firstfg = static_cast<kiv_jbox *>(linklist_getindex(static_cast<kiv_patcher *>(p)->boxes, 3));
    auto *view = static_cast<View *>(make_view(p));
    EXPECT_EQ(call(firstfg, "sendbackward"), 0);
    EXPECT_EQ(at(firstfg), 3);
    EXPECT_EQ(view->log->back(), "boxnotify zorder");
    // "orderbefore" with a box of another patcher
    void *other = kivtest::new_patcher();
    kiv_jbox *stranger = newobj(other, "btest_counter");
    kiv_atom_long was = at(fg[1]);
    EXPECT_EQ(call(fg[1], "orderbefore", stranger), -1);
    EXPECT_EQ(at(fg[1]), was);
    freeobject(other);
    // "canmovebackward": 0 at index 0, 1 for any background box further back
    kiv_jbox *zero = static_cast<kiv_jbox *>(linklist_getindex(static_cast<kiv_patcher *>(p)->boxes, 0));
    EXPECT_EQ(call(zero, "canmovebackward"), 0);
    kiv_jbox *one = static_cast<kiv_jbox *>(linklist_getindex(static_cast<kiv_patcher *>(p)->boxes, 1));
    EXPECT_EQ(call(one, "canmovebackward"), 1);
    EXPECT_EQ(call(one, "canmoveforward"), 1);
    kiv_jbox *last = static_cast<kiv_jbox *>(linklist_getindex(static_cast<kiv_patcher *>(p)->boxes, 7));
    EXPECT_EQ(call(last, "canmoveforward"), 0);
    EXPECT_EQ(call(last, "orderincrement"), -1);
    // "background" moves a box to the back of its new layer
    object_attr_setlong(fg[0], S("background"), 1);
    EXPECT_EQ(at(fg[0]), 0);
    EXPECT_EQ(bgcount(), 4);
    freeobject(view);
}

TEST_F(Order, MovesDuringAWalkHappenAfterIt)
{
    build();
    std::vector<void *> before;
    for (kiv_atom_long i = 0; i < 8; i++)
        before.push_back(linklist_getindex(static_cast<kiv_patcher *>(p)->boxes, kiv_int32(i)));
    linklist_funall(
        static_cast<kiv_patcher *>(p)->boxes,
        [](void *b, void *) -> kiv_atom_long {
            object_method(b, S("bringtofront"));
            return 0;
        },
        nullptr);
    for (kiv_atom_long i = 0; i < 8; i++)
        EXPECT_EQ(linklist_getindex(static_cast<kiv_patcher *>(p)->boxes, kiv_int32(i)), before[size_t(i)]);
    pump();
    // each box went to the front of its layer in turn: the order is kept
    for (kiv_atom_long i = 0; i < 8; i++)
        EXPECT_EQ(linklist_getindex(static_cast<kiv_patcher *>(p)->boxes, kiv_int32(i)), before[size_t(i)]);
    // a box freed before its move is forgotten
    linklist_funall(
        static_cast<kiv_patcher *>(p)->boxes,
        [](void *b, void *) -> kiv_atom_long {
            object_method(b, S("sendtoback"));
            return 0;
        },
        nullptr);
    jpatcher_deleteobj(p, fg[2]);
    pump();
    EXPECT_EQ(jpatcher_get_count(p), 7);
}

TEST_F(Order, MixedNewBoxesKeepTheLayerOrder)
{
    // a model of the list: a background box goes to the head, any other box
    // right after the background layer
    std::vector<kiv_jbox *> model;
    size_t layer = 0;
    const char *pattern = "ffbfbbffbfffbbf";
    for (const char *c = pattern; *c; c++) {
        kiv_jbox *b = nullptr;
        if (*c == 'b') {
            kiv_dictionary *d = dictionary_sprintf("@kivclass newobj @text btest_counter @background 1");
            b = static_cast<kiv_jbox *>(make_from(p, d));
            freeobject(d);
            model.insert(model.begin(), b);
            layer++;
        } else {
            b = newobj(p, "btest_counter");
            model.insert(model.begin() + kiv_atom_long(layer), b);
        }
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(jpatcher_get_count(p), kiv_atom_long(model.size()));
        for (size_t i = 0; i < model.size(); i++)
            EXPECT_EQ(index_of(p, model[i]), kiv_atom_long(i)) << "after box " << (c - pattern);
    }
    EXPECT_EQ(bgcount(), kiv_atom_long(layer));
}
