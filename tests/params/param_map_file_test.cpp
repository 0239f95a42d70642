// Mapping files and the "mappings" box: ".kivmap" files written and read
// through the controller's undoable state, the open and save dialogs, the
// box's messages and its "file" attribute, keys that do not parse, and a
// read made from inside an event's value change.
#include "../patcher/controller_test_util.h"

#include <kiv/kiv_callforms.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_midi.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_parametermap.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_string.h>

#include "files/dialogs_testing.h"
#include "kernel/builtin.h"
#include "kiv_test_save.h"
#include "kiv_test_tempdir.h"
#include "param_host_fakes.h"
#include "param_map_listing.h"
#include "params/param_map.h"
#include "params/param_map_file.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace kiv::params;
using hostfake::Param;

namespace {

// Symbols are interned: the same text gives the same pointer, so the tests compare symbols with
// EXPECT_EQ and get a comparison of the whole text.
kiv_symbol *Y(const char *s)
{
    return gensym(s);
}

std::vector<std::string> listing(void *p)
{
    return param_map_listing(p);
}

// Hands the event straight to the event notifier object, by the address of a local, and the tests
// look at the result right after the call. The tests send kind 3 with data1 as the number at the
// front of a source key and data2 as the value, so midi(3, 7, 127) drives "7.ctrl.0.chan.midi" at
// full value.
void midi(unsigned char kind, unsigned char d1, unsigned char d2)
{
    kiv_midimappedevent e{};
    e.kind = kind;
    e.data1 = d1;
    e.data2 = d2;
    object_method(Y("##eventnotifier##")->thing, Y("notify"), nullptr, Y("midi"), nullptr, &e);
}

// Reads in binary mode so that line ends count in a comparison. A file that cannot be opened gives
// an empty string, so comparing two files says something only when one of them is known to exist.
std::string text_of(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string &file)
{
    return std::ifstream(file).good();
}

// Gives null for a null dictionary as well as for a key that is absent, so calls can be nested
// along a path and checked once at the end. The result stays part of its parent and must not be
// freed by the caller.
kiv_dictionary *sub(kiv_dictionary *d, const char *key)
{
    void *out = nullptr;
    return d && dictionary_getdictionary(d, Y(key), &out) == 0 ? static_cast<kiv_dictionary *>(out) : nullptr;
}

kiv_atom A(const char *s)
{
    kiv_atom a;
    atom_setsym(&a, Y(s));
    return a;
}

kiv_atom L(kiv_atom_long n)
{
    kiv_atom a;
    atom_setlong(&a, n);
    return a;
}

// The arguments are a copy that lives until the message returns. A receiver that puts its work off
// must therefore keep what it needs from them itself.
void send(void *x, const char *msg, std::vector<kiv_atom> args = {})
{
    object_method_typed(x, Y(msg), kiv_atom_long(args.size()), args.data(), nullptr);
}

struct ParamMapFile : ::testing::Test {
    void *p = nullptr, *c = nullptr;
    std::deque<Param> params;
    kivtest::TempDir dir{"kivmap"};
    // Runs before each test, so the class and file format set-up must stand being repeated in one
    // process. It comes before the patcher and any box are made.
    void SetUp() override
    {
        kivtest::ensure_kernel();
        parameter_map_classinit();
        mappings_classinit();
        parameter_map_fileformats_init();
        // With no answer set, a dialog counts as cancelled. A test that reaches one without
        // planning to gets an error back and does not wait for a user.
        kiv_files_test_dialog_answer(nullptr, 0);
        p = kivtest::new_patcher();
        c = jpatcher_get_controller(p);
    }
    void TearDown() override
    {
        kiv_files_test_dialog_answer(nullptr, 0);
        // A knob already freed by a test must have its pointer cleared, or it would be freed again
        // here.
        for (Param &x : params)
            if (x.knob)
                freeobject(x.knob);
        freeobject(p);
        // Runs work still waiting in the main queue now, so that none of it carries over into the
        // next test.
        qelem_service();
    }
    // Gives the parameter the range 0 to 1, which is why a controller at 127 is expected to read
    // back as exactly 1. The reference stays valid while more parameters are added, because a
    // deque does not move its elements on push_back.
    Param &add(const char *name)
    {
        params.push_back(hostfake::param(p, name));
        kiv_atom av[2];
        atom_setfloat(av, 0);
        atom_setfloat(av + 1, 1);
        object_attr_setvalueof(params.back().r, Y("parameter_range"), 2, av);
        return params.back();
    }
    // Each call goes through the undoable path and adds an undo step, so tests take their undo
    // count after their set-up calls. The ASSERT leaves only this helper when it fails; the test
    // that called it goes on.
    void map(const char *type, const char *key, const char *param, double scale = 1)
    {
        MapEntry e;
        parameter_map_entry_init(&e, p);
        e.srctype = Y(type);
        e.srcname = Y(key);
        e.dstname = Y(param);
        e.scale = scale;
        e.flags = type == std::string("midi") ? 2 : 0;
        ASSERT_EQ(parameter_map_createmapping(p, &e), 0) << key;
    }
    // Starts from NaN, which equals nothing, so a comparison fails when the parameter cannot be
    // read and does not pass by chance on 0. The atoms handed back are freed here.
    double value(const char *param)
    {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        double v = NAN;
        if (param_api_getactual(p, Y(param), &ac, &av) == 0 && ac > 0)
            v = atom_getfloat(av);
        sysmem_freeptr(av);
        return v;
    }
    // The object of a new "mappings" box in patcher q (p by default).
    void *box(void *q = nullptr, const char *text = "mappings")
    {
        // The text goes in quotes so that a line with spaces, such as "mappings @file name",
        // arrives as one value. The caller gets the object inside the box, the one that takes the
        // messages, or null if no box was made.
        void *b = newobject_sprintf(q ? q : p, "@kivclass newobj @text \"%s\"", text);
        return b ? jbox_get_object(b) : nullptr;
    }
    std::string file(const char *name) const { return dir.dir() + "/" + name; }
    // The length of the undo list. Tests note it before an action and expect one more, or the
    // same, afterwards.
    kiv_int32 undos() { return linklist_getsize(jpatchercontroller_getundomanager(c)->undo); }
};

} // namespace

TEST_F(ParamMapFile, WrittenFilesReadBackThroughOneUndoableStepSkippingUnknownParameters)
{
    add("cutoff");
    add("gain");
    // A scale other than the default of 1 is needed here, as only settings that differ from their
    // defaults are written and the scale is looked up in the file below.
    map("midi", "74.ctrl.0.chan.midi", "cutoff", 2);
    map("key", "65.code.key", "gain");
    const std::vector<std::string> before = listing(p);
    ASSERT_EQ(parameter_map_writefile(p, file("set.kivmap").c_str()), 0);
    // the file's top level holds only "parameter_map"
    kiv_dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read("set.kivmap", dir.id(), &d), 0);
    ASSERT_TRUE(d);
    EXPECT_EQ(dictionary_getentrycount(d), 1);
    // Mappings lie in the file by source type and then by parameter name, so the name is the key
    // and not a field of the record.
    kiv_dictionary *cutoff = sub(sub(sub(d, "parameter_map"), "midi"), "cutoff");
    ASSERT_TRUE(cutoff);
    kiv_symbol *src = nullptr;
    dictionary_getsym(cutoff, Y("srcname"), &src);
    EXPECT_EQ(src, Y("74.ctrl.0.chan.midi"));
    double scale = 0;
    EXPECT_EQ(dictionary_getfloat(cutoff, Y("scale"), &scale), 0);
    EXPECT_EQ(scale, 2);
    // the same with a parameter no box has, and a file without mappings
    dictionary_appenddictionary(sub(sub(d, "parameter_map"), "midi"), Y("nosuch"),
                                dictionary_clone(cutoff));
    ASSERT_EQ(dictionary_write(d, "extra.kivmap", dir.id()), 0);
    freeobject(d);
    kiv_dictionary *none = dictionary_new();
    dictionary_appendlong(none, Y("other"), 1);
    ASSERT_EQ(dictionary_write(none, "none.kivmap", dir.id()), 0);
    freeobject(none);

    // The map gets different contents before the read, to tell replacing from merging. "gain" now
    // has a midi mapping while the file gives it a key mapping; the two types can stand side by
    // side, so a merge would leave both in the listing.
    ASSERT_EQ(parameter_map_deletemappings(p, nullptr), 0);
    map("midi", "9.ctrl.0.chan.midi", "gain");
    const std::vector<std::string> other = listing(p);
    const kiv_int32 n = undos();
    ASSERT_EQ(parameter_map_readfile(p, file("extra.kivmap").c_str()), 0);
    EXPECT_EQ(listing(p), before) << "the file's mappings, \"nosuch\" skipped";
    EXPECT_EQ(undos(), n + 1) << "one step";
    // This file exists and parses, but has no "parameter_map" entry, and that alone makes the read
    // fail without touching the map.
    EXPECT_EQ(parameter_map_readfile(p, file("none.kivmap").c_str()), -1);
    EXPECT_EQ(listing(p), before);
    EXPECT_EQ(undos(), n + 1) << "a file without mappings records nothing";
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(listing(p), other) << "Undo restores the mappings before the read";
    // an empty map writes an empty dictionary
    ASSERT_EQ(parameter_map_deletemappings(p, nullptr), 0);
    ASSERT_EQ(parameter_map_writefile(p, file("empty.kivmap").c_str()), 0);
    ASSERT_EQ(dictionary_read("empty.kivmap", dir.id(), &d), 0);
    // Not even an empty "parameter_map" entry is written, so the count is 0 here against 1 for a
    // map with records.
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    freeobject(d);
}

TEST_F(ParamMapFile, NamesThatAreNotFoundOrDoNotResolveBringUpTheDialogs)
{
    add("gain");
    map("midi", "7.ctrl.0.chan.midi", "gain");
    ASSERT_EQ(parameter_map_writefile(p, file("a.kivmap").c_str()), 0);
    ASSERT_EQ(parameter_map_deletemappings(p, nullptr), 0);
    // The dialog has no answer yet, so every name below ends in a cancelled dialog: a full path to
    // no file, an empty name, a bare name, one of 3000 characters, and an existing file with a
    // slash after it. The count is taken after the set-up steps.
    const kiv_int32 n = undos();
    // cancelled: nothing changes
    for (const std::string &name : {file("missing.kivmap"), std::string(""), std::string("missing.kivmap"),
                                    std::string(3000, 'x'), file("a.kivmap") + "/"})
        EXPECT_EQ(parameter_map_readfile(p, name.c_str()), -1) << name.size();
    EXPECT_EQ(parameter_map_read(p), -1);
    EXPECT_TRUE(listing(p).empty());
    EXPECT_EQ(undos(), n);
    // the open dialog's choice is read
    kiv_files_test_dialog_answer("a.kivmap", dir.id());
    EXPECT_EQ(parameter_map_readfile(p, file("missing.kivmap").c_str()), 0);
    EXPECT_EQ(listing(p), std::vector<std::string>{"midi:7.ctrl.0.chan.midi>gain"});

    // writing: a whole name, a new file in an existing folder; else the dialog
    char proposed[KIV_FILENAME_MAX];
    // The dialog field says whether the name must be refused and lead to the save dialog.
    // Overwriting an existing file does not need one; a bare name, a folder, a path through a
    // folder that does not exist and an overlong name do.
    struct Row {
        std::string name;
        bool dialog;
    };
    const Row rows[] = {
        {file("a.kivmap"), false},         {file("new.kivmap"), false}, {"", true},
        {"bare.kivmap", true},             {dir.dir(), true},           {file("nofolder/x.kivmap"), true},
        {std::string(3000, 'y'), true},
    };
    for (const Row &r : rows) {
        kiv_files_test_dialog_answer(nullptr, 0);
        // The last proposed name outlives the call that set it, so each row first plants "-". For
        // "new.kivmap" the "-" is still there after the write, which shows that no dialog came up;
        // for "bare.kivmap" it has become "Untitled.kivmap" and the cancelled dialog gives -1.
        std::strcpy(proposed, "-");
        saveasdialog_extended(proposed, nullptr, nullptr, nullptr, 0); // clears the record
        const kiv_err e = parameter_map_writefile(p, r.name.c_str());
        kiv_files_test_saveas_proposed(proposed, sizeof proposed);
        EXPECT_EQ(e, r.dialog ? -1 : 0) << r.name.substr(0, 80);
        EXPECT_EQ(std::string(proposed), r.dialog ? "Untitled.kivmap" : "-") << r.name.substr(0, 80);
    }
    EXPECT_TRUE(exists(file("new.kivmap")));
    EXPECT_FALSE(exists(file("nofolder/x.kivmap")));
    kiv_files_test_dialog_answer("chosen.kivmap", dir.id());
    EXPECT_EQ(parameter_map_write(p), 0);
    // The first row wrote "a.kivmap" again from the map as it still stands, so both files must
    // agree byte for byte.
    EXPECT_EQ(text_of(file("chosen.kivmap")), text_of(file("a.kivmap")));
}

TEST_F(ParamMapFile, TheMappingsBoxReadsWritesAndSwitchesMappingMode)
{
    add("gain");
    map("midi", "7.ctrl.0.chan.midi", "gain");
    void *sp = kivtest::new_patcher(p);
    void *x = box(sp); // in a subpatcher: the top-level patcher's map
    ASSERT_TRUE(x);
    EXPECT_EQ(object_classname(x), Y("mappings"));
    // "write" with the empty symbol is "write" without a name
    for (std::vector<kiv_atom> args : {std::vector<kiv_atom>{A("")}, std::vector<kiv_atom>{}}) {
        kiv_files_test_dialog_answer("box.kivmap", dir.id());
        send(x, "write", args);
        char proposed[KIV_FILENAME_MAX] = "";
        EXPECT_EQ(kiv_files_test_saveas_proposed(proposed, sizeof proposed), 0);
        EXPECT_STREQ(proposed, "Untitled.kivmap");
        ASSERT_TRUE(exists(file("box.kivmap")));
        // Removed so that the check in the second pass can only be met by that pass's own write.
        std::remove(file("box.kivmap").c_str());
    }
    send(x, "write", {A(file("named.kivmap").c_str())});
    ASSERT_TRUE(exists(file("named.kivmap")));
    ASSERT_EQ(parameter_map_deletemappings(p, nullptr), 0);
    // "read" of a missing name: the dialog, cancelled, changes nothing
    const kiv_int32 n = undos();
    send(x, "read", {A(file("missing.kivmap").c_str())});
    EXPECT_TRUE(listing(p).empty());
    EXPECT_EQ(undos(), n);
    // a name as a string object
    kiv_string *s = string_new(file("named.kivmap").c_str());
    kiv_atom a;
    atom_setobj(&a, s);
    send(x, "read", {a});
    // The string can go at once: on the main thread the read is finished when the message returns,
    // as the listing below shows.
    freeobject(s);
    EXPECT_EQ(listing(p), std::vector<std::string>{"midi:7.ctrl.0.chan.midi>gain"});
    EXPECT_EQ(undos(), n + 1);
    // from another thread: read later, on the main thread
    ASSERT_EQ(parameter_map_deletemappings(p, nullptr), 0);
    // The argument list is gone by the time the queue runs, so the deferred read has to hold on to
    // the name by itself. The listing is still empty after join, which shows that the worker
    // thread did not touch the map.
    std::thread t([&] {
        send(x, "read", {A(file("named.kivmap").c_str())});
        send(x, "open");
    });
    t.join();
    EXPECT_TRUE(listing(p).empty());
    qelem_service();
    EXPECT_EQ(listing(p), std::vector<std::string>{"midi:7.ctrl.0.chan.midi>gain"});

    kiv_symbol *type = nullptr;
    send(x, "midi", {L(1)});
    EXPECT_EQ(parameter_map_getmappingmode(p, &type), 1);
    EXPECT_EQ(type, Y("midi"));
    // Turning off one type ends learning for whichever type is active. Here "key 0" ends midi
    // learning, and further down "midi 0" ends key learning.
    send(x, "key", {L(0)});
    EXPECT_EQ(parameter_map_getmappingmode(p, &type), 0) << "off whatever was being learned";
    send(x, "key", {L(1)});
    EXPECT_EQ(parameter_map_getmappingmode(p, &type), 1);
    EXPECT_EQ(type, Y("key"));
    // Neither a message without an argument nor one with a symbol may count as 0, which would end
    // the key learning that is on.
    send(x, "midi", {}); // ignored
    send(x, "midi", {A("on")});
    EXPECT_EQ(parameter_map_getmappingmode(p, &type), 1);
    EXPECT_EQ(type, Y("key"));
    send(x, "midi", {L(0)});
    EXPECT_EQ(parameter_map_getmappingmode(p, nullptr), 0);

    // the window comes with its own class: none yet, and none is kept
    send(x, "open");
    object_method(x, Y("dblclick"));
    EXPECT_EQ(parameter_map_showwindow(p), nullptr);
    void *w = nullptr;
    EXPECT_NE(object_obex_lookup(parameter_map_get(p, 0), Y("##mappingswindow##"), &w), 0);

    // a box outside any patcher does nothing
    void *lone = object_new_typed(Y("box"), Y("mappings"), 0, nullptr);
    ASSERT_TRUE(lone);
    // This object was made without a box in a patcher, so there is no map for it to work on. Of
    // the three messages only "write" could leave a trace, and that is the file looked for below.
    send(lone, "midi", {L(1)});
    send(lone, "read", {A(file("named.kivmap").c_str())});
    send(lone, "write", {A(file("lone.kivmap").c_str())});
    EXPECT_FALSE(exists(file("lone.kivmap")));
    freeobject(lone);
}

// Setting the attribute acts as a command: the read happens during the set, and the value never
// stays. A saved document therefore carries no path and does not read the file again when it is
// opened.
TEST_F(ParamMapFile, TheFileAttributeReadsAFileAndAlwaysHoldsTheEmptySymbol)
{
    add("gain");
    map("midi", "7.ctrl.0.chan.midi", "gain");
    ASSERT_EQ(parameter_map_writefile(p, file("attr.kivmap").c_str()), 0);
    ASSERT_EQ(parameter_map_deletemappings(p, nullptr), 0);
    void *x = box();
    ASSERT_TRUE(x);
    EXPECT_EQ(object_attr_getsym(x, Y("file")), Y(""));
    ASSERT_EQ(object_attr_setsym(x, Y("file"), Y(file("attr.kivmap").c_str())), 0);
    EXPECT_EQ(listing(p), std::vector<std::string>{"midi:7.ctrl.0.chan.midi>gain"}) << "read at once";
    EXPECT_EQ(object_attr_getsym(x, Y("file")), Y(""));
    const std::string saved = kivtest::saved_document_text(p);
    EXPECT_EQ(saved.find("attr.kivmap"), std::string::npos) << "saved empty";
    // Setting no value at all must be accepted too, and leaves the attribute empty.
    ASSERT_EQ(object_attr_setvalueof(x, Y("file"), 0, nullptr), 0);
    EXPECT_EQ(object_attr_getsym(x, Y("file")), Y(""));
    // its inspector face
    kiv_class *k = object_class(x);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    for (auto [name, want] : {std::pair{"label", "Mappings File"}, std::pair{"style", "file"}}) {
        ASSERT_EQ(class_attr_attr_getvalueof(k, Y("file"), Y(name), &ac, &av), 0) << name;
        ASSERT_EQ(ac, 1);
        EXPECT_EQ(atom_getsym(av), Y(want));
        sysmem_freeptr(av);
        // Cleared so that the next call does not receive a pointer that has just been freed.
        av = nullptr;
    }
    ASSERT_EQ(class_attr_attr_getvalueof(k, Y("file"), Y("save"), &ac, &av), 0);
    EXPECT_EQ(atom_getlong(av), 1);
    sysmem_freeptr(av);
    // given in the box text, it reads once the box is in its patcher
    ASSERT_EQ(parameter_map_deletemappings(p, nullptr), 0);
    const std::string text = "mappings @file " + file("attr.kivmap");
    void *y = box(nullptr, text.c_str());
    ASSERT_TRUE(y);
    // Whatever the new box put off to the main queue has run after this, before the listing is
    // taken.
    qelem_service();
    EXPECT_EQ(listing(p), std::vector<std::string>{"midi:7.ctrl.0.chan.midi>gain"});
    EXPECT_EQ(object_attr_getsym(y, Y("file")), Y(""));
}

TEST_F(ParamMapFile, KeysThatDoNotParseLoadFromAFileAndWriteBackUnchanged)
{
    add("gain");
    add("other");
    // 10240 digits, far longer than any real key. It has to come through reading, lookup and
    // writing without being cut.
    const std::string longkey(10 * 1024, '7');
    // Written by hand with "srcname" as the only field, so the records also load without "min" and
    // "max".
    const std::string json = "{\r\n\t\"parameter_map\" : {\r\n\t\t\"midi\" : {\r\n\t\t\t\"gain\" : {\r\n\t\t\t\t\"srcname\" : \"" +
                             longkey +
                             "\"\r\n\t\t\t}\r\n\t\t},\r\n\t\t\"key\" : {\r\n\t\t\t\"other\" : {\r\n\t\t\t\t\"srcname\" : "
                             "\"1.x.y.z\"\r\n\t\t\t}\r\n\t\t}\r\n\t}\r\n}\r\n";
    dir.write("odd.kivmap", json);
    ASSERT_EQ(parameter_map_readfile(p, file("odd.kivmap").c_str()), 0);
    EXPECT_EQ(listing(p), (std::vector<std::string>{"midi:" + longkey + ">gain", "key:1.x.y.z>other"}));
    // The two types differ for a key they cannot parse: midi gives no name at all, while key gives
    // the source back as it is.
    EXPECT_EQ(parameter_map_readablename(Y("midi"), Y(longkey.c_str())), nullptr);
    EXPECT_EQ(parameter_map_readablename(Y("key"), Y("1.x.y.z")), Y("1.x.y.z"));
    // Sends every controller number at full value. Numbers such as 7 and 77 are beginnings of the
    // long key, and none of them may match it; the '1' that follows does the same for "1.x.y.z".
    for (int i = 0; i < 128; i++)
        midi(3, static_cast<unsigned char>(i), 127);
    eventnotifier_notify(Y("key"), '1', 0, 0, 0);
    // A mapping whose key does not parse must answer a feedback request just as a parameter with
    // no mapping does.
    EXPECT_EQ(parameter_map_sendfeedback(p, Y("gain")), parameter_map_sendfeedback(p, Y("nosuch")));
    // Runs the scheduler far ahead, so that a change waiting there would have reached the
    // parameters before they are read.
    scheduler_run(scheduler_getglobal(), 1e9);
    EXPECT_EQ(value("gain"), 0);
    EXPECT_EQ(value("other"), 0);
    ASSERT_EQ(parameter_map_writefile(p, file("back.kivmap").c_str()), 0);
    kiv_dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read("back.kivmap", dir.id(), &d), 0);
    kiv_symbol *k1 = nullptr, *k2 = nullptr;
    dictionary_getsym(sub(sub(sub(d, "parameter_map"), "midi"), "gain"), Y("srcname"), &k1);
    dictionary_getsym(sub(sub(sub(d, "parameter_map"), "key"), "other"), Y("srcname"), &k2);
    EXPECT_EQ(k1, Y(longkey.c_str()));
    EXPECT_EQ(k2, Y("1.x.y.z"));
    freeobject(d);
}

namespace {

// A knob whose output, when its value is set, sends a "mappings" box
// "read" of a file.
struct ReadingKnob {
    // Must stay the first member: the knob functions and the cast in the test treat a pointer to
    // this struct as a pointer to its Knob.
    hostfake::Knob knob;
    // While this is null, setting the value sends nothing.
    void *target;
    kiv_symbol *file;
    // Counts the value changes made while there is a target; only the first one sends "read".
    int reads;
};

// The value is stored first and the read sent afterwards, from inside the call by which the map
// applies an event. The read replaces the map's records, so a map that kept its lock across this
// call would block on itself.
void *reading_setvalueof(ReadingKnob *x, kiv_atom_long ac, kiv_atom *av)
{
    hostfake::knob_setvalueof(&x->knob, ac, av);
    if (x->target && x->reads++ == 0) {
        kiv_atom a;
        atom_setsym(&a, x->file);
        object_method_typed(x->target, Y("read"), 1, &a, nullptr);
    }
    return nullptr;
}

kiv_class *reading_class()
{
    // The static makes sure the class is registered once per process, however often it is asked
    // for.
    static kiv_class *k = [] {
        kiv_class *c = class_new("pmf_readingknob", nullptr, kmeth(hostfake::knob_free), sizeof(ReadingKnob), nullptr, 0);
        // An offset inside Knob is right for the larger struct too, because the knob lies at its
        // start.
        class_obexoffset_set(c, kiv_int32(offsetof(hostfake::Knob, obex)));
        class_addmethod(c, kmeth(hostfake::knob_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(reading_setvalueof), "setvalueof", KIV_A_CANT, 0);
        class_register(Y("box"), c);
        return c;
    }();
    return k;
}

} // namespace

TEST_F(ParamMapFile, AParameterWhoseOutputReadsAFileWhileAnEventAppliesDoesNotDeadlock)
{
    add("b");
    map("midi", "8.ctrl.0.chan.midi", "b");
    ASSERT_EQ(parameter_map_writefile(p, file("next.kivmap").c_str()), 0);
    ASSERT_EQ(parameter_map_deletemappings(p, nullptr), 0);
    // Put together by hand because the add helper cannot take another class. The record is fetched
    // only after the parameter has been enabled.
    auto *k = reinterpret_cast<ReadingKnob *>(hostfake::knob_new(p, false, reading_class()));
    ASSERT_TRUE(k);
    object_attr_setlong(k, Y("parameter_enable"), 1);
    kiv_param_object *r = kiv::params::record_of(k);
    object_attr_setlong(r, Y("parameter_type"), 0);
    object_attr_setsym(r, Y("parameter_longname"), Y("a"));
    kiv_atom range[2];
    atom_setfloat(range, 0);
    atom_setfloat(range + 1, 1);
    object_attr_setvalueof(r, Y("parameter_range"), 2, range);
    // From here on TearDown frees this knob along with the others.
    params.push_back({&k->knob, r});
    // Set only after the attributes, so that a value change during set-up cannot use up the one
    // read.
    k->target = box();
    k->file = Y(file("next.kivmap").c_str());
    map("midi", "7.ctrl.0.chan.midi", "a");
    // Value 127 gives 1; the knob stores it and sends the read, and the file's single mapping, 8
    // to "b", takes the place of the one being applied.
    midi(3, 7, 127);
    EXPECT_EQ(k->reads, 1);
    EXPECT_EQ(k->knob.value, 1);
    EXPECT_EQ(listing(p), std::vector<std::string>{"midi:8.ctrl.0.chan.midi>b"}) << "the file's mappings stand";
    midi(3, 8, 127);
    EXPECT_EQ(value("b"), 1);
    // Were controller 7 still mapped, this would take the knob to 0.
    midi(3, 7, 0);
    EXPECT_EQ(k->knob.value, 1) << "no longer mapped";
}

TEST_F(ParamMapFile, MappingFilesHaveATypeAndAKind)
{
    EXPECT_EQ(fileformat_suffixtotype("set.kivmap"), KIV_TYPE_PARAMETERMAP);
    EXPECT_EQ(fileformat_suffixtotype("SET.KIVMAP"), KIV_TYPE_PARAMETERMAP);
    // Four characters and the closing null.
    char text[5];
    fileformat_typetostring(KIV_TYPE_PARAMETERMAP, text);
    EXPECT_STREQ(text, "kv@m");
    kiv_int32 count = 0;
    kiv_uint32 *types = nullptr;
    char flag = 0;
    ASSERT_EQ(filekind_getfiletypes(Y("kivmap"), &count, &types, &flag), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(types[0], KIV_TYPE_PARAMETERMAP);
    sysmem_freeptr(types);
    // An empty dictionary has no mappings to be recognised by, and the file is still of this kind.
    dir.write("found.kivmap", "{\r\n}\r\n");
    kiv_symbol *kind = nullptr;
    EXPECT_EQ(filekind_getname("found.kivmap", dir.id(), &kind), 0);
    EXPECT_EQ(kind, Y("kivmap"));
}
