// An object box made from a record that lacks some of its class prototype's
// entries reads them from the prototype: the box, what it tells its views,
// its dirty marks and its saved record are those of a box made from the
// record with the prototype merged in beforehand.
#include "box_test_util.h"

#include <string>
#include <vector>

using namespace btest;

using RecordPrototype = BoxTest;

namespace {

// Names are collected in the order object_attr_getnames lists them, so comparing two results also
// compares that order. Only the array is freed here; the strings are copied out of the symbols
// first.
std::vector<std::string> dirty_of(void *b)
{
    std::vector<std::string> dirty;
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    object_attr_getnames(b, &n, &names);
    for (kiv_atom_long i = 0; i < n; i++)
        if (object_attr_getdirty(b, names[i]))
            dirty.push_back(names[i]->name);
    sysmem_freeptr(names);
    return dirty;
}

// What can be seen of a box: the values of its record's attributes, its
// dirty marks, its saved record (without its id) and what its views were told.
struct Seen {
    std::vector<std::string> values;
    std::vector<std::string> dirty;
    std::string saved;
    std::vector<std::string> told;
    std::string cls;
};

// Gives one line of text per attribute, so that a mismatch reads easily in a failed expectation: a
// hidden of 1 becomes "hidden 1.000000". Symbol atoms add their name after the number, or two
// different symbols could look alike. When the getter fails, the bare attribute name is returned.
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

// Makes one box from a copy of the record, notes what can be seen of it and deletes it again, so
// that a second call starts from a patcher without the first box. The caller keeps its record, and
// merging the prototype touches the copy alone.
Seen seen(void *p, kiv_dictionary *record, bool merged_first)
{
    // The view has to exist before the box does, or its log would miss what is told while the box
    // is being made.
    auto *view = static_cast<View *>(make_view(p));
    kiv_dictionary *rec = dictionary_clone(record);
    if (merged_first)
        dictionary_applyclassprototype(rec, class_findbyname(S("box"), S("newobj")));
    void *b = make_from(p, rec);
    freeobject(rec);
    Seen s;
    if (!b) {
        freeobject(view);
        // The class name is still empty here, which is how the caller recognises that no box was
        // made.
        return s;
    }
    s.cls = object_classname(b)->name;
    for (const char *n : {"hidden", "background", "ignoreclick", "presentation", "presentation_rect", "patching_rect",
                          "style", "bgcolor", "textcolor", "fontsize"})
        s.values.push_back(values_of(b, n));
    s.dirty = dirty_of(b);
    kiv_dictionary *saved = saved_record(b);
    // The two runs compare different boxes, whose ids need not agree.
    dictionary_deleteentry(saved, S("id"));
    kiv_handle h = nullptr;
    if (dictionary_tojson(saved, &h) == 0 && h && h->data)
        s.saved = h->data;
    sysmem_freehandle(h);
    freeobject(saved);
    // The log is copied while the view still exists, and before the box is deleted, so the removal
    // is not part of the comparison.
    s.told = *view->log;
    freeobject(view);
    jpatcher_deleteobj(p, b);
    return s;
}

} // namespace

TEST_F(RecordPrototype, ABoxFromARecordIsTheBoxOfTheMergedRecord)
{
    const struct {
        const char *what;
        const char *record;
        // Both runs then happen with a document holding only "@fileversion 1" set as the one being
        // loaded.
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
    };
    knob_class();
    kiv_dictionary *old = dictionary_sprintf("@fileversion 1");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        kiv_atom arg;
        atom_setlong(&arg, c.arguments ? 7 : 0);
        // Set for every case, with a count of 0 where none is wanted, so that the 7 of one case
        // does not carry over into the next.
        object_attr_setvalueof(p, S("arguments"), c.arguments ? 1 : 0, &arg);
        kiv_dictionary *previous = c.old_document ? jpatcher_setloadingdocument(old) : nullptr;
        kiv_dictionary *record = dictionary_sprintf("%s", c.record);
        ASSERT_NE(record, nullptr);
        const Seen in_place = seen(p, record, false);
        const Seen merged = seen(p, record, true);
        freeobject(record);
        // Put back before the assertion below, which leaves the test at once when it fails.
        if (c.old_document)
            jpatcher_setloadingdocument(previous);
        // Two runs that both failed to make a box would be equal in every field, and the
        // expectations below would pass without comparing anything.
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
