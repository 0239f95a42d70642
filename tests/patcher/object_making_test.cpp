// Objects made while a document loads: operators in boxes know their box and
// patcher and keep their extension store in their first inlet's record, as
// any object that makes its inlets after its store; a box added before
// another goes before it, before one that is not there at the end; its
// scripting name is entered once, under the name and id its attributes answer.
#include "document_test_util.h"

#include <kiv/kiv_obex.h>

#include "kernel/objects/obex_private.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace dtest;

namespace {

struct ObjectMaking : DocTest {
    void *p = nullptr;
    void TearDown() override
    {
        if (p)
            freeobject(p);
        qelem_service();
    }
};

void *inner_box(void *inner)
{
    void *b = nullptr;
    object_obex_lookup(inner, S("#B"), &b);
    return b;
}

void *inner_patcher(void *inner)
{
    void *q = nullptr;
    object_obex_lookup(inner, S("#P"), &q);
    return q;
}

// An object of a box class made the ordinary way: store first, inlets after.
struct Twin {
    kiv_object ob;
    void *out;
};

kiv_class *twin_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("omtest_twin", nullptr, nullptr, sizeof(Twin), nullptr, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

} // namespace

TEST_F(ObjectMaking, OperatorsKnowTheirBoxAndKeepTheirStoreInTheirFirstInlet)
{
    const char *texts[] = {"+ 1", "+ 1.5", "- 2", "* 2.5", "/ 0", "== 3"};
    std::vector<std::string> boxes;
    for (size_t i = 0; i < std::size(texts); i++)
        boxes.push_back(box_json("obj-" + std::to_string(i + 1), texts[i], 20, 20 + 40 * double(i)));
    p = from_text(document_json(boxes, {}));
    ASSERT_NE(p, nullptr);
    // An object of a box class made the ordinary way while p is being built.
    kiv_symbol *pb = S("#P");
    kiv_object *saved = pb->thing;
    pb->thing = static_cast<kiv_object *>(p);
    auto *twin = static_cast<Twin *>(object_alloc(twin_class()));
    pb->thing = saved;
    ASSERT_NE(twin, nullptr);
    twin->out = outlet_new(twin, "int");
    intin(twin, 1);
    EXPECT_EQ(inner_patcher(twin), p);
    for (size_t i = 0; i < std::size(texts); i++) {
        SCOPED_TRACE(texts[i]);
        void *b = jpatcher_getboxbyid(p, S(("obj-" + std::to_string(i + 1)).c_str()));
        ASSERT_NE(b, nullptr);
        void *inner = jbox_get_object(b);
        ASSERT_NE(inner, nullptr);
        ASSERT_NE(inner, b);
        EXPECT_EQ(inner_box(inner), b);
        EXPECT_EQ(inner_patcher(inner), p);
        EXPECT_EQ(inlet_count(inner), inlet_count(twin));
        EXPECT_EQ(outlet_count(inner), 1);
        // the store sits in the first inlet's record, as the twin's does: no placeholder is left
        auto *head = static_cast<kiv_object *>(inner)->o_inlet;
        auto *twinhead = twin->ob.o_inlet;
        ASSERT_NE(head, nullptr);
        ASSERT_NE(twinhead, nullptr);
        EXPECT_EQ(head, inlet_nth(inner, 1));
        EXPECT_EQ(twinhead, inlet_nth(twin, 1));
        EXPECT_EQ(head->i_next, nullptr);
        EXPECT_NE(head->i_obex, nullptr);
        EXPECT_EQ(head->i_obex, object_obex_get(inner));
        EXPECT_EQ(twinhead->i_obex, object_obex_get(twin));
        EXPECT_EQ(object_obex_getretaincount(inner), object_obex_getretaincount(twin));
        EXPECT_EQ(object_obex_getregflags(inner), object_obex_getregflags(twin));
        kiv_atom_long n = 0, tn = 0;
        kiv_symbol **keys = nullptr, **tkeys = nullptr;
        ASSERT_EQ(hashtab_getkeys(static_cast<kiv_hashtab *>(object_obex_get(inner)), &n, &keys), 0);
        ASSERT_EQ(hashtab_getkeys(static_cast<kiv_hashtab *>(object_obex_get(twin)), &tn, &tkeys), 0);
        ASSERT_EQ(n, tn);
        for (kiv_atom_long k = 0; k < n; k++)
            EXPECT_STREQ(keys[k]->name, tkeys[k]->name);
        sysmem_freeptr(keys);
        sysmem_freeptr(tkeys);
    }
    freeobject(twin);
}

TEST_F(ObjectMaking, AnOperatorMadeOutsideABoxHasNoStoreUntilAsked)
{
    void *x = object_new_typed(S("box"), S("+"), 0, nullptr);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_obex_get(x), nullptr);
    EXPECT_EQ(inlet_count(x), 2);
    void *t = object_obex_enforce(x);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(static_cast<kiv_object *>(x)->o_inlet->i_obex, t);
    EXPECT_EQ(inner_box(x), nullptr);
    freeobject(x);
}

TEST_F(ObjectMaking, ABoxGoesBeforeTheBoxNamedOrAtTheEnd)
{
    p = from_text(document_json({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 2", 20, 60),
                                 box_json("obj-3", "+ 3", 20, 100, ", \"varname\" : \"third\"")},
                                {}));
    ASSERT_NE(p, nullptr);
    void *elsewhere = from_text(document_json({box_json("obj-1", "+ 3", 20, 20)}, {}));
    ASSERT_NE(elsewhere, nullptr);
    void *stranger = jpatcher_get_firstobject(elsewhere);
    void *b3 = jpatcher_getboxbyid(p, S("obj-3"));
    // (boxes are inserted at the head: the list is obj-3, obj-2, obj-1)
    void *b2 = jpatcher_getboxbyid(p, S("obj-2")), *b1 = jpatcher_getboxbyid(p, S("obj-1"));
    ASSERT_EQ(jpatcher_get_firstobject(p), b3);
    struct Case {
        const char *what;
        void *before;
        std::vector<void *> order;
    };
    const Case cases[] = {
        {"before the last", b1, {b2, b3, b1}},
        {"before the first", b2, {b3, b2, b1}},
        {"before a box of another patcher", stranger, {b2, b1, b3}},
        {"before none", nullptr, {b2, b1, b3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        jpatcher_removebox(p, b3);
        EXPECT_EQ(jpatcher_getboxbyid(p, S("obj-3")), nullptr);
        EXPECT_EQ(jpatcher_getboxbyvarname(p, S("third")), nullptr);
        ASSERT_EQ(jpatcher_addbox(p, b3, c.before), 0);
        EXPECT_EQ(jpatcher_get_count(p), 3);
        EXPECT_EQ(jpatcher_getboxbyid(p, S("obj-3")), b3);
        EXPECT_EQ(jpatcher_getboxbyvarname(p, S("third")), b3);
        std::vector<void *> order;
        for (void *o = jpatcher_get_firstobject(p); o && order.size() < 5; o = jbox_get_nextobject(o))
            order.push_back(o);
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(jpatcher_addbox(p, b3, nullptr), KIV_ERR_GENERIC) << "its id is taken";
    }
    freeobject(elsewhere);
}

// A box joins its patcher under the id and scripting name its attributes
// answer: its own fields, or an attribute of its own that stands in for them.
TEST_F(ObjectMaking, ABoxIsEnteredUnderTheIdAndNameItsAttributesAnswer)
{
    p = from_text(document_json({box_json("obj-1", "+ 1", 20, 20, ", \"varname\" : \"first\"")}, {}));
    ASSERT_NE(p, nullptr);
    void *b = jpatcher_getboxbyid(p, S("obj-1"));
    ASSERT_NE(b, nullptr);
    struct Case {
        const char *attr, *value;         // an attribute of the box's own, or none
        const char *id, *name;            // what the patcher then finds it under
    } const cases[] = {
        {nullptr, nullptr, "obj-1", "first"},
        {"varname", "other", "obj-1", "other"},
        {"id", "obj-9", "obj-9", "first"},
        {"varname", "", "obj-1", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attr ? std::string(c.attr) + "=" + c.value : std::string("fields"));
        jpatcher_removebox(p, b);
        if (c.attr) {
            ASSERT_EQ(object_addattr(b, attribute_new(c.attr, S("symbol"), 0, nullptr, nullptr)), 0);
            ASSERT_EQ(object_attr_setsym(b, S(c.attr), S(c.value)), 0);
        }
        ASSERT_EQ(jpatcher_addbox(p, b, nullptr), 0);
        EXPECT_EQ(jpatcher_getboxbyid(p, S(c.id)), b);
        EXPECT_EQ(jpatcher_getboxbyvarname(p, S("first")), c.name && !std::strcmp(c.name, "first") ? b : nullptr);
        if (c.name) {
            EXPECT_EQ(jpatcher_getboxbyvarname(p, S(c.name)), b);
        }
        jpatcher_removebox(p, b);
        if (c.attr) {
            EXPECT_EQ(object_deleteattr(b, S(c.attr)), 0);
        }
        ASSERT_EQ(jpatcher_addbox(p, b, nullptr), 0);
        EXPECT_EQ(jpatcher_getboxbyid(p, S("obj-1")), b);
        EXPECT_EQ(jpatcher_getboxbyvarname(p, S("first")), b);
    }
}

// A box answers the id its attribute reads, asked of boxes of two classes in
// turn, before and after one of them takes an "id" attribute of its own.
TEST_F(ObjectMaking, ABoxAnswersTheIdItsAttributeReads)
{
    p = from_text(document_json(
        {box_json("obj-1", "+ 1", 20, 20),
         "{ \"box\" : { \"id\" : \"obj-2\", \"kivclass\" : \"inlet\", \"patching_rect\" : [ 100.0, 20.0, 30.0, 30.0 ] } }"},
        {}));
    ASSERT_NE(p, nullptr);
    void *b1 = jpatcher_getboxbyid(p, S("obj-1"));
    void *b2 = jpatcher_getboxbyid(p, S("obj-2"));
    ASSERT_NE(b1, nullptr);
    ASSERT_NE(b2, nullptr);
    ASSERT_NE(object_class(b1), object_class(b2));
    for (int round = 0; round < 3; round++) {
        EXPECT_EQ(jbox_get_id(b1), S("obj-1"));
        EXPECT_EQ(jbox_get_id(b2), S("obj-2"));
    }
    ASSERT_EQ(object_addattr(b2, attribute_new("id", S("symbol"), 0, nullptr, nullptr)), 0);
    ASSERT_EQ(object_attr_setsym(b2, S("id"), S("obj-7")), 0);
    EXPECT_EQ(jbox_get_id(b1), S("obj-1"));
    EXPECT_EQ(jbox_get_id(b2), S("obj-7"));
    EXPECT_EQ(object_deleteattr(b2, S("id")), 0);
    EXPECT_EQ(jbox_get_id(b2), S("obj-2"));
    EXPECT_EQ(jbox_get_id(b1), S("obj-1"));
    EXPECT_EQ(jbox_get_id(nullptr), nullptr);
    EXPECT_EQ(jbox_get_id(p), object_attr_getsym(p, S("id")));
}

// A box made while its patcher has no view keeps the record that waits for the
// first view, with or without line counts and widths; freeing the boxes frees
// what each record owns.
TEST_F(ObjectMaking, EveryBoxMadeWithoutAViewWaitsForOne)
{
    p = from_text(document_json({box_json("obj-1", "+ 1", 20, 20),
                                 box_json("obj-2", "+ 2", 20, 60, ", \"linecount\" : 2"),
                                 box_json("obj-3", "+ 3", 20, 100, ", \"fixwidth\" : 1"),
                                 box_json("obj-4", "+ 4", 20, 140)},
                                {}));
    ASSERT_NE(p, nullptr);
    for (const char *id : {"obj-1", "obj-2", "obj-3", "obj-4"}) {
        SCOPED_TRACE(id);
        void *b = jpatcher_getboxbyid(p, S(id));
        ASSERT_NE(b, nullptr);
        void *waiting = nullptr;
        EXPECT_EQ(object_obex_lookup(b, S("boxtextinfo"), &waiting), 0);
        EXPECT_NE(waiting, nullptr);
    }
    void *b1 = jpatcher_getboxbyid(p, S("obj-1"));
    jpatcher_removebox(p, b1);
    freeobject(b1);
    EXPECT_EQ(jpatcher_get_count(p), 3);
}
