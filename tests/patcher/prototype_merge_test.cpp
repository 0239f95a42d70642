// Loading object boxes whose records lack entries of their class prototype:
// the answers the merge keeps for one record shape (which entries may stay
// in the prototype, which attributes have a legacy default) follow every
// change of what they were worked out from, and a box made from a kept
// answer is the box, and writes the save, of one worked out afresh.
#include "document_test_util.h"


#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_obex.h>

#include "containers/dictionary_attr.h"
#include "kernel/objects/class_private.h"

#include <functional>
#include <string>
#include <vector>

using namespace dtest;

namespace {

struct PrototypeMerge : DocTest {};

// The keys an object box reads from its prototype in place, and what each
// of them reads on a box.
const char *const kReadInPlace[] = {"hidden", "background", "ignoreclick", "presentation"};

std::string document(int boxes, bool modern)
{
    std::string t = "{ \"patcher\" : { \"fileversion\" : 1, \"appversion\" : { \"major\" : 8, \"minor\" : 0, "
                    "\"revision\" : 0";
    if (modern)
        t += ", \"modernui\" : 1";
    t += " }, \"rect\" : [ 10.0, 10.0, 400.0, 300.0 ], \"boxes\" : [ ";
    for (int i = 1; i <= boxes; i++) {
        t += "{ \"box\" : { \"id\" : \"obj-" + std::to_string(i) +
             "\", \"kivclass\" : \"newobj\", \"patching_rect\" : [ " + std::to_string(20 + 70 * i) +
             ".0, 20.0, 40.0, 22.0 ], \"text\" : \"+ " + std::to_string(i) + "\" } }";
        t += i < boxes ? ", " : " ";
    }
    return t + "], \"lines\" : [ ] } }";
}

// What a box reads from its prototype, as text.
std::string prototype_reads(void *b)
{
    std::string out;
    for (const char *k : kReadInPlace) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        out += k;
        if (object_attr_getvalueof(b, S(k), &ac, &av) == 0)
            for (kiv_atom_long i = 0; i < ac; i++)
                out += " " + std::to_string(atom_getfloat(av + i));
        sysmem_freeptr(av);
        out += "; ";
    }
    return out;
}

struct Loaded {
    std::vector<std::string> boxes; // prototype_reads of each box, in order
    std::string saved;
};

Loaded load_and_save(const Folder &folder, const std::string &name, const std::string &text)
{
    Loaded l;
    folder.write(name, text);
    void *p = folder.load(name);
    EXPECT_NE(p, nullptr);
    if (!p)
        return l;
    for (int i = 1;; i++) {
        kiv_jbox *b = box(p, ("obj-" + std::to_string(i)).c_str());
        if (!b)
            break;
        l.boxes.push_back(prototype_reads(b));
    }
    l.saved = folder.save(p, name + ".saved");
    freeobject(p);
    return l;
}

kiv_class *object_box_class()
{
    return class_findbyname(S("box"), S("newobj"));
}

// The keys of a record as its box's steps read them.
std::vector<std::string> record_keys(kiv_dictionary *d)
{
    kiv_symbol *keys[32];
    const kiv_atom_long n = dictionary_record_keys_into(d, keys, 32);
    std::vector<std::string> out;
    for (kiv_atom_long i = 0; i < n && i < 32; i++)
        out.push_back(keys[i]->name);
    return out;
}

} // namespace

// Each input of the kept answers is changed in turn: the next load follows
// it, every box of a load (the first worked out afresh, the others from the
// kept answer) reads alike, a second load reads and saves the same bytes,
// and once the change is undone the load saves as before it.
TEST_F(PrototypeMerge, ALoadFollowsEveryChangeOfWhatItsMergeKept)
{
    kiv_class *c = object_box_class();
    ASSERT_NE(c, nullptr);
    kiv_dictionary *proto = dictionary_prototypefromclass(c);
    ASSERT_NE(proto, nullptr);
    void *ignoreclick = class_attr_get(c, S("ignoreclick"));
    ASSERT_NE(ignoreclick, nullptr);
    kiv_atom_long background = 0;
    ASSERT_EQ(dictionary_getlong(proto, S("background"), &background), 0);

    kiv_dictionary *kept = dictionary_clone(proto);
    ASSERT_NE(kept, nullptr);
    const std::string old_doc = document(4, false), modern_doc = document(4, true);
    const Loaded old_before = load_and_save(folder, "old.kivpat", old_doc);
    const Loaded modern_before = load_and_save(folder, "modern.kivpat", modern_doc);
    ASSERT_EQ(old_before.boxes.size(), 4u);
    ASSERT_EQ(modern_before.boxes.size(), 4u);

    // (an attribute of its own gives ignoreclick a table of its own)
    ASSERT_EQ(object_addattr_parse(ignoreclick, "ptest_note", S("long"), 0, "1"), 0);
    void *t = nullptr;
    ASSERT_EQ(object_obex_lookup(ignoreclick, S("attributes"), &t), 0);
    auto *own = static_cast<kiv_hashtab *>(t);
    ASSERT_NE(own, nullptr);
    void *ld = nullptr;
    struct Step {
        const char *what;
        std::function<void()> change, undo;
        const char *old_reads;    // text every box of the old document reads
        const char *modern_reads; // and of the modern one
    } const steps[] = {
        {"nothing changed", [] {}, [] {}, "hidden 0.000000;", "hidden 0.000000;"},
        {"a legacy default given to an attribute",
         [&] { class_attr_addattr_parse(c, "hidden", "legacydefault", S("long"), 0, "1"); },
         [&] { object_deleteattr(class_attr_get(c, S("hidden")), S("legacydefault")); }, "hidden 1.000000;",
         "hidden 0.000000;"},
        {"a legacy default stored into an attribute's own table",
         [&] {
             ld = attribute_new_parse("legacydefault", S("long"), 0, "1");
             hashtab_store(own, S("legacydefault"), ld);
         },
         [&] {
             hashtab_chuckkey(own, S("legacydefault"));
             freeobject(ld);
         },
         "ignoreclick 1.000000;", "ignoreclick 0.000000;"},
        {"a prototype entry changed", [&] { dictionary_appendlong(proto, S("background"), 1); },
         [&] { dictionary_appendlong(proto, S("background"), background); }, "background 1.000000;",
         "background 1.000000;"},
        {"a prototype entry taken out and put back with another value",
         [&] {
             dictionary_deleteentry(proto, S("presentation"));
             dictionary_appendlong(proto, S("presentation"), 1);
         },
         [&] { // the prototype as it was, in its order
             dictionary_clear(proto);
             dictionary_merge_to_existing(kept, proto);
         },
         "presentation 1.000000;", "presentation 1.000000;"},
        {"a prototype entry added", [&] { dictionary_appendlong(proto, S("ptest_extra"), 5); },
         [&] { dictionary_deleteentry(proto, S("ptest_extra")); }, "hidden 0.000000;", "hidden 0.000000;"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        for (bool modern : {false, true}) {
            SCOPED_TRACE(modern ? "modern" : "old");
            const std::string &text = modern ? modern_doc : old_doc;
            const Loaded first = load_and_save(folder, "doc.kivpat", text);
            const Loaded again = load_and_save(folder, "doc.kivpat", text);
            ASSERT_EQ(first.boxes.size(), 4u);
            for (const std::string &b : first.boxes) {
                EXPECT_EQ(b, first.boxes[0]);
                EXPECT_NE(b.find(modern ? s.modern_reads : s.old_reads), std::string::npos) << b;
            }
            EXPECT_EQ(again.boxes, first.boxes);
            EXPECT_EQ(again.saved, first.saved);
        }
        s.undo();
        const Loaded old_after = load_and_save(folder, "old.kivpat", old_doc);
        const Loaded modern_after = load_and_save(folder, "modern.kivpat", modern_doc);
        EXPECT_EQ(old_after.boxes, old_before.boxes);
        EXPECT_EQ(old_after.saved, old_before.saved);
        EXPECT_EQ(modern_after.boxes, modern_before.boxes);
        EXPECT_EQ(modern_after.saved, modern_before.saved);
    }
    freeobject(kept);
}

// The keys a record's merge read are handed to the box's later steps only
// while the record is as the merge found it: each change after the merge
// (an entry added, taken out, or the record cleared) is read as it is now,
// and the answer that its keys have no legacy default is not trusted.
TEST_F(PrototypeMerge, ARecordChangedAfterItsMergeIsReadAsItIsNow)
{
    kiv_class *c = object_box_class();
    ASSERT_NE(c, nullptr);
    kiv_dictionary *proto = dictionary_prototypefromclass(c);
    ASSERT_NE(proto, nullptr);
    // a record holding every prototype entry but those the box reads in place
    using Keys = std::vector<std::string>;
    Keys base;
    {
        kiv_atom_long n = 0;
        kiv_symbol **keys = nullptr;
        ASSERT_EQ(dictionary_getkeys_ordered(proto, &n, &keys), 0);
        for (kiv_atom_long i = 0; i < n; i++) {
            const std::string k = keys[i]->name;
            if (k != "hidden" && k != "background" && k != "ignoreclick" && k != "presentation" &&
                k != "presentation_rect" && k != "style")
                base.push_back(k);
        }
        dictionary_freekeys(proto, n, keys);
    }
    ASSERT_FALSE(base.empty());
    Keys added = base, taken = Keys(base.begin() + 1, base.end()), swapped = taken;
    added.push_back("ptest_added");
    swapped.push_back("ptest_added");
    const struct Case {
        const char *what;
        std::function<void(kiv_dictionary *)> change;
        const Keys &after;
    } cases[] = {
        {"nothing changed", [](kiv_dictionary *) {}, base},
        {"an entry added", [](kiv_dictionary *d) { dictionary_appendlong(d, S("ptest_added"), 1); }, added},
        {"an entry taken out", [&](kiv_dictionary *d) { dictionary_deleteentry(d, S(base[0].c_str())); }, taken},
        {"an entry taken out and another added",
         [&](kiv_dictionary *d) {
             dictionary_deleteentry(d, S(base[0].c_str()));
             dictionary_appendlong(d, S("ptest_added"), 1);
         },
         swapped},
        {"the record cleared", [](kiv_dictionary *d) { dictionary_clear(d); }, Keys{}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        kiv_dictionary *d = dictionary_new();
        ASSERT_NE(d, nullptr);
        std::vector<kiv_symbol *> keys;
        for (const std::string &b : base)
            keys.push_back(S(b.c_str()));
        keys.push_back(nullptr);
        ASSERT_EQ(dictionary_copyentries(proto, d, keys.data()), 0);
        {
            const UnkeptRecord unkept(d);
            dictionary_applyclassprototype_record(d, c);
        }
        ASSERT_GT(RecordPending(d).n, 0); // (left pending: the case under test)
        EXPECT_EQ(record_keys(d), base);
        const bool lacked = dictionary_record_still_lacks_legacydefaults(d, c);
        k.change(d);
        EXPECT_EQ(record_keys(d), k.after);
        if (&k.after != &base)
            EXPECT_FALSE(dictionary_record_still_lacks_legacydefaults(d, c));
        else
            EXPECT_EQ(dictionary_record_still_lacks_legacydefaults(d, c), lacked);
        dictionary_record_done(d);
        EXPECT_EQ(RecordPending(d).n, 0);
        EXPECT_EQ(record_keys(d), k.after);
        freeobject(d);
    }
}
