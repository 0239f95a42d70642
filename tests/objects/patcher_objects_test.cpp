// The boxes that act on their patcher: thispatcher (forwarding and its
// timing, disposing of itself, saved lines, tabs), pcontrol (only connected
// subpatchers, loading once), pvar (following a scripting name), and the
// keyboard and file-open reporters with the offscreen stubs.
#include "objects_support.h"

#include "patcher/nameload.h"
#include "kernel/objects/registration_private.h"
#include "kiv_test_patcher.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_keyboard.h>
#include <kiv/kiv_objects_obsolete.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>

#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>

using namespace objtest;

namespace {

// Every test body below runs on this fixture. What sets it apart from the plain base is the last
// drain of the queue, so work a test leaves queued runs before the next test starts.
struct PatcherObjects : ObjectsTest {
    void TearDown() override;
};

// Stands in for the patcher a thispatcher talks to: logs what it is sent;
// "dispose" frees the stand-in and every object it holds.
struct Stage {
    // The header has to stay the first member: made_in() casts a bare pointer to a Stage straight
    // to kiv_object, which only works at offset 0.
    kiv_object ob;
    // Only stage_dispose() reads this, and only the test of a patcher disposing of itself sets it,
    // to the thispatcher that sent the message.
    void *held;
};

void *stage_wclose(Stage *)
{
    log().push_back("wclose");
    return nullptr;
}

// Logs the selector it was called with as well as the atoms, so a test sees the name the message
// arrived under: "bgcolor" sent to a thispatcher shows up here as "locked_bgcolor". words()
// supplies the blank before the first atom.
void *stage_colour(Stage *, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    log().push_back(std::string(s->name) + words(ac, av));
    return nullptr;
}

// The held object goes first, because x->held cannot be read once x is freed. After this call
// neither pointer may be used as an object, and the test must not free them again.
void *stage_dispose(Stage *x)
{
    log().push_back("dispose");
    if (x->held)
        freeobject(x->held);
    freeobject(x);
    return nullptr;
}

// Answers a thispatcher's save by adding one line of its own. q is the symbol the line must start
// with, so with "#Q" the line reads "#Q window 9". The 9 is cast because a variadic call does no
// conversion to the width that "l" reads.
void *stage_savewindow(Stage *, kiv_binbuf *b, kiv_symbol *q)
{
    binbuf_vinsert(b, "ssl", q, gensym("window"), kiv_atom_long(9));
    return nullptr;
}

void *stage_dblclick(Stage *)
{
    log().push_back("dblclick");
    return nullptr;
}

// Both arguments are whole numbers carried in pointer-sized slots, so they are cast back before
// printing. "enable 1" arrives as "setrock 1 0" and "enable 1 1" as "setrock 1 1".
void *stage_setrock(Stage *, void *a, void *b)
{
    log().push_back("setrock " + std::to_string(intptr_t(a)) + " " + std::to_string(intptr_t(b)));
    return nullptr;
}

kiv_class *stage_class()
{
    // The static initialiser runs once, so every stage shares a single class. The pcontrol test
    // depends on that: its subpatcher is recognised by having the same class as the patcher.
    static kiv_class *c = [] {
        kiv_class *k = class_new("objtest_stage", nullptr, nullptr, sizeof(Stage), nullptr, 0);
        class_addmethod(k, kmeth(stage_wclose), "wclose", 0);
        class_addmethod(k, kmeth(stage_colour), "locked_bgcolor", KIV_A_GIMME, 0);
        class_addmethod(k, kmeth(stage_dispose), "dispose", 0);
        class_addmethod(k, kmeth(stage_savewindow), "savewindow", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(stage_dblclick), "dblclick", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(stage_setrock), "setrock", KIV_A_CANT, 0);
        class_register(nullptr, k);
        return k;
    }();
    return c;
}

// An object made while "#P" names the stage.
void *made_in(void *patcher, const char *cls, const char *args)
{
    // "#P" is global, so the old binding is put back after the object is made. Otherwise objects
    // made later would find a stage that may already be freed.
    kiv_object *saved = S("#P")->thing;
    S("#P")->thing = static_cast<kiv_object *>(patcher);
    void *x = make_object(cls, args);
    S("#P")->thing = saved;
    return x;
}

// Splits a binbuf into one string per message by reading atoms until binbuf_getatom() returns
// non-zero. Each semicolon closes a message, so "#N thispatcher ; #Q end ;" gives two strings.
// Atoms after the last semicolon are not returned, so an unterminated line would show up as a
// missing one.
std::vector<std::string> message_words(kiv_binbuf *b)
{
    std::vector<std::string> out;
    std::string m;
    // These two are the read position. They are passed by address on each call and must keep their
    // values between calls, so they live outside the loop.
    kiv_atom_long to = 0, vo = 0;
    kiv_atom a;
    while (binbuf_getatom(b, &to, &vo, &a) == 0) {
        if (a.type == KIV_A_SEMI) {
            out.push_back(m);
            m.clear();
        } else {
            m += (m.empty() ? "" : " ") + word(a);
        }
    }
    return out;
}

// The main thread's queue, run as the pump's queue duty runs it (a pump pass
// runs it only once its interval has passed since the last run).
void pump()
{
    // Several passes let work that is queued during one pass run in a later one, before the test
    // looks at the log.
    for (int i = 0; i < 4; i++)
        qelem_service();
}

void PatcherObjects::TearDown()
{
    pump();
}

} // namespace

TEST_F(PatcherObjects, ThispatcherForwardsOnTheMainThread)
{
    auto *stage = static_cast<Stage *>(object_alloc(stage_class()));
    void *tp = made_in(stage, "thispatcher", "");
    ASSERT_NE(tp, nullptr);
    // Making a thispatcher binds "#Q" to it, which is how the saved lines that begin with "#Q"
    // find their object. The "end" message at the bottom of the test takes the binding away.
    EXPECT_EQ(S("#Q")->thing, tp);
    EXPECT_EQ(outlet_count(tp), 2);
    Atoms colour("1 0 0.5 1");
    typedmess(tp, S("bgcolor"), colour.count(), colour.data());
    // The colour is forwarded inside the sending call, with no pump. "wclose" below takes the
    // other path and waits for the queue.
    EXPECT_EQ(log(), Lines({"locked_bgcolor 1 0 0.5f 1"}));
    log().clear();
    typedmess(tp, S("wclose"), 0, nullptr);
    EXPECT_TRUE(log().empty()); // not within the sending call
    pump();
    EXPECT_EQ(log(), Lines({"wclose"}));
    log().clear();
    // The stage has no method of this name. The check after the pump shows that nothing else is
    // called in its place.
    typedmess(tp, S("nosuchmessage"), 0, nullptr); // passed over quietly
    pump();
    EXPECT_TRUE(log().empty());
    // assistance, with the leading blanks
    char text[512];
    // The assist arguments travel as pointers: 1 asks about an inlet and 2 about an outlet, and
    // the null after it is index 0.
    object_method(tp, S("assist"), nullptr, reinterpret_cast<void *>(1), nullptr, text);
    EXPECT_STREQ(text, " Messages (write,dispose,etc.) to Send to Patcher");
    object_method(tp, S("assist"), nullptr, reinterpret_cast<void *>(2), reinterpret_cast<void *>(1), text);
    EXPECT_STREQ(text, " Pathname If patcher Is a File");
    typedmess(tp, S("end"), 0, nullptr);
    EXPECT_EQ(S("#Q")->thing, nullptr);
    freeobject(tp);
    freeobject(stage);
}

TEST_F(PatcherObjects, APatcherDisposingOfItselfFreesNothingUnderTheCall)
{
    auto *stage = static_cast<Stage *>(object_alloc(stage_class()));
    void *tp = made_in(stage, "thispatcher", "");
    // Ties the sender to its patcher: when the stage is disposed of it frees the very object whose
    // message asked for it.
    stage->held = tp;
    typedmess(tp, S("dispose"), 0, nullptr);
    EXPECT_TRUE(log().empty());
    // The thispatcher has to outlive its own message handler, so at this point the request is only
    // queued.
    EXPECT_FALSE(object_isnogood(tp));
    // This pass frees the stage and the thispatcher together, which is why the test ends without a
    // freeobject() for either.
    pump();
    EXPECT_EQ(log(), Lines({"dispose"}));
    EXPECT_TRUE(object_isnogood(tp));
}

TEST_F(PatcherObjects, ThispatcherSavesItsLines)
{
    auto *stage = static_cast<Stage *>(object_alloc(stage_class()));
    void *tp = made_in(stage, "thispatcher", "");
    kiv_binbuf *b = binbuf_new();
    object_method(tp, S("save"), b);
    EXPECT_EQ(message_words(b), Lines({"#N thispatcher", "#Q end"}));
    // Emptied so that the second save is compared on its own and not appended to the first.
    binbuf_reset(b);
    // Turning this on adds two lines to the save: the window line, which the stage writes when
    // asked, and "#Q savewindow 1", which restores the setting itself. Without it only the first
    // and last lines are written.
    typedmess(tp, S("savewindow"), 1, Atoms("1").data());
    object_method(tp, S("save"), b);
    EXPECT_EQ(message_words(b), Lines({"#N thispatcher", "#Q window 9", "#Q savewindow 1", "#Q end"}));
    freeobject(b);
    // the creator makes it from the saved line
    void *again = typedmess(S("#N")->thing, S("thispatcher"), 0, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(S("#Q")->thing, again);
    typedmess(again, S("end"), 0, nullptr);
    freeobject(again);
    freeobject(tp);
    freeobject(stage);
}

TEST_F(PatcherObjects, PcontrolReachesOnlyConnectedSubpatchers)
{
    auto *stage = static_cast<Stage *>(object_alloc(stage_class()));
    void *pc = made_in(stage, "pcontrol", "");
    ASSERT_NE(pc, nullptr);
    // a "subpatcher" is an inlet whose owner has the patcher's class
    auto *sub = static_cast<Stage *>(object_alloc(stage_class()));
    // The pcontrol's outlet gets two connections, this inlet owned by a stage and a plain sink of
    // another class. Only the first may be acted on.
    void *in = inlet_new(sub, nullptr);
    Sink *plain = make_sink(3);
    outlet_add(outlet_nth(pc, 0), in);
    outlet_add(outlet_nth(pc, 0), plain);
    typedmess(pc, S("open"), 0, nullptr);
    typedmess(pc, S("enable"), 1, Atoms("1").data());
    typedmess(pc, S("enable"), 2, Atoms("1 1").data());
    EXPECT_TRUE(log().empty()); // from the queue only
    pump();
    // The messages run in the order they were sent, and the missing second argument of "enable 1"
    // arrives as 0. A message to the sink would have added a line starting with "3:".
    EXPECT_EQ(log(), Lines({"dblclick", "setrock 1 0", "setrock 1 1"}));
    freeobject(pc);
    freeobject(plain);
    freeobject(sub);
    freeobject(stage);
}

TEST_F(PatcherObjects, TwoLoaduniqueMessagesLoadOnce)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs that overlap from writing to and deleting the same directory.
    const fs::path dir = fs::temp_directory_path() / ("kiv_pcontrol_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        // a loadbang that prints a word: one line per load
        std::ofstream f(dir / "onceonly.kivpat");
        // The patch is a chain of loadbang, trigger and print, so each load leaves one console
        // line to count. The enclosing block closes the stream, which puts the whole file on disk
        // before anything tries to load it.
        f << R"({"patcher":{"fileversion":1,"rect":[0,0,100,100],"boxes":[)"
          << R"({"box":{"id":"obj-1","kivclass":"newobj","text":"loadbang","patching_rect":[0,0,60,22]}},)"
          << R"({"box":{"id":"obj-2","kivclass":"newobj","text":"t onceonly_loaded","patching_rect":[0,40,60,22]}},)"
          << R"({"box":{"id":"obj-3","kivclass":"newobj","text":"print","patching_rect":[0,80,60,22]}}],)"
          << R"("lines":[{"patchline":{"source":["obj-1",0],"destination":["obj-2",0]}},)"
          << R"({"patchline":{"source":["obj-2",0],"destination":["obj-3",0]}}]}})";
    }
    kiv_pathrecord rec{};
    std::snprintf(rec.name, sizeof rec.name, "%s", dir.c_str());
    const short path = path_addrecord(&rec);
    ASSERT_NE(path, 0);
    // The patch is asked for by name alone, so its directory has to be on the search path first.
    ASSERT_EQ(path_addpath(path, 0, 0), 0);
    void *pc = make_object("pcontrol", "");
    kivtest::ConsoleMark mark;
    // Both requests are queued before either has run, so the second must find the patcher that the
    // first one opens instead of loading the file again.
    typedmess(pc, S("loadunique"), 1, Atoms("onceonly").data());
    typedmess(pc, S("loadunique"), 1, Atoms("onceonly").data());
    typedmess(pc, S("load"), 1, Atoms("3").data()); // not a name: nothing
    EXPECT_EQ(mark.count("onceonly_loaded"), 0); // from the queue only
    pump();
    EXPECT_EQ(mark.count("onceonly_loaded"), 1) << ::testing::PrintToString(mark.lines());
    // The unchanged count after this call shows that the open patcher was returned and no new one
    // loaded.
    void *p = nameload_unique("onceonly", 0, nullptr, 0, 1); // the same patcher answers
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(mark.count("onceonly_loaded"), 1);
    EXPECT_EQ(nameload_unique("objtest_no_such_file", 0, nullptr, 0, 0), nullptr);
    freeobject(p);
    freeobject(pc);
    // The search path is shared by the whole process, so the directory is taken off it before it
    // is deleted.
    path_removefromsearchpath(nullptr, path, 0);
    fs::remove_all(dir);
}

TEST_F(PatcherObjects, ALoadByNameHandsItsArgumentsFromTheFirst)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kiv_pcontrol_args_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        // a loadbang turned into the first two arguments, each printed
        std::ofstream f(dir / "withargs.kivpat");
        // "t #1 #2" becomes "t 4242 77" when the patch is loaded with those arguments, so the
        // loadbang prints each number once.
        f << R"({"patcher":{"fileversion":1,"rect":[0,0,100,100],"boxes":[)"
          << R"({"box":{"id":"obj-1","kivclass":"newobj","text":"loadbang","patching_rect":[0,0,60,22]}},)"
          << R"({"box":{"id":"obj-2","kivclass":"newobj","text":"t #1 #2","patching_rect":[0,40,60,22]}},)"
          << R"({"box":{"id":"obj-3","kivclass":"newobj","text":"print","patching_rect":[0,80,60,22]}}],)"
          << R"("lines":[{"patchline":{"source":["obj-1",0],"destination":["obj-2",0]}},)"
          << R"({"patchline":{"source":["obj-2",0],"destination":["obj-3",0]}},)"
          << R"({"patchline":{"source":["obj-2",1],"destination":["obj-3",0]}}]}})";
    }
    kiv_pathrecord rec{};
    std::snprintf(rec.name, sizeof rec.name, "%s", dir.c_str());
    const short path = path_addrecord(&rec);
    ASSERT_NE(path, 0);
    ASSERT_EQ(path_addpath(path, 0, 0), 0);
    kivtest::ConsoleMark mark;
    kiv_atom av[2];
    // Element 0 must fill #1. If the arguments were taken one place too late, 4242 would not be
    // printed.
    atom_setlong(&av[0], 4242);
    atom_setlong(&av[1], 77);
    void *p = nameload_unique("withargs", 2, av, 0, 0);
    ASSERT_NE(p, nullptr);
    pump();
    const std::string lines = ::testing::PrintToString(mark.lines());
    EXPECT_EQ(mark.count("4242"), 1) << lines;
    EXPECT_EQ(mark.count("77"), 1) << lines;
    freeobject(p);
    path_removefromsearchpath(nullptr, path, 0);
    fs::remove_all(dir);
}

TEST_F(PatcherObjects, KeysReachEveryKeyBoxWithLegacyModifiers)
{
    Box a("key", "");
    Box b("key", "");
    Box up("keyup", "");
    ASSERT_NE(a.x, nullptr);
    EXPECT_EQ(inlet_count(a.x), 0);
    // Renumbers the second box's sinks to 10 through 13, so that the log tells its outlets from
    // the first box's 0 through 3.
    b.sinks[0]->id = 10;
    b.sinks[1]->id = 11;
    b.sinks[2]->id = 12;
    b.sinks[3]->id = 13;
    log().clear();
    // A first argument of 0 is a key press. The 97 comes out of outlet 0 and the 65 out of outlet
    // 3, while the -1 leaves outlet 1 silent. The modifiers 0x1 and 0x4 leave outlet 2 in the
    // legacy form 0x1100, which is 4352. The keyup box logs nothing.
    keyboard_dispatch(0, 97, -1, 0x1 | 0x4, 65);
    // right to left; the later box first within each outlet
    EXPECT_EQ(log(), Lines({"13:int 65", "3:int 65", "12:int 4352", "2:int 4352", "10:int 97", "0:int 97"}));
    log().clear();
    keyboard_dispatch(0, 0, 12, 0x200, 65); // nothing at all
    EXPECT_TRUE(log().empty());
    // A first argument of 1 is a release and reaches only the keyup box. Its sinks share the ids 0
    // to 3 with the first key box, so one line per outlet shows that the key boxes stayed silent.
    // The character 0 sends nothing from outlet 0.
    keyboard_dispatch(1, 0, 12, 0x108, 65);
    EXPECT_EQ(log(), Lines({"3:int 65", "2:int 3072", "1:int 12"}));
    EXPECT_EQ(keyboard_legacymodifiers(0x2), 0x200);
    EXPECT_EQ(a.assist(2, 1), "Platform-Specific Keyboard Code of Key Pressed");
    EXPECT_EQ(up.assist(2, 3), "Platform-Independent Keyboard Code of Key Released");
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(a.x, S("(keyboard)"))), 1);
}

TEST_F(PatcherObjects, OpenedReportsByType)
{
    kiv_atom text = kivtest::atom_sym("TEXT");
    void *any = typedmess(S("#N")->thing, S("opened"), 0, nullptr);
    // The optional argument is a type filter. The box made without one reports every document,
    // this one only those of type TEXT.
    void *texts = typedmess(S("#N")->thing, S("opened"), 1, &text);
    ASSERT_NE(any, nullptr);
    ASSERT_NE(texts, nullptr);
    Sink *sa = make_sink(0), *st = make_sink(1);
    outlet_add(outlet_nth(any, 1), sa);
    outlet_add(outlet_nth(texts, 1), st);
    opened_notify("notes.json", 0, KIV_FOURCC('J', 'S', 'O', 'N'));
    EXPECT_TRUE(log().empty()); // reported from the main thread's queue
    qelem_service();
    EXPECT_EQ(log(), Lines({"0:symbol notes.json"}));
    log().clear();
    opened_notify("read.txt", 0, KIV_FOURCC('T', 'E', 'X', 'T'));
    qelem_service();
    // The box made later reports first. The JSON document above reached only the box without a
    // filter.
    EXPECT_EQ(log(), Lines({"1:symbol read.txt", "0:symbol read.txt"}));
    log().clear();
    // an editor that cannot be found is posted, and the document still reported
    kiv_atom args[2] = {kivtest::atom_sym("TEXT"), kivtest::atom_sym("objtest_no_such_editor")};
    void *edited = typedmess(S("#N")->thing, S("opened"), 2, args);
    Sink *se = make_sink(2);
    outlet_add(outlet_nth(edited, 1), se);
    {
        kivtest::ConsoleMark mark;
        // The failure to open the editor is posted inside this call, before the queue runs, so the
        // mark can end before qelem_service().
        opened_notify("more.txt", 0, KIV_FOURCC('T', 'E', 'X', 'T'));
        EXPECT_TRUE(mark.has("can't open objtest_no_such_editor"));
    }
    qelem_service();
    // One report from each of the three boxes, including the one whose editor failed.
    EXPECT_EQ(log().size(), 3u);
    for (void *x : {edited, texts, any})
        freeobject(x);
    for (Sink *s : {sa, st, se})
        freeobject(s);
}

TEST_F(PatcherObjects, OffscreenStubsOnlyReport)
{
    kivtest::ConsoleMark mark;
    EXPECT_EQ(off_new(nullptr), nullptr);
    off_free(nullptr);
    off_size(nullptr, nullptr);
    EXPECT_TRUE(mark.has("off_new: not supported"));
    EXPECT_TRUE(mark.has("off_free: not supported"));
    EXPECT_TRUE(mark.has("off_size: not supported"));
    // The creator still answers to "picture" but makes no object, so a caller gets null.
    EXPECT_EQ(typedmess(S("#N")->thing, S("picture"), 0, nullptr), nullptr);
}

TEST_F(PatcherObjects, PvarFollowsTheScriptingName)
{
    void *p = kivtest::new_patcher();
    // The box text gives the name to follow, osc, and the number of outlets, 2.
    void *pbox = newobject_sprintf(p, "@kivclass newobj @text \"pvar osc 2\"");
    ASSERT_NE(pbox, nullptr);
    void *pv = jbox_get_object(pbox);
    ASSERT_NE(pv, nullptr);
    Sink *left = make_sink(0), *right = make_sink(1);
    outlet_add(outlet_nth(pv, 0), left);
    outlet_add(outlet_nth(pv, 1), right);
    auto assist = [&](kiv_atom_long m, kiv_atom_long i) {
        char t[512] = "";
        object_method(pv, S("assist"), nullptr, reinterpret_cast<void *>(intptr_t(m)),
                      reinterpret_cast<void *>(intptr_t(i)), t);
        return std::string(t);
    };
    // No box is called osc yet. The pvar is made all the same and waits for the name.
    EXPECT_EQ(assist(1, 0), "Messages for Object osc (Disconnected)");
    // the box comes later and gets the name
    void *adder = newobject_sprintf(p, "@kivclass newobj @text \"+ 2\"");
    ASSERT_NE(adder, nullptr);
    kiv_atom three = kivtest::atom_long(3);
    log().clear();
    typedmess(pv, S("int"), 1, &three);
    EXPECT_TRUE(log().empty());
    {
        // with debugging on, the link is posted
        kivtest::ConsoleMark mark;
        // The debug switch is global, so it is on only for the one call whose posting is checked.
        registry_debug_set(1);
        object_attr_setsym(adder, S("varname"), S("osc"));
        registry_debug_set(0);
        EXPECT_TRUE(mark.has("pvar_connect osc"));
    }
    typedmess(pv, S("int"), 1, &three);
    // The 3 goes through the pvar into the "+ 2" box, and the sum 5 comes back out of the pvar's
    // own outlet 0.
    EXPECT_EQ(log(), Lines({"0:int 5"}));
    EXPECT_EQ(assist(2, 0), "Object osc (Connected) output 1 (In Use)");
    // Both pvar outlets have a sink, so "In Use" is not about what is connected below. The adder
    // has a single outlet, which leaves nothing to feed the second one.
    EXPECT_EQ(assist(2, 1), "Object osc (Connected) output 2 (Not In Use)");
    // renamed away: unlinked and the messages dropped
    object_attr_setsym(adder, S("varname"), S("lfo"));
    log().clear();
    typedmess(pv, S("int"), 1, &three);
    // A bang sent straight to the adder makes it send its result. The empty log shows that the
    // link from its outlet back to the pvar is gone too, not just the way in.
    object_method(jbox_get_object(adder), S("bang"));
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(assist(2, 0), "Object osc (Disconnected) output 1 (Not In Use)");
    // another box takes the old name
    void *other = newobject_sprintf(p, "@kivclass newobj @text \"+ 10\"");
    object_attr_setsym(other, S("varname"), S("osc"));
    typedmess(pv, S("int"), 1, &three);
    // The pvar follows the name and not the box: 3 + 10 now comes from the new holder of osc.
    EXPECT_EQ(log(), Lines({"0:int 13"}));
    // setname follows another name
    log().clear();
    Atoms lfo("lfo");
    typedmess(pv, S("setname"), 1, lfo.data());
    typedmess(pv, S("int"), 1, &three);
    // The first adder still holds the name lfo, so the answer is 3 + 2 again.
    EXPECT_EQ(log(), Lines({"0:int 5"}));
    // deleting the named box unlinks before its object goes
    jpatcher_deleteobj(p, adder);
    log().clear();
    typedmess(pv, S("int"), 1, &three);
    EXPECT_TRUE(log().empty());
    // The pvar lives until its patcher is freed, so the sinks are disconnected before they go.
    // Otherwise its outlets would still point at freed objects.
    outlet_rm(outlet_nth(pv, 0), left);
    outlet_rm(outlet_nth(pv, 1), right);
    freeobject(left);
    freeobject(right);
    freeobject(p);
}

TEST_F(PatcherObjects, PvarCountArgument)
{
    kivtest::ConsoleMark mark;
    // A lone number is taken as the outlet count. A negative one is reported and gives a box with
    // no outlets, not a failed creation.
    void *x = make_object("pvar", "-2");
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(mark.has("pvar: bad outlet count argument"));
    EXPECT_EQ(outlet_count(x), 0);
    freeobject(x);
    void *y = make_object("pvar", "3");
    EXPECT_EQ(outlet_count(y), 3);
    freeobject(y);
}

TEST_F(PatcherObjects, ScriptingThatDeletesTheCallerWaitsForTheQueue)
{
    void *p = kivtest::new_patcher();
    void *box = newobject_sprintf(p, "@kivclass newobj @text thispatcher");
    ASSERT_NE(box, nullptr);
    void *tp = jbox_get_object(box);
    object_attr_setsym(box, S("varname"), S("me"));
    void *other = newobject_sprintf(p, "@kivclass newobj @text \"+ 1\"");
    object_attr_setsym(other, S("varname"), S("other"));
    // Other work may already be pending, so the checks below compare with this count and not with
    // 0.
    const kiv_atom_long before = defer_pendingcount();
    Atoms unrelated("delete other");
    typedmess(tp, S("script"), unrelated.count(), unrelated.data());
    EXPECT_EQ(defer_pendingcount(), before); // at once, as before
    Atoms self("delete me");
    typedmess(tp, S("script"), self.count(), self.data());
    // Deleting "me" at once would free the thispatcher while its own script method is still
    // running.
    EXPECT_EQ(defer_pendingcount(), before + 1); // queued: this object is being called
    pump();
    // At most, not equal: the pump may also have run work that was pending before the test took
    // its count.
    EXPECT_LE(defer_pendingcount(), before); // and it ran
    freeobject(p);
    // a freed thispatcher leaves "#Q" unbound
    EXPECT_EQ(S("#Q")->thing, nullptr);
}

TEST_F(PatcherObjects, BgcolorReachesARealPatcherAsItsLockedColour)
{
    void *p = kivtest::new_patcher();
    void *box = newobject_sprintf(p, "@kivclass newobj @text thispatcher");
    ASSERT_NE(box, nullptr);
    Atoms colour("0.5 0.25 0. 1.");
    typedmess(jbox_get_object(box), S("bgcolor"), colour.count(), colour.data());
    kiv_jrgba c{};
    ASSERT_EQ(jpatcher_get_bgcolor(p, &c), 0);
    // The channels have different values, so a swapped order would show, and all of them are exact
    // in binary.
    EXPECT_DOUBLE_EQ(c.red, 0.5);
    EXPECT_DOUBLE_EQ(c.green, 0.25);
    EXPECT_DOUBLE_EQ(c.blue, 0.0);
    freeobject(p);
}
