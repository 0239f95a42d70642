// Object boxes made from their text: known and unknown classes, empty and
// comma texts, subpatchers with their port boxes, '#' arguments, UI class
// names (directly, through an alias, while a name-space load runs), and the
// calls that reach the object a box holds.
#include "box_test_util.h"

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_string.h>

#include "boxes/newobj.h"
#include "console/kivwindow.h"

#include <algorithm>
#include <functional>

using namespace btest;

using NewObj = BoxTest;

namespace {

struct Case {
    const char *text;
    const char *innerclass; // class of the object the box holds
    bool placeholder;
    kiv_atom_long inlets, outlets;
    const char *posted; // a line the creation posts, or null
};

} // namespace

TEST_F(NewObj, CreationTable)
{
    const Case cases[] = {
        {"btest_counter 3", "btest_counter", false, 2, 2, nullptr},
        {"btest_nosuchclass 1 2", "jbogus", true, 0, 0, "btest_nosuchclass: no such object"},
        {"", "jbogus", false, 1, 1, nullptr},
        {"btest_counter, btest_counter", "jbogus", true, 0, 0, "object box has comma or semicolon"},
        {"btest_counter; btest_counter", "jbogus", true, 0, 0, "object box has comma or semicolon"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        kivtest::ConsoleMark mark;
        kiv_jbox *b = newobj(p, c.text);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(isnewex(b));
        EXPECT_EQ(object_classname(jbox_get_object(b)), S(c.innerclass));
        EXPECT_EQ(b->b_placeholder != 0, c.placeholder);
        EXPECT_EQ(jbox_countinlets(b), c.inlets);
        EXPECT_EQ(jbox_countoutlets(b), c.outlets);
        if (c.posted) {
            EXPECT_TRUE(mark.has(c.posted)) << c.posted;
        }
        // the box keeps its text whatever it holds
        EXPECT_EQ(saved_json(b).find(std::string("\"text\" : \"") + c.text) != std::string::npos, c.text[0] != 0)
            << saved_json(b);
        jpatcher_deleteobj(p, b);
    }
}

TEST_F(NewObj, APlaceholdersPinsGrowUpToTheCap)
{
    kiv_jbox *b = newobj(p, "btest_missing");
    ASSERT_TRUE(b->b_placeholder);
    EXPECT_NE(jbox_getoutletfor(b, 5), nullptr);
    EXPECT_EQ(jbox_countoutlets(b), 6);
    EXPECT_NE(jbox_getinletfor(b, 2), nullptr);
    EXPECT_EQ(jbox_countinlets(b), 3);
    EXPECT_NE(jbox_getinletfor(b, 1023), nullptr);
    EXPECT_EQ(jbox_countinlets(b), 1024);
    kivtest::ConsoleMark mark;
    EXPECT_EQ(jbox_getinletfor(b, 1024), nullptr);
    EXPECT_EQ(jbox_getoutletfor(b, 2147483647), nullptr);
    EXPECT_EQ(jbox_countinlets(b), 1024);
    EXPECT_EQ(jbox_countoutlets(b), 6);
    EXPECT_TRUE(mark.has("patchcord inlet out of range: deleting patchcord"));
    EXPECT_TRUE(mark.has("patchcord outlet out of range: deleting patchcord"));
    // messages into a placeholder do nothing and post nothing
    kivtest::ConsoleMark quiet;
    typedmess(jbox_getinlet(b, 2), S("bang"), 0, nullptr);
    typedmess(jbox_get_object(b), S("anything"), 0, nullptr);
    EXPECT_TRUE(quiet.lines().empty());
}

TEST_F(NewObj, TheObjectAndItsMessages)
{
    kiv_jbox *b = newobj(p, "btest_counter 10");
    void *inner = jbox_get_object(b);
    ASSERT_EQ(object_classname(inner), S("btest_counter"));
    // the inner object knows its box and patcher
    void *box = nullptr, *pat = nullptr;
    EXPECT_EQ(object_obex_lookup(inner, S("#B"), &box), 0);
    EXPECT_EQ(box, b);
    EXPECT_EQ(object_obex_lookup(inner, S("#P"), &pat), 0);
    EXPECT_EQ(pat, p);
    EXPECT_EQ(jpatcher_objectbox(inner), b);
    // the object was made knowing its box already
    EXPECT_EQ(static_cast<Counter *>(inner)->box_at_birth, b);
    EXPECT_EQ(kivwindow_patcherof(b), p);
    // attribute access, dispatch and newex_knows reach the inner object
    EXPECT_EQ(object_attr_setlong(b, S("gain"), 7), 0);
    EXPECT_EQ(object_attr_getlong(b, S("gain")), 7);
    EXPECT_EQ(object_attr_getlong(inner, S("gain")), 7);
    EXPECT_NE(newex_knows(b, S("bang")), 0);
    EXPECT_EQ(newex_knows(b, S("btest_nomethod")), 0);
    // the box's own "understands" asks its object
    kiv_atom a, rv{};
    atom_setsym(&a, S("in1"));
    object_method_typed(b, S("understands"), 1, &a, &rv);
    EXPECT_EQ(atom_getlong(&rv), 1);
    // messages into the box's inlets reach the object: inlet 0 is the object itself
    EXPECT_EQ(jbox_getinlet(b, 0), inner);
    typedmess(jbox_getinlet(b, 0), S("bang"), 0, nullptr);
    atom_setlong(&a, 4);
    typedmess(jbox_getinlet(b, 1), S("int"), 1, &a);
    EXPECT_EQ(counter_log(), (std::vector<std::string>{"bang", "in1 4"}));
}

TEST_F(NewObj, ADictionaryBoxClassByNameThroughObjectNewTyped)
{
    kiv_dictionary *d = dictionary_sprintf("@patching_rect 20 30 40 40 @value 0.5");
    dictionary_appendobject_flags(d, S("#P"), p, KIV_DICT_NOFREE);
    kiv_atom a;
    atom_setobj(&a, d);
    void *x = object_new_typed(S("box"), S("btest_knob"), 1, &a);
    ASSERT_NE(x, nullptr);
    auto *k = static_cast<Knob *>(x);
    EXPECT_EQ(k->box.b_patcher, p);
    EXPECT_DOUBLE_EQ(k->value, 0.5);
    EXPECT_DOUBLE_EQ(k->box.b_patching_rect.x, 20);
    EXPECT_EQ(index_of(p, x), 0);
    EXPECT_FALSE(isnewex(x));
    freeobject(d);
    jpatcher_deleteobj(p, x);
}

TEST_F(NewObj, ASubpatcherWithItsInletAndOutletBoxesOrderedByX)
{
    kiv_jbox *b = newobj(p, "p voices");
    void *sub = jbox_get_object(b);
    ASSERT_TRUE(ispatcher(sub));
    EXPECT_EQ(jpatcher_get_box(sub), b);
    EXPECT_EQ(jpatcher_get_name(sub), S("voices"));
    EXPECT_EQ(jpatcher_get_parentpatcher(sub), p);
    EXPECT_EQ(jbox_countinlets(b), 0);
    kiv_dictionary *in = dictionary_sprintf("@kivclass inlet @patching_rect 100 10 30 30");
    kiv_dictionary *in2 = dictionary_sprintf("@kivclass inlet @patching_rect 50 10 30 30");
    kiv_dictionary *out = dictionary_sprintf("@kivclass outlet @patching_rect 10 200 30 30");
    void *right = make_from(sub, in);
    void *left = make_from(sub, in2);
    void *o = make_from(sub, out);
    ASSERT_TRUE(right && left && o);
    EXPECT_EQ(jbox_countinlets(b), 2);
    EXPECT_EQ(jbox_countoutlets(b), 1);
    EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(object_method(left, S("getindex"))), 1);
    EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(object_method(right, S("getindex"))), 2);
    // moving the right one onto the other's x puts it first
    kiv_rect r{50, 60, 30, 30};
    jbox_set_patching_rect(right, &r);
    EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(object_method(right, S("getindex"))), 1);
    EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(object_method(left, S("getindex"))), 2);
    // a top-level inlet box reports 0
    void *top = make_from(p, in);
    EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(object_method(top, S("getindex"))), 0);
    // deleting a port box takes the pin away
    jpatcher_deleteobj(sub, left);
    EXPECT_EQ(jbox_countinlets(b), 1);
    for (kiv_dictionary *d : {in, in2, out})
        freeobject(d);
}

TEST_F(NewObj, MessagesPassThroughASubpatchersPorts)
{
    Sub s = subpatcher_with_ports(p, "p relay");
    kiv_jbox *b = s.box, *inbox = s.in, *outbox = s.out;
    void *sub = s.patcher;
    kiv_jbox *inside = newobj(sub, "btest_counter 100", 10, 100);
    kiv_jbox *source = newobj(p, "btest_counter 1", 10, 10);
    kiv_jbox *sink = newobj(p, "btest_counter 0", 10, 300);
    // source -> [p relay] -> counter inside -> outlet -> sink
    ASSERT_EQ(outlet_add(jbox_getoutlet(source, 0), jbox_getinlet(b, 0)), 0);
    ASSERT_EQ(outlet_add(jbox_getoutlet(inbox, 0), jbox_getinlet(inside, 0)), 0);
    ASSERT_EQ(outlet_add(jbox_getoutlet(inside, 0), jbox_getinlet(outbox, 0)), 0);
    ASSERT_EQ(outlet_add(jbox_getoutlet(b, 0), jbox_getinlet(sink, 0)), 0);
    object_method(jbox_get_object(source), S("int"), reinterpret_cast<void *>(5));
    // 5 + 1 at the source, + 100 inside, + 0 at the sink
    EXPECT_EQ(counter_log(), (std::vector<std::string>{"int 5", "int 6", "int 106"}));
    // the enclosing box's outlet type is the inner counter's
    EXPECT_EQ(outlet_resolvesource(jbox_getoutlet(b, 0), nullptr, nullptr), S("int"));
}

TEST_F(NewObj, PoundArgumentsOfThePatcher)
{
    kiv_atom args[2];
    atom_setlong(&args[0], 42);
    atom_setsym(&args[1], S("hello"));
    ASSERT_EQ(object_attr_setvalueof(p, S("arguments"), 2, args), 0);
    static_cast<kiv_patcher *>(p)->save_frozen_text = 1;
    kiv_jbox *b = newobj(p, "btest_counter #1");
    EXPECT_EQ(static_cast<Counter *>(jbox_get_object(b))->start, 42);
    // the box saves the text as typed
    EXPECT_NE(saved_json(b).find("\"text\" : \"btest_counter #1\""), std::string::npos) << saved_json(b);
    // with "#2" in an attribute of the record
    kiv_dictionary *d = dictionary_sprintf("@kivclass newobj @text \"btest_counter 1\" @varname #2");
    auto *named = static_cast<kiv_jbox *>(make_from(p, d));
    EXPECT_EQ(named->b_varname, S("hello"));
    std::string json = saved_json(named);
    EXPECT_NE(json.find("\"varname\" : \"#2\""), std::string::npos) << json;
    freeobject(d);
}

TEST_F(NewObj, AUIClassTypedIntoAnObjectBoxBecomesThatBox)
{
    kiv_dictionary *d = dictionary_sprintf("@kivclass newobj @text \"btest_knob @value 0.25\" @patching_rect 70 "
                                           "80 100 22 @id obj-77");
    void *x = make_from(p, d);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_classname(x), S("btest_knob"));
    EXPECT_DOUBLE_EQ(static_cast<Knob *>(x)->value, 0.25);
    EXPECT_DOUBLE_EQ(static_cast<Knob *>(x)->box.b_patching_rect.x, 70);
    EXPECT_EQ(jbox_get_id(x), S("obj-77"));
    EXPECT_EQ(jpatcher_get_count(p), 1);
    freeobject(d);
}

TEST_F(NewObj, AUIClassReachedThroughAnAliasEndsAsAPlaceholder)
{
    hashtab_storesym(newobj_aliastable(), S("btest_k"), S("btest_knob"));
    kivtest::ConsoleMark mark;
    kiv_jbox *b = newobj(p, "btest_k");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(isnewex(b));
    EXPECT_EQ(object_classname(jbox_get_object(b)), S("jbogus"));
    EXPECT_TRUE(b->b_placeholder);
    EXPECT_TRUE(mark.has("btest_knob: a box of this class cannot live inside an object box"));
    EXPECT_EQ(jpatcher_get_count(p), 1); // the knob made on the way is gone
    hashtab_chuckkey(newobj_aliastable(), S("btest_k"));
}

TEST_F(NewObj, WhileANameSpaceLoadRunsAUIClassNameStaysAnObjectBox)
{
    newobj_namespaceload(1);
    kiv_jbox *b = newobj(p, "btest_knob");
    newobj_namespaceload(-1);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(isnewex(b));
    EXPECT_TRUE(b->b_placeholder);
    EXPECT_EQ(jpatcher_get_count(p), 1);
}

TEST_F(NewObj, RetypingKeepsASubpatcherAndOnlyRenamesIt)
{
    kiv_jbox *b = newobj(p, "p one");
    void *sub = jbox_get_object(b);
    object_method(b->b_textfield, S("settext"), const_cast<char *>("patcher two"));
    object_method(b, S("enter"));
    EXPECT_EQ(jbox_get_object(b), sub);
    EXPECT_EQ(jpatcher_get_name(sub), S("two"));
    EXPECT_NE(saved_json(b).find("\"text\" : \"patcher two\""), std::string::npos);
}

TEST_F(NewObj, TheLegacyCreatorMakesClassesByName)
{
    void *creator = S("#N")->thing;
    ASSERT_NE(creator, nullptr);
    EXPECT_FALSE(object_isnogood(creator));
    kiv_atom a;
    atom_setlong(&a, 9);
    void *x = typedmess(creator, S("btest_counter"), 1, &a);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(static_cast<Counter *>(x)->start, 9);
    EXPECT_EQ(*reinterpret_cast<void **>(S("g_kiv_newest")->thing), x);
    freeobject(x);
    void *bogus = typedmess(creator, S("jbogus"), 0, nullptr);
    EXPECT_EQ(object_classname(bogus), S("jbogus"));
    freeobject(bogus);
    EXPECT_EQ(typedmess(creator, S("btest_absent"), 0, nullptr), nullptr);
}

// Built-in classes in object boxes: those the legacy creator makes, and an
// operator that names itself by the text of its box.
TEST_F(NewObj, BuiltInClassesAndTheTextOfTheirBoxes)
{
    kiv_jbox *f = newobj(p, "f 2.5");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(jbox_get_object(f), nullptr);
    EXPECT_EQ(object_classname(jbox_get_object(f)), S("float"));
    kiv_jbox *sw = newobj(p, "swap 3");
    ASSERT_NE(jbox_get_object(sw), nullptr);
    EXPECT_EQ(object_classname(jbox_get_object(sw)), S("swap"));
    kiv_jbox *plus = newobj(p, "+ 1");
    void *op = jbox_get_object(plus);
    ASSERT_NE(op, nullptr);
    char name[64] = "";
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(op, S("opname"), name)), 0);
    EXPECT_STREQ(name, "+");
    char tip[512] = "";
    object_method(op, S("assist"), plus, reinterpret_cast<void *>(intptr_t(2)), nullptr, tip);
    EXPECT_STREQ(tip, "Result = Left + Right");
}

namespace {

// Calls f with each attribute name of x.
template <class F>
void for_each_attribute(void *x, F f)
{
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    object_attr_getnames(x, &n, &names);
    for (kiv_atom_long i = 0; i < n; i++)
        f(names[i]);
    sysmem_freeptr(names);
}

std::vector<std::string> dirty_attributes(void *b)
{
    std::vector<std::string> dirty;
    for_each_attribute(b, [&](kiv_symbol *name) {
        if (object_attr_getdirty(b, name))
            dirty.push_back(name->name);
    });
    return dirty;
}

} // namespace

TEST_F(NewObj, AFreshBoxHasNoDirtyAttribute)
{
    using Names = std::vector<std::string>;
    kiv_jbox *plain = newobj(p, "btest_counter 3");
    EXPECT_EQ(dirty_attributes(plain), Names{});
    // a set marks its attribute; the next box is made clean all the same
    kiv_atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(&r[i], 30.0 + i);
    ASSERT_EQ(object_attr_setvalueof(plain, S("patching_rect"), 4, r), 0);
    EXPECT_EQ(dirty_attributes(plain), Names{"patching_rect"});
    kiv_jbox *second = newobj(p, "btest_counter 4");
    EXPECT_EQ(dirty_attributes(second), Names{});
    // a box with an attribute of its own ("#1" keeps the typed text)
    kiv_atom args[1];
    atom_setlong(&args[0], 7);
    ASSERT_EQ(object_attr_setvalueof(p, S("arguments"), 1, args), 0);
    kiv_jbox *own = newobj(p, "btest_counter #1");
    ASSERT_NE(object_attr_get(own, S("frozen_text")), nullptr);
    EXPECT_EQ(dirty_attributes(own), Names{});
    // after the class's attribute table has changed
    kiv_class *c = object_class(plain);
    ASSERT_EQ(class_addattr(c, attribute_new("btest_extra", S("long"), 0, nullptr, nullptr)), 0);
    kiv_jbox *later = newobj(p, "btest_counter 5");
    EXPECT_EQ(dirty_attributes(later), Names{});
    for (kiv_jbox *b : {plain, second, own, later})
        jpatcher_deleteobj(p, b);
}

// Marks set on the class's attributes between boxes, however they were set,
// are gone once the next box of the class is made: also after the class has
// gained an attribute, and when the box's record runs setters.
TEST_F(NewObj, ABoxIsMadeCleanWhateverMarkedItsClassBefore)
{
    using Names = std::vector<std::string>;
    kiv_jbox *first = newobj(p, "btest_counter 1");
    ASSERT_EQ(dirty_attributes(first), Names{});
    kiv_class *c = object_class(first);
    auto mark_directly = [&](const char *name) {
        auto *a = static_cast<kiv_attr *>(object_attr_get(first, S(name)));
        ASSERT_NE(a, nullptr);
        a->flags |= KIV_ATTR_DIRTY;
    };
    auto add_and_touch = [&](const char *name) {
        ASSERT_EQ(class_addattr(c, attribute_new(name, S("long"), 0, nullptr, nullptr)), 0);
        ASSERT_EQ(object_attr_touch(first, S(name)), 0);
    };
    struct Case {
        const char *what;
        std::function<void()> mark;
        Names marked; // what the first box shows before the next is made
        bool setters; // the next box's record sets "hidden" and "style" (their setters run)
    };
    const Case cases[] = {
        {"touched", [&] { ASSERT_EQ(object_attr_touch(first, S("hidden")), 0); }, {"hidden"}, false},
        {"flag written", [&] { mark_directly("background"); }, {"background"}, false},
        {"two marks", [&] { mark_directly("patching_rect"), mark_directly("varname"); },
         {"patching_rect", "varname"}, false},
        {"a new attribute", [&] { add_and_touch("btest_marked_a"); }, {"btest_marked_a"}, false},
        {"setters run", [&] { mark_directly("fontsize"); }, {"fontsize"}, true},
        {"a new attribute and setters", [&] { add_and_touch("btest_marked_b"); }, {"btest_marked_b"}, true},
    };
    std::vector<kiv_jbox *> made{first};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        k.mark();
        Names marked = dirty_attributes(first);
        std::sort(marked.begin(), marked.end());
        EXPECT_EQ(marked, k.marked);
        kiv_jbox *next = nullptr;
        if (k.setters) {
            kiv_dictionary *box = dictionary_new();
            dictionary_appendsym(box, S("kivclass"), S("newobj"));
            dictionary_appendstring(box, S("text"), "btest_counter 2");
            dictionary_appendlong(box, S("hidden"), 1);
            dictionary_appendsym(box, S("style"), S("btest_unstyled"));
            kiv_dictionary *outer = dictionary_new();
            dictionary_appenddictionary(outer, S("box"), box);
            next = static_cast<kiv_jbox *>(newobject_fromdictionary(p, outer));
            freeobject(outer);
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->b_hidden, 1);
        } else {
            next = newobj(p, "btest_counter 2");
        }
        ASSERT_NE(next, nullptr);
        made.push_back(next);
        EXPECT_EQ(dirty_attributes(next), Names{});
        EXPECT_EQ(dirty_attributes(first), Names{});
    }
    for (kiv_jbox *b : made)
        jpatcher_deleteobj(p, b);
}

namespace {

// "btest_optioned": a UI box whose class's box options the test changes
// after the class is made.
struct Optioned {
    kiv_jbox box;
};

kiv_class *optioned_class();

void *optioned_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return ui_box_new<Optioned>(optioned_class(), ac, av, 0);
}

void optioned_free(Optioned *x)
{
    jbox_free(&x->box);
}

kiv_class *optioned_class()
{
    static kiv_class *c = [] {
        kiv_class *k = ui_class("btest_optioned", optioned_new, optioned_free, sizeof(Optioned), 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

} // namespace

// A box's record is written under the box options its class has when the
// box is made: "ignoreclick" 0 reaches the click setter (which then leaves
// the annotation enabled) only while the class holds the click option.
TEST_F(NewObj, ABoxsRecordFollowsItsClasssBoxOptionsAsTheyChange)
{
    kiv_class *c = optioned_class();
    kiv_dictionary *record = dictionary_sprintf("@kivclass btest_optioned @patching_rect 10 10 30 30 @ignoreclick 0");
    ASSERT_NE(record, nullptr);
    // (a stored value is never null: the other option makes no difference here)
    constexpr kiv_uint32 other = KIV_JBOX_OPT_FIXWIDTH, click = other | KIV_JBOX_OPT_IGNORECLICK;
    const kiv_uint32 options[] = {other, click, click, other, click, other};
    std::vector<void *> made;
    for (size_t i = 0; i < std::size(options); i++) {
        SCOPED_TRACE(i);
        ASSERT_EQ(class_extra_storeflags(c, S("jboxoptions"), reinterpret_cast<void *>(uintptr_t(options[i])), 2), 0);
        void *b = make_from(p, record);
        ASSERT_NE(b, nullptr);
        made.push_back(b);
        void *disabled = nullptr;
        const bool told = object_obex_lookup(b, S("disabledattrs"), &disabled) == 0 && disabled;
        EXPECT_EQ(told, options[i] == click);
        EXPECT_EQ(object_attr_getdisabled(b, S("annotation")), 0);
        // once, a box of another class between two of this one
        if (i == 2)
            made.push_back(newobj(p, "btest_counter 1"));
    }
    freeobject(record);
    for (void *b : made)
        jpatcher_deleteobj(p, b);
}

TEST_F(NewObj, AnObjectBoxsTextFieldIsReadyForEditing)
{
    kiv_jbox *b = newobj(p, "btest_counter 3");
    ASSERT_NE(b, nullptr);
    void *tf = object_attr_getobj(b, S("textfield"));
    ASSERT_NE(tf, nullptr);
    const struct {
        const char *name;
        long value;
    } flags[] = {{"editwhenunlocked", 1}, {"autofixwidth", 1}, {"editonclick", 0}, {"wantsreturn", 0},
                 {"ready", 1},            {"selectallonedit", 1}, {"wordwrap", 1}, {"visible", 1}};
    for (const auto &f : flags)
        EXPECT_EQ(object_attr_getlong(tf, S(f.name)), f.value) << f.name;
    // afterwards the flags are set as ever
    EXPECT_EQ(object_attr_setchar(tf, S("editonclick"), 1), 0);
    EXPECT_EQ(object_attr_getlong(tf, S("editonclick")), 1);
    EXPECT_EQ(jbox_get_textfield(b), tf);
    // the box's justification lands in the low bits of the text field's own
    const struct {
        long justification, before, after;
    } justify[] = {{1, 1, 4}, {2, 4, 2}, {0, 2, 1}, {7, 1, 1}, {2, 9, 10}};
    for (const auto &j : justify) {
        SCOPED_TRACE(j.justification);
        ASSERT_EQ(object_attr_setchar(tf, S("justification"), static_cast<unsigned char>(j.before)), 0);
        jbox_settextjustification(b, j.justification);
        EXPECT_EQ(object_attr_getlong(tf, S("justification")), j.after);
    }
    jpatcher_deleteobj(p, b);
}

namespace {

// A client that notes each attribute change it hears: the name and the value
// the sender then has (the second margin for "textmargins").
struct Listener {
    kiv_object ob;
    std::vector<std::string> *heard;
};

void *listener_notify(Listener *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    if (msg != S("attr_modified") || !data || !x->heard)
        return nullptr;
    kiv_symbol *name = static_cast<kiv_attr *>(data)->name;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    object_attr_getvalueof(sender, name, &ac, &av);
    const double v = ac > 1 ? atom_getfloat(av + 1) : ac > 0 ? atom_getfloat(av) : -1;
    sysmem_freeptr(av);
    x->heard->push_back(std::string(name->name) + " " + std::to_string(int(v)));
    return nullptr;
}

// A client class of that name with that notify method.
template <class F>
kiv_class *client_class(const char *name, F notify)
{
    kiv_class *k = class_new(name, nullptr, nullptr, sizeof(Listener), nullptr, 0);
    class_addmethod(k, kmeth(notify), "notify", KIV_A_CANT, 0);
    class_register(S("nobox"), k);
    return k;
}

kiv_class *listener_class()
{
    static kiv_class *c = client_class("btest_listener", listener_notify);
    return c;
}

std::vector<std::string> g_heard;
Listener *g_listener = nullptr;

// "btest_eavesdrop": while it is made, its box's text field gets a client.
struct Eavesdrop {
    kiv_object ob;
    void *obex;
};

kiv_class *eavesdrop_class();

void *eavesdrop_new()
{
    auto *x = static_cast<Eavesdrop *>(object_alloc(eavesdrop_class()));
    void *box = nullptr;
    if (x && object_obex_lookup(x, S("#B"), &box) == 0 && box && g_listener)
        if (void *tf = jbox_get_textfield(static_cast<kiv_jbox *>(box)))
            object_attach_byptr_register(g_listener, tf, S("btest_fields"));
    return x;
}

kiv_class *eavesdrop_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("btest_eavesdrop", kmeth(eavesdrop_new), nullptr, sizeof(Eavesdrop), nullptr, 0);
        class_obexoffset_set(k, offsetof(Eavesdrop, obex));
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

} // namespace

// A client that attaches to a text field while its box is being made hears
// every later write of the field's flags and margins, each after its value
// is in place, as sets by name tell it.
TEST_F(NewObj, AClientOfATextFieldBeingMadeHearsEachOfItsWrites)
{
    eavesdrop_class();
    g_heard.clear();
    g_listener = static_cast<Listener *>(object_alloc(listener_class()));
    g_listener->heard = &g_heard;
    kiv_jbox *b = newobj(p, "btest_eavesdrop");
    ASSERT_NE(b, nullptr);
    void *tf = jbox_get_textfield(b);
    ASSERT_NE(tf, nullptr);
    const std::vector<std::string> expected = {"editwhenunlocked 1", "autofixwidth 1", "editonclick 0",
                                               "wantsreturn 0",      "textmargins 4",  "ready 1"};
    EXPECT_EQ(g_heard, expected);
    // later writes of the box reach it too
    g_heard.clear();
    jbox_settextjustification(b, 2);
    object_method(b, S("updatetextmargins"), p);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"justification 2", "textmargins 4"}));
    object_detach_byptr(g_listener, tf);
    g_heard.clear();
    jbox_settextjustification(b, 1);
    EXPECT_TRUE(g_heard.empty());
    jpatcher_deleteobj(p, b);
    freeobject(g_listener);
    g_listener = nullptr;
}

// With no client the text field still hears its own writes: a change of
// margins is measured afresh.
TEST_F(NewObj, ATextFieldWithoutClientsMeasuresItsNewMargins)
{
    kiv_jbox *b = newobj(p, "btest_counter 3");
    ASSERT_NE(b, nullptr);
    void *tf = jbox_get_textfield(b);
    ASSERT_NE(tf, nullptr);
    auto height = [&] {
        double w = 100, h = 0, mw = 0, mh = 0;
        kiv_atom_long lines = 0;
        object_method(tf, S("getlayoutinfo"), reinterpret_cast<void *>(1), &w, &h, &lines, &mw, &mh);
        return h;
    };
    const double before = height();
    ASSERT_EQ(object_attr_setchar(p, S("tallnewobj"), 1), 0);
    object_method(b, S("updatetextmargins"), p);
    EXPECT_EQ(height(), before + 4);
    ASSERT_EQ(object_attr_setchar(p, S("tallnewobj"), 0), 0);
    object_method(b, S("updatetextmargins"), p);
    EXPECT_EQ(height(), before);
    jpatcher_deleteobj(p, b);
}

// Once it is ready, the writes of a text field's attributes that change how
// it looks reach its box's views, however they are made; the others do not.
TEST_F(NewObj, AReadyTextFieldsWritesThatChangeItsLookReachTheViews)
{
    kiv_jbox *b = newobj(p, "btest_counter 3");
    ASSERT_NE(b, nullptr);
    void *tf = jbox_get_textfield(b);
    ASSERT_NE(tf, nullptr);
    auto *view = static_cast<View *>(make_view(p));
    jbox_settextjustification(b, 2);
    EXPECT_EQ(object_attr_setchar(tf, S("wordwrap"), 0), 0);
    EXPECT_EQ(object_attr_setchar(tf, S("selectallonedit"), 0), 0);
    kiv_atom c[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(&c[i], 0.5);
    EXPECT_EQ(object_attr_setvalueof(tf, S("textcolor"), 4, c), 0);
    object_method(b, S("updatetextmargins"), p);
    EXPECT_EQ(*view->log, (std::vector<std::string>{"boxnotify justification", "boxnotify wordwrap",
                                                    "boxnotify textcolor", "boxnotify textmargins"}));
    EXPECT_EQ(object_attr_getlong(tf, S("wordwrap")), 0);
    EXPECT_EQ(object_attr_getlong(tf, S("selectallonedit")), 0);
    EXPECT_EQ(object_attr_getfloat(tf, S("textcolor")), 0.5);
    jpatcher_deleteobj(p, b);
}

// Making an object box marks each text field attribute it writes, as sets by
// name do, whether anyone hears the writes or not.
TEST_F(NewObj, MakingABoxMarksTheTextFieldAttributesItWrites)
{
    kiv_jbox *first = newobj(p, "btest_counter 1");
    ASSERT_NE(first, nullptr);
    void *tf = jbox_get_textfield(first);
    ASSERT_NE(tf, nullptr);
    const std::vector<std::string> written = {"autofixwidth", "editonclick", "editwhenunlocked", "justification",
                                              "ready",        "textmargins", "wantsreturn"};
    for (const char *text : {"btest_counter 2", "btest_eavesdrop"}) {
        SCOPED_TRACE(text);
        eavesdrop_class();
        g_heard.clear();
        g_listener = static_cast<Listener *>(object_alloc(listener_class()));
        g_listener->heard = &g_heard;
        object_attr_cleardirty_all(tf);
        kiv_jbox *b = newobj(p, text);
        ASSERT_NE(b, nullptr);
        std::vector<std::string> dirty = dirty_attributes(jbox_get_textfield(b));
        std::sort(dirty.begin(), dirty.end());
        EXPECT_EQ(dirty, written);
        EXPECT_EQ(object_attr_getlong(jbox_get_textfield(b), S("justification")), 1);
        if (jbox_get_textfield(b))
            object_detach_byptr(g_listener, jbox_get_textfield(b));
        freeobject(g_listener);
        g_listener = nullptr;
        jpatcher_deleteobj(p, b);
    }
    jpatcher_deleteobj(p, first);
}

namespace {

// Every attribute of a text field by name, with its value as text.
std::vector<std::string> field_values(void *tf)
{
    std::vector<std::string> values;
    for_each_attribute(tf, [&](kiv_symbol *name) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        object_attr_getvalueof(tf, name, &ac, &av);
        std::string v = name->name;
        for (kiv_atom_long k = 0; k < ac; k++)
            v += " " + (av[k].type == KIV_A_SYM ? std::string(av[k].w.s->name)
                        : av[k].type == KIV_A_FLOAT ? std::to_string(av[k].w.f)
                        : av[k].type == KIV_A_LONG  ? std::to_string(av[k].w.l)
                                                    : std::string(av[k].w.o ? "object" : "null"));
        sysmem_freeptr(av);
        values.push_back(v);
    });
    std::sort(values.begin(), values.end());
    return values;
}

} // namespace

// A text field made with its justification and text in one step (nobody can
// hear it yet) holds the values, text and dirty marks the one-by-one steps
// give: the second text of each pair reads into the same atoms but is not
// written as the box writes them, so its field is made by those steps.
TEST_F(NewObj, ATextFieldMadeInOneStepMatchesTheOneByOneSteps)
{
    const struct {
        const char *quick, *general;
    } pairs[] = {
        {"btest_counter 2", "btest_counter  2"},
        {"btest_counter -7 x", "btest_counter -007 x"},
        {"btest_counter a, b", "btest_counter a , b"},
        {"", " "},
    };
    for (const auto &c : pairs) {
        SCOPED_TRACE(c.quick);
        std::vector<std::string> values[2], dirty[2];
        std::string text[2];
        for (int k = 0; k < 2; k++) {
            kiv_jbox *first = newobj(p, "btest_counter 1");
            ASSERT_NE(first, nullptr);
            object_attr_cleardirty_all(jbox_get_textfield(first));
            kiv_jbox *b = newobj(p, k ? c.general : c.quick);
            ASSERT_NE(b, nullptr);
            void *tf = jbox_get_textfield(b);
            ASSERT_NE(tf, nullptr);
            values[k] = field_values(tf);
            dirty[k] = dirty_attributes(tf);
            std::sort(dirty[k].begin(), dirty[k].end());
            text[k] = static_cast<const char *>(object_method(tf, S("getptr")));
            jpatcher_deleteobj(p, b);
            jpatcher_deleteobj(p, first);
        }
        EXPECT_EQ(values[0], values[1]);
        EXPECT_EQ(dirty[0], dirty[1]);
        EXPECT_EQ(text[0], text[1]);
        EXPECT_EQ(text[0], c.quick);
    }
}

// The flags, margins and "ready" written in place on a field nobody hears
// are the values, dirty marks and measure of the writes a client of the field
// hears one by one, in a tall patcher and in a plain one.
TEST_F(NewObj, AFieldNobodyHearsHoldsWhatTheWritesOneByOneGive)
{
    eavesdrop_class();
    for (const char tall : {0, 1}) {
        SCOPED_TRACE(int(tall));
        ASSERT_EQ(object_attr_setchar(p, S("tallnewobj"), tall), 0);
        std::vector<std::string> values[2], dirty[2];
        double height[2] = {};
        for (int k = 0; k < 2; k++) {
            g_heard.clear();
            g_listener = static_cast<Listener *>(object_alloc(listener_class()));
            g_listener->heard = &g_heard;
            kiv_jbox *first = newobj(p, "btest_counter 1");
            ASSERT_NE(first, nullptr);
            object_attr_cleardirty_all(jbox_get_textfield(first));
            kiv_jbox *b = newobj(p, k ? "btest_eavesdrop" : "btest_counter");
            ASSERT_NE(b, nullptr);
            void *tf = jbox_get_textfield(b);
            ASSERT_NE(tf, nullptr);
            // the field with a client heard each write; the other none
            EXPECT_EQ(g_heard.size(), k ? 6u : 0u);
            values[k] = field_values(tf);
            dirty[k] = dirty_attributes(tf);
            std::sort(dirty[k].begin(), dirty[k].end());
            double w = 100, h = 0, mw = 0, mh = 0;
            kiv_atom_long lines = 0;
            object_method(tf, S("getlayoutinfo"), reinterpret_cast<void *>(1), &w, &h, &lines, &mw, &mh);
            height[k] = h;
            object_detach_byptr(g_listener, tf);
            freeobject(g_listener);
            g_listener = nullptr;
            jpatcher_deleteobj(p, b);
            jpatcher_deleteobj(p, first);
        }
        EXPECT_EQ(values[0], values[1]);
        EXPECT_EQ(dirty[0], dirty[1]);
        EXPECT_EQ(height[0], height[1]);
        const std::string margins = tall ? "textmargins 4.000000 6.000000 4.000000 6.000000"
                                         : "textmargins 4.000000 4.000000 4.000000 4.000000";
        EXPECT_NE(std::find(values[0].begin(), values[0].end(), margins), values[0].end());
        EXPECT_NE(std::find(values[0].begin(), values[0].end(), "ready 1"), values[0].end());
    }
    ASSERT_EQ(object_attr_setchar(p, S("tallnewobj"), 0), 0);
}

// A box made from a record shows in its text field its box text as the box
// writes it, whether the record's text is written that way or not.
TEST_F(NewObj, ARecordsTextReachesTheFieldAsTheBoxWritesIt)
{
    kiv_atom args[1];
    atom_setsym(&args[0], S("seven"));
    ASSERT_EQ(object_attr_setvalueof(p, S("arguments"), 1, args), 0);
    const struct {
        const char *text, *shown;
    } cases[] = {
        {"btest_counter 3", "btest_counter 3"},
        {"btest_counter -42 x", "btest_counter -42 x"},
        {"btest_counter 007", "btest_counter 7"},
        {"btest_counter 0 00 -0 10 -10", "btest_counter 0 0 0 10 -10"},
        {"btest_counter -9223372036854775808 9223372036854775807",
         "btest_counter -9223372036854775808 9223372036854775807"},
        {"btest_counter 12, 3; -4", "btest_counter 12, 3; -4"},
        {"btest_counter +5", "btest_counter +5"},
        {"btest_counter  3 ", "btest_counter 3"},
        {"btest_counter 1.5", "btest_counter 1.5"},
        {"btest_counter 2.50", "btest_counter 2.5"},
        {"btest_counter 1e3", "btest_counter 1e3"},
        {"btest_counter a, b; c", "btest_counter a, b; c"},
        {"btest_counter a , b", "btest_counter a, b"},
        {"btest_counter \"a b\" c", "btest_counter \"a b\" c"},
        {"btest_counter a\\,b", "btest_counter a\\,b"},
        {"btest_counter $1 x$2", "btest_counter $1 x\\$2"},
        {"btest_counter #1 x", "btest_counter seven x"},
        {"btest_counter 99999999999999999999", "btest_counter 9223372036854775807"},
        {"btest_counter\tq", "btest_counter q"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        kiv_jbox *b = newobj(p, c.text);
        ASSERT_NE(b, nullptr);
        void *tf = jbox_get_textfield(b);
        ASSERT_NE(tf, nullptr);
        const std::string shown = static_cast<const char *>(object_method(tf, S("getptr")));
        // the box writing its text again changes nothing
        jbox_updatetextfield(b);
        EXPECT_EQ(static_cast<const char *>(object_method(tf, S("getptr"))), shown);
        EXPECT_EQ(shown, c.shown);
        jpatcher_deleteobj(p, b);
    }
}

// Each box attribute of the record is set when the box is made and again
// when the record is applied at the end, with the setters' notifications
// each time; an attribute only the inner object has is set on neither.
TEST_F(NewObj, ARecordsAttributesReachTheBoxAsSetsByNameDo)
{
    auto *view = static_cast<View *>(make_view(p));
    kiv_dictionary *d = dictionary_new();
    dictionary_appendsym(d, S("kivclass"), S("newobj"));
    dictionary_appendstring(d, S("text"), "btest_counter 2");
    auto rect = [&](const char *key, double x, double y) {
        kiv_atom r[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(&r[i], i == 0 ? x : i == 1 ? y : i == 2 ? 60.0 : 22.0);
        dictionary_appendatoms(d, S(key), 4, r);
    };
    rect("patching_rect", 10, 20);
    for (const char *flag : {"hidden", "ignoreclick", "background", "presentation"})
        dictionary_appendlong(d, S(flag), 1);
    rect("presentation_rect", 30, 40);
    dictionary_appendfloat(d, S("fontsize"), 14.0);
    dictionary_appendlong(d, S("gain"), 5);
    auto *b = static_cast<kiv_jbox *>(make_from(p, d));
    freeobject(d);
    ASSERT_NE(b, nullptr);
    const std::vector<std::string> told = {
        "boxnotify patching_rect", "boxnotify presentation_rect", "boxnotify presentation",
        "boxnotify presentation_rect", "boxnotify hidden", "boxnotify background", "boxnotify ignoreclick",
        "boxnotify hidden", "boxnotify ignoreclick", "boxnotify newobject"};
    EXPECT_EQ(*view->log, told);
    for (const char *flag : {"hidden", "ignoreclick", "background", "presentation"})
        EXPECT_EQ(object_attr_getlong(b, S(flag)), 1) << flag;
    EXPECT_EQ(object_attr_getfloat(b, S("fontsize")), 14.0);
    kiv_rect r{};
    ASSERT_EQ(jbox_get_patching_rect(b, &r), 0);
    EXPECT_EQ(r.x, 10.0);
    EXPECT_EQ(r.y, 20.0);
    ASSERT_EQ(jbox_get_presentation_rect(b, &r), 0);
    EXPECT_EQ(r.x, 30.0);
    EXPECT_EQ(r.y, 40.0);
    EXPECT_EQ(object_attr_get(b, S("gain")), nullptr);
    EXPECT_EQ(object_attr_getlong(jbox_get_object(b), S("gain")), 0);
    EXPECT_EQ(dirty_attributes(b), std::vector<std::string>{});
    freeobject(view);
    jpatcher_deleteobj(p, b);
}

// A record's saved attribute attributes reach the box's own copy of the
// attribute, in a patcher with arguments and in one without.
TEST_F(NewObj, SavedAttributeAttributesReachTheBoxsOwnAttribute)
{
    auto make = [&](const char *label) {
        kiv_dictionary *d = dictionary_new();
        dictionary_appendsym(d, S("kivclass"), S("newobj"));
        dictionary_appendstring(d, S("text"), "btest_counter");
        kiv_dictionary *saa = dictionary_new();
        kiv_dictionary *hidden = dictionary_new();
        dictionary_appendsym(hidden, S("label"), S(label));
        kiv_atom one;
        atom_setsym(&one, S("#1"));
        dictionary_appendatoms(hidden, S("valueof"), 1, &one);
        dictionary_appenddictionary(saa, S("hidden"), hidden);
        dictionary_appenddictionary(d, S("saved_attribute_attributes"), saa);
        auto *b = static_cast<kiv_jbox *>(make_from(p, d));
        freeobject(d);
        return b;
    };
    kiv_jbox *plain = make("Plain");
    ASSERT_NE(plain, nullptr);
    kiv_atom args[1];
    atom_setlong(&args[0], 7);
    ASSERT_EQ(object_attr_setvalueof(p, S("arguments"), 1, args), 0);
    kiv_jbox *argued = make("Argued");
    ASSERT_NE(argued, nullptr);
    EXPECT_EQ(object_attr_getlong(p, S("arguments")), 7);
    for (auto [b, label] : {std::pair{plain, "Plain"}, std::pair{argued, "Argued"}}) {
        void *a = object_attr_get(b, S("hidden"));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(object_attr_getsym(a, S("label")), S(label));
        void *left = nullptr;
        EXPECT_NE(object_obex_lookup(b, S("saved_attribute_attributes"), &left), 0);
    }
    // the class's attribute keeps its label
    EXPECT_EQ(object_attr_getsym(class_attr_get(object_class(plain), S("hidden")), S("label")), S("Hide on Lock"));
    jpatcher_deleteobj(p, plain);
    jpatcher_deleteobj(p, argued);
}

// An object box made from a record that lacks some of its class prototype's
// entries reads them from the prototype: the box, what it tells its views,
// its dirty marks and its saved record are those of a box made from the
// record with the prototype merged in beforehand.
namespace {

// What can be seen of a box: the values of its record's attributes, its
// dirty marks, its saved record (without its id) and what its views were told.
struct Seen {
    std::vector<std::string> values;
    std::vector<std::string> dirty;
    std::string saved;
    std::vector<std::string> told;
    std::string cls;
};

std::string values_of(void *b, const char *name)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    std::string out = name;
    if (object_attr_getvalueof(b, S(name), &ac, &av) == 0)
        for (kiv_atom_long i = 0; i < ac; i++)
            out += " " + std::to_string(atom_getfloat(av + i)) + (av[i].type == KIV_A_SYM ? av[i].w.s->name : "");
    sysmem_freeptr(av);
    return out;
}

// The box's saved record as JSON, without its id.
std::string saved_without_id(void *b)
{
    std::string out;
    kiv_dictionary *saved = saved_record(b);
    dictionary_deleteentry(saved, S("id"));
    kiv_handle h = nullptr;
    if (dictionary_tojson(saved, &h) == 0 && h && h->data)
        out = h->data;
    sysmem_freehandle(h);
    freeobject(saved);
    return out;
}

Seen seen(void *p, kiv_dictionary *record, bool merged_first)
{
    auto *view = static_cast<View *>(make_view(p));
    kiv_dictionary *rec = dictionary_clone(record);
    if (merged_first)
        dictionary_applyclassprototype(rec, class_findbyname(S("box"), S("newobj")));
    void *b = make_from(p, rec);
    freeobject(rec);
    Seen s;
    if (!b) {
        freeobject(view);
        return s;
    }
    s.cls = object_classname(b)->name;
    for (const char *n : {"hidden", "background", "ignoreclick", "presentation", "presentation_rect", "patching_rect",
                          "style", "bgcolor", "textcolor", "fontsize"})
        s.values.push_back(values_of(b, n));
    s.dirty = dirty_attributes(b);
    s.saved = saved_without_id(b);
    s.told = *view->log;
    freeobject(view);
    jpatcher_deleteobj(p, b);
    return s;
}

} // namespace

TEST_F(NewObj, ABoxFromARecordLackingPrototypeEntriesIsTheBoxOfTheMergedRecord)
{
    const struct {
        const char *what;
        const char *record;
        bool old_document;
        bool arguments;
    } cases[] = {
        {"nothing but the text", "@kivclass newobj @text \"btest_counter 2\" @patching_rect 10 20 60 22", false, false},
        {"some of the prototype's keys",
         "@kivclass newobj @text \"btest_counter 2\" @patching_rect 10 20 60 22 @hidden 1 @presentation 1", false,
         false},
        {"all of them",
         "@kivclass newobj @text \"btest_counter\" @patching_rect 1 2 60 22 @hidden 1 @background 1 @ignoreclick 1 "
         "@presentation 1 @presentation_rect 30 40 60 22 @style \"\"",
         false, false},
        {"no patching rectangle", "@kivclass newobj @text \"btest_counter 2\"", false, false},
        {"an older document", "@kivclass newobj @text \"btest_counter 2\" @patching_rect 10 20 60 22", true, false},
        {"an older document whose record has a legacy key",
         "@kivclass newobj @text \"btest_counter 2\" @patching_rect 10 20 60 22 @bgcolor 0.5 0.5 0.5 1.", true,
         false},
        {"a patcher with arguments", "@kivclass newobj @text \"btest_counter #1\" @patching_rect 10 20 60 22 @hidden 1",
         false, true},
        {"a UI class typed into the box", "@kivclass newobj @text \"btest_knob\" @patching_rect 10 20 60 22", false,
         false},
        {"a font size and a colour",
         "@kivclass newobj @text \"btest_counter\" @patching_rect 10 20 60 22 @fontsize 14. @textcolor 1. 0. 0. 1.",
         false, false},
        {"more keys than the merge reads at once",
         "@kivclass newobj @text \"btest_counter\" @patching_rect 10 20 60 22 @numinlets 2 @numoutlets 2 @varname "
         "\"many\" @fontsize 14. @fontname Arial @fontface 0 @textcolor 1. 0. 0. 1. @hint \"h\" @annotation \"a\" "
         "@hinttrack 0 @linecount 1 @fixwidth 0 @presentation_linecount 0 @boxalpha 1. @hidden 1",
         false, false},
    };
    knob_class();
    kiv_dictionary *old = dictionary_sprintf("@fileversion 1");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        kiv_atom arg;
        atom_setlong(&arg, c.arguments ? 7 : 0);
        object_attr_setvalueof(p, S("arguments"), c.arguments ? 1 : 0, &arg);
        kiv_dictionary *previous = c.old_document ? jpatcher_setloadingdocument(old) : nullptr;
        kiv_dictionary *record = dictionary_sprintf("%s", c.record);
        ASSERT_NE(record, nullptr);
        const Seen in_place = seen(p, record, false);
        const Seen merged = seen(p, record, true);
        freeobject(record);
        if (c.old_document)
            jpatcher_setloadingdocument(previous);
        ASSERT_FALSE(in_place.cls.empty());
        EXPECT_EQ(in_place.cls, merged.cls);
        EXPECT_EQ(in_place.values, merged.values);
        EXPECT_EQ(in_place.dirty, merged.dirty);
        EXPECT_EQ(in_place.saved, merged.saved);
        EXPECT_EQ(in_place.told, merged.told);
    }
    object_attr_setvalueof(p, S("arguments"), 0, nullptr);
    freeobject(old);
}

// The record applied again at the end of a box's making: a box nobody hears
// yet skips the writes that would change nothing, and ends as a box made
// while a view or a client hears every write.
namespace {

// "btest_heard [move|mark|style]": its box gets the test's client while it is
// made; "move" hides and moves the box between the record's two
// applications, "mark" gives it an attribute of its own ("btest_mark"),
// "style" a style.
struct Heard {
    kiv_object ob;
    void *obex;
};

// The values an attribute of the tests' own was set to, with its name.
std::vector<std::string> &marks_set()
{
    static std::vector<std::string> log;
    return log;
}

kiv_err mark_get(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != 0)
        return KIV_ERR_GENERIC;
    atom_setlong(*av, 0);
    *ac = 1;
    return 0;
}

kiv_err mark_set(void *, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    std::string v = static_cast<kiv_attr *>(attr)->name->name;
    for (kiv_atom_long i = 0; i < ac; i++)
        v += " " + (av[i].type == KIV_A_SYM ? std::string(av[i].w.s->name) : std::to_string(atom_getlong(av + i)));
    marks_set().push_back(v);
    return 0;
}

void *mark_attribute(const char *name, kiv_symbol *type)
{
    return attribute_new(name, type, 0, kmeth(mark_get), kmeth(mark_set));
}

// The client notes the names of the attributes it hears changed.
void *names_notify(Listener *x, kiv_symbol *, kiv_symbol *msg, void *, void *data)
{
    if (msg == S("attr_modified") && data && x->heard)
        x->heard->push_back(static_cast<kiv_attr *>(data)->name->name);
    return nullptr;
}

kiv_class *names_class()
{
    static kiv_class *c = client_class("btest_names", names_notify);
    return c;
}

Listener *g_heard_client = nullptr;
bool g_heard_attached = false;

kiv_class *heard_class();

void *heard_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<Heard *>(object_alloc(heard_class()));
    void *box = nullptr;
    if (!x || object_obex_lookup(x, S("#B"), &box) != 0 || !box)
        return x;
    if (g_heard_client)
        g_heard_attached = object_attach_byptr_register(g_heard_client, box, S("btest_heard")) == 0;
    if (ac > 0 && av[0].type == KIV_A_SYM && av[0].w.s == S("move")) {
        object_attr_setlong(box, S("hidden"), 0);
        kiv_atom r[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(&r[i], 99.0 + i);
        object_attr_setvalueof(box, S("patching_rect"), 4, r);
    }
    if (ac > 0 && av[0].type == KIV_A_SYM && av[0].w.s == S("mark"))
        object_addattr(box, mark_attribute("btest_mark", S("long")));
    if (ac > 0 && av[0].type == KIV_A_SYM && av[0].w.s == S("style"))
        object_attr_setsym(box, S("style"), S("btest_look"));
    return x;
}

kiv_class *heard_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("btest_heard", kmeth(heard_new), nullptr, sizeof(Heard), nullptr, KIV_A_GIMME, 0);
        class_obexoffset_set(k, offsetof(Heard, obex));
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// "btest_bareui": a UI box made from its record by the box alone.
kiv_class *bareui_class();

void *bareui_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return ui_box_new<Knob>(bareui_class(), ac, av, 0, false);
}

kiv_class *bareui_class()
{
    static kiv_class *c = [] {
        kiv_class *k = ui_class("btest_bareui", bareui_new, knob_free, sizeof(Knob), 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

enum class Hearer { nobody, view, client };

struct Observed {
    std::vector<std::string> values;
    std::vector<std::string> dirty;
    std::string saved;
    std::vector<std::string> posted;
    std::vector<std::string> heard; // by the client
    std::vector<std::string> later; // a view's and the client's notes of a later write
    kiv_atom_long annotation_disabled = -1;
};

Observed observe(void *p, kiv_dictionary *record, Hearer who)
{
    std::vector<std::string> heard;
    auto *client = static_cast<Listener *>(object_alloc(names_class()));
    client->heard = &heard;
    g_heard_client = who == Hearer::client ? client : nullptr;
    g_heard_attached = false;
    auto *view = who == Hearer::view ? static_cast<View *>(make_view(p)) : nullptr;
    kiv_dictionary *rec = dictionary_clone(record);
    kivtest::ConsoleMark mark;
    void *b = make_from(p, rec);
    Observed o;
    o.posted = mark.lines();
    freeobject(rec);
    g_heard_client = nullptr;
    if (view)
        freeobject(view);
    if (!b) {
        freeobject(client);
        return o;
    }
    o.heard = heard;
    std::sort(o.heard.begin(), o.heard.end());
    for (const char *n : {"hidden", "background", "ignoreclick", "presentation", "presentation_rect", "patching_rect",
                          "style", "varname", "fontsize"})
        o.values.push_back(values_of(b, n));
    o.annotation_disabled = object_attr_getdisabled(b, S("annotation"));
    o.dirty = dirty_attributes(b);
    o.saved = saved_without_id(b);
    // what a view and a client hear of a later write
    heard.clear();
    if (!g_heard_attached)
        object_attach_byptr_register(client, b, S("btest_heard"));
    auto *after = static_cast<View *>(make_view(p));
    object_attr_setlong(b, S("hidden"), 1);
    o.later = *after->log;
    o.later.insert(o.later.end(), heard.begin(), heard.end());
    freeobject(after);
    object_detach_byptr(client, b);
    jpatcher_deleteobj(p, b);
    freeobject(client);
    return o;
}

} // namespace

TEST_F(NewObj, ABoxNobodyHearsYetEndsAsABoxWhoseWritesAreAllHeard)
{
    const struct {
        const char *what;
        const char *record;
        std::vector<std::string> heard; // what a client attached meanwhile hears of the second application (sorted)
    } cases[] = {
        {"nothing but the text", "@kivclass newobj @text \"btest_heard\" @patching_rect 10 20 60 22",
         {"patching_rect", "hidden", "background", "ignoreclick", "presentation",
          "presentation_rect"}},
        {"every flag set",
         "@kivclass newobj @text \"btest_heard\" @patching_rect 10 20 60 22 @hidden 1 @background 1 @ignoreclick 1 "
         "@presentation 1 @presentation_rect 30 40 60 22 @varname \"named\" @fontsize 14.",
         {"patching_rect", "hidden", "background", "ignoreclick", "presentation", "presentation_rect",
          "varname", "fontsize"}},
        {"moved and shown by its object between the applications",
         "@kivclass newobj @text \"btest_heard move\" @patching_rect 10 20 60 22 @hidden 1",
         {"hidden", "patching_rect", "patching_rect", "hidden", "background", "ignoreclick",
          "presentation", "presentation_rect"}},
        {"a word where a flag goes", "@kivclass newobj @text \"btest_heard\" @patching_rect 10 20 60 22 @hidden foo",
         {"patching_rect", "hidden", "background", "ignoreclick", "presentation",
          "presentation_rect"}},
        {"a rectangle of two numbers", "@kivclass newobj @text \"btest_heard\" @patching_rect 10 20",
         {"patching_rect", "hidden", "background", "ignoreclick", "presentation",
          "presentation_rect"}},
        {"a word in a rectangle", "@kivclass newobj @text \"btest_heard\" @patching_rect 10 20 wide 22",
         {"patching_rect", "hidden", "background", "ignoreclick", "presentation",
          "presentation_rect"}},
        {"a named style over the style its object gave",
         "@kivclass newobj @text \"btest_heard style\" @patching_rect 10 20 60 22 @style btest_other @hidden 1",
         {"style", "style", "patching_rect", "hidden", "background", "ignoreclick", "presentation",
          "presentation_rect"}},
        // boxes of UI classes: no second application clears their marks
        {"a UI box", "@kivclass btest_knob @patching_rect 10 20 60 22 @hidden 0 @background 1", {}},
        {"a UI box made by the box alone", "@kivclass btest_bareui @patching_rect 10 20 60 22 @hidden 0 @background 1",
         {}},
    };
    heard_class();
    knob_class();
    bareui_class();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        kiv_dictionary *record = dictionary_sprintf("%s", c.record);
        ASSERT_NE(record, nullptr);
        const Observed quiet = observe(p, record, Hearer::nobody);
        const Observed viewed = observe(p, record, Hearer::view);
        const Observed heard = observe(p, record, Hearer::client);
        freeobject(record);
        ASSERT_FALSE(quiet.values.empty());
        for (const Observed *full : {&viewed, &heard}) {
            EXPECT_EQ(quiet.values, full->values);
            EXPECT_EQ(quiet.annotation_disabled, full->annotation_disabled);
            EXPECT_EQ(quiet.dirty, full->dirty);
            EXPECT_EQ(quiet.saved, full->saved);
            EXPECT_EQ(quiet.posted, full->posted);
            EXPECT_EQ(quiet.later, full->later);
        }
        std::vector<std::string> expected = c.heard;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(heard.heard, expected);
    }
}

// Boxes made one after another from records of one shape: what each record's
// keys reach is what the box's attributes are when it is made (its class's
// attributes changed meanwhile, attributes of its own, a patcher that comes
// to override its prototype).
namespace {

// "btest_slotui": a UI class whose "hint" a test replaces.
kiv_class *slotui_class();

void *slotui_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return ui_box_new<Knob>(slotui_class(), ac, av, 0);
}

kiv_class *slotui_class()
{
    static kiv_class *c = [] {
        kiv_class *k = ui_class("btest_slotui", slotui_new, knob_free, sizeof(Knob), 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// A patcher's "defaults": its overridden prototype of every class hides boxes.
struct HidingDefaults {
    kiv_object ob;
    kiv_dictionary *proto;
};

void *hiding_create(HidingDefaults *x, kiv_class *)
{
    return x->proto;
}

void hiding_free(HidingDefaults *x)
{
    freeobject(x->proto);
}

kiv_class *hiding_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("btest_hidingdefaults", nullptr, kmeth(hiding_free), sizeof(HidingDefaults), nullptr, 0);
        class_addmethod(k, kmeth(hiding_create), "createoverriddenprototype", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Makes a box of p from record and deletes it again; true when it was made.
bool made_and_gone(void *p, const char *record, std::string *hidden = nullptr)
{
    kiv_dictionary *d = dictionary_sprintf("%s", record);
    void *b = d ? make_from(p, d) : nullptr;
    if (d)
        freeobject(d);
    if (!b)
        return false;
    if (hidden)
        *hidden = values_of(b, "hidden");
    jpatcher_deleteobj(p, b);
    return true;
}

} // namespace

TEST_F(NewObj, BoxesOfOneRecordShapeFollowTheirClassesAttributesAsTheyStand)
{
    const char *record = "@kivclass newobj @text \"btest_counter\" @patching_rect 10 20 60 22 @btest_mark 5";
    marks_set().clear();
    ASSERT_TRUE(made_and_gone(p, record));
    EXPECT_TRUE(marks_set().empty());
    // the object box class gains the attribute: the next box of the shape is written through it
    kiv_jbox *probe = newobj(p, "btest_counter");
    ASSERT_NE(probe, nullptr);
    kiv_class *c = object_class(probe);
    jpatcher_deleteobj(p, probe);
    void *mark = mark_attribute("btest_mark", S("long"));
    ASSERT_EQ(class_addattr(c, mark), 0);
    ASSERT_TRUE(made_and_gone(p, record));
    EXPECT_EQ(marks_set(), std::vector<std::string>{"btest_mark 5"});
    // and once it goes, no box is written through it
    hashtab_chuckkey(c->c_attributes, S("btest_mark"));
    freeobject(mark);
    marks_set().clear();
    ASSERT_TRUE(made_and_gone(p, record));
    ASSERT_TRUE(made_and_gone(p, record));
    EXPECT_TRUE(marks_set().empty());
}

TEST_F(NewObj, ABoxsOwnAttributeTakesItsRecordsValueAfterBoxesWithoutOne)
{
    marks_set().clear();
    ASSERT_TRUE(made_and_gone(p, "@kivclass newobj @text \"btest_counter\" @patching_rect 10 20 60 22 @btest_mark 5"));
    ASSERT_TRUE(made_and_gone(p, "@kivclass newobj @text \"btest_counter\" @patching_rect 10 20 60 22 @btest_mark 6"));
    EXPECT_TRUE(marks_set().empty());
    heard_class();
    ASSERT_TRUE(made_and_gone(p, "@kivclass newobj @text \"btest_heard mark\" @patching_rect 10 20 60 22 @btest_mark 7"));
    EXPECT_EQ(marks_set(), std::vector<std::string>{"btest_mark 7"});
}

TEST_F(NewObj, AReplacedAttributeOfAUIClassTakesTheNextBoxsRecord)
{
    slotui_class();
    marks_set().clear();
    kiv_dictionary *d = dictionary_sprintf("@kivclass btest_slotui @patching_rect 10 20 60 22 @hint \"first\"");
    void *b = make_from(p, d);
    freeobject(d);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(values_of(b, "hint"), "hint 0.000000first");
    jpatcher_deleteobj(p, b);
    // the class's own "hint" replaces the one every box class has
    ASSERT_EQ(class_addattr(slotui_class(), mark_attribute("hint", S("symbol"))), 0);
    ASSERT_TRUE(made_and_gone(p, "@kivclass btest_slotui @patching_rect 10 20 60 22 @hint \"second\""));
    ASSERT_FALSE(marks_set().empty());
    EXPECT_EQ(marks_set().front(), "hint second");
}

TEST_F(NewObj, APatcherThatComesToOverrideThePrototypeIsAskedAgain)
{
    const char *record = "@kivclass newobj @text \"btest_counter\" @patching_rect 10 20 60 22";
    auto *defaults = static_cast<HidingDefaults *>(object_alloc(hiding_class()));
    ASSERT_NE(defaults, nullptr);
    defaults->proto = dictionary_sprintf("@hidden 1");
    std::string hidden;
    ASSERT_TRUE(made_and_gone(p, record, &hidden));
    EXPECT_EQ(hidden, "hidden 0.000000");
    ASSERT_TRUE(made_and_gone(p, record, &hidden));
    // no method changes meanwhile: only the patcher's own table tells
    object_obex_store(p, S("defaults"), defaults);
    ASSERT_TRUE(made_and_gone(p, record, &hidden));
    EXPECT_EQ(hidden, "hidden 1.000000");
    object_obex_store(p, S("defaults"), nullptr);
    ASSERT_TRUE(made_and_gone(p, record, &hidden));
    EXPECT_EQ(hidden, "hidden 0.000000");
    freeobject(defaults);
}

TEST_F(NewObj, AnEmptyStyleOfTheRecordStillClearsAStyleTheObjectGaveItsBox)
{
    heard_class();
    for (const char *record : {"@kivclass newobj @text \"btest_heard style\" @patching_rect 10 20 60 22",
                               "@kivclass newobj @text \"btest_heard style\" @patching_rect 10 20 60 22 @style \"\"",
                               "@kivclass newobj @text \"btest_counter\" @patching_rect 10 20 60 22 @style btest_look"}) {
        SCOPED_TRACE(record);
        kiv_dictionary *d = dictionary_sprintf("%s", record);
        void *b = make_from(p, d);
        freeobject(d);
        ASSERT_NE(b, nullptr);
        const bool named = std::string(record).find("@style btest_look") != std::string::npos;
        EXPECT_EQ(values_of(b, "style"), named ? "style 0.000000btest_look" : "style 0.000000");
        jpatcher_deleteobj(p, b);
    }
}

// An object whose class answers "imbed" is handed its box and places itself;
// any other object's box reads its inlets and outlets.
namespace {

struct Imbedder {
    kiv_object ob;
};

std::vector<std::pair<void *, void *>> &imbed_calls()
{
    static std::vector<std::pair<void *, void *>> calls;
    return calls;
}

void *imbedder_imbed(Imbedder *x, void *box)
{
    imbed_calls().emplace_back(x, box);
    return nullptr;
}

kiv_class *imbedder_class();

void *imbedder_new()
{
    return object_alloc(imbedder_class());
}

kiv_class *imbedder_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("btest_imbedder", kmeth(imbedder_new), nullptr, sizeof(Imbedder), nullptr, 0);
        class_addmethod(k, kmeth(imbedder_imbed), "imbed", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

} // namespace

TEST_F(NewObj, AnObjectAnsweringImbedPlacesItselfInItsBox)
{
    imbedder_class();
    imbed_calls().clear();
    kiv_jbox *b = newobj(p, "btest_imbedder");
    ASSERT_NE(b, nullptr);
    void *inner = jbox_get_object(b);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(object_classname(inner), S("btest_imbedder"));
    EXPECT_EQ(imbed_calls(), (std::vector<std::pair<void *, void *>>{{inner, b}}));
    kiv_jbox *c = newobj(p, "btest_counter");
    EXPECT_EQ(imbed_calls().size(), 1u);
    EXPECT_EQ(c->b_drawfirstin, 1);
    EXPECT_EQ(c->b_ob.o_outlet, static_cast<kiv_object *>(jbox_get_object(c))->o_outlet);
}

// A class given "imbed" after boxes of it were made has its next box handed
// to it; boxes of two classes made in turn each get their own class's answer.
namespace {

void *lateimbed_new();

kiv_class *lateimbed_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("btest_lateimbed", kmeth(lateimbed_new), nullptr, sizeof(Imbedder), nullptr, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

void *lateimbed_new()
{
    return object_alloc(lateimbed_class());
}

} // namespace

TEST_F(NewObj, AClassGivenImbedLaterIsHandedItsNextBox)
{
    imbedder_class();
    kiv_class *late = lateimbed_class();
    imbed_calls().clear();
    kiv_jbox *a = newobj(p, "btest_lateimbed");
    ASSERT_NE(a, nullptr);
    kiv_jbox *b = newobj(p, "btest_lateimbed");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(imbed_calls().empty());
    EXPECT_EQ(b->b_drawfirstin, 1);
    // boxes of the two classes in turn
    kiv_jbox *c = newobj(p, "btest_imbedder");
    kiv_jbox *d = newobj(p, "btest_lateimbed");
    kiv_jbox *e = newobj(p, "btest_imbedder");
    ASSERT_TRUE(c && d && e);
    EXPECT_EQ(imbed_calls(), (std::vector<std::pair<void *, void *>>{{jbox_get_object(c), c}, {jbox_get_object(e), e}}));
    EXPECT_EQ(d->b_drawfirstin, 1);
    imbed_calls().clear();
    // the class asked last gets the method: its next box is handed over
    ASSERT_NE(newobj(p, "btest_lateimbed"), nullptr);
    EXPECT_TRUE(imbed_calls().empty());
    class_addmethod(late, kmeth(imbedder_imbed), "imbed", KIV_A_CANT, 0);
    kiv_jbox *f = newobj(p, "btest_lateimbed");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(imbed_calls(), (std::vector<std::pair<void *, void *>>{{jbox_get_object(f), f}}));
    EXPECT_EQ(f->b_drawfirstin, 0);
}

// A box's object is asked of the class factory the box finds, a factory
// freed since the box before is not asked, and one made where it stood is.
namespace {

struct Factory {
    kiv_object ob;
};

int &factory_calls()
{
    static int n = 0;
    return n;
}

void *&factory_real()
{
    static void *real = nullptr;
    return real;
}

// (called as the new-object receiver's methods are: without the receiver;
// the kernel's receiver makes the object, as the receiver again meanwhile)
void *factory_anything(kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    factory_calls()++;
    kiv_symbol *n = S("#N");
    kiv_object *mine = n->thing;
    n->thing = static_cast<kiv_object *>(factory_real());
    void *r = typedmess(n->thing, s, ac, av);
    n->thing = mine;
    return r;
}

kiv_class *factory_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("btest_factory", nullptr, nullptr, sizeof(Factory), nullptr, 0);
        class_addmethod(k, kmeth(factory_anything), "anything", KIV_A_GIMME, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

Factory *factory_new(void *real)
{
    factory_real() = real;
    return static_cast<Factory *>(object_alloc(factory_class()));
}

} // namespace

TEST_F(NewObj, AFactoryFreedSinceTheBoxBeforeIsNotAsked)
{
    kiv_symbol *n = S("#N");
    kiv_object *real = n->thing;
    ASSERT_NE(real, nullptr);
    factory_calls() = 0;
    Factory *f = factory_new(real);
    n->thing = &f->ob;
    kiv_jbox *a = newobj(p, "btest_counter 1");
    kiv_jbox *b = newobj(p, "btest_counter 2");
    EXPECT_EQ(factory_calls(), 2);
    EXPECT_EQ(object_classname(jbox_get_object(b)), S("btest_counter"));
    freeobject(f);
    Factory *g = factory_new(real);
    n->thing = &g->ob;
    kiv_jbox *c = newobj(p, "btest_counter 3");
    EXPECT_EQ(factory_calls(), 3);
    EXPECT_EQ(object_classname(jbox_get_object(c)), S("btest_counter"));
    freeobject(g);
    kiv_jbox *d = newobj(p, "btest_counter 4"); // (the freed one still named)
    n->thing = real;
    EXPECT_EQ(factory_calls(), 3);
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(d->b_object, nullptr);
    EXPECT_TRUE(d->b_placeholder);
    kiv_jbox *e = newobj(p, "btest_counter 5");
    EXPECT_EQ(object_classname(jbox_get_object(e)), S("btest_counter"));
}

// Boxes made in two patchers in turn, a tall one and a plain one, and in a
// patcher made where a freed one stood, take their own patcher's margins.
TEST_F(NewObj, BoxesOfPatchersInTurnTakeTheirOwnPatchersMargins)
{
    auto top_margin = [](kiv_jbox *b) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        object_attr_getvalueof(jbox_get_textfield(b), S("textmargins"), &ac, &av);
        const double top = ac == 4 ? atom_getfloat(av + 1) : -1;
        sysmem_freeptr(av);
        return top;
    };
    void *q = kivtest::new_patcher();
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(object_attr_setchar(q, S("tallnewobj"), 1), 0);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(top_margin(newobj(p, "btest_counter")), 4.0);
        EXPECT_EQ(top_margin(newobj(q, "btest_counter")), 6.0);
    }
    freeobject(q);
    void *r = kivtest::new_patcher();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(top_margin(newobj(r, "btest_counter")), 4.0);
    ASSERT_EQ(object_attr_setchar(r, S("tallnewobj"), 1), 0);
    EXPECT_EQ(top_margin(newobj(r, "btest_counter")), 6.0);
    freeobject(r);
}

// A record's writes reach a box nobody hears as they reach one a view or a
// client hears: the same values and marks, and a setter of the class sees the
// same writes in the same order, whatever order the record's keys come in.
namespace {

// "btest_rectseen": a UI box whose class attribute "btest_seen" notes each
// value it is given with the box's patching rectangle at that moment; the
// test's client is attached between the box's making and its attributes.
struct RectSeen {
    kiv_jbox box;
    kiv_atom_long seen;
};

std::vector<std::string> &seen_log()
{
    static std::vector<std::string> log;
    return log;
}

kiv_err seen_set(RectSeen *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    x->seen = ac > 0 ? atom_getlong(av) : 0;
    const kiv_rect &r = x->box.b_patching_rect;
    seen_log().push_back("btest_seen " + std::to_string(x->seen) + " at " + std::to_string(r.x) + " " +
                         std::to_string(r.y) + " " + std::to_string(r.width) + " " + std::to_string(r.height));
    return 0;
}

kiv_class *rectseen_class();

void *rectseen_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<RectSeen *>(object_alloc(rectseen_class()));
    if (!x)
        return nullptr;
    jbox_new(&x->box, 0, ac, av);
    x->box.b_object = x;
    if (g_heard_client)
        g_heard_attached = object_attach_byptr_register(g_heard_client, x, S("btest_heard")) == 0;
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

void rectseen_free(RectSeen *x)
{
    jbox_free(&x->box);
}

kiv_class *rectseen_class()
{
    static kiv_class *c = [] {
        kiv_class *k = ui_class("btest_rectseen", rectseen_new, rectseen_free, sizeof(RectSeen), 0);
        class_addattr(k, attr_offset_new("btest_seen", S("long"), 0, nullptr, kmeth(seen_set),
                                         offsetof(RectSeen, seen)));
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

} // namespace

TEST_F(NewObj, ARecordsWritesInAnyKeyOrderReachABoxNobodyHearsAsTheyReachAHeardOne)
{
    const char *records[] = {
        "@kivclass newobj @text \"btest_heard\" @hidden 1 @patching_rect 10 20 60 22",
        "@patching_rect 10 20 60 22 @presentation 1 @kivclass newobj @presentation_rect 5 6 70 80 @text \"btest_heard\"",
        "@background 1 @text \"btest_heard move\" @patching_rect 99 100 101 102 @kivclass newobj",
        "@kivclass newobj @text \"btest_heard\" @style btest_other @patching_rect 10 20 @ignoreclick 1 @hidden 0",
        "@kivclass newobj @patching_rect 0 0 0 0 @text \"btest_heard\"",
        "@btest_seen 1 @kivclass btest_rectseen @patching_rect 10 20 60 22 @hidden 1",
        "@kivclass btest_rectseen @patching_rect 10 20 60 22 @btest_seen 2 @patching_rect 30 40 50 60",
        "@hidden 1 @presentation 1 @btest_seen 3 @presentation_rect 30 40 60 22 @kivclass btest_rectseen "
        "@patching_rect 5 6 wide 80",
        "@kivclass btest_rectseen @btest_seen 4",
    };
    heard_class();
    rectseen_class();
    for (const char *r : records) {
        SCOPED_TRACE(r);
        kiv_dictionary *record = dictionary_sprintf("%s", r);
        ASSERT_NE(record, nullptr);
        std::vector<std::string> seen[3];
        Observed o[3];
        const Hearer who[3] = {Hearer::nobody, Hearer::view, Hearer::client};
        for (int i = 0; i < 3; i++) {
            seen_log().clear();
            o[i] = observe(p, record, who[i]);
            seen[i] = seen_log();
        }
        freeobject(record);
        ASSERT_FALSE(o[0].values.empty());
        EXPECT_EQ(seen[0].empty(), std::string(r).find("btest_seen") == std::string::npos);
        for (int i = 1; i < 3; i++) {
            EXPECT_EQ(o[0].values, o[i].values);
            EXPECT_EQ(o[0].dirty, o[i].dirty);
            EXPECT_EQ(o[0].saved, o[i].saved);
            EXPECT_EQ(o[0].posted, o[i].posted);
            EXPECT_EQ(o[0].later, o[i].later);
            EXPECT_EQ(seen[0], seen[i]);
        }
    }
}

// The values of attr of a box made from a record's text, the box deleted
// after ("" when none could be made).
std::string values_made_from(void *p, const char *record, const char *attr)
{
    kiv_dictionary *d = dictionary_sprintf("%s", record);
    void *b = d ? make_from(p, d) : nullptr;
    if (d)
        freeobject(d);
    std::string out = b ? values_of(b, attr) : "";
    if (b)
        jpatcher_deleteobj(p, b);
    return out;
}

// The class prototype of "btest_counter", asked through a box made for it
// (null when no box could be made).
kiv_dictionary *counter_prototype(void *p)
{
    kiv_jbox *probe = newobj(p, "btest_counter");
    if (!probe)
        return nullptr;
    kiv_dictionary *proto = dictionary_prototypefromclass(object_class(probe));
    jpatcher_deleteobj(p, probe);
    return proto;
}

// Boxes made one after another read the values their class prototypes hold
// as each box is made: a value changed in place or taken out and put back
// reaches the next box, and two classes' prototypes never answer for each
// other under one key.
TEST_F(NewObj, EachBoxReadsItsClassPrototypeAsItStandsWhenTheBoxIsMade)
{
    bareui_class();
    kiv_dictionary *proto = counter_prototype(p);
    ASSERT_NE(proto, nullptr);
    kiv_dictionary *kept = dictionary_clone(proto);
    ASSERT_NE(kept, nullptr);
    const char *const object_box = "@kivclass newobj @text \"btest_counter\" @patching_rect 10 20 60 22";
    const char *const ui_box = "@kivclass btest_bareui @patching_rect 10 20 60 22";
    auto reads = [&](const char *record) {
        kiv_dictionary *d = dictionary_sprintf("%s", record);
        void *b = d ? make_from(p, d) : nullptr;
        if (d)
            freeobject(d);
        std::string out;
        if (!b)
            return out;
        for (const char *k : {"hidden", "background", "presentation", "ignoreclick"})
            out += values_of(b, k) + "; ";
        jpatcher_deleteobj(p, b);
        return out;
    };
    const std::string plain = reads(object_box), plain_ui = reads(ui_box);
    ASSERT_NE(plain.find("hidden 0.000000;"), std::string::npos) << plain;
    ASSERT_NE(plain_ui.find("hidden 0.000000;"), std::string::npos) << plain_ui;
    struct Step {
        const char *what;
        std::function<void()> change;
        const char *reads; // what an object box reads after it
    } const steps[] = {
        {"a value changed in place", [&] { dictionary_appendlong(proto, S("hidden"), 1); }, "hidden 1.000000;"},
        {"changed back", [&] { dictionary_appendlong(proto, S("hidden"), 0); }, "hidden 0.000000;"},
        {"taken out and put back with another value",
         [&] {
             dictionary_deleteentry(proto, S("background"));
             dictionary_appendlong(proto, S("background"), 1);
         },
         "background 1.000000;"},
        {"the prototype as it was, in its order",
         [&] {
             dictionary_clear(proto);
             dictionary_merge_to_existing(kept, proto);
         },
         "background 0.000000;"},
        {"two values changed", [&] {
             dictionary_appendlong(proto, S("presentation"), 1);
             dictionary_appendlong(proto, S("hidden"), 1);
         },
         "presentation 1.000000;"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        // the other class's box between two object boxes, after and before
        const std::string first = reads(object_box), ui = reads(ui_box), second = reads(object_box);
        EXPECT_NE(first.find(s.reads), std::string::npos) << first;
        EXPECT_EQ(second, first);
        EXPECT_EQ(ui, plain_ui);
    }
    EXPECT_NE(reads(object_box).find("hidden 1.000000; background 0.000000; presentation 1.000000;"),
              std::string::npos);
    dictionary_clear(proto);
    dictionary_merge_to_existing(kept, proto);
    EXPECT_EQ(reads(object_box), plain);
    freeobject(kept);
}

// A box flag its prototype holds is read as it stands for each box: the
// kept reading of the prototype's flags is read again once it changes
// (a number of either type, as the setter reads it).
TEST_F(NewObj, APrototypesFlagChangedBetweenTwoBoxesReachesTheSecond)
{
    kiv_dictionary *proto = counter_prototype(p);
    ASSERT_NE(proto, nullptr);
    auto hidden = [&] {
        return values_made_from(p, "@kivclass newobj @text \"btest_counter\" @patching_rect 1 2 60 22", "hidden");
    };
    EXPECT_EQ(hidden(), "hidden 0.000000");
    EXPECT_EQ(hidden(), "hidden 0.000000");
    dictionary_appendfloat(proto, S("hidden"), 2.0);
    EXPECT_EQ(hidden(), "hidden 1.000000");
    EXPECT_EQ(hidden(), "hidden 1.000000");
    dictionary_appendfloat(proto, S("hidden"), 0.5);
    EXPECT_EQ(hidden(), "hidden 0.000000");
    dictionary_appendlong(proto, S("hidden"), 0);
    EXPECT_EQ(hidden(), "hidden 0.000000");
}

// "btest_flagseen": an object that notes the flags of the last box of the
// patcher making it ("#P") as it is made, before its box's record is
// applied to the box a second time.
std::string g_flags_seen;

struct FlagSeen {
    kiv_object ob;
};

void *flagseen_new(kiv_symbol *, kiv_atom_long, kiv_atom *);

kiv_class *flagseen_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("btest_flagseen", kmeth(flagseen_new), nullptr, sizeof(FlagSeen), nullptr,
                                 KIV_A_GIMME, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

void *flagseen_new(kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    void *p = S("#P")->thing;
    auto *b = p ? static_cast<kiv_jbox *>(jpatcher_get_lastobject(p)) : nullptr;
    g_flags_seen = b ? std::string{char('0' + b->b_hidden), char('0' + b->b_background),
                                   char('0' + b->b_presentation), char('0' + b->b_ignoreclick)}
                     : "none";
    return object_alloc(flagseen_class());
}

// The box flags its prototype holds reach the box's own fields as the box is
// made, each read as it stands (the first writes of the box keep their
// reading of them too), for an object box and for a UI box made from its
// record by the box alone (no second application follows).
TEST_F(NewObj, APrototypesFlagChangedBetweenTwoBoxesReachesTheSecondAsItIsMade)
{
    struct Case {
        const char *record;
        kiv_dictionary *proto;
    } const cases[] = {
        {"@kivclass newobj @text \"btest_flagseen\" @patching_rect 1 2 60 22", counter_prototype(p)},
        {"@kivclass btest_bareui @patching_rect 1 2 60 22", dictionary_prototypefromclass(bareui_class())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.record);
        ASSERT_NE(c.proto, nullptr);
        flagseen_class();
        const bool object_box = std::strstr(c.record, "newobj") != nullptr;
        kiv_dictionary *kept = dictionary_clone(c.proto);
        ASSERT_NE(kept, nullptr);
        // hidden, background, presentation, ignoreclick as the box holds them
        auto fields = [&] {
            kiv_dictionary *d = dictionary_sprintf("%s", c.record);
            auto *b = d ? static_cast<kiv_jbox *>(make_from(p, d)) : nullptr;
            if (d)
                freeobject(d);
            if (!b)
                return std::string("none");
            std::string out = {char('0' + b->b_hidden), char('0' + b->b_background), char('0' + b->b_presentation),
                               char('0' + b->b_ignoreclick)};
            // an object box's fields as its inner object is made, too
            if (object_class(b) != bareui_class())
                out += " " + g_flags_seen;
            jpatcher_deleteobj(p, b);
            return out;
        };
        auto seen = [&](const char *f) { return object_box ? std::string(f) + " " + f : std::string(f); };
        auto set = [&](const char *key, kiv_atom_long v) { dictionary_appendlong(c.proto, S(key), v); };
        set("hidden", 0), set("background", 0), set("presentation", 0), set("ignoreclick", 0);
        EXPECT_EQ(fields(), seen("0000"));
        EXPECT_EQ(fields(), seen("0000"));
        set("hidden", 1);
        EXPECT_EQ(fields(), seen("1000"));
        EXPECT_EQ(fields(), seen("1000"));
        dictionary_appendfloat(c.proto, S("background"), 3.0);
        EXPECT_EQ(fields(), seen("1100"));
        set("hidden", 0), set("presentation", 1);
        EXPECT_EQ(fields(), seen("0110"));
        set("ignoreclick", 1);
        EXPECT_EQ(fields(), seen("0111"));
        set("background", 0), set("presentation", 0), set("ignoreclick", 0);
        EXPECT_EQ(fields(), seen("0000"));
        EXPECT_EQ(fields(), seen("0000"));
        dictionary_clear(c.proto);
        dictionary_merge_to_existing(kept, c.proto);
        freeobject(kept);
    }
}

// A box flag's attribute given a set filter, or made opaque to setting,
// between two boxes of one record shape: the next box is written through the
// attribute as it then stands (the flag kept from the prototype is not
// written past it), and as before once it is put back.
TEST_F(NewObj, ABoxFlagsAttributeChangedBetweenTwoBoxesIsWrittenAsItStands)
{
    kiv_dictionary *proto = counter_prototype(p);
    ASSERT_NE(proto, nullptr);
    kiv_jbox *probe = newobj(p, "btest_counter");
    ASSERT_NE(probe, nullptr);
    auto *a = static_cast<kiv_attr *>(object_attr_get(probe, S("hidden")));
    jpatcher_deleteobj(p, probe);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->filterset, nullptr);
    const char *const record = "@kivclass newobj @text \"btest_counter\" @patching_rect 1 2 60 22";
    // the box's hidden field and attribute, and whether the attribute is left dirty
    auto hidden = [&] {
        kiv_dictionary *d = dictionary_sprintf("%s", record);
        auto *b = d ? static_cast<kiv_jbox *>(make_from(p, d)) : nullptr;
        if (d)
            freeobject(d);
        if (!b)
            return std::string("none");
        std::string out = std::to_string(int(b->b_hidden)) + " " + values_of(b, "hidden") +
                          ((a->flags & KIV_ATTR_DIRTY) ? " dirty" : "");
        jpatcher_deleteobj(p, b);
        return out;
    };
    dictionary_appendlong(proto, S("hidden"), 1);
    EXPECT_EQ(hidden(), "1 hidden 1.000000");
    EXPECT_EQ(hidden(), "1 hidden 1.000000");
    // a set filter that holds every value at 0
    ASSERT_EQ(attr_addfilterset_clip(a, 0, 0, 1, 1), 0);
    const std::string filtered = hidden();
    EXPECT_EQ(filtered, "0 hidden 0.000000");
    EXPECT_EQ(hidden(), filtered);
    void *filter = a->filterset;
    a->filterset = nullptr;
    freeobject(filter);
    EXPECT_EQ(hidden(), "1 hidden 1.000000");
    // opaque to setting: as a box made while nothing is kept would be
    const kiv_uint32 flags = a->flags;
    a->flags |= KIV_ATTR_SET_OPAQUE;
    const std::string opaque = hidden();
    EXPECT_EQ(hidden(), opaque);
    a->flags = flags;
    EXPECT_EQ(hidden(), "1 hidden 1.000000");
    dictionary_appendlong(proto, S("hidden"), 0);
    EXPECT_EQ(hidden(), "0 hidden 0.000000");
}

// An atom array in a class prototype changes without its dictionary: each
// box reads it as it stands when the box is made, whether it was written
// through its own calls or through the atoms it hands out, given a string
// object or put in another array's place.
TEST_F(NewObj, EachBoxReadsItsPrototypesAtomArrayAsItStandsWhenTheBoxIsMade)
{
    kiv_dictionary *proto = counter_prototype(p);
    ASSERT_NE(proto, nullptr);
    void *found = nullptr;
    ASSERT_EQ(dictionary_getatomarray(proto, S("presentation_rect"), &found), 0);
    auto *arr = static_cast<kiv_atomarray *>(found);
    ASSERT_NE(arr, nullptr);
    kiv_atom_long n0 = 0;
    kiv_atom *v0 = nullptr;
    ASSERT_EQ(atomarray_copyatoms(arr, &n0, &v0), 0);
    const std::vector<kiv_atom> was(v0, v0 + n0);
    sysmem_freeptr(v0);
    const char *const record = "@kivclass newobj @text \"btest_counter\" @presentation 1 @patching_rect 10 20 60 22";
    auto rect = [&] { return values_made_from(p, record, "presentation_rect"); };
    auto four = [](double a, double b, double c, double d) {
        std::vector<kiv_atom> v(4);
        atom_setfloat(&v[0], a);
        atom_setfloat(&v[1], b);
        atom_setfloat(&v[2], c);
        atom_setfloat(&v[3], d);
        return v;
    };
    const std::string plain = rect();
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(rect(), plain);

    std::vector<kiv_atom> v = four(5, 6, 70, 80);
    ASSERT_EQ(atomarray_setatoms(arr, 4, v.data()), 0);
    EXPECT_EQ(rect(), "presentation_rect 5.000000 6.000000 70.000000 80.000000");
    EXPECT_EQ(rect(), "presentation_rect 5.000000 6.000000 70.000000 80.000000");

    kiv_atom_long n = 0;
    kiv_atom *at = nullptr;
    ASSERT_EQ(atomarray_getatoms(arr, &n, &at), 0);
    ASSERT_EQ(n, 4);
    atom_setfloat(at + 1, 66);
    EXPECT_EQ(rect(), "presentation_rect 5.000000 66.000000 70.000000 80.000000");

    kiv_atom s;
    atom_setobj(&s, string_new("7"));
    ASSERT_EQ(atomarray_setindex(arr, 0, &s), 0);
    EXPECT_EQ(rect(), "presentation_rect 7.000000 66.000000 70.000000 80.000000");
    EXPECT_EQ(rect(), "presentation_rect 7.000000 66.000000 70.000000 80.000000");
    kiv_atom first;
    ASSERT_EQ(atomarray_getindex(arr, 0, &first), 0);
    if (first.type == KIV_A_OBJ)
        freeobject(first.w.o);
    atom_setfloat(&first, 9);
    ASSERT_EQ(atomarray_setindex(arr, 0, &first), 0);
    EXPECT_EQ(rect(), "presentation_rect 9.000000 66.000000 70.000000 80.000000");

    v = four(1, 2, 30, 40);
    ASSERT_EQ(atomarray_appendatoms(arr, 4, v.data()), 0);
    ASSERT_EQ(atomarray_chuckindex(arr, 0), 0);
    EXPECT_EQ(rect(), "presentation_rect 66.000000 70.000000 80.000000 1.000000");

    // the entry given another array (the old one freed with it)
    v = four(3, 4, 50, 60);
    ASSERT_EQ(dictionary_appendatoms(proto, S("presentation_rect"), 4, v.data()), 0);
    EXPECT_EQ(rect(), "presentation_rect 3.000000 4.000000 50.000000 60.000000");

    ASSERT_EQ(dictionary_appendatoms(proto, S("presentation_rect"), kiv_atom_long(was.size()),
                                     const_cast<kiv_atom *>(was.data())),
              0);
    EXPECT_EQ(rect(), plain);
}

// A record read for one box and then changed, or freed and a new one made in
// its memory, is read as it stands by the next box made from it.
TEST_F(NewObj, ARecordChangedOrMadeAgainInItsMemoryIsReadAsItStandsByTheNextBox)
{
    auto read = [&](kiv_dictionary *d) {
        void *b = make_from(p, d);
        std::string out;
        if (!b)
            return out;
        for (const char *k : {"patching_rect", "hidden", "background"})
            out += values_of(b, k) + "; ";
        jpatcher_deleteobj(p, b);
        return out;
    };
    auto expected = [](int x, int hidden, int background) {
        return "patching_rect " + std::to_string(double(x)) + " 20.000000 60.000000 22.000000; hidden " +
               std::to_string(double(hidden)) + "; background " + std::to_string(double(background)) + "; ";
    };
    for (int i = 0; i < 40; i++) {
        SCOPED_TRACE(i);
        const int x = 10 + i, hidden = i & 1, background = (i >> 1) & 1;
        // the keys in another order each time
        const std::string rect = "@patching_rect " + std::to_string(x) + " 20 60 22";
        const std::string flags = " @hidden " + std::to_string(hidden) + " @background " + std::to_string(background);
        const std::string text = i % 3 == 0   ? "@kivclass newobj @text \"btest_counter\" " + rect + flags
                                 : i % 3 == 1 ? rect + flags + " @kivclass newobj @text \"btest_counter\""
                                              : "@hidden " + std::to_string(hidden) + " " + rect +
                                                    " @kivclass newobj @background " + std::to_string(background) +
                                                    " @text \"btest_counter\"";
        kiv_dictionary *d = dictionary_sprintf("%s", text.c_str());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(read(d), expected(x, hidden, background));
        // changed between two boxes: a value replaced, a key taken out and put back
        kiv_atom r[4];
        atom_setfloat(&r[0], x + 100);
        atom_setfloat(&r[1], 20);
        atom_setfloat(&r[2], 60);
        atom_setfloat(&r[3], 22);
        ASSERT_EQ(dictionary_appendatoms(d, S("patching_rect"), 4, r), 0);
        EXPECT_EQ(read(d), expected(x + 100, hidden, background));
        ASSERT_EQ(dictionary_deleteentry(d, S("patching_rect")), 0);
        ASSERT_EQ(dictionary_deleteentry(d, S("hidden")), 0);
        atom_setfloat(&r[0], x + 200);
        ASSERT_EQ(dictionary_appendlong(d, S("hidden"), 1 - hidden), 0);
        ASSERT_EQ(dictionary_appendatoms(d, S("patching_rect"), 4, r), 0);
        EXPECT_EQ(read(d), expected(x + 200, 1 - hidden, background));
        freeobject(d);
    }
}

// A box made from its text is marked for a full redraw whether or not any
// view exists; a shown patcher is asked to redraw.
TEST_F(NewObj, AMadeBoxIsMarkedForRedrawWithOrWithoutViews)
{
    kiv_jbox *unseen = newobj(p, "btest_counter 3");
    ASSERT_NE(unseen, nullptr);
    ASSERT_TRUE(unseen->b_useimagebuffer);
    EXPECT_EQ(unseen->b_redrawlevel, 2);
    show();
    const int before = shown.redraws;
    kiv_jbox *seen = newobj(p, "btest_counter 4");
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->b_redrawlevel, 2);
    EXPECT_GT(shown.redraws, before);
    jpatcher_deleteobj(p, seen);
    jpatcher_deleteobj(p, unseen);
}

namespace {

// An object that frees its own box at the first message it gets.
struct Zapper {
    kiv_object ob;
};

std::vector<std::string> &zap_log()
{
    static std::vector<std::string> log;
    return log;
}

void *zapper_anything(Zapper *x, kiv_symbol *s, kiv_atom_long, kiv_atom *)
{
    zap_log().push_back(s->name);
    void *box = nullptr;
    if (object_obex_lookup(x, S("#B"), &box) == 0 && box)
        freeobject(box);
    return nullptr;
}

void *zapper_new()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("btest_zapper", kmeth(zapper_new), nullptr, sizeof(Zapper), nullptr, 0);
        class_addmethod(k, kmeth(zapper_anything), "anything", KIV_A_GIMME, 0);
        class_register(S("box"), k);
        return k;
    }();
    return object_alloc(c);
}

// A drag item that answers its name.
struct NameItem {
    kiv_object ob;
    const char *name;
};

void *nameitem_getname(NameItem *x)
{
    return const_cast<char *>(x->name);
}

NameItem *nameitem(const char *name)
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("btest_nameitem", nullptr, nullptr, sizeof(NameItem), nullptr, 0);
        class_addmethod(k, kmeth(nameitem_getname), "getname", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *x = static_cast<NameItem *>(object_alloc(c));
    x->name = name;
    return x;
}

} // namespace

TEST_F(NewObj, DroppedNamesStopOnceAMessageFreesTheBox)
{
    freeobject(zapper_new()); // registers the class
    for (kiv_symbol *selector : {static_cast<kiv_symbol *>(nullptr), S("open")}) {
        zap_log().clear();
        kiv_jbox *b = newobj(p, "btest_zapper");
        ASSERT_EQ(object_classname(jbox_get_object(b)), S("btest_zapper"));
        kiv_linklist *items = linklist_new();
        linklist_flags(items, KIV_LL_NOFREE);
        NameItem *one = nameitem("first"), *two = nameitem("second");
        linklist_append(items, one);
        linklist_append(items, two);
        object_method(b, S("drag_newobj_message"), items, selector);
        EXPECT_EQ(zap_log(), std::vector<std::string>{selector ? "open" : "first"});
        freeobject(items);
        freeobject(one);
        freeobject(two);
    }
}

namespace {

struct TingeLog final : kiv::boxes::BoxTinge {
    std::vector<std::pair<void *, void *>> seen;
    void tinge(void *patcher, kiv_atom_long count, void **boxes, int) override
    {
        for (kiv_atom_long i = 0; i < count; i++)
            seen.push_back({patcher, boxes[i]});
    }
};

} // namespace

TEST_F(NewObj, ADoubleClickOnAPortBoxHighlightsTheOuterBox)
{
    Sub s = subpatcher_with_ports(p, "p inner");
    TingeLog log;
    kiv::boxes::set_box_tinge(&log);
    object_method(s.in, S("mousedoubleclick"));
    object_method(s.out, S("dblclick"));
    kiv::boxes::set_box_tinge(nullptr);
    const std::vector<std::pair<void *, void *>> want = {{p, s.box}, {p, s.box}};
    EXPECT_EQ(log.seen, want);
    // a top-level port box has no outer box to show
    kiv_dictionary *d = dictionary_sprintf("@kivclass inlet @patching_rect 10 10 30 30");
    void *top = make_from(p, d);
    freeobject(d);
    kiv::boxes::set_box_tinge(&log);
    object_method(top, S("mousedoubleclick"));
    kiv::boxes::set_box_tinge(nullptr);
    EXPECT_EQ(log.seen.size(), 2u);
}

// A freed object box tells its views and takes its cords, whether its box,
// its object, both or neither have a client when it goes.
TEST_F(NewObj, AFreedBoxTellsItsViewsAndTakesItsCordsWhoeverListens)
{
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(k);
        kiv_jbox *a = newobj(p, "btest_counter");
        kiv_jbox *b = newobj(p, "btest_counter");
        kiv_jbox *c = newobj(p, "btest_counter");
        ASSERT_TRUE(a && b && c);
        if (k & 1)
            object_attach_byptr_register(c->b_object, a, S("box"));
        if (k & 2)
            object_attach_byptr_register(c->b_object, a->b_object, S("box"));
        ASSERT_NE(jpatcher_connect(p, a, 0, b, 0), nullptr);
        ASSERT_NE(jpatcher_connect(p, b, 0, a, 1), nullptr);
        auto *view = static_cast<View *>(make_view(p));
        freeobject(a);
        EXPECT_NE(std::find(view->log->begin(), view->log->end(), "boxnotify free"), view->log->end());
        EXPECT_EQ(jpatcher_get_count(p), 2);
        EXPECT_EQ(jpatcher_get_firstline(p), nullptr);
        freeobject(view);
        jpatcher_deleteobj(p, b);
        jpatcher_deleteobj(p, c);
        EXPECT_EQ(jpatcher_get_count(p), 0);
    }
}
