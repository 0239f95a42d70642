// The patcher view's small forwarding methods: the owner's resizer answer,
// a window rebuild told to every box, scrolling to the selection, the scroll
// bars read again from the preference, the visible area's notice and a
// component handed to the surface.
#include <gtest/gtest.h>

#include "../patcher/document_test_util.h"
#include "new_view.h"
#include "view_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>

#include "patcherview/forwards_testing.h"
#include "patcherview/patcherview_init.h"
#include "patcherview/patcherview_testing.h"

#include <string>
#include <vector>

using namespace dtest;

namespace {

// A box that writes down the rebuild notices it hears, with their view.
struct Pad {
    kiv_jbox box;
};

// One log shared by the pads of a document. It outlives a test, so it is emptied in SetUp and
// again before each message is sent.
std::vector<std::pair<std::string, void *>> &heard()
{
    static std::vector<std::pair<std::string, void *>> h;
    return h;
}

void *pad_recreate_vis(Pad *, void *view)
{
    heard().push_back({"recreate_vis", view});
    return nullptr;
}

void *pad_recreate_invis(Pad *, void *view)
{
    heard().push_back({"recreate_invis", view});
    return nullptr;
}

// Releases the box part that jbox_new set up in pad_new.
void pad_free(Pad *x)
{
    jbox_free(&x->box);
}

// Declared ahead because the two need each other: pad_class hands pad_new to class_new, and
// pad_new allocates from pad_class.
void *pad_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av);

kiv_class *pad_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("vfwd_pad", kmeth(pad_new), kmeth(pad_free), sizeof(Pad), nullptr, KIV_A_GIMME, 0);
        k->c_flags |= KIV_CLASS_DICTIONARY;
        jbox_initclass(k, 0);
        class_addmethod(k, kmeth(pad_recreate_vis), "recreate_vis", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(pad_recreate_invis), "recreate_invis", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

void *pad_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Without a dictionary as its first atom there is nothing to build the box from, so no object
    // is allocated.
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<Pad *>(object_alloc(pad_class()));
    // The order counts: the box part is set up first, then the dictionary's attributes are applied
    // to it, and jbox_ready comes last, when the box is complete.
    jbox_new(&x->box, 0, ac, av);
    x->box.b_object = x;
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

// The "kivclass" value has to match the name given to class_new in pad_class, or the document
// would not make a pad. The id goes into the JSON unescaped, so it must hold no quotes or
// backslashes.
std::string pad_json(const std::string &id, double x, double y)
{
    return "{ \"box\" : { \"id\" : \"" + id + "\", \"kivclass\" : \"vfwd_pad\", \"patching_rect\" : [ " +
           std::to_string(x) + ", " + std::to_string(y) + ", 40.0, 30.0 ] } }";
}

// An owner that answers "drawsresizer" with its number; another without it.
struct Owner {
    kiv_object ob;
    long answer;
};

// The number travels in the returned pointer, so an answer of 0 comes back as null; the test casts
// it back to an integer.
void *owner_drawsresizer(Owner *x)
{
    return reinterpret_cast<void *>(kiv_ptr_int(x->answer));
}

// Uses two classes because what differs is whether the method exists, not what it returns. The
// answer is stored in both kinds, so an owner without the method can hold 1 and the view must
// still report 0.
Owner *new_owner(bool answers, long answer)
{
    static kiv_class *with = [] {
        kiv_class *k = class_new("vfwd_resizer_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(k, kmeth(owner_drawsresizer), "drawsresizer", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    static kiv_class *without = [] {
        kiv_class *k = class_new("vfwd_plain_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *o = static_cast<Owner *>(object_alloc(answers ? with : without));
    o->answer = answer;
    return o;
}

// A client counting the view's notices of one attribute.
struct Client {
    kiv_object ob;
    // Compared by identity with the data of a notice. The test fills it in after new_client and
    // before attaching.
    void *attr;
    long count;
};

// Counts a notice when it is an "attr_modified" about the chosen attribute; other notices from the
// view pass without a trace.
void *client_notify(Client *x, kiv_symbol *, kiv_symbol *msg, void *, void *data)
{
    if (msg == S("attr_modified") && data == x->attr)
        x->count++;
    return nullptr;
}

Client *new_client()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("vfwd_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(k, kmeth(client_notify), "notify", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return static_cast<Client *>(object_alloc(c));
}

struct Forwards : DocTest {
    void SetUp() override
    {
        DocTest::SetUp();
        patcherview_classinit();
        // Registers the class before a test reads a document that names it.
        pad_class();
        heard().clear();
    }
};

} // namespace

TEST_F(Forwards, ARebuildIsToldToEveryBoxWithTheView)
{
    // Two pads and one ordinary box: the third has no part in the log, so two entries are expected
    // from three boxes.
    void *p = from_text(document_json({pad_json("a", 10, 10), pad_json("b", 10, 80), box_json("c", "+ 1", 10, 150)}, {}));
    ASSERT_NE(p, nullptr);
    void *v = vtest::new_view(p);
    ASSERT_NE(v, nullptr);
    for (const char *sel : {"recreate_invis", "recreate_vis"}) {
        SCOPED_TRACE(sel);
        heard().clear();
        // Sent without an argument: the view itself has to supply the pointer that each pad writes
        // down.
        object_method(v, S(sel));
        ASSERT_EQ(heard().size(), 2u) << "each box that answers, once";
        for (const auto &[what, view] : heard()) {
            EXPECT_EQ(what, sel);
            EXPECT_EQ(view, v);
        }
    }
    freeobject(v);
    freeobject(p);
}

TEST_F(Forwards, OwnerDrawsResizerIsTheOwnersAnswerElseZero)
{
    struct Row {
        int owner; // 0 none, 1 answering, 2 without the method
        // The last row is the telling one: the owner holds 1 but has no "drawsresizer" method, so
        // the expected value is 0, the same as with no owner.
        long answer, expect;
    } rows[] = {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {2, 1, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.owner);
        void *p = from_text(document_json({}, {}));
        Owner *o = r.owner ? new_owner(r.owner == 1, r.answer) : nullptr;
        void *v = vtest::new_view(p, o);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(object_method(v, S("ownerdrawsresizer"))), r.expect);
        freeobject(v);
        if (o)
            freeobject(o);
        freeobject(p);
    }
}

TEST_F(Forwards, ScrollingToTheSelectionShowsItAndEachVisibleAreaChangeIsAnnounced)
{
    void *p = from_text(document_json({box_json("near", "+ 1", 10, 10), box_json("far", "+ 2", 3000, 2400)}, {}));
    ASSERT_NE(p, nullptr);
    void *v = vtest::new_view(p);
    ASSERT_NE(v, nullptr);
    Client *c = new_client();
    c->attr = object_attr_get(v, S("visiblecanvasrect"));
    ASSERT_NE(c->attr, nullptr);
    // Attaching makes the client hear the view's notices; from here on its count moves.
    object_attach_byptr_register(c, v, S("nobox"));
    object_method(v, S("visiblecanvasrectnotify"));
    EXPECT_EQ(c->count, 1) << "the notice alone";
    std::vector<double> r = vtest::numbers(v, "visiblecanvasrect");
    ASSERT_EQ(r.size(), 4u);
    ASSERT_GT(r[2], 0);
    // The rectangle reads as left, top, width, height, so this sum is the right edge. If the far
    // box were already in sight, the scroll below would prove nothing.
    EXPECT_LT(r[0] + r[2], 3000) << "the far box starts out of sight";
    kiv_atom far;
    atom_setobj(&far, box(p, "far"));
    kiv_patcherview_test_select(v, 1, &far);
    // Drops the notice sent by hand above and whatever the selection caused, leaving the scroll's
    // own notices to be counted.
    c->count = 0;
    object_method(v, S("scrollselectedobjectsintoview"), reinterpret_cast<void *>(kiv_ptr_int(0)));
    r = vtest::numbers(v, "visiblecanvasrect");
    ASSERT_EQ(r.size(), 4u);
    EXPECT_LE(r[0], 3000);
    // Left edge at or before 3000 and right edge at or past 3040 put that whole span in sight; the
    // next two checks do the same downwards, from 2400 to 2422.
    EXPECT_GE(r[0] + r[2], 3000 + 40);
    EXPECT_LE(r[1], 2400);
    EXPECT_GE(r[1] + r[3], 2400 + 22);
    // At least one, not exactly one, since a scroll may announce itself more than once.
    EXPECT_GE(c->count, 1) << "the scroll announced the visible area";
    // Detached before it is freed, so that freeing the view afterwards has no dead client to
    // notify.
    object_detach_byptr(c, v);
    freeobject(c);
    freeobject(v);
    freeobject(p);
}

TEST_F(Forwards, TheScrollBarsFollowThePreferenceWhenRefreshedAndAChildGoesOverTheSurface)
{
    void *p = from_text(document_json({}, {}));
    void *v = vtest::new_view(p);
    ASSERT_NE(v, nullptr);
    // The preference is shared by the whole process, so its value is kept here and put back after
    // the loop for the tests that follow.
    const kiv_atom_long kept = preferences_getlong(S("setscrollbarmode"));
    // Going 1, 0, 1 makes the thickness change both ways, 15 to 11 and back to 15, whatever mode
    // the view started in.
    for (int mode : {1, 0, 1}) {
        SCOPED_TRACE(mode);
        preferences_setlong(S("setscrollbarmode"), mode);
        object_method(v, S("refreshscrollbarmode"), nullptr, nullptr, nullptr);
        EXPECT_EQ(kiv_viewfwd_test_scrollbar_thickness(v), mode == 0 ? 11 : 15);
    }
    preferences_setlong(S("setscrollbarmode"), kiv_int32(kept));
    EXPECT_EQ(kiv_viewfwd_test_child(v), 1) << "shown, the surface's last child";
    // Takes the child away before the view it was added to is freed.
    kiv_viewfwd_test_child_clear();
    freeobject(v);
    freeobject(p);
}
