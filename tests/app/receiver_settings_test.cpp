// The receiver's settings as start-up files send them: the setters' ignored
// and stored values with the replies of their getters, the reply rule for
// bound and unbound names, the kernel's refusal of badly typed messages, the
// platform queries, the options, the overdrive lock and the handle calls.
#include "app_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_sysmem.h>

#include "app/receiver/receiver_internal.h"
#include "collectives/xpcoll.h"
#include "patcherframe/drawercontroller.h"

#include <cmath>

using namespace apptest;

namespace {

// Drives the application receiver with text messages through send() and checks the effects by
// three routes: replies to an object bound to a name, lines posted to the console, and direct
// reads of the scheduler, attribute and collective functions. Most setters and getters are covered
// by one table, whose rows send some messages and then a query. Settings outlive the test that
// changes them: TearDown writes the scheduler values, the patcher size and the event interval
// back, and several tests restore further settings themselves. Table rows run in order on this
// same state.
struct Send {
    const char *selector;
    const char *words;
};

// The sends run in order before the query, so a row can store a valid value first and then send
// one that must be ignored; the reply has to show the first. An empty list queries a value the row
// has not touched. Numbers are expected with a type word in front, as in "int 7", a symbol as its
// bare name, as in "linux".
struct Row {
    const char *name;
    std::vector<Send> sends;
    const char *query; // get-selector answering to "apptest_reply"
    const char *want;  // the reply it must give
};

// Puts fixed start values back after each test; only the timer period is saved and restored.
// Settings not named in TearDown, such as overdrive or the mixer latency, stay as the test leaves
// them.
class Settings : public Receiver {
protected:
    void TearDown() override
    {
        // the scheduler's start values again
        sched_setpollthrottle(40);
        sched_setqueuethrottle(100);
        sched_setsysqelemthrottle(1000);
        sched_setslop(25.0);
        // An interval, not a rate: 1000.0 / 30.0 is about 33.3 ms, or 30 refreshes a second. The
        // refreshrate message takes the rate instead.
        sched_setrefreshinterval(1000.0 / 30.0);
        if (period > 0)
            systimer_setperiod(period);
        // These three go through the receiver's own setters, so the values must be ones it
        // accepts; a width of 100, for one, would be ignored and the test's width would stay.
        send("setdefaultpatcherwidth", "400");
        send("setdefaultpatcherheight", "600");
        send("seteventinterval", "2");
    }
    // Read while the fixture is constructed, before the test body runs, so it holds the period
    // from before the test's own messages. A value of zero or less is not written back.
    double period = systimer_getperiod();
};

} // namespace

// The range rows come in pairs, one value just outside that must leave the earlier one in place
// and one on the edge that must be stored. Slop is set to 3, then 0.5 is ignored and the reply is
// "float 3"; the next row stores 1. The reply's type belongs to the setting and not to the atom
// sent, so the whole number 1 comes back as "float 1".
TEST_F(Settings, SettersIgnoreValuesOutsideTheirRangeAndGettersReply)
{
    // Order matters among the last rows, which share the overdrive preference. The "mac" row can
    // show that nothing was forwarded only because the "linux" row before it left the preference
    // at 0, and the "runtime 0" row leans on the same 0. Keep that state in mind when adding or
    // moving rows there.
    const std::vector<Row> rows = {
        {"poll throttle 0 is ignored", {{"setpollthrottle", "7"}, {"setpollthrottle", "0"}}, "getpollthrottle", "int 7"},
        {"poll throttle 1 is stored", {{"setpollthrottle", "1"}}, "getpollthrottle", "int 1"},
        {"queue throttle 0 is ignored", {{"setqueuethrottle", "9"}, {"setqueuethrottle", "0"}}, "getqueuethrottle",
         "int 9"},
        {"queue throttle 1 is stored", {{"setqueuethrottle", "1"}}, "getqueuethrottle", "int 1"},
        {"system-qelem throttle 0 is ignored", {{"setsysqelemthrottle", "11"}, {"setsysqelemthrottle", "0"}},
         "getsysqelemthrottle", "int 11"},
        {"system-qelem throttle 1 is stored", {{"setsysqelemthrottle", "1"}}, "getsysqelemthrottle", "int 1"},
        {"slop 0.5 is ignored", {{"setslop", "3."}, {"setslop", "0.5"}}, "getslop", "float 3"},
        {"slop 1 is stored", {{"setslop", "1"}}, "getslop", "float 1"},
        {"interval 0.5 and 25 are ignored", {{"interval", "5."}, {"interval", "0.5"}, {"interval", "25"}},
         "sendinterval", "float 5"},
        {"interval 20 is stored", {{"interval", "20"}}, "sendinterval", "float 20"},
        {"refresh rate 60", {{"refreshrate", "60"}}, "getrefreshrate", "float 60"},
        {"refresh rate 0 changes nothing", {{"refreshrate", "50"}, {"refreshrate", "0"}}, "getrefreshrate",
         "float 50"},
        {"event interval below 1 is ignored", {{"seteventinterval", "5"}, {"seteventinterval", "0"}},
         "geteventinterval", "int 5"},
        {"patcher width 100 is ignored", {{"setdefaultpatcherwidth", "300"}, {"setdefaultpatcherwidth", "100"}},
         "getdefaultpatcherwidth", "int 300"},
        {"patcher width 101 is stored", {{"setdefaultpatcherwidth", "101"}}, "getdefaultpatcherwidth", "int 101"},
        {"patcher height 101 is stored", {{"setdefaultpatcherheight", "101"}}, "getdefaultpatcherheight", "int 101"},
        {"refresh switch", {{"enablerefresh", "0"}}, "getenablerefresh", "int 0"},
        {"typing edits the selected box", {{"autoboxedit", "5"}}, "getautoboxedit_patching", "int 1"},
        {"text selected on click", {{"selecttextonclick_patching", "1"}}, "getselecttextonclick_patching", "int 1"},
        {"dialogs start in the file's folder", {{"setdlgtofilepath", "1"}}, "getsetdlgtofilepath", "int 1"},
        {"the path cache is always on", {}, "getenablepathcache", "int 1"},
        {"import font scale", {}, "getimportfontscale", "float 1"},
        {"the runtime edition", {}, "getruntime", "int 1"},
        {"version word", {}, "getversion", "int 2048"},
        {"this system", {}, "getsystem", "linux"},
        {"overdrive preference", {{"preempt", "1"}}, "checkpreempt", "int 1"},
        {"overdrive preference off", {{"preempt", "0"}}, "checkpreempt", "int 0"},
        {"setoption overdrive without a value is 0", {{"preempt", "1"}, {"setoption", "overdrive"}}, "checkpreempt",
         "int 0"},
        {"setoption with no atoms does nothing", {{"preempt", "1"}, {"setoption", ""}}, "checkpreempt", "int 1"},
        {"system windows forwards", {{"preempt", "0"}, {"system", "windows preempt 1"}}, "checkpreempt", "int 1"},
        {"system linux forwards", {{"system", "linux preempt 0"}}, "checkpreempt", "int 0"},
        {"system with another first atom does nothing", {{"system", "mac preempt 1"}}, "checkpreempt", "int 0"},
        {"runtime 0 does nothing", {{"runtime", "0 preempt 1"}}, "checkpreempt", "int 0"},
        {"runtime 1 forwards", {{"runtime", "1 preempt 1"}, {"preempt", "0"}}, "checkpreempt", "int 0"},
    };
    // Bound once for the whole table, under the name each query passes as its argument.
    Bound reply("apptest_reply");
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        for (const Send &s : r.sends)
            send(s.selector, s.words);
        // Cleared after the setters and right before the query, so the count below covers this
        // query alone and cannot be met by the reply to the row before.
        reply.clear();
        send(r.query, "apptest_reply");
        // An ASSERT, because there is no last reply to compare when none came. It leaves the test
        // at once, so the rows after a failing one are not tried.
        ASSERT_EQ(reply.log().size(), 1u);
        EXPECT_EQ(reply.last(), r.want);
    }
    // Gives "system" a single atom, which takes the place of the platform name and leaves no
    // message to forward.
    kiv_atom a = kivtest::atom_sym("apptest_reply");
    reply.clear();
    typedmess(app(), S("system"), 1, &a); // a first atom only: nothing
    EXPECT_TRUE(reply.log().empty());
}

// The text of the reply depends on the machine the test is built for, so it is pinned for x86-64
// alone; elsewhere one reply that is not empty is enough.
TEST_F(Settings, TheArchitectureIsTheMachinesOwn)
{
    Bound reply("apptest_reply");
    send("getarch", "apptest_reply");
    ASSERT_EQ(reply.log().size(), 1u);
    EXPECT_FALSE(reply.last().empty());
#if defined(__x86_64__)
    EXPECT_EQ(reply.last(), "x64");
#endif
    reply.clear();
    // "windows" is accepted although getsystem answers "linux". The first atom is dropped and the
    // rest, with the reply name, is passed on as a message of its own.
    send("system", "windows getarch apptest_reply"); // as patchers written elsewhere send it
    EXPECT_EQ(reply.log().size(), 1u);
}

TEST_F(Settings, AnUnboundNameGetsNoReplyAndNothingIsPosted)
{
    // One mark covers all six queries, so a total of one line means that the other five stayed
    // silent. getboxcolor takes a number ahead of the reply name, hence its extra 3.
    kivtest::ConsoleMark mark;
    for (const char *q : {"getpollthrottle", "getslop", "sendinterval", "getsystem", "getversion", "getboxcolor"})
        send(q, std::string(q) == "getboxcolor" ? "3 apptest_nobody" : "apptest_nobody");
    // getboxcolor posts its internal-error line and nothing else
    EXPECT_EQ(mark.lines().size(), 1u);
    EXPECT_TRUE(mark.has("box_getcolor: we need a simple way to do this."));
}

// The getter gives the inverse of what was sent: "kivinwmenu 0" reads back as 1 and "kivinwmenu 1"
// as 0. Code that calls receiver_kivinwmenu_get must not take the result for the message's
// argument.
TEST_F(Settings, ConsoleMenuFlagFollowsKivinwmenu)
{
    send("kivinwmenu", "0");
    EXPECT_EQ(receiver_kivinwmenu_get(), 1);
    send("kivinwmenu", "1");
    EXPECT_EQ(receiver_kivinwmenu_get(), 0);
}

// Too few atoms post a "missing arguments" line, atoms of the wrong kind a "bad arguments" line.
// Slop is set to 7 first so that an unchanged 7 shows the handler was not reached with the word
// "fast".
TEST_F(Settings, TypedSelectorsWithWrongAtomsAreRefusedBeforeTheHandler)
{
    send("setslop", "7");
    kivtest::ConsoleMark mark;
    send("setslop", "fast");
    EXPECT_TRUE(mark.has("bad arguments for message \"setslop\""));
    EXPECT_DOUBLE_EQ(sched_getslop(), 7.0);
    send("setpollthrottle", "");
    EXPECT_TRUE(mark.has("missing arguments for message \"setpollthrottle\""));
    // a whole number where a symbol is wanted
    send("getslop", "3");
    EXPECT_TRUE(mark.has("bad arguments for message \"getslop\""));
    // "#" symbols stand for 0 in number arguments, as in every message
    send("setslop", "#1");
    // Still 7, but for another reason than above: "#1" passes the argument check as 0, and the
    // setter then ignores 0 as it ignores 0.5.
    EXPECT_DOUBLE_EQ(sched_getslop(), 7.0);
}

// These selectors are known to the receiver, yet text cannot run them: without atoms the check
// reports missing arguments, and with the two numbers "1 2" it reports bad ones.
TEST_F(Settings, CodeOnlyAndTypedSelectorsAreNotMessages)
{
    for (const char *sel : {"notify", "lockoverdrive", "getpbs", "checkpatcherversion", "listfonts"}) {
        SCOPED_TRACE(sel);
        // Taken anew for each selector, so the count of two lines belongs to this selector alone.
        kivtest::ConsoleMark mark;
        send(sel);
        EXPECT_TRUE(mark.has(std::string("missing arguments for message \"") + sel + "\""));
        send(sel, "1 2");
        EXPECT_TRUE(mark.has(std::string("bad arguments for message \"") + sel + "\""));
        EXPECT_EQ(mark.lines().size(), 2u) << "the argument check's two lines, nothing else";
    }
    kivtest::ConsoleMark mark;
    send("loadbangsuspend", "1");
    EXPECT_FALSE(mark.lines().empty());
    kiv_atom rv;
    // The same selector that posts a complaint when sent as a message answers 0 when called from
    // code with a result atom.
    EXPECT_EQ(object_method_typed(app(), S("loadbangsuspend"), 0, nullptr, &rv), 0);
    EXPECT_EQ(atom_getlong(&rv), 0);
    // Pairs with the suspend call above, so the test leaves the two balanced. Only the type of the
    // result is checked, not its value.
    object_method_typed(app(), S("loadbangresume"), 0, nullptr, &rv);
    EXPECT_EQ(rv.type, KIV_A_LONG);
}

TEST_F(Settings, IgnoredSelectorsDoNothingButStillCheckTheirArguments)
{
    // The atoms in each row fit what the selector declares, since a misfit would post a line and
    // fail the check for silence. "stop" is listed with and without a number because both forms
    // must pass.
    const std::vector<Send> fine = {{"v2", ""},          {"hidemenubar", ""},       {"db.reset", ""},
                                    {"newjpatcher", "a 1"}, {"db.search", "x y"},    {"int", "3"},
                                    {"notypeinfo", "1"},  {"stop", ""},             {"stop", "2"},
                                    {"setkivwindowsize", "1 2 3 4"}, {"setactionpath", ""},
                                    {"fontinfomake", "x"}, {"buildcollective", "a"}, {"importfontscale", "1.5"},
                                    {"editmenustatus", ""}, {"showstylemap", "1"},   {"refgen", ""}};
    // Shared by the whole list: a failure tells that some selector posted a line, not which one.
    kivtest::ConsoleMark mark;
    for (const Send &s : fine)
        send(s.selector, s.words);
    EXPECT_TRUE(mark.lines().empty());
    send("int", "nope");
    EXPECT_TRUE(mark.has("bad arguments for message \"int\""));
    send("setkivwindowsize", "1 2");
    EXPECT_TRUE(mark.has("missing arguments for message \"setkivwindowsize\""));
}

// "debug" without an atom counts as 0 and switches debugging off. The complete list of lines is
// compared, so an extra line would fail as well.
TEST_F(Settings, DebugPostsItsState)
{
    kivtest::ConsoleMark mark;
    send("debug", "1");
    send("debug");
    EXPECT_EQ(mark.lines(), (std::vector<std::string>{"turning on debugging", "turning off debugging"}));
}

TEST_F(Settings, CrashAndDebugbreakAreRefusedWhileDebuggingIsOff)
{
    // Debugging may have been left on by an earlier test, so it is switched off first. This
    // happens before the mark is taken, which keeps its own line out of the search.
    send("debug", "0");
    kivtest::ConsoleMark mark;
    send("crash");
    send("debugbreak");
    EXPECT_TRUE(mark.has("crash: disabled while debugging is off"));
    EXPECT_TRUE(mark.has("debugbreak: disabled while debugging is off"));
    // still here
    send("setslop", "2");
    EXPECT_DOUBLE_EQ(sched_getslop(), 2.0);
}

TEST_F(Settings, NoLongerSupportedMessagesSayWhat)
{
    kivtest::ConsoleMark mark;
    send("debugrepaints", "1");
    send("coalescerepaintrectangles", "0");
    send("triggerrepaintsfrommainthread", "1");
    // The counted text is the ending the lines share; 3 is one for each message sent. The
    // selector's name stands in front of it.
    EXPECT_EQ(mark.count("message is no longer supported!"), 3);
    EXPECT_TRUE(mark.has("coalescerepaintrectangles message is no longer supported!"));
}

// "development" selects that state and another word, here "anything", goes back to "production".
// The first check relies on "production" being the state at the start. Both getters return a
// pointer through object_method: a symbol for getpbs, a C string for the separator.
TEST_F(Settings, PbsAndTheSeparatorAreCodeCalls)
{
    void *x = app();
    EXPECT_EQ(object_method(x, S("getpbs")), S("production"));
    send("setpbs", "development");
    EXPECT_EQ(object_method(x, S("getpbs")), S("development"));
    send("setpbs", "anything");
    EXPECT_EQ(object_method(x, S("getpbs")), S("production"));
    EXPECT_STREQ(static_cast<const char *>(object_method(x, S("getpattr_separator"))), "::");
}

TEST_F(Settings, TestFloatsAndDates)
{
    kivtest::ConsoleMark mark;
    send("test2floats", "1 2.5");
    send("test4floats", "1 2 3 4");
    EXPECT_EQ(mark.lines(), (std::vector<std::string>{"f1=1.000000, f2=2.500000",
                                                      "f1=1.000000, f2=2.000000, f3=3.000000, f4=4.000000"}));
    // five floats are past what the kernel's typed calls take: its error, no call
    kivtest::ConsoleMark five;
    send("test5floats", "1 2 3 4 5");
    EXPECT_EQ(five.count("test5floats: "), 1);
    EXPECT_TRUE(five.has("unknown argument combination"));
    kivtest::ConsoleMark dates;
    // The atoms are month, day and year: these two are March 1 and March 2. Read as day and month
    // they would lie 31 days, or 2678400 seconds, apart. The dates must also avoid a change of the
    // clocks, or the two midnights would not be 24 hours apart.
    send("goto", "3 1 2024");
    send("goto", "3 2 2024");
    std::vector<std::string> l = dates.lines();
    ASSERT_EQ(l.size(), 2u);
    // The posted lines are hexadecimal, hence base 16.
    const unsigned long long first = std::stoull(l[0], nullptr, 16), second = std::stoull(l[1], nullptr, 16);
    EXPECT_EQ(second - first, 86400u); // local midnights a day apart
    // March 2024 is about 3.79 thousand million seconds after the start of 1904 but only about
    // 1.71 thousand million after 1970, so this bound tells the two starting points apart.
    EXPECT_GT(first, 3'000'000'000ull); // counted from 1904
}

// Locks nest and need as many unlocks. Traced from overdrive 1: the first lock(0) gives 0, the
// second lock(0) gives 1, and after two unlocks the state is 1 again, as before the first lock.
TEST_F(Settings, OverdriveLockKeepsTheStateOfTheFirstLock)
{
    const int was = sched_getoverdrive();
    void *x = app();
    // These selectors take a plain number and not atoms, so the value itself travels in the place
    // of a pointer argument.
    auto lock = [x](kiv_atom_long s) { object_method(x, S("lockoverdrive"), reinterpret_cast<void *>(s)); };
    auto unlock = [x](kiv_atom_long s) { object_method(x, S("unlockoverdrive"), reinterpret_cast<void *>(s)); };
    sched_setoverdrive(1);
    lock(0);
    EXPECT_EQ(sched_getoverdrive(), 0) << "the first lock switches overdrive off";
    lock(0);
    EXPECT_EQ(sched_getoverdrive(), 1) << "an inner lock cannot switch it off";
    unlock(0);
    unlock(0);
    EXPECT_EQ(sched_getoverdrive(), 1) << "the last unlock restores the state of the first lock";
    // starting with overdrive off, locking on and unlocking gives off again
    sched_setoverdrive(0);
    lock(1);
    EXPECT_EQ(sched_getoverdrive(), 1);
    unlock(1);
    EXPECT_EQ(sched_getoverdrive(), 0);
    unlock(1); // not locked: nothing
    EXPECT_EQ(sched_getoverdrive(), 0);
    // TearDown does not reset overdrive, so the test restores it here, first in the scheduler and
    // then through the receiver's own message.
    sched_setoverdrive(was);
    send("preempt", std::to_string(was));
}

TEST_F(Settings, AttributesOfTheReceiver)
{
    void *x = app();
    // Matches the 2 that TearDown sends, so it also holds after tests that changed the event
    // interval.
    EXPECT_EQ(object_attr_getlong(x, S("eventinterval")), 2);
    EXPECT_EQ(object_attr_getlong(x, S("locked")), 1);
    EXPECT_EQ(object_attr_getlong(x, S("scrollbarmode")), 2);
    EXPECT_EQ(object_attr_getlong(x, S("isruntime")), 1);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(x, S("mixerlatency")), 30.0);
    EXPECT_EQ(object_attr_getsym(x, S("kivurlproxy")), S(""));
    // code sets the active window; a non-object atom reads back as null
    Bound win("apptest_window");
    object_attr_setobj(x, S("activewindow"), win.object());
    EXPECT_EQ(object_attr_getobj(x, S("activewindow")), win.object());
    object_attr_setlong(x, S("activewindow"), 5);
    EXPECT_EQ(object_attr_getobj(x, S("activewindow")), nullptr);
    // users cannot set "quitting" or "activewindow" by message; reading works
    // (code can: a quit another test committed leaves it set)
    object_attr_setlong(x, S("quitting"), 0);
    // The refusal below is proved by a value that stays 0, which means something only when it is 0
    // beforehand.
    ASSERT_EQ(object_attr_getlong(x, S("quitting")), 0);
    kivtest::ConsoleMark mark;
    send("quitting", "1");
    EXPECT_EQ(object_attr_getlong(x, S("quitting")), 0);
    EXPECT_EQ(object_attr_usercanset(x, S("quitting")), 0);
    EXPECT_EQ(object_attr_usercanset(x, S("activewindow")), 0);
    EXPECT_NE(object_attr_usercanset(x, S("mixerlatency")), 0);
    // The contrasting case: an attribute that users may set takes a message of its own name. The
    // 30 read earlier is put back afterwards, since TearDown does not do it.
    send("mixerlatency", "45.");
    EXPECT_DOUBLE_EQ(object_attr_getfloat(x, S("mixerlatency")), 45.0);
    send("mixerlatency", "30.");
    // An attribute is itself an object, so its marks are read with the same calls as the
    // receiver's attributes.
    void *a = object_attr_get(x, S("disablevirtualmidisources"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(object_attr_getlong(a, S("documented")), 1);
    EXPECT_EQ(object_attr_getlong(a, S("invisible")), 1);
    // Filled with ones so that the 0.0 checked below has to come from the attribute. The call
    // returns the number of components it read.
    double color[4] = {1, 1, 1, 1};
    EXPECT_EQ(object_attr_getdouble_array(x, S("fontpanelfontcolor"), 4, color), 4);
    EXPECT_EQ(color[0], 0.0);
}

// The patcher windows' default drawer width is the drawer controller's.
TEST_F(Settings, TheDrawerWidthIsThePatcherDrawersDefault)
{
    void *x = app();
    // Saved because TearDown does not reset this width. The test changes it once by message and
    // once from code, and each time asks the drawer controller whether the change arrived.
    const long before = drawercontroller_defaultwidth();
    EXPECT_EQ(object_attr_getlong(x, S("drawerwidth")), before);
    send("drawerwidth", "320");
    EXPECT_EQ(drawercontroller_defaultwidth(), 320);
    EXPECT_EQ(object_attr_getlong(x, S("drawerwidth")), 320);
    void *a = object_attr_get(x, S("drawerwidth"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(object_attr_getsym(a, S("label")), S("Patcher Drawer Width"));
    EXPECT_EQ(object_attr_getsym(a, S("category")), S("Drawer"));
    EXPECT_EQ(object_attr_getlong(a, S("invisible")), 1);
    object_attr_setlong(x, S("drawerwidth"), before);
    EXPECT_EQ(drawercontroller_defaultwidth(), before);
}

// A method can carry the mark as 1, carry it as 0, or have no mark, and the last two are kept
// apart here. A selector may move to another list only when its registration on the class changes
// too.
TEST_F(Settings, UndocumentedMarksOfTheMethods)
{
    kiv_class *c = app_receiver_class();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(class_getifloaded(S("nobox"), S("kiv")), c);
    const std::vector<const char *> shown = {
        "debug", "size", "preempt", "checkpreempt", "pupdate", "quit", "clean", "interval", "sendinterval",
        "getversion", "hidemenubar", "showmenubar", "kivinwmenu", "paths", "externs", "dumppathcache", "refresh",
        "sendapppath", "seteventinterval", "geteventinterval", "setslop", "getslop", "setpollthrottle",
        "getpollthrottle", "setqueuethrottle", "getqueuethrottle", "setsysqelemthrottle", "getsysqelemthrottle",
        "objectfile", "definesubstitution", "fileformat", "midi", "system", "getsystem", "getarch", "runtime",
        "getruntime", "notypeinfo", "launchbrowser", "htmlref", "refreshrate", "getrefreshrate", "enablerefresh",
        "getenablerefresh", "setdefaultpatcherwidth", "getdefaultpatcherwidth", "setdefaultpatcherheight",
        "getdefaultpatcherheight", "hidecursor", "showcursor", "openfile", "closefile", "buildcollective",
        "enablepathcache", "getenablepathcache"};
    const std::vector<const char *> hidden = {
        "lockoverdrive", "unlockoverdrive", "printproperty", "newobj_border", "makeakvd", "startkivserver",
        "stopkivserver", "handleremotesend", "refgen", "ref_generate", "defaultgen", "openrefbar",
        // by the sticky attribute
        "set", "getboxcolor", "v2", "tinge", "setoption", "within_freeobject"};
    const std::vector<const char *> none = {"dspstatus", "sendtonamed", "copysupportinfotoclipboard",
                                            "testing_dialogsuppress", "kivpat_to_kivsnip", "setcolor",
                                            "setdefaultstylecolor", "resetdefaultstyle", "savetheme", "loadtheme",
                                            "setmaxdeferredpaintrects"};
    // Returns the mark's value, -1 for a method without the mark and -2 for a selector the class
    // does not have. As no list expects -2, a missing or misspelt selector fails in whichever list
    // it stands.
    auto mark_of = [c](const char *sel) {
        void *mo = class_getmethod_object(c, S(sel));
        if (!mo)
            return -2;
        return object_attr_get(mo, S("undocumented")) ? int(object_attr_getlong(mo, S("undocumented"))) : -1;
    };
    for (const char *sel : shown)
        EXPECT_EQ(mark_of(sel), 0) << sel;
    for (const char *sel : hidden)
        EXPECT_EQ(mark_of(sel), 1) << sel;
    for (const char *sel : none)
        EXPECT_EQ(mark_of(sel), -1) << sel;
}

TEST_F(Settings, TheSystemInformationDictionary)
{
    // The dictionary is reached through the symbol it is bound to. The symbol holds a general
    // object pointer, which is why it is cast before the dictionary calls.
    kiv_object *d = S("#kiv:supportinfo")->thing;
    ASSERT_NE(d, nullptr);
    auto *dict = reinterpret_cast<kiv_dictionary *>(d);
    const char *t = nullptr;
    ASSERT_EQ(dictionary_getstring(dict, S("platform"), &t), 0);
    EXPECT_STREQ(t, "linux");
    ASSERT_EQ(dictionary_getstring(dict, S("version"), &t), 0);
    EXPECT_STREQ(t, "8.0.0");
    EXPECT_EQ(dictionary_getstring(dict, S("osversion"), &t), 0);
    // the copy to the clipboard needs the clipboard class; twice keeps one entry per key
    if (!class_getifloaded(S("nobox"), S("clipboard"))) {
        // An empty class of that name is enough here. It stays registered after the test, which is
        // why the lookup comes first.
        kiv_class *c = class_new("clipboard", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
        class_register(S("nobox"), c);
    }
    send("copysupportinfotoclipboard");
    kiv_atom_long n1 = 0, n2 = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys(dict, &n1, &keys);
    // The key list is freed with the count it came with, before the same pointer receives the
    // second list.
    dictionary_freekeys(dict, n1, keys);
    send("copysupportinfotoclipboard");
    dictionary_getkeys(dict, &n2, &keys);
    dictionary_freekeys(dict, n2, keys);
    EXPECT_EQ(n1, n2);
    EXPECT_GE(n1, 4 + 15); // the four of the start, then the settings
    kiv_atom_long v = 0;
    EXPECT_EQ(dictionary_getlong(dict, S("pollthrottle"), &v), 0);
    // Compared with the scheduler's present value rather than a fixed number, so the entry must
    // reflect the setting at the time of the copy.
    EXPECT_EQ(v, sched_getpollthrottle());
}

// Capacity is rounded up from the size: 0 and 10 both give 16, and 40 gives 64, not 48 as steps of
// 16 would. Growing within the capacity returns 0 and moves nothing.
TEST_F(Settings, HandlesGrowAndRefuseNegativeSizes)
{
    char **h = newhandle(10);
    ASSERT_NE(h, nullptr);
    // The handle is seen here as its record, whose size, capacity and data pointer the growing
    // calls update in place.
    auto *rec = reinterpret_cast<kiv_handle>(h);
    EXPECT_EQ(rec->size, 10);
    EXPECT_EQ(rec->capacity, 16);
    char *block = rec->data;
    // Exactly ten bytes without a closing zero, so the content is compared by length later on.
    std::memcpy(block, "abcdefghij", 10);
    // within the capacity only the length changes
    EXPECT_EQ(growhandle(h, 14), 0);
    EXPECT_EQ(rec->data, block);
    EXPECT_EQ(rec->size, 14);
    EXPECT_EQ(rec->capacity, 16);
    // Past the capacity the data may move, so the saved block pointer is not used after this call;
    // the content is read through the record.
    EXPECT_EQ(growhandle(h, 40), 0);
    EXPECT_EQ(rec->capacity, 64);
    EXPECT_EQ(std::memcmp(rec->data, "abcdefghij", 10), 0);
    // a negative size is refused and leaves the handle alone
    EXPECT_EQ(growhandle(h, -1), -1);
    EXPECT_EQ(rec->size, 40);
    EXPECT_EQ(growhandle(nullptr, 4), -1);
    EXPECT_EQ(newhandle(-5), nullptr);
    disposhandle(h);
    // Zero is a valid size and gives a handle with capacity, unlike a negative size, which gives
    // null.
    char **small = newhandle(0);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(reinterpret_cast<kiv_handle>(small)->capacity, 16);
    disposhandle(small);
}

// Kept as a number rather than reduced to on or off: 3 reads back as 3, and 1.9 sent as an option
// becomes 1. The test ends by setting 0 because TearDown leaves this value alone.
TEST_F(Settings, NoLoadbangDisableIsStoredAsGiven)
{
    noloadbangdisable_set(3);
    EXPECT_EQ(noloadbangdisable_get(), 3);
    send("setoption", "noloadbangdisable 0");
    EXPECT_EQ(noloadbangdisable_get(), 0);
    send("setoption", "noloadbangdisable 1.9"); // truncated
    EXPECT_EQ(noloadbangdisable_get(), 1);
    noloadbangdisable_set(0);
}

// Written through the receiver but read back from the collectives' own functions. Each switch goes
// to 1 and then to 0, which checks both directions and leaves it off for later tests.
TEST_F(Settings, TheCollectiveSwitchesAreKeptByTheCollectives)
{
    send("dumpxpcolls", "1");
    EXPECT_EQ(xpcoll_getdump(), 1);
    send("dumpxpcolls", "0");
    EXPECT_EQ(xpcoll_getdump(), 0);
    send("setoption", "cantclosetoplevelpatchers 1");
    EXPECT_EQ(xpcoll_getcantclosetoplevelpatchers(), 1);
    send("setoption", "cantclosetoplevelpatchers 0");
    EXPECT_EQ(xpcoll_getcantclosetoplevelpatchers(), 0);
}
