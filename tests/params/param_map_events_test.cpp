// Controller events of the "midi" and "key" sources: the kernel's notifier,
// 14-bit pairing, switches, learning and deleting, readable names, keys
// that do not parse.
#include "../patcher/controller_test_util.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_midi.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_parametermap.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>

#include "kernel/builtin.h"
#include "param_host_fakes.h"
#include "param_map_listing.h"
#include "params/param_map.h"
#include "params/param_map_keys.h"
#include "patcher/patcher_shared.h"

#include <cmath>
#include <deque>
#include <string>
#include <vector>

using namespace kiv::params;
using hostfake::Param;

namespace {

// gensym interns names, so equal strings give the same pointer. The tests rely on this when they
// compare symbols directly with EXPECT_EQ.
kiv_symbol *Y(const char *s)
{
    return gensym(s);
}

std::vector<std::string> listing(void *p)
{
    return param_map_listing(p, false);
}

// What a MIDI input port with mapping on hands the notifier.
void midi(unsigned char kind, unsigned char d1, unsigned char d2, kiv_uint32 channel = 0, int16_t port = 0)
{
    // Zero-initialised, so any field not set below reads as zero.
    kiv_midimappedevent e{};
    e.kind = kind;
    e.data1 = d1;
    e.data2 = d2;
    e.channel = channel;
    // Port 0 stands for an event without a port name. The tests pair such events with keys that
    // have no port part, such as 64.ctrl.0.chan.midi.
    e.portname = port ? Y("test port") : nullptr;
    e.abbrev = port;
    // The event lives on this stack frame and is passed by address. Callers read parameter values
    // or listings straight after midi() returns, so its effects have to be in place by then.
    object_method(Y("##eventnotifier##")->thing, Y("notify"), nullptr, Y("midi"), nullptr, &e);
}

// A view whose learning focus is a box.
struct FocusView {
    // The object header must stay the first member, because the same pointer is used both as an
    // object and as a FocusView.
    kiv_object ob;
    void *box;
};

void *focus_get(FocusView *v)
{
    return v->box;
}

kiv_class *focus_class()
{
    // The static local registers the class once per process, however many tests ask for it.
    static kiv_class *c = [] {
        kiv_class *k = class_new("pmev_focusview", nullptr, nullptr, sizeof(FocusView), nullptr, 0);
        class_addmethod(k, kmeth(focus_get), "getlearningfocusbox", KIV_A_CANT, 0);
        class_register(Y("nobox"), k);
        return k;
    }();
    return c;
}

// Each test gets a fresh patcher with its controller. The usual order is add() to create a
// parameter, map() to bind a key to it, an event, then value() to see what arrived.
struct ParamMapEvents : ::testing::Test {
    void *p = nullptr, *c = nullptr;
    // A deque keeps references to existing elements valid across push_back. add() returns such a
    // reference, which a growing vector could leave dangling.
    std::deque<Param> params;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        parameter_map_classinit();
        p = kivtest::new_patcher();
        c = jpatcher_get_controller(p);
    }
    void TearDown() override
    {
        // Knobs go before the patcher that hosts their parameters. A null knob is skipped.
        for (Param &x : params)
            if (x.knob)
                freeobject(x.knob);
        freeobject(p);
        // Services the pending queue elements here, after the patcher is freed, so that deferred
        // work does not carry over into the next test.
        qelem_service();
    }
    Param &add(const char *name)
    {
        params.push_back(hostfake::param(p, name));
        // The 0 to 1 range makes expected values plain fractions: controller value 100 gives
        // 100/127.
        kiv_atom av[2];
        atom_setfloat(av, 0);
        atom_setfloat(av + 1, 1);
        object_attr_setvalueof(params.back().r, Y("parameter_range"), 2, av);
        return params.back();
    }
    void map(const char *key, const char *param, kiv_int32 trigger = 0, const char *type = "midi")
    {
        MapEntry e;
        parameter_map_entry_init(&e, p);
        e.srctype = Y(type);
        e.srcname = Y(key);
        e.dstname = Y(param);
        e.trigger = trigger;
        // A failed ASSERT leaves only this helper, not the calling test. The key is printed to
        // show which mapping failed.
        ASSERT_EQ(parameter_map_createmapping(p, &e), 0) << key;
    }
    double value(const char *param)
    {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        // NAN remains when the read fails or returns no atoms. It equals nothing and is near
        // nothing, so such a read fails the comparison instead of passing as 0.
        double v = NAN;
        if (param_api_getactual(p, Y(param), &ac, &av) == 0 && ac > 0)
            v = atom_getfloat(av);
        // The atoms come back in memory the caller must release. The pointer is still null if
        // nothing was allocated.
        sysmem_freeptr(av);
        return v;
    }
    void set(const char *param, double v)
    {
        kiv_atom a;
        atom_setfloat(&a, v);
        ASSERT_EQ(param_api_setvalue(p, Y(param), 1, &a), 0);
    }
};

} // namespace

// The rows are one ordered sequence, not independent cases: a 39 counts as the low half of a
// 14-bit value only when the 7 before it is still waiting for its partner.
TEST_F(ParamMapEvents, ControllersPairsSwitchesNotesAndBendThroughTheNotifier)
{
    for (const char *n : {"a", "b", "c", "sus", "n", "bend"})
        add(n);
    map("7.ctrl.0.chan.2.port.midi", "a");
    map("7.ctrl14.0.chan.2.port.midi", "b");
    map("39.ctrl.0.chan.2.port.midi", "c");
    map("64.ctrl.0.chan.midi", "sus");
    // With trigger set, velocity 100 gives 1 rather than 100/127. The note off row still carries
    // 100 in its second byte, so the event kind has to turn the value off.
    map("60.note.0.chan.midi", "n", 1);
    map("bend.0.chan.midi", "bend");
    struct Row {
        const char *what;
        unsigned char kind, d1, d2;
        int16_t port;
        const char *param;
        double want;
        const char *also = nullptr; // a parameter that must still be 0
    } rows[] = {
        {"7 drives 7.ctrl", 3, 7, 100, 2, "a", 100 / 127.0},
        {"39 after 7 is the 14-bit pair", 3, 39, 64, 2, "b", (100 * 128 + 64) / 16383.0, "c"},
        {"a further 39 is a plain 39.ctrl", 3, 39, 64, 2, "c", 64 / 127.0},
        {"sustain 63 is off", 3, 64, 63, 0, "sus", 0},
        {"sustain 64 is on", 3, 64, 64, 0, "sus", 1},
        {"note on", 1, 60, 100, 0, "n", 1},
        {"note off", 0, 60, 100, 0, "n", 0},
        {"note on again", 1, 60, 90, 0, "n", 1},
        {"velocity 0", 1, 60, 0, 0, "n", 0},
        {"bend top", 6, 127, 127, 0, "bend", 1},
        {"bend middle", 6, 0, 64, 0, "bend", 8192 / 16383.0},
    };
    for (const Row &r : rows) {
        midi(r.kind, r.d1, r.d2, 0, r.port);
        EXPECT_NEAR(value(r.param), r.want, 1e-9) << r.what;
        if (r.also) {
            EXPECT_EQ(value(r.also), 0) << r.what;
        }
    }
    // The second 39 went to "c" alone, so "b" must still hold the paired value.
    EXPECT_NEAR(value("b"), (100 * 128 + 64) / 16383.0, 1e-9);
    midi(3, 7, 1, 0, 3);
    midi(3, 39, 127, 0, 2);
    EXPECT_NEAR(value("c"), 1, 1e-9) << "a 7 from another port does not pair";
    // An unknown source type is reported with its own code, 2, and the null atoms are accepted.
    EXPECT_EQ(parameter_map_dispatchevent(Y("nosuch"), Y("1.x"), nullptr, nullptr, 0), 2);
}

// The steps share one mapping: it is learned from a 7, upgraded by the 39 that follows, used, and
// then deleted by key. Each step needs the state left by the one before.
TEST_F(ParamMapEvents, LearningAFourteenBitKnobAndDeletingWithBackspace)
{
    add("gain");
    auto *v = static_cast<FocusView *>(object_alloc(focus_class()));
    v->box = param_api_box_fromparamname(p, Y("gain"));
    ASSERT_NE(v->box, nullptr);
    // Learning finds its target through the patcher's views, so the fake view has to be in this
    // list before the first event.
    linklist_append(jpatcher_viewlist(p), v);
    ASSERT_EQ(parameter_map_setmappingmode(p, Y("midi"), 1), 0);
    midi(3, 7, 100);
    EXPECT_EQ(listing(p), std::vector<std::string>{"7.ctrl.0.chan.midi>gain"});
    // The first message alone looked like a plain controller. The 39 completes the pair, and the
    // learned mapping is replaced by the 14-bit key rather than joined by a second one.
    midi(3, 39, 0);
    EXPECT_EQ(listing(p), std::vector<std::string>{"7.ctrl14.0.chan.midi>gain"});
    // Counts undo steps before the same knob moves again. Repeating a pair already learned must
    // add none.
    const kiv_atom_long steps = linklist_getsize(jpatchercontroller_getundomanager(c)->undo);
    midi(3, 7, 64);
    midi(3, 39, 0);
    EXPECT_EQ(listing(p), std::vector<std::string>{"7.ctrl14.0.chan.midi>gain"}) << "learned once";
    EXPECT_EQ(linklist_getsize(jpatchercontroller_getundomanager(c)->undo), steps);
    // 64 and 0 combine to 64 * 128 + 0 = 8192, so the parameter reads 8192/16383, just over one
    // half.
    EXPECT_NEAR(value("gain"), 64 * 128 / 16383.0, 1e-9) << "the learned knob drives the parameter";
    eventnotifier_notify(Y("key"), 0, 0, 0, -7);
    EXPECT_TRUE(listing(p).empty()) << "backspace deletes the focused box's mapping";
    kiv_atom a;
    atom_setlong(&a, 1);
    EXPECT_EQ(parameter_map_dispatchevent(Y("key"), Y("-7.code.key"), nullptr, &a, 1), 0)
        << "nothing to delete: not handled";
    // Mapping mode is still on here. Only the missing focus box makes the key act as an ordinary
    // source instead of a delete command.
    v->box = nullptr;
    map("-7.code.key", "gain", 1, "key");
    set("gain", 0);
    eventnotifier_notify(Y("key"), 0, 0, 0, -7);
    EXPECT_EQ(value("gain"), 1) << "without a focus box the key applies";
    parameter_map_setmappingmode(p, Y("midi"), 0);
    // A trigger mapping follows the key: 1 while it is down, 0 on release.
    eventnotifier_notify(Y("keyup"), 0, 0, 0, -7);
    EXPECT_EQ(value("gain"), 0);
    // The view is taken out of the list and freed by hand before TearDown frees the patcher.
    linklist_chuckobject(jpatcher_viewlist(p), v);
    freeobject(v);
}

// Channels count from 0 in keys and from 1 in readable names, so 319 shows as 320. Ports 1 to 26
// show as letters: 2 is b, 26 is z, and 27 has no readable form. The huge controller number
// saturates at the largest signed 64-bit value, so it cannot read back. A key source falls back to
// the key text where a midi source gives null.
TEST_F(ParamMapEvents, ReadableNamesBothWays)
{
    struct Row {
        const char *type, *key, *readable; // null: none
        bool both;                         // the readable name reads back as the key
    } rows[] = {
        {"midi", "7.ctrl.0.chan.midi", "CC#7/1", true},
        {"midi", "7.ctrl14.15.chan.midi", "CC14#7/16", true},
        {"midi", "60.note.319.chan.26.port.midi", "NOTE#60/320/z", true},
        {"midi", "bend.1.chan.2.port.midi", "BEND/2/b", true},
        {"midi", "bend.0.chan.midi", "BEND/1", true},
        {"midi", "7.ctrl.0.chan.27.port.midi", nullptr, false},
        {"midi", "1.x.y.z", nullptr, false},
        {"midi", "99999999999999999999999.ctrl.0.chan.midi", "CC#9223372036854775807/1", false},
        {"key", "65.code.key", "A", false},
        {"key", "-53.code.key", "<numpad_nextrack>", true},
        {"key", "-2.code.key", "<space>", true},
        {"key", "10.char.key", "<enter>", true},
        {"key", "97.char.key", "a", true},
        {"key", "233.char.key", "\xc3\xa9", true},
        {"key", "1.x.y.z", "1.x.y.z", false},
        {"key", "70000.char.key", "70000.char.key", false},
    };
    for (const Row &r : rows) {
        kiv_symbol *got = parameter_map_readablename(Y(r.type), Y(r.key));
        EXPECT_EQ(got, r.readable ? Y(r.readable) : nullptr) << r.key;
        if (r.both) {
            kiv_parameter_map_source *s = parameter_map_findsourcetype(Y(r.type));
            EXPECT_EQ(static_cast<kiv_symbol *>(s->setreadablename(s->object, Y(r.readable))), Y(r.key)) << r.key;
        }
    }
    struct Typed {
        const char *readable, *key;
    } typed[] = {{"CC#7/321", nullptr},  {"CC#128/1", nullptr}, {"CC#7", "7.ctrl.0.chan.midi"},
                 {"CC#7/1/A", nullptr},  {"bendy", "bend.0.chan.midi"}, {"BEND/0", nullptr},
                 {"nothing", nullptr},   {"CC#-1/1", nullptr}};
    kiv_parameter_map_source *s = parameter_map_findsourcetype(Y("midi"));
    for (const Typed &t : typed)
        EXPECT_EQ(static_cast<kiv_symbol *>(s->setreadablename(s->object, Y(t.readable))), t.key ? Y(t.key) : nullptr)
            << t.readable;
    // The comparison is not symmetric. A 14-bit first key covers the plain controller with the
    // same number and channel, while a plain first key does not cover the 14-bit one. The port
    // present only in the second key does not prevent a match.
    EXPECT_TRUE(midi_keysequal(Y("7.ctrl14.3.chan.midi"), Y("7.ctrl.3.chan.2.port.midi")));
    EXPECT_FALSE(midi_keysequal(Y("7.ctrl14.3.chan.midi"), Y("7.ctrl.4.chan.midi")));
    EXPECT_FALSE(midi_keysequal(Y("7.ctrl.3.chan.midi"), Y("7.ctrl14.3.chan.midi")));
}

TEST_F(ParamMapEvents, KeysThatDoNotParseLoadShowAsThemselvesAndWriteBack)
{
    add("gain");
    add("other");
    // 10240 digits without a single dot: far longer than a normal key and without its parts.
    const std::string longkey(10 * 1024, '7');
    kiv_dictionary *doc = dictionary_new(), *pm = dictionary_new();
    kiv_dictionary *midi_t = dictionary_new(), *key_t = dictionary_new();
    kiv_dictionary *r1 = dictionary_new(), *r2 = dictionary_new();
    dictionary_appendsym(r1, Y("srcname"), Y(longkey.c_str()));
    dictionary_appendsym(r2, Y("srcname"), Y("1.x.y.z"));
    dictionary_appenddictionary(midi_t, Y("gain"), reinterpret_cast<kiv_object *>(r1));
    dictionary_appenddictionary(key_t, Y("other"), reinterpret_cast<kiv_object *>(r2));
    dictionary_appenddictionary(pm, Y("midi"), reinterpret_cast<kiv_object *>(midi_t));
    dictionary_appenddictionary(pm, Y("key"), reinterpret_cast<kiv_object *>(key_t));
    // The nesting is parameter_map, source type, parameter name, then the entry with its srcname.
    // Freeing doc at the end releases the whole tree.
    dictionary_appenddictionary(doc, Y("parameter_map"), reinterpret_cast<kiv_object *>(pm));
    ASSERT_EQ(parameter_map_fromdictionary(p, doc, 0), 0);
    EXPECT_EQ(parameter_map_readablename(Y("midi"), Y(longkey.c_str())), nullptr);
    EXPECT_EQ(parameter_map_readablename(Y("key"), Y("1.x.y.z")), Y("1.x.y.z"));
    set("gain", 0.5);
    // Tries every controller number with value 1. A match by any of them would move "gain" away
    // from 0.5, to 1/127 for a plain controller.
    for (int i = 0; i < 128; i++)
        midi(3, static_cast<unsigned char>(i), 1);
    eventnotifier_notify(Y("key"), '1', 0, 0, 0);
    // Runs the scheduler far ahead, so a change that was merely delayed would show up in the
    // checks below.
    scheduler_run(scheduler_getglobal(), 1e9);
    EXPECT_EQ(value("gain"), 0.5);
    EXPECT_EQ(value("other"), 0);
    kiv_dictionary *back = dictionary_new();
    ASSERT_EQ(parameter_map_todictionary(p, back), 0);
    kiv_dictionary *bp = nullptr, *bm = nullptr, *bk = nullptr, *e1 = nullptr, *e2 = nullptr;
    ASSERT_EQ(dictionary_getdictionary(back, Y("parameter_map"), reinterpret_cast<void **>(&bp)), 0);
    ASSERT_EQ(dictionary_getdictionary(bp, Y("midi"), reinterpret_cast<void **>(&bm)), 0);
    ASSERT_EQ(dictionary_getdictionary(bp, Y("key"), reinterpret_cast<void **>(&bk)), 0);
    ASSERT_EQ(dictionary_getdictionary(bm, Y("gain"), reinterpret_cast<void **>(&e1)), 0);
    ASSERT_EQ(dictionary_getdictionary(bk, Y("other"), reinterpret_cast<void **>(&e2)), 0);
    kiv_symbol *k1 = nullptr, *k2 = nullptr;
    dictionary_getsym(e1, Y("srcname"), &k1);
    dictionary_getsym(e2, Y("srcname"), &k2);
    // Symbols are interned, so pointer equality proves that the whole text survived loading and
    // writing, with nothing cut off.
    EXPECT_EQ(k1, Y(longkey.c_str()));
    EXPECT_EQ(k2, Y("1.x.y.z"));
    freeobject(back);
    freeobject(doc);
}

namespace {

// A client of the parameter hub that, the first time a value changes,
// deletes a mapping and reads a new one: both take the map's write lock.
struct Editor {
    kiv_object ob;
    void *patcher;
    int calls;
};

void *editor_notify(Editor *x, kiv_symbol *, kiv_symbol *msg, void *, void *)
{
    // The message is tested first, so calls counts value changes only. Raising it before the edits
    // makes any notification they cause return at once instead of editing again.
    if (msg != Y("parameter_valuemodified") || x->calls++ > 0)
        return nullptr;
    parameter_map_deletemappingfor(x->patcher, Y("midi"), Y("b"));
    kiv_dictionary *doc = dictionary_new(), *pm = dictionary_new(), *t = dictionary_new(), *r = dictionary_new();
    dictionary_appendsym(r, Y("srcname"), Y("8.ctrl.0.chan.midi"));
    dictionary_appenddictionary(t, Y("c"), reinterpret_cast<kiv_object *>(r));
    dictionary_appenddictionary(pm, Y("midi"), reinterpret_cast<kiv_object *>(t));
    dictionary_appenddictionary(doc, Y("parameter_map"), reinterpret_cast<kiv_object *>(pm));
    // This load replaces the whole map, so the mapping for "a" goes too and only the one for "c"
    // remains.
    parameter_map_fromdictionary(x->patcher, doc, 0);
    freeobject(doc);
    return nullptr;
}

} // namespace

// One controller drives both "a" and "b", so the edit happens while the event is still being
// applied. A lock held across the value change would block the editor's write on the same thread.
TEST_F(ParamMapEvents, AValueThatEditsTheMapFromInsideAnEventDoesNotDeadlock)
{
    add("a");
    add("b");
    add("c");
    map("7.ctrl.0.chan.midi", "a");
    map("7.ctrl.0.chan.midi", "b");
    static kiv_class *k = [] {
        kiv_class *c = class_new("pmev_editor", nullptr, nullptr, sizeof(Editor), nullptr, 0);
        class_addmethod(c, kmeth(editor_notify), "notify", KIV_A_CANT, 0);
        class_register(Y("nobox"), c);
        return c;
    }();
    auto *ed = static_cast<Editor *>(object_alloc(k));
    ed->patcher = p;
    // Registers the editor with the hub, which then calls its notify method when a value changes.
    ASSERT_EQ(object_attach_byptr_register(ed, hostfake::hub_of(p), Y("nobox")), 0);
    midi(3, 7, 127);
    // At least one, because changes after the first are counted as well.
    EXPECT_GE(ed->calls, 1);
    EXPECT_EQ(value("a"), 1);
    EXPECT_EQ(value("b"), 1) << "the records copied before the change are all applied";
    EXPECT_EQ(listing(p), std::vector<std::string>{"8.ctrl.0.chan.midi>c"}) << "the read replaced the mappings";
    midi(3, 8, 127);
    EXPECT_EQ(value("c"), 1) << "the new mappings stand";
    // Detach before freeing, so that the hub does not go on notifying a dead object.
    object_detach_byptr(ed, hostfake::hub_of(p));
    freeobject(ed);
}
