// Saved box records: the order of their keys, defaults left out and own
// values written, frozen and instance attributes that survive a round trip,
// the object box's saved state, placeholders that save back under their
// class, legacy defaults of old documents, "outlettype" through a
// subpatcher that feeds itself, and each attribute entry as the dictionary's
// attribute writer writes it.
#include "box_test_util.h"

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_style.h>

using namespace btest;

using Save = BoxTest;

namespace {

// A box remade from the saved record of another.
void *remake(void *p, void *b)
{
    kiv_dictionary *d = dictionary_new();
    object_method(b, S("appendtodictionary"), d);
    dictionary_deleteentry(d, S("id"));
    void *x = make_from(p, d);
    freeobject(d);
    return x;
}

bool has(const std::string &json, const std::string &text)
{
    return json.find(text) != std::string::npos;
}

} // namespace

TEST_F(Save, KeyOrderAndDefaults)
{
    kiv_jbox *b = newobj(p, "btest_counter 1");
    EXPECT_EQ(saved_keys(b), (std::vector<std::string>{"kivclass", "text", "patching_rect", "id", "numinlets",
                                                       "numoutlets", "outlettype"}));
    // own values are written, in the class's attribute order
    object_attr_setlong(b, S("hidden"), 1);
    object_attr_setfloat(b, S("fontsize"), 10.0);
    object_attr_setlong(b, S("gain"), 3);
    b->b_hint = nullptr;
    object_attr_setsym(b, S("hint"), S("a hint"));
    EXPECT_EQ(saved_keys(b),
              (std::vector<std::string>{"kivclass", "hint", "text", "patching_rect", "hidden", "fontsize", "id",
                                        "numinlets", "numoutlets", "outlettype", "saved_object_attributes"}));
    std::string json = saved_json(b);
    EXPECT_EQ(saved_sub_long(b, "saved_object_attributes", "gain"), 3) << json;
    EXPECT_TRUE(has(json, "\"outlettype\" : [ \"int\", \"bang\" ]")) << json;
    // back to the default value: the saved attribute is left out again
    object_attr_setlong(b, S("hidden"), 0);
    object_attr_setlong(b, S("gain"), 0);
    json = saved_json(b);
    EXPECT_FALSE(has(json, "\"hidden\"")) << json;
    EXPECT_FALSE(has(json, "saved_object_attributes")) << json;
    // a styled attribute set to the value it has stays inherited
    kiv_jrgba grey{0.5, 0.5, 0.5, 1};
    kiv_atom_long ic = 0;
    kiv_atom *iv = nullptr;
    ASSERT_EQ(object_attr_getvalueof(b, S("bgcolor"), &ic, &iv), 0);
    object_attr_setvalueof(b, S("bgcolor"), ic, iv);
    sysmem_freeptr(iv);
    EXPECT_EQ(object_attr_getinherited(b, S("bgcolor")), 1);
    EXPECT_FALSE(has(saved_json(b), "\"bgcolor\""));
    object_attr_setcolor(b, S("bgcolor"), &grey);
    EXPECT_EQ(object_attr_getinherited(b, S("bgcolor")), 0);
    EXPECT_TRUE(has(saved_json(b), "\"bgcolor\" : [ 0.5, 0.5, 0.5, 1.0 ]")) << saved_json(b);
    // a box's font setter always makes the value its own
    EXPECT_EQ(object_attr_getinherited(b, S("fontname")), 1);
    object_attr_setsym(b, S("fontname"), b->b_fontname);
    EXPECT_EQ(object_attr_getinherited(b, S("fontname")), 0);
    object_attr_setsym(b, S("fontname"), S("Courier"));
    EXPECT_EQ(object_attr_getinherited(b, S("fontname")), 0);
    EXPECT_TRUE(has(saved_json(b), "\"fontname\" : \"Courier\""));
    EXPECT_EQ(object_attr_setinherited(b, S("fontname"), 1, 0), 0);
    EXPECT_FALSE(has(saved_json(b), "\"fontname\""));
}

TEST_F(Save, FrozenAttributesAreWrittenAgainByABoxRemadeFromItsRecord)
{
    kiv_dictionary *d = dictionary_sprintf("@kivclass newobj @text \"btest_counter\" @hidden 1");
    kiv_atom name;
    atom_setsym(&name, S("hidden"));
    dictionary_appendatoms(d, S("frozen_box_attributes"), 1, &name);
    auto *b = static_cast<kiv_jbox *>(make_from(p, d));
    ASSERT_TRUE(b->b_hidden);
    object_attr_setlong(b, S("hidden"), 0);
    std::string json = saved_json(b);
    EXPECT_TRUE(has(json, "\"hidden\" : 1")) << json;
    EXPECT_TRUE(has(json, "\"frozen_box_attributes\" : [ \"hidden\" ]")) << json;
    // the class's attribute is untouched: another box is not frozen
    kiv_jbox *other = newobj(p, "btest_counter");
    EXPECT_EQ(object_attr_attr_get(other, S("hidden"), S("frozen")), nullptr);
    auto *again = static_cast<kiv_jbox *>(remake(p, b));
    object_attr_setlong(again, S("hidden"), 0);
    EXPECT_TRUE(has(saved_json(again), "\"frozen_box_attributes\" : [ \"hidden\" ]"));
    EXPECT_TRUE(has(saved_json(again), "\"hidden\" : 1"));
    freeobject(d);
}

TEST_F(Save, InstanceAttributesComeBack)
{
    kiv_dictionary *d = dictionary_sprintf("@kivclass newobj @text \"btest_counter\"");
    kiv_dictionary *ia = dictionary_sprintf("@mood 5");
    dictionary_appenddictionary(d, S("instance_attributes"), ia);
    void *b = make_from(p, d);
    EXPECT_EQ(object_attr_getlong(b, S("mood")), 5);
    EXPECT_NE(object_attr_attr_get(b, S("mood"), S("instanceattr")), nullptr);
    EXPECT_EQ(saved_sub_long(b, "instance_attributes", "mood"), 5) << saved_json(b);
    freeobject(d);
}

TEST_F(Save, TheInnerObjectsSavedAndFrozenAttributes)
{
    kiv_dictionary *d = dictionary_sprintf("@kivclass newobj @text \"btest_counter\"");
    dictionary_appenddictionary(d, S("saved_object_attributes"), dictionary_sprintf("@gain 4"));
    auto *b = static_cast<kiv_jbox *>(make_from(p, d));
    EXPECT_EQ(static_cast<Counter *>(jbox_get_object(b))->gain, 4);
    EXPECT_EQ(saved_sub_long(b, "saved_object_attributes", "gain"), 4);
    freeobject(d);
    d = dictionary_sprintf("@kivclass newobj @text \"btest_counter\"");
    dictionary_appenddictionary(d, S("frozen_object_attributes"), dictionary_sprintf("@gain 6"));
    b = static_cast<kiv_jbox *>(make_from(p, d));
    Counter *c = static_cast<Counter *>(jbox_get_object(b));
    EXPECT_EQ(c->gain, 6);
    c->gain = 2;
    // frozen and flagged for saving: written to both, each time frozen
    EXPECT_EQ(saved_sub_long(b, "saved_object_attributes", "gain"), 6) << saved_json(b);
    EXPECT_EQ(saved_sub_long(b, "frozen_object_attributes", "gain"), 6) << saved_json(b);
    freeobject(d);
}

// The inner object's saved attributes reach it wherever their entry stands in
// the record: alone, or last behind many entries the box does not know.
TEST_F(Save, TheInnerObjectsSavedAttributesAreFoundAnywhereInTheRecord)
{
    for (const char *key : {"saved_object_attributes", "frozen_object_attributes"})
        for (int fillers : {0, 1, 40}) {
            SCOPED_TRACE(std::string(key) + " after " + std::to_string(fillers));
            kiv_dictionary *d = dictionary_sprintf("@kivclass newobj @text \"btest_counter\"");
            for (int i = 0; i < fillers; i++)
                dictionary_appendlong(d, gensym(("btest_filler_" + std::to_string(i)).c_str()), i);
            dictionary_appenddictionary(d, S(key), dictionary_sprintf("@gain 7"));
            auto *b = static_cast<kiv_jbox *>(make_from(p, d));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(static_cast<Counter *>(jbox_get_object(b))->gain, 7);
            freeobject(d);
        }
}

TEST_F(Save, AMissingUIClassSavesBackUnderItsOwnName)
{
    kiv_dictionary *d = dictionary_sprintf("@kivclass btest_gone @patching_rect 5 6 50 20 @spin 3 @mode fast");
    kivtest::ConsoleMark mark;
    auto *b = static_cast<kiv_jbox *>(make_from(p, d));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(mark.has("btest_gone: no such object"));
    EXPECT_EQ(object_classname(b), S("juibogus"));
    EXPECT_TRUE(b->b_placeholder);
    std::string json = saved_json(b);
    EXPECT_TRUE(has(json, "\"kivclass\" : \"btest_gone\"")) << json;
    EXPECT_TRUE(has(json, "\"spin\" : 3")) << json;
    EXPECT_TRUE(has(json, "\"mode\" : \"fast\"")) << json;
    EXPECT_TRUE(has(json, "\"patching_rect\" : [ 5.0, 6.0, 50.0, 20.0 ]")) << json;
    freeobject(d);
}

// The dictionaries and arrays of its record are its own: the record (like a
// loaded document) is freed before the box is saved.
TEST_F(Save, AMissingUIClassKeepsNestedValuesAfterItsRecordIsFreed)
{
    kiv_dictionary *d = dictionary_sprintf("@kivclass btest_gone_nested @patching_rect 5 6 50 20");
    kiv_dictionary *layout = dictionary_sprintf("@rows 2 @name grid");
    dictionary_appenddictionary(d, S("layout"), layout);
    kiv_atom items[2];
    atom_setsym(&items[0], S("first"));
    atom_setobj(&items[1], dictionary_sprintf("@level 0.5"));
    kiv_atomarray *presets = atomarray_new(2, items);
    atomarray_flags(presets, KIV_ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(d, S("presets"), presets);
    kivtest::ConsoleMark mark;
    auto *b = static_cast<kiv_jbox *>(make_from(p, d));
    ASSERT_NE(b, nullptr);
    freeobject(d);
    const std::string json = saved_json(b);
    EXPECT_TRUE(has(json, "\"rows\" : 2")) << json;
    EXPECT_TRUE(has(json, "\"name\" : \"grid\"")) << json;
    EXPECT_TRUE(has(json, "\"first\"")) << json;
    EXPECT_TRUE(has(json, "\"level\" : 0.5")) << json;
}

TEST_F(Save, AMissingUIClassKeepsTheOrderOfItsEntries)
{
    // names made in the opposite order to the record's, so that neither the
    // symbols' addresses nor their hashes follow the record
    const std::vector<std::string> keys = {"ka", "kq", "kc", "kz", "kb", "km", "kd", "ky", "ke", "kx", "kf", "kw"};
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        gensym(("order_" + *it).c_str());
    std::string rec = "@kivclass btest_gone_order @patching_rect 5 6 50 20";
    for (size_t i = 0; i < keys.size(); i++)
        rec += " @order_" + keys[i] + " " + std::to_string(i);
    kiv_dictionary *d = dictionary_sprintf("%s", rec.c_str());
    kivtest::ConsoleMark mark;
    auto *b = static_cast<kiv_jbox *>(make_from(p, d));
    ASSERT_NE(b, nullptr);
    const std::string json = saved_json(b);
    size_t at = 0;
    for (size_t i = 0; i < keys.size(); i++) {
        const size_t next = json.find("\"order_" + keys[i] + "\" : " + std::to_string(i), at);
        ASSERT_NE(next, std::string::npos) << keys[i] << " missing or out of order in " << json;
        at = next;
    }
    freeobject(d);
}

TEST_F(Save, LegacyDefaultsOnlyForOldDocuments)
{
    kiv_jbox *b = newobj(p, "btest_counter");
    auto probe = [&] {
        kiv_dictionary *rec = dictionary_sprintf("@kivclass newobj @textcolor 0. 0. 0. 1.");
        jbox_processlegacydefaults(b, rec, 0);
        const bool filled = dictionary_hasentry(rec, S("bgcolor")) != 0;
        freeobject(rec);
        return filled;
    };
    EXPECT_FALSE(probe()); // no document is being read
    kiv_dictionary *old = dictionary_sprintf("@fileversion 1");
    kiv_dictionary *previous = jpatcher_setloadingdocument(old);
    EXPECT_TRUE(probe());
    kiv_dictionary *modern = dictionary_sprintf("@fileversion 1");
    jpatcher_appendappversion(modern);
    jpatcher_setloadingdocument(modern);
    EXPECT_FALSE(probe());
    // a record with no sign of an old document is left alone unless asked
    jpatcher_setloadingdocument(old);
    kiv_dictionary *plain = dictionary_sprintf("@kivclass newobj");
    jbox_processlegacydefaults(b, plain, 0);
    EXPECT_FALSE(dictionary_hasentry(plain, S("bgcolor")));
    jbox_processlegacydefaults(b, plain, 1);
    EXPECT_TRUE(dictionary_hasentry(plain, S("bgcolor")));
    EXPECT_TRUE(dictionary_hasentry(plain, S("textcolor")));
    jpatcher_setloadingdocument(previous);
    for (kiv_dictionary *x : {old, modern, plain})
        freeobject(x);
}

TEST_F(Save, OutletTypeThroughASubpatcherThatFeedsItselfEnds)
{
    Sub s = subpatcher_with_ports(p, "p loop");
    kiv_jbox *b = s.box, *inbox = s.in, *outbox = s.out;
    ASSERT_EQ(outlet_add(jbox_getoutlet(inbox, 0), jbox_getinlet(outbox, 0)), 0);
    ASSERT_EQ(outlet_add(jbox_getoutlet(b, 0), jbox_getinlet(b, 0)), 0);
    EXPECT_EQ(outlet_resolvesource(jbox_getoutlet(b, 0), nullptr, nullptr), nullptr);
    std::string json = saved_json(b);
    EXPECT_TRUE(has(json, "\"outlettype\" : \"\"")) << json;
    // an outlet without a relay answers its own type and place
    kiv_jbox *c = newobj(p, "btest_counter");
    void *owner = reinterpret_cast<void *>(1);
    kiv_int32 index = -1;
    EXPECT_EQ(outlet_resolvesource(jbox_getoutlet(c, 1), &owner, &index), S("bang"));
    EXPECT_EQ(owner, reinterpret_cast<void *>(1));
    EXPECT_EQ(index, 1);
    outlet_rm(jbox_getoutlet(b, 0), jbox_getinlet(b, 0));
}

TEST_F(Save, AClassPrototypeGivesOldDocumentsTheLegacyDefault)
{
    kiv_class *c = knob_class();
    static bool once = [&] {
        class_attr_addattr_parse(c, "value", "legacydefault", S("float64"), 0, "0.75");
        return true;
    }();
    (void)once;
    kiv_dictionary *proto = dictionary_prototypefromclass(c);
    ASSERT_NE(proto, nullptr);
    dictionary_appendfloat(proto, S("value"), 0.5);
    auto value_in = [&](kiv_dictionary *doc) {
        kiv_dictionary *previous = jpatcher_setloadingdocument(doc);
        kiv_dictionary *dest = dictionary_new();
        dictionary_applyclassprototype(dest, c);
        double v = -1;
        dictionary_getfloat(dest, S("value"), &v);
        freeobject(dest);
        jpatcher_setloadingdocument(previous);
        return v;
    };
    kiv_dictionary *old = dictionary_sprintf("@fileversion 1");
    kiv_dictionary *modern = dictionary_sprintf("@fileversion 1");
    jpatcher_appendappversion(modern);
    EXPECT_EQ(value_in(old), 0.75);
    EXPECT_EQ(value_in(modern), 0.5);
    EXPECT_EQ(value_in(nullptr), 0.5);
    dictionary_deleteentry(proto, S("value"));
    freeobject(old);
    freeobject(modern);
}

TEST_F(Save, MarksOfAClassAttributeChangedBetweenSavesAreFollowed)
{
    kiv_jbox *b = newobj(p, "btest_counter");
    void *ca = class_attr_get(object_class(b), S("hidden"));
    ASSERT_NE(ca, nullptr);
    object_attr_setlong(b, S("hidden"), 1);
    EXPECT_TRUE(has(saved_json(b), "\"hidden\" : 1"));
    // the "save" mark turned off in place, then on again
    ASSERT_EQ(object_attr_setlong(ca, S("save"), 0), 0);
    EXPECT_FALSE(has(saved_json(b), "\"hidden\"")) << saved_json(b);
    ASSERT_EQ(object_attr_setlong(ca, S("save"), 1), 0);
    EXPECT_TRUE(has(saved_json(b), "\"hidden\" : 1"));
    // a "frozen" mark added to the class's attribute, then taken away
    object_attr_setlong(b, S("hidden"), 0);
    EXPECT_FALSE(has(saved_json(b), "\"hidden\""));
    ASSERT_EQ(object_addattr_parse(ca, "frozen", S("long"), 0, "1"), 0);
    std::string json = saved_json(b);
    EXPECT_TRUE(has(json, "\"frozen_box_attributes\" : [ \"hidden\" ]")) << json;
    ASSERT_EQ(object_deleteattr(ca, S("frozen")), 0);
    EXPECT_FALSE(has(saved_json(b), "frozen_box_attributes"));
    // the class's default moved to the box's value: the value is left out
    object_attr_setlong(b, S("hidden"), 1);
    ASSERT_EQ(object_attr_setlong(ca, S("default"), 1), 0);
    EXPECT_FALSE(has(saved_json(b), "\"hidden\"")) << saved_json(b);
    ASSERT_EQ(object_attr_setlong(ca, S("default"), 0), 0);
    EXPECT_TRUE(has(saved_json(b), "\"hidden\" : 1"));
}

TEST_F(Save, EachAttributeEntryIsWhatTheAttributeWriterWrites)
{
    kiv_jbox *b = newobj(p, "btest_counter 1");
    object_attr_setfloat(b, S("fontsize"), 10.0);
    object_attr_setlong(b, S("hidden"), 1);
    kiv_jrgba grey{0.5, 0.5, 0.5, 1};
    object_attr_setcolor(b, S("bgcolor"), &grey);
    jbox_freezeattribute(S("fontsize"), b);
    object_attr_setfloat(b, S("fontsize"), 14.0);
    auto json_of = [](kiv_dictionary *d) {
        kiv_handle h = nullptr;
        std::string out = dictionary_tojson(d, &h) == 0 && h && h->data ? h->data : "";
        sysmem_freehandle(h);
        return out;
    };
    kiv_dictionary *record = saved_record(b);
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(record, &n, &keys);
    int compared = 0;
    for (kiv_atom_long i = 0; i < n; i++) {
        if (!object_attr_get(b, keys[i]) || keys[i] == S("kivclass") || keys[i] == S("text"))
            continue;
        kiv_dictionary *ours = dictionary_new(), *theirs = dictionary_new();
        kiv_symbol *one[2] = {keys[i], nullptr};
        dictionary_copyentries(record, ours, one);
        dictionary_appendattr_value(theirs, keys[i], keys[i], b);
        EXPECT_EQ(json_of(ours), json_of(theirs)) << keys[i]->name;
        freeobject(ours);
        freeobject(theirs);
        compared++;
    }
    dictionary_freekeys(record, n, keys);
    freeobject(record);
    // a list, whole numbers, symbols, a colour and the frozen value
    EXPECT_GE(compared, 8);
    EXPECT_TRUE(has(saved_json(b), "\"fontsize\" : 10.0")) << saved_json(b);
}


namespace {

// A UI box with 20 outlets and 24 saved cells, all 0 by default: values
// longer than a short read, one through a getter that refuses a short room
// ("outlettype"), one through one that fills what room it is given.
struct Grid {
    kiv_jbox box;
    kiv_atom_long cells[24];
};

kiv_class *grid_class();

void *grid_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return ui_box_new<Grid>(grid_class(), ac, av, 20);
}

void grid_free(Grid *x)
{
    jbox_free(&x->box);
}

kiv_class *grid_class()
{
    static kiv_class *c = [] {
        kiv_class *k = ui_class("btest_grid", grid_new, grid_free, sizeof(Grid), 0);
        class_addattr(k, attr_offset_array_new("cells", S("atom_long"), 24, 0, nullptr, nullptr, 0,
                                               offsetof(Grid, cells)));
        class_attr_addattr_parse(k, "cells", "save", S("long"), 0, "1");
        class_attr_addattr_parse(k, "cells", "default", S("atom_long"), 0,
                                 "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// "[ a, a, ..., last ]" of n items.
std::string json_list(int n, const std::string &a, const std::string &last)
{
    std::string t = "[ ";
    for (int i = 0; i + 1 < n; i++)
        t += a + ", ";
    return t + last + " ]";
}

} // namespace

TEST_F(Save, LongValuesAreSavedWholeAndToldFromTheirDefaultWhole)
{
    grid_class();
    kiv_dictionary *d = dictionary_sprintf("@kivclass btest_grid @patching_rect 0 0 50 50");
    auto *g = static_cast<Grid *>(make_from(p, d));
    freeobject(d);
    ASSERT_NE(g, nullptr);
    std::string json = saved_json(g);
    EXPECT_TRUE(has(json, "\"outlettype\" : " + json_list(20, "\"\"", "\"\""))) << json;
    EXPECT_FALSE(has(json, "\"cells\"")) << json;
    // only the last cell differs from the default
    g->cells[23] = 7;
    json = saved_json(g);
    EXPECT_TRUE(has(json, "\"cells\" : " + json_list(24, "0", "7"))) << json;
}

// Attributes a record looks up by name, given to the box after a save: the
// next save finds them (the box now has a table of its own).
TEST_F(Save, AttributesGivenToTheBoxAfterASaveAreFound)
{
    kiv_jbox *b = newobj(p, "btest_counter");
    std::string json = saved_json(b);
    EXPECT_TRUE(has(json, "\"kivclass\" : \"newobj\"")) << json;
    EXPECT_FALSE(has(json, "\"valueof\"")) << json;
    void *rc = attribute_new("realclass", S("symbol"), 0x300, nullptr, nullptr);
    ASSERT_EQ(object_addattr(b, rc), 0);
    ASSERT_EQ(object_attr_setsym(b, S("realclass"), S("btest_fancy")), 0);
    void *vo = attribute_new("valueof", S("long"), 0x300, nullptr, nullptr);
    ASSERT_EQ(object_addattr(b, vo), 0);
    ASSERT_EQ(object_attr_setlong(b, S("valueof"), 7), 0);
    ASSERT_EQ(object_attr_addattr_parse(b, "valueof", "save", S("long"), 0, "1"), 0);
    json = saved_json(b);
    EXPECT_TRUE(has(json, "\"kivclass\" : \"btest_fancy\"")) << json;
    EXPECT_TRUE(has(json, "\"valueof\" : 7")) << json;
    // taken away again: the record is as before
    ASSERT_EQ(object_deleteattr(b, S("realclass")), 0);
    ASSERT_EQ(object_deleteattr(b, S("valueof")), 0);
    json = saved_json(b);
    EXPECT_TRUE(has(json, "\"kivclass\" : \"newobj\"")) << json;
    EXPECT_FALSE(has(json, "\"valueof\"")) << json;
}

// A text field marked "dontsave" gives the record no line counts; a mark of
// the text field's own (an attribute table of its own) is the one that holds.
TEST_F(Save, TextFieldMarkedDontSaveGivesNoLineCount)
{
    kiv_jbox *b = newobj(p, "btest_counter 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16");
    jbox_setrect(b, S("patching_rect"), 10, 10, 40, 22);
    void *tf = b->b_textfield;
    ASSERT_NE(tf, nullptr);
    object_attr_setchar(tf, S("wordwrap"), 1);
    ASSERT_TRUE(has(saved_json(b), "\"linecount\"")) << saved_json(b);
    ASSERT_EQ(object_attr_setchar(tf, S("dontsave"), 1), 0);
    EXPECT_FALSE(has(saved_json(b), "\"linecount\"")) << saved_json(b);
    EXPECT_TRUE(has(saved_json(b), "\"text\" : \"btest_counter 1 2")) << saved_json(b);
    // an own "dontsave" of 0 holds over the class's field
    void *own = attribute_new("dontsave", S("char"), 0, nullptr, nullptr);
    ASSERT_EQ(object_addattr(tf, own), 0);
    ASSERT_EQ(object_attr_setchar(tf, S("dontsave"), 0), 0);
    EXPECT_TRUE(has(saved_json(b), "\"linecount\"")) << saved_json(b);
    ASSERT_EQ(object_deleteattr(tf, S("dontsave")), 0);
    EXPECT_FALSE(has(saved_json(b), "\"linecount\"")) << saved_json(b);
}

// Box text as the record writes it: words between blanks, "," and ";" right
// after the word before, arguments and argument symbols with their "$".
TEST_F(Save, BoxTextWordsAndMarks)
{
    const std::pair<const char *, const char *> cases[] = {
        {"btest_counter 1 2.5 word", "btest_counter 1 2.5 word"},
        {"btest_counter a, b; c", "btest_counter a, b; c"},
        {"btest_counter $1 $2x", "btest_counter $1 $2x"},
        // a dollar word keeps its escaped blank or semicolon: it reads back as one word
        {"btest_counter $1\\ x", "btest_counter $1\\ x"},
        {"btest_counter $2a\\;b 7", "btest_counter $2a\\;b 7"},
        {"btest_counter", "btest_counter"},
    };
    for (const auto &[text, saved] : cases) {
        kiv_jbox *b = newobj(p, text);
        ASSERT_NE(b, nullptr) << text;
        kiv_dictionary *d = saved_record(b);
        const char *t = nullptr;
        ASSERT_EQ(dictionary_getstring(d, S("text"), &t), 0) << text;
        EXPECT_STREQ(t, saved) << text;
        // the saved text makes a box of as many words
        kiv_jbox *again = newobj(p, t);
        ASSERT_NE(again, nullptr) << t;
        EXPECT_EQ(atombuf_count(again->b_textatoms), atombuf_count(b->b_textatoms)) << t;
        freeobject(d);
    }
}
