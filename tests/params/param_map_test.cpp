// The parameter map: record dictionaries, undoable edits through the real
// controller, following parameters, mapping mode, the lookup cache under
// two threads, documents, and the value steps of a mapping.
#include "../patcher/controller_test_util.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_parametermap.h>
#include <kiv/kiv_qelem.h>

#include "kiv_test_console.h"
#include "param_dial.h"
#include "param_host_fakes.h"
#include "param_map_listing.h"
#include "params/param_map.h"
#include "patcher/patcher_shared.h"

#include <atomic>
#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace kiv::params;
using hostfake::Param;

namespace {

// Symbols are interned, so two of them are equal as pointers exactly when their text is the same.
kiv_symbol *Y(const char *s)
{
    return gensym(s);
}

// Builds a record in the caller's hands; nothing is stored until it is passed to a call such as
// parameter_map_createmapping. A subpatcher may be given, since the record is set up for its
// top-level patcher. A min above max is allowed and means a reversed mapping.
MapEntry entry(void *p, const char *type, const char *src, const char *dst, double min = 0, double max = 1)
{
    MapEntry e;
    parameter_map_entry_init(&e, jpatcher_get_toppatcher(p));
    e.srctype = Y(type);
    e.srcname = Y(src);
    e.dstname = Y(dst);
    e.min = min;
    e.max = max;
    return e;
}

std::string json_of(kiv_dictionary *d)
{
    kiv_handle h = nullptr;
    std::string s = dictionary_tojson(d, &h) == 0 && h ? h->data : "<none>";
    if (h)
        sysmem_freehandle(h);
    return s;
}

// Takes the keys in the order they are stored, so comparing with an expected list checks the order
// of writing as well.
std::vector<std::string> keys(kiv_dictionary *d)
{
    kiv_atom_long n = 0;
    kiv_symbol **k = nullptr;
    std::vector<std::string> v;
    dictionary_getkeys_ordered(d, &n, &k);
    for (kiv_atom_long i = 0; i < n; i++)
        v.push_back(k[i]->name);
    if (k)
        dictionary_freekeys(d, n, k);
    return v;
}

// "type:source>parameter" of every stored record, in order.
std::vector<std::string> listing(void *p)
{
    return param_map_listing(p);
}

// A view that records "mappingenabled" and "repaintlearningfocusbox".
struct MapView {
    kiv_object ob;
    // A pointer, because the view comes from object_alloc and not from new: the test creates the
    // vector after allocating the view, and view_free deletes it.
    std::vector<std::string> *log;
};

// Notes the fourth colour component only, or -1 when no colour is passed. std::to_string writes a
// double with six decimals, so an opaque colour appears in the log as "1.000000".
void *view_enabled(MapView *v, kiv_atom_long on, kiv_symbol *type, double *rgba)
{
    v->log->push_back("mappingenabled " + std::to_string(on) + " " + (type ? type->name : "none") + " " +
                      std::to_string(rgba ? rgba[3] : -1));
    return nullptr;
}

void *view_repaint(MapView *v)
{
    v->log->push_back("repaint");
    return nullptr;
}

void view_free(MapView *v)
{
    delete v->log;
}

// The static keeps the registration to one per process. The class goes under "nobox", as the view
// is only a listener put into a patcher's view list.
kiv_class *view_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("pmap_view", nullptr, kmeth(view_free), sizeof(MapView), nullptr, 0);
        class_addmethod(k, kmeth(view_enabled), "mappingenabled", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(view_repaint), "repaintlearningfocusbox", KIV_A_CANT, 0);
        class_register(Y("nobox"), k);
        return k;
    }();
    return c;
}

struct ParamMap : ::testing::Test {
    void *p = nullptr, *c = nullptr;
    std::deque<Param> params; // references stay valid as parameters are added
    void SetUp() override
    {
        kivtest::ensure_kernel();
        p = kivtest::new_patcher();
        c = jpatcher_get_controller(p);
    }
    void TearDown() override
    {
        // Tests that free a knob themselves set its pointer to null, and such knobs are passed
        // over here.
        for (Param &x : params)
            if (x.knob)
                freeobject(x.knob);
        freeobject(p);
        // Work queued by the frees above runs now and not in the middle of the next test.
        qelem_service();
    }
    Param &add(const char *name)
    {
        params.push_back(hostfake::param(p, name));
        return params.back();
    }
    // The number of recorded undo steps. It tells an edit that was recorded from one that was only
    // applied.
    kiv_int32 entries() { return linklist_getsize(jpatchercontroller_getundomanager(c)->undo); }
    kiv_symbol *top_category() { return undomanager_topundocategory(jpatchercontroller_getundomanager(c)); }
    // Lookups of sets and records in this map are made with its lock held for reading, and what
    // they return is used only until the lock is released.
    kiv_parameter_map *map() { return parameter_map_cast(parameter_map_get(p, 0)); }
};

} // namespace

// ---- dictionary forms ----

TEST_F(ParamMap, RecordDictionariesStoreOnlyWhatDiffersFromTheDefaults)
{
    using Keys = std::vector<std::string>;
    // Each row changes a default record and lists the keys its short form must then have, in
    // order. 1 + 1e-17 is rounded to exactly 1 in a double, so that row has the default scale and
    // no "scale" key.
    struct Row {
        const char *what;
        void (*change)(MapEntry &);
        Keys short_keys;
    } rows[] = {
        {"defaults", [](MapEntry &) {}, Keys{"srcname", "min", "max"}},
        {"steps 4", [](MapEntry &e) { e.steps = 4; }, Keys{"srcname", "min", "max", "steps"}},
        {"scale within epsilon of 1", [](MapEntry &e) { e.scale = 1 + 1e-17; }, Keys{"srcname", "min", "max"}},
        {"every field",
         [](MapEntry &e) {
             // Each value here differs from its default, so that each optional key must appear.
             e.scale = 2;
             e.steps = -3;
             e.flags = 2;
             e.active = 0;
             e.relative = 1;
             e.trigger = 2;
             e.pickup = 1;
         },
         Keys{"srcname", "min", "max", "scale", "steps", "flags", "active", "relative", "trigger", "pickup"}},
    };
    for (const Row &r : rows) {
        MapEntry e = entry(p, "midi", "7.ctrl.0.chan.midi", "gain");
        r.change(e);
        // With 0 this is the short form, which leaves out source type and parameter because a
        // document already gives them as the keys around the record. They have to be passed in
        // again when it is read back.
        kiv_dictionary *d = parameter_map_entrytodictionary(&e, 0);
        EXPECT_EQ(keys(d), r.short_keys) << r.what << ": " << json_of(d);
        MapEntry back;
        ASSERT_EQ(parameter_map_entryfromdictionary(p, d, Y("midi"), Y("gain"), &back), 0) << r.what;
        EXPECT_TRUE(parameter_map_entry_isequal(&e, &back)) << r.what;
        // Active and flags are compared by themselves, so the test does not depend on whether the
        // equality function looks at them.
        EXPECT_EQ(back.active, e.active) << r.what;
        EXPECT_EQ(back.flags, e.flags) << r.what;
        freeobject(d);
        kiv_dictionary *full = parameter_map_entrytodictionary(&e, 1);
        // The full form is derived from the short one. "srcname, min, max" first gets "dstname" at
        // index 1 and then "srctype" at the front, which gives "srctype, srcname, dstname, min,
        // max".
        Keys fk = r.short_keys;
        fk.insert(fk.begin() + 1, "dstname");
        fk.insert(fk.begin(), "srctype");
        EXPECT_EQ(keys(full), fk) << r.what;
        freeobject(full);
    }
    MapEntry e = entry(p, "midi", "7.ctrl.0.chan.midi", "gain");
    e.steps = 4;
    kiv_dictionary *d = parameter_map_entrytodictionary(&e, 0);
    kiv_atom a;
    dictionary_getatom(d, Y("steps"), &a);
    // Steps is a whole number in the record but is written as a float, so documents show 4.0;
    // reading turns it into 4 again.
    EXPECT_EQ(a.type, KIV_A_FLOAT);
    MapEntry back;
    parameter_map_entryfromdictionary(p, d, Y("midi"), Y("gain"), &back);
    EXPECT_EQ(back.steps, 4);
    freeobject(d);
}

TEST_F(ParamMap, ReadingRecordsTogglesAndHostileEntries)
{
    // "toggle" is taken as the trigger mode only when there is no "trigger": 2 alone gives 2, and
    // 2 beside a trigger of 1 gives 1. A record without a source, or whose source is not text, is
    // refused. Numbers outside a field's range stop at its ends, since a plain cast of 1e300 to an
    // integer is undefined in C++. For flags, -5 therefore becomes 0 and does not wrap round to
    // 4294967291, which is a valid value of its own in the row after it.
    struct Row {
        const char *json;
        int result;
        kiv_int32 trigger;
        kiv_atom_long steps;
        kiv_uint32 flags;
    } rows[] = {
        {R"({ "srcname" : "a", "toggle" : 2 })", 0, 2, 0, 0},
        {R"({ "srcname" : "a", "toggle" : 2, "trigger" : 1 })", 0, 1, 0, 0},
        {R"({ "min" : 0.5 })", -1, 0, 0, 0},
        {R"({ "srcname" : 5 })", -1, 0, 0, 0},
        {R"({ "srcname" : "a", "steps" : 1e300 })", 0, 0, INT64_MAX, 0},
        {R"({ "srcname" : "a", "steps" : -1e300, "trigger" : 1e300 })", 0, 2147483647, INT64_MIN, 0},
        {R"({ "srcname" : "a", "min" : "nan" })", 0, 0, 0, 0},
        {R"({ "srcname" : "a", "flags" : -5 })", 0, 0, 0, 0},
        {R"({ "srcname" : "a", "flags" : 4294967291 })", 0, 0, 0, 4294967291u},
        {R"({ "srcname" : "a", "flags" : 1e300 })", 0, 0, 0, 4294967295u},
    };
    for (const Row &r : rows) {
        kiv_dictionary *d = dictionary_new();
        ASSERT_EQ(dictionary_parsejson(d, 0, r.json), 0) << r.json;
        MapEntry e;
        EXPECT_EQ(parameter_map_entryfromdictionary(p, d, Y("midi"), Y("gain"), &e), r.result) << r.json;
        // A refused record's fields are not looked at, so those rows carry zeros there.
        if (r.result == 0) {
            EXPECT_EQ(e.flags, r.flags) << r.json;
            EXPECT_EQ(e.trigger, r.trigger) << r.json;
            EXPECT_EQ(e.steps, r.steps) << r.json;
        }
        freeobject(d);
    }
    // the full form needs its type and parameter
    kiv_dictionary *d = dictionary_new();
    // Null for type and parameter means that both must come from the dictionary. This one has
    // "srctype" but no "dstname", which is enough to refuse it.
    dictionary_parsejson(d, 0, R"({ "srcname" : "a", "srctype" : "midi" })");
    MapEntry e;
    EXPECT_EQ(parameter_map_entryfromdictionary(p, d, nullptr, nullptr, &e), -1);
    freeobject(d);
}

TEST_F(ParamMap, ADocumentLoadsEveryMappingAStateOnlyThoseWithBoxes)
{
    // Mixes two good records with one of each kind of damage: a number in place of a record, a
    // record without a source, a source type that is not registered, and a number in place of a
    // whole type.
    const char *text = R"({ "parameter_map" : { "midi" : {
        "ghost" : { "srcname" : "1.ctrl.0.chan.midi", "min" : 0.0, "max" : 1.0 },
        "gain" : { "srcname" : "2.ctrl.0.chan.midi", "min" : 0.0, "max" : 1.0 },
        "bad" : 7, "nosrc" : { "min" : 0.0 } },
        "nosuchtype" : { "x" : { "srcname" : "k" } }, "key" : 3 } })";
    kiv_dictionary *d = dictionary_new();
    ASSERT_EQ(dictionary_parsejson(d, 0, text), 0);
    // Bad entries are skipped one by one and the load as a whole still succeeds.
    EXPECT_EQ(parameter_map_fromdictionary(p, d, 0), 0);
    EXPECT_GE(parameter_map_getmappingcount(p, Y("midi")), 2);
    // The test adds no parameter, so "ghost" stays in the map with no box behind it. A document
    // may name parameters that are not there.
    EXPECT_TRUE(parameter_map_hasmapping(p, Y("midi"), Y("ghost")));
    EXPECT_FALSE(parameter_map_hasmapping(p, Y("midi"), Y("bad")));
    EXPECT_FALSE(parameter_map_hasmapping(p, Y("midi"), Y("nosrc")));
    EXPECT_EQ(parameter_map_getmappingcount(p, Y("nosuchtype")), 0);
    freeobject(d);
}

// ---- undo ----

TEST_F(ParamMap, LearningASecondSourceReplacesTheFirstInOneUndoStep)
{
    add("gain");
    // Both records have the same type and parameter and differ only in the source. A parameter
    // keeps one mapping for each type, so the second must push out the first.
    MapEntry a = entry(p, "midi", "7.ctrl.0.chan.midi", "gain");
    MapEntry b = entry(p, "midi", "8.ctrl.0.chan.midi", "gain");
    ASSERT_EQ(parameter_map_createmapping(p, &a), 0);
    EXPECT_EQ(entries(), 1);
    EXPECT_EQ(top_category(), Y("parameter_map"));
    ASSERT_EQ(parameter_map_createmapping(p, &b), 0);
    // From 1 to 2 and not to 3: taking out the old mapping and adding the new one form a single
    // step.
    EXPECT_EQ(entries(), 2);
    EXPECT_EQ(top_category(), Y("parameter_map"));
    EXPECT_EQ(listing(p), std::vector<std::string>{"midi:8.ctrl.0.chan.midi>gain"});
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(listing(p), std::vector<std::string>{"midi:7.ctrl.0.chan.midi>gain"});
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(listing(p), std::vector<std::string>{"midi:8.ctrl.0.chan.midi>gain"});
    // Two steps were recorded, so two undos lead back to the empty map.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_TRUE(listing(p).empty());
}

TEST_F(ParamMap, DeleteAllThenUndoRestoresEveryMappingInOrder)
{
    // Not in alphabetical order, so that an undo which put the mappings back sorted would not
    // match the listing taken before.
    const std::vector<std::string> names = {"c", "a", "b"};
    for (const std::string &n : names) {
        add(n.c_str());
        MapEntry e = entry(p, "midi", (n + ".note.0.chan.midi").c_str(), n.c_str());
        ASSERT_EQ(parameter_map_createmapping(p, &e), 0);
    }
    // "a" now has a midi and a key mapping at once, which brings the total to four.
    MapEntry k = entry(p, "key", "-2.code.key", "a");
    ASSERT_EQ(parameter_map_createmapping(p, &k), 0);
    const std::vector<std::string> before = listing(p);
    ASSERT_EQ(before.size(), 4u);
    {
        systhread_rwlock_rdlock(map()->lock);
        // Also fills the lookup cache with this key. Without a successful lookup before the
        // delete, the check after it could not show a stale answer.
        EXPECT_NE(parameter_map_findsource(map(), Y("midi"), Y("a.note.0.chan.midi")), nullptr);
        systhread_rwlock_rdunlock(map()->lock);
    }
    const kiv_int32 n = entries();
    // A null list stands for every mapping of every type, and all four go in one step.
    ASSERT_EQ(parameter_map_deletemappings(p, nullptr), 0);
    EXPECT_EQ(entries(), n + 1);
    EXPECT_EQ(top_category(), Y("parameter_map"));
    EXPECT_TRUE(listing(p).empty());
    {
        // the cache named a released set: it answers nothing now
        systhread_rwlock_rdlock(map()->lock);
        EXPECT_EQ(parameter_map_findsource(map(), Y("midi"), Y("a.note.0.chan.midi")), nullptr);
        systhread_rwlock_rdunlock(map()->lock);
    }
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(listing(p), before);
    systhread_rwlock_rdlock(map()->lock);
    // After the undo the key must lead to a live set again, although the last answer for it was
    // null. The set belongs to the map, so it is read before the lock is released.
    SourceSet *s = parameter_map_findsource(map(), Y("midi"), Y("a.note.0.chan.midi"));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->params.size(), 1u);
    EXPECT_EQ(s->params[0].second->dstname, Y("a"));
    systhread_rwlock_rdunlock(map()->lock);
    // deleting a list deletes those only, in one step
    kiv_linklist *l = parameter_map_listentries(p, Y("midi"));
    ASSERT_NE(l, nullptr);
    // The list holds the three midi mappings, which leaves the key mapping of "a" alone. The list
    // object itself is still the caller's to free.
    ASSERT_EQ(parameter_map_deletemappings(p, l), 0);
    freeobject(l);
    EXPECT_EQ(listing(p), std::vector<std::string>{"key:-2.code.key>a"});
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(listing(p).size(), 4u);
    // 255 says that there was no such mapping, as against 0 for one that was deleted.
    EXPECT_EQ(parameter_map_deletemappingfor(p, Y("key"), Y("nothing")), 255);
    EXPECT_EQ(parameter_map_deletemappingfor(p, Y("key"), Y("a")), 0);
    EXPECT_EQ(listing(p).size(), 3u);
}

TEST_F(ParamMap, UpdatesWithTheSameSettingsAndActiveAloneRecordNothing)
{
    add("gain");
    MapEntry a = entry(p, "midi", "7.ctrl.0.chan.midi", "gain");
    ASSERT_EQ(parameter_map_createmapping(p, &a), 0);
    const kiv_int32 n = entries();
    // The last value and the flags are not settings the user edits, so a change in them alone is
    // refused and leaves no undo step.
    MapEntry same = a;
    same.lastvalue = 0.7;
    same.flags = 2;
    EXPECT_EQ(parameter_map_updatemapping(p, &a, &same), -1);
    MapEntry off = a;
    // Being active is not a setting in this sense either. It is refused as an update and has its
    // own call below, which changes the stored record without recording a step.
    off.active = 0;
    EXPECT_EQ(parameter_map_updatemapping(p, &a, &off), -1);
    EXPECT_EQ(entries(), n);
    EXPECT_EQ(parameter_map_setmappingactive(p, &a, 0), 0);
    EXPECT_EQ(entries(), n);
    systhread_rwlock_rdlock(map()->lock);
    EXPECT_EQ(parameter_map_findentry(map(), Y("midi"), Y("gain"))->active, 0);
    systhread_rwlock_rdunlock(map()->lock);
    MapEntry other = entry(p, "midi", "8.ctrl.0.chan.midi", "gain");
    EXPECT_EQ(parameter_map_updatemapping(p, &a, &other), -1) << "another source is no update";
    // One update may change several settings. It names the stored record by its old form, and the
    // record "a" in this test keeps that old form.
    MapEntry stepped = a;
    stepped.steps = 3;
    stepped.min = 0.25;
    ASSERT_EQ(parameter_map_updatemapping(p, &a, &stepped), 0);
    EXPECT_EQ(entries(), n + 1);
    EXPECT_EQ(top_category(), Y("parameter_map"));
    // Copies the record while the lock is held, so the checks can look at the copy after the lock
    // is gone.
    auto stored = [&] {
        systhread_rwlock_rdlock(map()->lock);
        MapEntry e = *parameter_map_findentry(map(), Y("midi"), Y("gain"));
        systhread_rwlock_rdunlock(map()->lock);
        return e;
    };
    EXPECT_EQ(stored().steps, 3);
    EXPECT_EQ(stored().min, 0.25);
    // One undo takes back both steps and min. The stored record then matches "a" again, which the
    // remap below starts from.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(stored().steps, 0);
    EXPECT_EQ(stored().min, 0);
    // a remap of the parameter is one step too
    add("level");
    MapEntry out;
    // The output receives the record as it stands after the move, which is what a later call needs
    // to name it.
    ASSERT_EQ(parameter_map_remapmapping(p, &a, Y("level"), 1, &out), 0);
    EXPECT_EQ(out.dstname, Y("level"));
    EXPECT_EQ(listing(p), std::vector<std::string>{"midi:7.ctrl.0.chan.midi>level"});
    // An unknown target is refused and records nothing. The single undo that follows shows this,
    // as it goes straight back past the first remap to "gain".
    EXPECT_EQ(parameter_map_remapmapping(p, &out, Y("nosuch"), 1, nullptr), -1);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(listing(p), std::vector<std::string>{"midi:7.ctrl.0.chan.midi>gain"});
}

TEST_F(ParamMap, ControllerCommandsReplayWithoutRecordingAndStateOnASubpatcherChangesNothing)
{
    add("gain");
    MapEntry a = entry(p, "midi", "7.ctrl.0.chan.midi", "gain");
    // The full form is needed here, because the command gets no type or parameter besides the
    // dictionary.
    kiv_dictionary *d = parameter_map_entrytodictionary(&a, 1);
    EXPECT_EQ(jpatchercontroller_mapping_create(c, d, 0), 0);
    EXPECT_TRUE(listing(p).empty()) << "recorded, not applied";
    EXPECT_EQ(entries(), 1);
    // With 1 as the last argument the same command is also carried out, so the mapping now exists.
    EXPECT_EQ(jpatchercontroller_mapping_create(c, d, 1), 0);
    EXPECT_EQ(listing(p).size(), 1u);
    freeobject(d);
    void *sub = kivtest::new_patcher(p);
    void *sc = jpatcher_get_controller(sub);
    kiv_dictionary *state = dictionary_new();
    // An empty set of mappings would clear the map if it were applied. The one mapping still being
    // there afterwards shows that a subpatcher's controller leaves the top-level map alone, though
    // it does record a step in its own undo list.
    dictionary_appenddictionary(state, Y("parameter_map"), dictionary_new());
    const kiv_int32 n = linklist_getsize(jpatchercontroller_getundomanager(sc)->undo);
    jpatchercontroller_sendmappingstate(sc, state);
    EXPECT_EQ(linklist_getsize(jpatchercontroller_getundomanager(sc)->undo), n + 1);
    EXPECT_EQ(listing(p).size(), 1u);
    freeobject(state);
    freeobject(sub);
    // With neither an old nor a new record there is nothing to update.
    EXPECT_EQ(jpatchercontroller_sendmappingupdate(c, nullptr, nullptr), -1);
}

// ---- following parameters ----

TEST_F(ParamMap, MappingsFollowRangesRenamesAndFrees)
{
    Param &g = add("gain");
    add("other");
    // The same parameter is mapped twice, once upwards and once reversed from 0.9 to 0.2, to see
    // that following a range keeps the direction. "other" must come through everything unchanged.
    MapEntry a = entry(p, "midi", "7.ctrl.0.chan.midi", "gain", 0.2, 0.9);
    MapEntry k = entry(p, "key", "-2.code.key", "gain", 0.9, 0.2);
    MapEntry o = entry(p, "midi", "9.ctrl.0.chan.midi", "other");
    for (MapEntry *e : {&a, &k, &o})
        ASSERT_EQ(parameter_map_createmapping(p, e), 0);
    auto range = [&](double lo, double hi) {
        kiv_atom av[2];
        atom_setfloat(av, lo);
        atom_setfloat(av + 1, hi);
        object_attr_setvalueof(g.r, Y("parameter_range"), 2, av);
    };
    // Looks the record up by the parameter's current name, so it goes on working after a rename.
    // It copies the two ends under the lock, and gives -99 for both when there is no mapping.
    auto ends = [&](const char *type) {
        systhread_rwlock_rdlock(map()->lock);
        MapEntry *e = parameter_map_findentry(map(), Y(type), object_attr_getsym(g.r, Y("parameter_longname")));
        std::pair<double, double> v = e ? std::make_pair(e->min, e->max) : std::make_pair(-99.0, -99.0);
        systhread_rwlock_rdunlock(map()->lock);
        return v;
    };
    range(-10, 10);
    EXPECT_EQ(ends("midi"), std::make_pair(0.2, 0.9)) << "widening changes nothing";
    // One end outside the new range is enough to reset both. 0.9 lies outside 0 to 0.5, so 0.2 to
    // 0.9 becomes 0 to 0.5 although 0.2 would still fit, and the reversed 0.9 to 0.2 becomes 0.5
    // to 0.
    range(0, 0.5);
    EXPECT_EQ(ends("midi"), std::make_pair(0.0, 0.5)) << "only max was outside";
    EXPECT_EQ(ends("key"), std::make_pair(0.5, 0.0)) << "the lower end takes the minimum";
    // Taken just before the rename and the free, since neither of them may add a step.
    const kiv_int32 n = entries();
    object_attr_setsym(g.r, Y("parameter_longname"), Y("volume"));
    EXPECT_TRUE(parameter_map_hasmapping(p, Y("midi"), Y("volume")));
    EXPECT_TRUE(parameter_map_hasmapping(p, Y("key"), Y("volume")));
    EXPECT_FALSE(parameter_map_hasmapping(p, Y("midi"), Y("gain")));
    freeobject(g.knob);
    // Cleared so that TearDown does not free the knob a second time.
    g.knob = nullptr;
    // Any clean-up that the free put off to the queue is done before the map is looked at.
    qelem_service();
    EXPECT_FALSE(parameter_map_hasmapping(p, Y("midi"), Y("volume")));
    EXPECT_FALSE(parameter_map_hasmapping(p, Y("key"), Y("volume")));
    EXPECT_EQ(listing(p), std::vector<std::string>{"midi:9.ctrl.0.chan.midi>other"});
    EXPECT_EQ(entries(), n) << "following records no undo step";
}

TEST_F(ParamMap, TheCountOfMidiMappingsFollowsEveryStore)
{
    // The count covers the maps of all patchers, so the test works with the difference from where
    // it started.
    const kiv_atom_long base = parameter_map_midicount();
    Param &g = add("gain");
    Param &o = add("other");
    MapEntry a = entry(p, "midi", "7.ctrl.0.chan.midi", "gain");
    MapEntry b = entry(p, "midi", "8.ctrl.0.chan.midi", "gain");
    MapEntry k = entry(p, "key", "-2.code.key", "gain");
    MapEntry m = entry(p, "midi", "9.ctrl.0.chan.midi", "other");
    kiv_dictionary *saved = dictionary_new();
    // The rows run in order on one map, and each count is the total after that step, so a row
    // cannot be moved or left out without working out the later ones again.
    struct Row {
        const char *what;
        std::function<void()> step;
        kiv_atom_long count;
    } rows[] = {
        {"a midi mapping", [&] { ASSERT_EQ(parameter_map_createmapping(p, &a), 0); }, 1},
        {"a key mapping", [&] { ASSERT_EQ(parameter_map_createmapping(p, &k), 0); }, 1},
        {"another source for the same parameter", [&] { ASSERT_EQ(parameter_map_createmapping(p, &b), 0); }, 1},
        {"a second parameter", [&] { ASSERT_EQ(parameter_map_createmapping(p, &m), 0); }, 2},
        {"saved", [&] { ASSERT_EQ(parameter_map_todictionary(p, saved), 0); }, 2},
        {"deleted", [&] { ASSERT_EQ(parameter_map_deletemappingfor(p, Y("midi"), Y("other")), 0); }, 1},
        {"undone", [&] { jpatchercontroller_undo(c); }, 2},
        {"redone", [&] { jpatchercontroller_redo(c); }, 1},
        {"read back", [&] { ASSERT_EQ(parameter_map_fromdictionary(p, saved, 0), 0); }, 2},
        {"renamed", [&] { object_attr_setsym(g.r, Y("parameter_longname"), Y("volume")); }, 2},
        {"owner freed",
         [&] {
             // The free and the queue run belong to one step, because the count is read as soon as
             // the step returns.
             freeobject(o.knob);
             o.knob = nullptr;
             qelem_service();
         },
         1},
    };
    for (Row &r : rows) {
        // Traced: the second source for "gain" replaces the first, so the count stays 1. The
        // second parameter makes it 2, and delete, undo and redo give 1, 2 and 1. Reading the
        // saved state back gives 2 and not 3, as records already in the map are not counted twice.
        // Key mappings do not count at any point.
        r.step();
        EXPECT_EQ(parameter_map_midicount() - base, r.count) << r.what;
    }
    freeobject(saved);

    // The parameter was renamed along the way, so its mapping now goes by "volume".
    ASSERT_EQ(parameter_map_deletemappingfor(p, Y("midi"), Y("volume")), 0);
    EXPECT_EQ(parameter_map_midicount(), base);

    // a map that goes with its patcher takes its records off the count
    void *other = kivtest::new_patcher();
    // Kept out of the fixture's list, as it belongs to the second patcher; the test has to free
    // its knob itself.
    Param x = hostfake::param(other, "x");
    MapEntry e = entry(other, "midi", "10.ctrl.0.chan.midi", "x");
    ASSERT_EQ(parameter_map_createmapping(other, &e), 0);
    EXPECT_EQ(parameter_map_midicount(), base + 1);
    // The patcher goes while its parameter's knob is still alive, so the drop in the count comes
    // from the map being freed and not from the parameter leaving.
    freeobject(other);
    EXPECT_EQ(parameter_map_midicount(), base);
    freeobject(x.knob);
    qelem_service();
}

// ---- mapping mode and sources ----

TEST_F(ParamMap, ASwitchToAnUnregisteredTypeEndsLearning)
{
    auto *v = static_cast<MapView *>(object_alloc(view_class()));
    // The allocation does not set up the log, so it must be there before the view joins the list
    // and can receive messages.
    v->log = new std::vector<std::string>;
    linklist_append(jpatcher_viewlist(p), v);
    EXPECT_EQ(parameter_map_setmappingmode(p, Y("midi"), 1), 0);
    kiv_symbol *t = nullptr;
    EXPECT_EQ(parameter_map_getmappingmode(p, &t), 1);
    EXPECT_EQ(t, Y("midi"));
    // An unknown type is an error, yet it does not leave the old mode running: midi learning is
    // switched off and the views are told.
    EXPECT_EQ(parameter_map_setmappingmode(p, Y("nothing"), 1), -1);
    EXPECT_EQ(parameter_map_getmappingmode(p, &t), 0);
    EXPECT_EQ(t, Y(""));
    // Exactly two messages, one for each change of mode; the failed switch sends a single "off"
    // without a type.
    EXPECT_EQ(*v->log, (std::vector<std::string>{"mappingenabled 1 midi 1.000000", "mappingenabled 0 none 1.000000"}));
    v->log->clear();
    add("gain");
    MapEntry a = entry(p, "key", "-2.code.key", "gain");
    ASSERT_EQ(parameter_map_createmapping(p, &a), 0);
    // The repaint is checked after the queue has run, and only the last message matters, since
    // others may come before it.
    qelem_service();
    EXPECT_FALSE(v->log->empty());
    EXPECT_EQ(v->log->back(), "repaint");
    // Takes the view out of the list without freeing it. If it were freed while still listed, the
    // patcher would be left with a dangling pointer.
    linklist_chuckobject(jpatcher_viewlist(p), v);
    freeobject(v);
}

TEST_F(ParamMap, RegisteringASourceTwiceKeepsTheFirst)
{
    void *g = parameter_map_global();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(parameter_map_sourceat(0), Y("midi"));
    EXPECT_EQ(parameter_map_sourceat(1), Y("key"));
    // An index past the end gives the empty symbol and not null, so a caller can use the result
    // without a check.
    EXPECT_EQ(parameter_map_sourceat(99), Y(""));
    // Remembered so that the end of the test can show that the same entry is still registered, and
    // not an equal one put in its place.
    kiv_parameter_map_source *first = parameter_map_findsourcetype(Y("midi"));
    const kiv_atom_long n = parameter_map_sourcecount();
    // Made before the two refused calls, because it is asked for the messages they print.
    kivtest::ConsoleMark mark;
    EXPECT_EQ(parameter_map_registersource(g, first->object, Y("midi"), 2), -1);
    EXPECT_TRUE(mark.has("parameter mapping source midi already registered"));
    EXPECT_EQ(parameter_map_registersource(g, g, Y("fader"), 0), -1);
    EXPECT_TRUE(mark.has("could not register parameter mapping source fader: invalid arguments"));
    EXPECT_EQ(parameter_map_sourcecount(), n);
    EXPECT_EQ(parameter_map_findsourcetype(Y("midi")), first);
    // With no source type to translate it, the key itself serves as the readable name.
    EXPECT_EQ(parameter_map_readablename(Y("nosuch"), Y("k")), Y("k"));
}

// ---- the lookup cache ----

TEST_F(ParamMap, TwoThreadsLookingUpDifferentKeysGetTheirOwnSources)
{
    add("a");
    add("b");
    MapEntry a = entry(p, "midi", "1.ctrl.0.chan.midi", "a");
    MapEntry b = entry(p, "midi", "2.ctrl.0.chan.midi", "b");
    ASSERT_EQ(parameter_map_createmapping(p, &a), 0);
    ASSERT_EQ(parameter_map_createmapping(p, &b), 0);
    // Fetched once before the threads start, so that the loops do nothing but lock, look up and
    // compare.
    kiv_parameter_map *m = map();
    std::atomic<bool> stop{false};
    std::atomic<long> wrong{0}, looks{0};
    // Both threads may hold the read lock at the same moment, so the lock does not keep their
    // lookups apart. If the cache stored key and answer in separate steps, one thread could be
    // given the set that belongs to the other's key. A wrong answer is only counted here and is
    // checked after the threads have ended.
    auto run = [&](const char *key, const char *dst) {
        while (!stop) {
            systhread_rwlock_rdlock(m->lock);
            SourceSet *s = parameter_map_findsource(m, Y("midi"), Y(key));
            if (!s || s->params.size() != 1 || s->params[0].first != Y(dst))
                wrong++;
            systhread_rwlock_rdunlock(m->lock);
            looks++;
        }
    };
    std::thread t1(run, "1.ctrl.0.chan.midi", "a"), t2(run, "2.ctrl.0.chan.midi", "b");
    // A mix-up depends on timing, so the two loops get a full second to run into each other.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stop = true;
    t1.join();
    t2.join();
    EXPECT_EQ(wrong.load(), 0);
    // Guards against passing for lack of work: no wrong answers would mean little if the loops had
    // hardly run.
    EXPECT_GT(looks.load(), 1000);
}

TEST_F(ParamMap, CreatingOnAnotherThreadAppliesAtOnceAndRecordsOnTheMainThread)
{
    add("gain");
    MapEntry a = entry(p, "midi", "7.ctrl.0.chan.midi", "gain");
    MapEntry b = entry(p, "midi", "8.ctrl.0.chan.midi", "gain");
    ASSERT_EQ(parameter_map_createmapping(p, &a), 0);
    const kiv_int32 n = entries();
    // A value that is neither 0 nor the -1 of a refusal, so that a thread that never stored its
    // result would be noticed.
    kiv_err r = -9;
    std::thread t([&] { r = parameter_map_createmapping(p, &b); });
    t.join();
    EXPECT_EQ(r, 0);
    EXPECT_EQ(listing(p), std::vector<std::string>{"midi:8.ctrl.0.chan.midi>gain"});
    // The map has changed already, but the undo step is still to come: recording waits for the
    // main thread, which does it when the queue is serviced.
    EXPECT_EQ(entries(), n);
    qelem_service();
    EXPECT_EQ(entries(), n + 1);
    EXPECT_EQ(listing(p), std::vector<std::string>{"midi:8.ctrl.0.chan.midi>gain"}) << "recording changes nothing";
    // The step was recorded after the change was in place, yet undoing it must bring back
    // controller 7. It therefore has to carry the state from before the edit and not the one found
    // when it was recorded.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(listing(p), std::vector<std::string>{"midi:7.ctrl.0.chan.midi>gain"});
}

// ---- documents ----

struct ParamMapDocument : ctest::ControllerTest {
    // The queue is serviced after the base class has finished, so that work queued during its
    // tear-down is run as well.
    void TearDown() override
    {
        ctest::ControllerTest::TearDown();
        qelem_service();
    }
};

TEST_F(ParamMapDocument, MappingsAreSavedAfterTheParametersAndReadBack)
{
    // The document names this class for its box, so it has to be registered before the load.
    paramtest::dial_class();
    const std::string dial = dtest::box_json(
        "obj-1", "phub_dial", 10, 10,
        ", \"saved_object_attributes\" : { \"parameter_enable\" : 1 }, \"saved_attribute_attributes\" : { "
        "\"valueof\" : { \"parameter_longname\" : \"gain\", \"parameter_type\" : 0, \"parameter_invisible\" : 0 } }");
    // "gain" has a box in the document and "ghost" has none; both must survive a load and a save.
    // The steps of 4 make one setting that differs from its default and can be looked for in the
    // saved text.
    const std::string extra =
        ", \"parameter_map\" : { \"midi\" : { \"gain\" : { \"srcname\" : \"7.ctrl.0.chan.midi\", \"min\" : 0.0, "
        "\"max\" : 1.0, \"steps\" : 4.0 }, \"ghost\" : { \"srcname\" : \"1.ctrl.0.chan.midi\", \"min\" : 0.0, "
        "\"max\" : 1.0 } } }";
    folder.write("mapped.kivpat", dtest::document_json({dial}, {}, extra));
    p = folder.load("mapped.kivpat");
    ASSERT_NE(p, nullptr);
    qelem_service();
    EXPECT_EQ(listing(p), (std::vector<std::string>{"midi:7.ctrl.0.chan.midi>gain", "midi:1.ctrl.0.chan.midi>ghost"}));
    const std::string text = folder.save(p, "again.kivpat");
    // The positions of the two quoted keys in the text show which section was written first.
    const size_t params = text.find("\"parameters\""), maps = text.find("\"parameter_map\"");
    ASSERT_NE(maps, std::string::npos) << text;
    ASSERT_NE(params, std::string::npos) << text;
    EXPECT_LT(params, maps) << text;
    EXPECT_NE(text.find("\"steps\" : 4.0"), std::string::npos) << text;
    const std::vector<std::string> before = listing(p);
    // The first patcher goes before the saved file is loaded, so the second listing can only come
    // from that file.
    freeobject(p);
    p = folder.load("again.kivpat");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(listing(p), before);
}

TEST_F(ParamMapDocument, EachParameterALoadRegistersFollowsItsMapping)
{
    paramtest::dial_class();
    // Builds the text of a dial box with its parameter enabled and the given long name. Several
    // dials may ask for the same name; the load then numbers the later ones.
    auto dial = [](const char *id, const char *name) {
        return dtest::box_json(id, "phub_dial", 10, 10,
                               ", \"saved_object_attributes\" : { \"parameter_enable\" : 1 }, "
                               "\"saved_attribute_attributes\" : { \"valueof\" : { \"parameter_longname\" : \"" +
                                   std::string(name) + "\", \"parameter_type\" : 0, \"parameter_invisible\" : 0 } }");
    };
    // The controller number only serves to give each mapping a source of its own.
    auto mapping = [](const char *name, int cc) {
        return "\"" + std::string(name) + "\" : { \"srcname\" : \"" + std::to_string(cc) +
               ".ctrl.0.chan.midi\", \"min\" : 0.0, \"max\" : 1.0 }";
    };
    // the second and third "gain" are registered as "gain[1]" and "gain[2]"
    const std::string extra = ", \"parameter_map\" : { \"midi\" : { " + mapping("gain[1]", 7) + ", " +
                              mapping("tone", 8) + ", " + mapping("gain[2]", 9) + " } }";
    // The dials called "gain" are the first, second and fifth, with others between them, and "x"
    // has no mapping. A load that tied mappings to parameters by position would get this wrong.
    folder.write("several.kivpat", dtest::document_json({dial("obj-1", "gain"), dial("obj-2", "gain"), dial("obj-3", "tone"),
                                                         dial("obj-4", "x"), dial("obj-5", "gain")},
                                                        {}, extra));
    p = folder.load("several.kivpat");
    ASSERT_NE(p, nullptr);
    qelem_service();
    const struct {
        const char *name, *renamed;
    } rows[] = {{"gain[1]", "first"}, {"tone", "second"}, {"gain[2]", "third"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        void *r = param_hub_findbyname(p, gensym(row.name));
        ASSERT_NE(r, nullptr);
        // The rename is the probe: the mapping takes the new name only if the parameter has been
        // tied to it during the load. If that tie were absent, the old name would remain in the
        // map.
        object_attr_setsym(r, gensym("parameter_longname"), gensym(row.renamed));
        EXPECT_TRUE(parameter_map_hasmapping(p, gensym("midi"), gensym(row.renamed)));
        EXPECT_FALSE(parameter_map_hasmapping(p, gensym("midi"), gensym(row.name)));
    }
    ASSERT_NE(param_hub_findbyname(p, gensym("gain")), nullptr);
    // The first dial kept the plain name, and the mappings for the numbered names must not have
    // gone to it.
    EXPECT_FALSE(parameter_map_hasmapping(p, gensym("midi"), gensym("gain")));
}

// ---- the value steps ----

TEST(ParamMapModes, NamesAsListedAndInvalidOtherwise)
{
    // Each function is asked for a valid index and for one outside its list, above or below. The
    // answer outside is a fixed text and not null, so it can be shown as it is.
    EXPECT_STREQ(parameter_map_relativename(1), "Push User / Arturia REL 2");
    EXPECT_STREQ(parameter_map_relativename(3), "Arturia REL 3");
    EXPECT_STREQ(parameter_map_relativename(4), "INVALID");
    EXPECT_STREQ(parameter_map_triggername(1), "Momentary Switch");
    EXPECT_STREQ(parameter_map_triggername(-1), "INVALID");
    EXPECT_STREQ(parameter_map_pickupname(2), "Scale");
    EXPECT_STREQ(parameter_map_pickupname(3), "INVALID");
}

TEST_F(ParamMap, TheValueStepsTable)
{
    const double e = 1e-9;
    MapEntry base = entry(p, "midi", "7.ctrl.0.chan.midi", "gain");
    // continuous: steps, scale, reversed range
    struct C {
        const char *what;
        kiv_atom_long steps;
        double scale, min, max, x, want;
    } cs[] = {
        {"steps 4 at 0.6", 4, 1, 0, 1, 0.6, 0.5},     {"steps 4 at 0.63", 4, 1, 0, 1, 0.63, 0.75},
        {"steps 1", 1, 1, 0, 10, 0.01, 10},           {"steps 1 at 0", 1, 1, 0, 10, 0, 0},
        {"scale 2 at 0.5", 0, 2, 0, 8, 0.5, 2},       {"scale 1", 0, 1, 0, 1, 0.3, 0.3},
        {"x 0 gives min", 0, 3, 5, 9, 0, 5},          {"min 10 max 0 at 0", 0, 1, 10, 0, 0, 10},
        {"min 10 max 0 at 1", 0, 1, 10, 0, 1, 0},     {"about 0", 2, 1, 3, 4, 1e-17, 3},
    };
    for (const C &c : cs) {
        // Starts each row from a fresh copy, so that no setting of the row before it remains.
        MapEntry m = base;
        m.steps = c.steps;
        m.scale = c.scale;
        m.min = c.min;
        m.max = c.max;
        EXPECT_NEAR(parameter_map_continuous(&m, c.x), c.want, e) << c.what;
    }
    EXPECT_TRUE(std::isnan(parameter_map_continuous(&base, NAN))) << "NaN never becomes a value";

    Param &g = add("gain");
    kiv_parameter_map *m = map();
    ASSERT_NE(m, nullptr);
    auto setrange = [&](double lo, double hi) {
        kiv_atom av[2];
        atom_setfloat(av, lo);
        atom_setfloat(av + 1, hi);
        object_attr_setvalueof(g.r, Y("parameter_range"), 2, av);
    };
    // The relative, trigger and pickup steps start from the parameter's present value, so each row
    // has to set it first.
    auto setvalue = [&](double v) {
        kiv_atom a;
        atom_setfloat(&a, v);
        ASSERT_EQ(param_api_setvalue(p, Y("gain"), 1, &a), 0);
    };
    // relative
    struct Rel {
        const char *what;
        // In mode 1 a raw 1 goes up and 127 goes down. Mode 2 counts from 64 and mode 3 from 16; a
        // raw value right at that centre means no movement and is refused, as is an unknown mode.
        kiv_int32 mode;
        double lo, hi, v;
        kiv_atom_long r;
        int result;
        // A position within the mapping's range, not a parameter value: 15 in 10 to 20 is 0.5, and
        // one step of 0.01 makes it 0.51. Over 0 to 127 a step is 1/127. Larger movements speed
        // up: 67 is 3 above its centre of 64 but counts as 10 steps, and so does 19 against 16,
        // which takes 0.5 to 0.6.
        double want;
    } rs[] = {
        {"mode 2 at 64 refuses", 2, 0, 127, 50, 64, -1, 0},
        {"mode 2 at 67 steps 10/127", 2, 0, 127, 50, 67, 0, 50.0 / 127 + 10.0 / 127},
        {"mode 1 at 15 of 10..20", 1, 10, 20, 15, 1, 0, 0.51},
        {"mode 1 down", 1, 10, 20, 15, 127, 0, 0.49},
        {"mode 3 at 19", 3, 0, 1, 0.5, 19, 0, 0.6},
        {"mode 3 at 16 refuses", 3, 0, 1, 0.5, 16, -1, 0},
        {"mode 9 refuses", 9, 0, 1, 0.5, 1, -1, 0},
        {"zero span gives 0", 1, 5, 5, 5, 1, 0, 0},
        {"NaN range refuses", 1, 0, NAN, 0.5, 1, -1, 0},
    };
    for (const Rel &c : rs) {
        // The parameter's own range is made wide enough for the row's value, at least 0 to 127, so
        // that setting 15 for a mapping of 10 to 20 is not cut. A NaN end goes only into the
        // mapping, never into the parameter.
        setrange(std::isnan(c.hi) ? 0 : std::min(c.lo, 0.0), std::isnan(c.hi) ? 127 : std::max(c.hi, 127.0));
        setvalue(c.v);
        MapEntry me = base;
        me.relative = c.mode;
        me.min = c.lo;
        me.max = c.hi;
        me.flags = 2;
        kiv_parameter_map_event ev{};
        atom_setlong(&ev.value, c.r);
        double x = 0.123;
        EXPECT_EQ(parameter_map_relative(m, &ev, &me, &x), c.result) << c.what;
        if (c.result == 0) {
            EXPECT_NEAR(x, c.want, 1e-9) << c.what;
        }
    }
    double x = 0.3;
    MapEntry off = base;
    kiv_parameter_map_event ev{};
    // Without a relative mode the step succeeds and leaves the input as it was, so it can be run
    // for every mapping.
    EXPECT_EQ(parameter_map_relative(m, &ev, &off, &x), 0);
    EXPECT_EQ(x, 0.3);

    // triggers on a Float 0..1
    setrange(0, 1);
    // Here v is the parameter's present value and x the incoming one, and -1 means that nothing is
    // to be set. A toggle flips 0 to 1 or 1 to 0 on a press and ignores the release, a momentary
    // switch follows both, and a bang gives back the present 0.25 on a press only. Unknown modes
    // and NaN are refused.
    struct T {
        const char *what;
        kiv_int32 mode;
        double v, x;
        int result;
        double want;
    } ts[] = {
        {"toggle up", 0, 0, 1, 0, 1},       {"toggle down", 0, 1, 1, 0, 0},    {"toggle release", 0, 0, 0, -1, 0},
        {"momentary", 1, 0, 1, 0, 1},       {"momentary release", 1, 1, 0, 0, 0},
        {"bang", 3, 0.25, 1, 0, 0.25},      {"bang release", 3, 0.25, 0, -1, 0},
        {"cycle on a float", 2, 0, 1, 0, 1}, {"mode 7", 7, 0, 1, -1, 0},        {"NaN", 1, 0, NAN, -1, 0},
    };
    for (const T &c : ts) {
        setvalue(c.v);
        MapEntry me = base;
        me.trigger = c.mode;
        double out = -5;
        EXPECT_EQ(parameter_map_trigger(m, &me, c.x, &out), c.result) << c.what;
        if (c.result == 0) {
            EXPECT_NEAR(out, c.want, e) << c.what;
        }
    }

    // pickup: the parameter at 0.8, the controller coming from 0.2
    struct P {
        const char *what;
        kiv_int32 mode;
        // From 0.2 to 0.3 the controller stays below the parameter's 0.8, so pickup waits with -1
        // but remembers 0.3. From 0.3 to 0.85 it passes 0.8 and takes over with 0.85. In scale
        // mode the parameter does not wait: it moves a little in the same direction, from 0.8 to
        // 0.802.
        double pmin, pmax, last, x;
        int result;
        double want, lastafter;
    } ps[] = {
        {"pickup waits", 1, 0, 1, 0.2, 0.3, -1, 0.3, 0.3},
        {"pickup takes over crossing", 1, 0, 1, 0.3, 0.85, 0, 0.85, 0.85},
        {"scale moves towards", 2, 0, 1, 0.2, 0.3, 0, 0.802, 0.3},
        {"NaN refuses and keeps the state", 1, 0, 1, 0.2, NAN, -1, 0, 0.2},
    };
    for (const P &c : ps) {
        setrange(c.pmin, c.pmax);
        setvalue(0.8);
        // The step writes the last position back into the record, so each row needs its own copy.
        MapEntry me = base;
        me.pickup = c.mode;
        me.lastvalue = c.last;
        double px = c.x;
        EXPECT_EQ(parameter_map_pickup(m, &me, &px), c.result) << c.what;
        if (c.result == 0) {
            EXPECT_NEAR(px, c.want, 1e-9) << c.what;
        }
        // The last position moves on even when the input is refused for waiting, as the next
        // crossing is judged from it. NaN must not get in, because no later comparison with it
        // would be true.
        EXPECT_NEAR(me.lastvalue, c.lastafter, 1e-12) << c.what;
    }
    // a mapped range of zero span passes x through
    setrange(0, 1);
    setvalue(0.8);
    // With min equal to max the parameter's place within the mapping would be a division by zero.
    // The input passes through as it is, and the last position is still brought up to date.
    MapEntry flat = base;
    flat.pickup = 1;
    flat.min = flat.max = 0.5;
    flat.lastvalue = 0.1;
    double fx = 0.2;
    EXPECT_EQ(parameter_map_pickup(m, &flat, &fx), 0);
    EXPECT_EQ(fx, 0.2);
    EXPECT_EQ(flat.lastvalue, 0.2);
}

TEST_F(ParamMap, CycleOnAnEnumWrapsToTheMinimum)
{
    Param &g = add("choice");
    object_attr_setlong(g.r, Y("parameter_type"), 2);
    // Four items give the parameter the values 0 to 3, the same span as the mapping below.
    std::vector<kiv_atom> items(4);
    for (int k = 0; k < 4; k++)
        atom_setsym(&items[size_t(k)], Y(("i" + std::to_string(k)).c_str()));
    object_attr_setvalueof(g.r, Y("parameter_enum"), 4, items.data());
    kiv_atom a;
    atom_setfloat(&a, 3);
    ASSERT_EQ(param_api_setvalue(p, Y("choice"), 1, &a), 0);
    MapEntry me = entry(p, "key", "-2.code.key", "choice", 0, 3);
    me.trigger = 2;
    double out = -1;
    // The parameter stands at 3, the last item, so the next press goes round to 0.
    ASSERT_EQ(parameter_map_trigger(map(), &me, 1, &out), 0);
    EXPECT_EQ(out, 0);
    atom_setfloat(&a, 1);
    param_api_setvalue(p, Y("choice"), 1, &a);
    // From 1 the cycle goes on to 2. The result is the item's number itself and not a fraction of
    // the range.
    ASSERT_EQ(parameter_map_trigger(map(), &me, 1, &out), 0);
    EXPECT_EQ(out, 2);
}
