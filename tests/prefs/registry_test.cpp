// The preferences registry: two lifetimes in one settings folder, late
// definitions, unknown and never-restored keys, coalesced and safe writes,
// malformed files, the built-in table's rules and the Language preference.
#include "prefs_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "app/app_receiver.h"
#include "files/file_replace.h"
#include "patcher/templates/templates.h"
#include "settings/translation_internal.h"

#include <atomic>
#include <cstring>

using namespace prefstest;

namespace {

// Numbers of "written" and "read" events since a test last set them to 0. They are global because
// the listener is a plain function without a context argument.
std::atomic<int> g_written{0};
std::atomic<int> g_read{0};

// Event 1 is a finished read and event 2 a finished write; other events are ignored.
void count_events(kiv_atom_long event, short)
{
    if (event == 1)
        g_read++;
    else if (event == 2)
        g_written++;
}


// Each test begins with the start values, no queued work and both counters at 0. The registry
// belongs to the process, so a test that changes a value often puts it back at its end.
class Registry : public PrefsTest {
protected:
    void SetUp() override
    {
        PrefsTest::SetUp();
        // The listener is added once per process and stays. Adding it for every test could count
        // one event several times.
        static bool listening = false;
        if (!listening)
            preferences_addlistener(count_events);
        listening = true;
        preferences_setinitialvalues();
        // Setting the start values may queue a write. It has to run before the counters are
        // cleared, or its event would be counted in the test.
        drain();
        g_written = 0;
        g_read = 0;
    }
    void TearDown() override
    {
        // Must precede the base tear-down: the shutdown writes the preferences, and the
        // environment has to point at the test's folder until then.
        preferences_shutdown(); // the watcher goes; the next test makes its own
        PrefsTest::TearDown();
    }
    static kiv_atom_long saved_long(kiv_dictionary *d, const char *key)
    {
        // A missing key leaves this value in place, so a failed check shows -12345 and not a
        // believable 0.
        kiv_atom_long v = -12345;
        dictionary_getlong(d, S(key), &v);
        return v;
    }
    // True only if the attribute's description holds exactly one atom equal to value. A missing
    // attribute or description gives false, so a check for 0 does not pass merely because nothing
    // is there.
    static bool attr_has(const char *name, const char *what, kiv_atom_long value)
    {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (object_attr_attr_getvalueof(app_receiver_get(), S(name), S(what), &ac, &av) != 0)
            return false;
        bool same = ac == 1 && atom_getlong(av) == value;
        sysmem_freeptr(av);
        return same;
    }
};

int g_late_calls = 0;
kiv_atom_long g_late_value = 0;

// A setter that only records its calls. It stores -1 when it gets no atoms, which tells an empty
// call from a saved 0.
kiv_err late_set(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    g_late_calls++;
    g_late_value = ac > 0 ? atom_getlong(av) : -1;
    return 0;
}

TEST_F(Registry, TwoLifetimesInOneSettingsFolder)
{
    // first lifetime: no file; shutdown writes every saved preference
    preferences_read();
    // The read event is sent even though there is no file yet.
    EXPECT_EQ(g_read.load(), 1);
    preferences_shutdown();
    kiv_dictionary *whole = nullptr;
    kiv_dictionary *d = saved(&whole);
    ASSERT_NE(d, nullptr) << read("kivpreferences.kivpref");
    EXPECT_EQ(saved_long(d, "wiggletime"), 350);
    EXPECT_EQ(saved_long(d, "export_dpi"), 96);
    kiv_symbol *engine = nullptr;
    EXPECT_EQ(dictionary_getsym(d, S("videoengine"), &engine), 0);
    EXPECT_EQ(engine, S("movrix"));
    EXPECT_FALSE(dictionary_hasentry(d, S("vstscan"))); // not saved
    object_free(whole);

    // the file as a user left it: changed values, an unknown key, the four
    // never-restored keys and two receiver settings that are no preferences
    write("kivpreferences.kivpref",
          "{\"preferences\":{\"wiggletime\":500,\"export_dpi\":150,\"kivtest_unknown\":\"kept\","
          "\"kivtest_late\":7,\"fallback_fontname\":\"Lato\",\"objectpalette_bgcolor\":[1,0,0,1],"
          "\"setmixerasyncmode\":1,\"politeautocompletion\":1,\"quitting\":1,\"locked\":0}}");
    void *x = app_receiver_get();
    // Taken before the read, since the file holds 0 for this receiver setting and must not change
    // it.
    kiv_atom_long locked = object_attr_getlong(x, S("locked"));
    // Puts wiggletime back to 350 and export_dpi to 96, so the 500 and 150 below can come only
    // from the file.
    preferences_setinitialvalues();
    preferences_read(); // second lifetime
    EXPECT_EQ(preferences_getlong(S("wiggletime")), 500);
    EXPECT_EQ(preferences_getlong(S("export_dpi")), 150);
    EXPECT_EQ(preferences_getsym(S("kivtest_unknown")), S("kept"));
    // An unknown key becomes a hidden preference. That keeps its value for the next write, as the
    // check after the second shutdown shows.
    EXPECT_TRUE(attr_has("kivtest_unknown", "invisible", 1));
    EXPECT_EQ(object_attr_getlong(x, S("quitting")), 0);
    EXPECT_EQ(object_attr_getlong(x, S("locked")), locked);
    kiv_class *c = app_receiver_class();
    // A null attribute shows that these four keys were skipped altogether and not taken in as
    // unknown ones like kivtest_unknown.
    for (const char *k : {"fallback_fontname", "objectpalette_bgcolor", "setmixerasyncmode", "politeautocompletion"})
        EXPECT_EQ(class_attr_get(c, S(k)), nullptr) << k;
    kiv_atom a;
    ASSERT_EQ(preferences_getatomforkey(S("wiggletime"), &a), 0);
    EXPECT_EQ(atom_getlong(&a), 500);
    preferences_setlong(S("wiggletime"), 20);
    ASSERT_EQ(preferences_getatomforkey(S("wiggletime"), &a), 0);
    // preferences_getatomforkey answers from what the file held when it was read. Setting the live
    // value to 20 therefore leaves it at 500, while the shutdown below writes 20.
    EXPECT_EQ(atom_getlong(&a), 500); // the start-up value

    // a module defining its preference late gets the saved value once
    g_late_calls = 0;
    // The file's "kivtest_late":7 was read before anything defined that key. The definition hands
    // the 7 to the new setter, once, before it returns.
    ASSERT_NE(preferences_define("kivtest_late", "long", "Late", nullptr, "Tests", 0, nullptr, reinterpret_cast<kiv_method>(late_set), 0),
              nullptr);
    EXPECT_EQ(g_late_calls, 1);
    EXPECT_EQ(g_late_value, 7);

    preferences_shutdown();
    d = saved(&whole);
    ASSERT_NE(d, nullptr);
    const char *kept = nullptr;
    EXPECT_EQ(dictionary_getstring(d, S("kivtest_unknown"), &kept), 0);
    // The string is used before whole is freed, because it was obtained from inside that
    // dictionary.
    EXPECT_STREQ(kept ? kept : "", "kept");
    EXPECT_EQ(saved_long(d, "wiggletime"), 20);
    EXPECT_FALSE(dictionary_hasentry(d, S("quitting")));
    object_free(whole);
    preferences_setinitialvalues();
}

TEST_F(Registry, ChangesOfASavedOptionCoalesceIntoOneWrite)
{
    preferences_read();
    drain();
    // Cleared after the drain, so writes queued by the read are not taken for those of the loop.
    g_written = 0;
    // The value differs from one store to the next, so one write cannot be explained by repeated
    // equal values. The last one, 1, is what remains.
    for (int v : {1, 0, 1})
        preferences_setlong(S("segpatchcords"), v);
    drain();
    EXPECT_EQ(g_written.load(), 1);
    EXPECT_EQ(preferences_getchar(S("segpatchcords")), 1);
    g_written = 0;
    preferences_setsym(S("vstscan"), S("inscan")); // not saved
    drain();
    EXPECT_EQ(g_written.load(), 0);
    // Back to 0 for later tests; the drain runs the write this queues.
    preferences_setlong(S("segpatchcords"), 0);
    drain();
}

TEST_F(Registry, AFailedWriteKeepsTheOldFileAndSendsNoEvent)
{
    preferences_read();
    // Creates the old file that the failing writes must leave alone.
    ASSERT_EQ(preferences_write(), 0);
    // Tries a failure while the new text is written and one at the final rename; the old file has
    // to survive both.
    for (kiv_replace_stage stage : {KIV_REPLACE_WRITE, KIV_REPLACE_RENAME}) {
        // In the second pass this runs the write queued by setting wiggletime back to 350. Left
        // pending, it could change the file or the counter during the checks.
        drain();
        const std::string before = read("kivpreferences.kivpref");
        ASSERT_FALSE(before.empty());
        g_written = 0;
        kivtest::ConsoleMark mark;
        // The new text would hold 999 and so differ from before; a write that went through could
        // not pass unnoticed.
        preferences_setlong(S("wiggletime"), 999);
        file_replace_test_fail_next(stage);
        EXPECT_NE(preferences_write(), 0);
        EXPECT_EQ(read("kivpreferences.kivpref"), before);
        EXPECT_TRUE(mark.has("writing kivpreferences.kivpref"));
        EXPECT_EQ(g_written.load(), 0);
        // Withdraws the failure, so the next pass can write again.
        file_replace_test_fail_next(KIV_REPLACE_DONE);
        preferences_setlong(S("wiggletime"), 350);
    }
    preferences_setinitialvalues();
}

TEST_F(Registry, AMalformedFileIsKeptAsBadAndStartValuesApply)
{
    write("kivpreferences.kivpref", "{\"preferences\": {\"wiggletime\": 12,");
    // 77 is neither the start value 350 nor the 12 in the damaged text. Reading back 350 shows
    // that the start values were applied again and nothing was taken from the file.
    preferences_setlong(S("wiggletime"), 77);
    kivtest::ConsoleMark mark;
    preferences_read();
    EXPECT_TRUE(fs::exists(settings() / "kivpreferences.kivpref.bad"));
    EXPECT_FALSE(fs::exists(settings() / "kivpreferences.kivpref"));
    EXPECT_TRUE(mark.has("kivpreferences.kivpref.bad"));
    EXPECT_EQ(preferences_getlong(S("wiggletime")), 350);
    kiv_atom a;
    // With no readable file there are no start-up atoms to give, even for a preference that
    // exists.
    EXPECT_NE(preferences_getatomforkey(S("wiggletime"), &a), 0);
}

TEST_F(Registry, TheEarlyReadTakesOnlyHighDpi)
{
    // The setting belongs to the process, so the old value is kept and put back at the end.
    int before = jgraphics_get_highdpi();
    write("kivpreferences.kivpref", "{\"preferences\":{\"highdpirendering\":1,\"wiggletime\":40}}");
    jgraphics_set_highdpi(0);
    preferences_readearly();
    EXPECT_EQ(jgraphics_get_highdpi(), 1);
    // The file says 40, but the early read leaves this key for preferences_read.
    EXPECT_EQ(preferences_getlong(S("wiggletime")), 350);
    jgraphics_set_highdpi(before);
}

TEST_F(Registry, OptionDefinitionsCarryTheirDescriptions)
{
    // Static because the option keeps using this address after the test has ended. The checks
    // below go both ways: setting the preference changes var, and changing var changes what the
    // preference reads.
    static char var = 0;
    ASSERT_NE(preferences_defineoption("kivtest_option", "Test Option", "Tests", &var, nullptr, 1), nullptr);
    EXPECT_TRUE(attr_has("kivtest_option", "invisible", 1));
    EXPECT_TRUE(attr_has("kivtest_option", "save", 1));
    preferences_setlong(S("kivtest_option"), 1);
    EXPECT_EQ(var, 1);
    var = 0;
    EXPECT_EQ(preferences_getchar(S("kivtest_option")), 0);
    // Defining the same name again updates the existing preference: the last argument, now 0,
    // makes it visible.
    preferences_defineoption("kivtest_option", "Test Option", "Tests", &var, nullptr, 0);
    EXPECT_TRUE(attr_has("kivtest_option", "invisible", 0));
    ASSERT_NE(preferences_define("kivtest_nosave", "long", "No Save", nullptr, "Tests", 0, nullptr, nullptr, 2),
              nullptr);
    // The last argument 2 in the definition above leaves out the "save" description completely; it
    // is not merely set to 0.
    EXPECT_EQ(object_attr_attr_get(app_receiver_get(), S("kivtest_nosave"), S("save")), nullptr);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof(app_receiver_get(), S("export_dpi"), S("enumvals"), &ac, &av), 0);
    EXPECT_EQ(ac, 4);
    sysmem_freeptr(av);
}

// Uses no fixture, so no start values are set first. Numbers come back as 0 and a symbol as a null
// pointer, not as the empty symbol, so callers must check it.
TEST(PreferencesBeforeTheReceiver, GetOperationsOnAMissingPreferenceGiveNothing)
{
    kivtest::ensure_kernel();
    EXPECT_EQ(preferences_getchar(S("kivtest_never_defined")), 0);
    EXPECT_EQ(preferences_getsym(S("kivtest_never_defined")), nullptr);
    EXPECT_EQ(preferences_getfloat(S("kivtest_never_defined")), 0.0f);
}

// The built-in table's edge rules, as (key, value set, value read back).
TEST_F(Registry, BuiltInTableRules)
{
    struct Case {
        const char *key;
        double set;
        double expect;
    } cases[] = {
        {"setinterval", 0.25, 1.0},     {"setinterval", 3.0, 3.0},   {"seteventinterval", 0, 1},
        {"seteventinterval", 5, 5},     {"setslop", 10, 10},         {"setslop", -1, 10},
        {"setslop", 0, 0},              {"setpollthrottle", 7, 7},   {"setpollthrottle", -1, 7},
        {"setpollthrottle", 0, 0},      {"setqueuethrottle", -5, -5}, {"setqueuethrottle", -1, -5},
        {"setsysqelemthrottle", 0, 0},  {"refreshrate", 16.5, 16.5}, {"wheelzoomfactor", 80, 80},
    };
    // The rows run in order and build on each other, because a refused value leaves the one before
    // it. For setslop, 10 is stored, -1 is refused and reads 10, then 0 is accepted. setinterval
    // instead raises 0.25 to its minimum of 1.
    for (const Case &k : cases) {
        kiv_atom a;
        atom_setfloat(&a, k.set);
        // Throttles and the event interval are set with a long atom, the other keys with a float
        // one.
        if (std::string(k.key).find("throttle") != std::string::npos || !std::strcmp(k.key, "seteventinterval"))
            atom_setlong(&a, kiv_atom_long(k.set));
        preferences_setatoms(S(k.key), 1, &a);
        EXPECT_DOUBLE_EQ(preferences_getfloat(S(k.key)), k.expect) << k.key << " " << k.set;
    }
    // the scheduler never runs with a throttle below 1, and qelems still run
    EXPECT_GE(sched_getqueuethrottle(), 1);
    EXPECT_GE(sched_getpollthrottle(), 1);
    EXPECT_GE(sched_getsysqelemthrottle(), 1);
    // Static so that the lambda needs no capture and can be passed as a plain function pointer. It
    // is set to 0 separately because a static is initialised only once.
    static int ran = 0;
    ran = 0;
    kiv_qelem *q = qelem_new(nullptr, [](void *) { ran++; });
    qelem_set(q);
    drain();
    EXPECT_EQ(ran, 1);
    qelem_free(q);
    // back to the start values
    for (const char *k : {"setpollthrottle", "setqueuethrottle", "setsysqelemthrottle"}) {
        kiv_atom a;
        atom_setlong(&a, !std::strcmp(k, "setpollthrottle") ? 40 : !std::strcmp(k, "setqueuethrottle") ? 100 : 1000);
        preferences_setatoms(S(k), 1, &a);
    }
    // The lambda returns a static atom, so the pointer is still valid while the preference is set
    // to 25.
    preferences_setatoms(S("setslop"), 1, [] {
        static kiv_atom a;
        atom_setfloat(&a, 25.0);
        return &a;
    }());
    systimer_setperiod(1.0);
}

TEST(InterfaceFonts, WeightAndSlantPickTheName)
{
    // Both numbers act as switches: weight 1 picks Heavy, slant 1 picks Italic, and with both the
    // name has the two words in that order.
    struct Case {
        int weight, slant;
        const char *name;
    } cases[] = {{0, 0, "Lato Regular"}, {1, 0, "Lato Heavy"}, {0, 1, "Lato Italic"}, {1, 1, "Lato Heavy Italic"}};
    for (const Case &c : cases)
        EXPECT_EQ(default_fontname_choice(c.weight, c.slant), S(c.name)) << c.weight << c.slant;
    EXPECT_EQ(default_fontname_syms(), S("Lato Regular"));
}

TEST_F(Registry, ProxyNameIsKeptThroughTheReceiver)
{
    preferences_setsym(S("kivurlproxyname"), S("http://proxy.invalid:8080"));
    // The preference and the receiver's attribute have different names but share one value, so a
    // store through the first is seen through the second.
    EXPECT_EQ(object_attr_getsym(app_receiver_get(), S("kivurlproxy")), S("http://proxy.invalid:8080"));
    EXPECT_EQ(preferences_getsym(S("kivurlproxyname")), S("http://proxy.invalid:8080"));
    // Clears the proxy, so that later tests in this process do not run with one.
    preferences_setsym(S("kivurlproxyname"), S(""));
}

TEST_F(Registry, LanguageChoiceWaitsForTheReadEvent)
{
    translation_reset();
    translation_start({"", settings().string(), ""});
    // The early read defines the translation preference with its list of languages but does not
    // end the start phase.
    preferences_readearly();
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof(app_receiver_get(), S("translation"), S("enumvals"), &ac, &av), 0);
    EXPECT_GE(ac, 1);
    sysmem_freeptr(av);
    EXPECT_TRUE(attr_has("translation", "basic", 1));
    EXPECT_TRUE(translation_isstarting());
    // During the start phase a choice is taken without writing a file. The same choice after the
    // read event does write it, so the event and not the value makes the difference.
    preferences_setsym(S("translation"), S(""));
    EXPECT_FALSE(fs::exists(settings() / "translation2.kivpref"));
    preferences_read(); // the "read" event ends the start
    EXPECT_FALSE(translation_isstarting());
    preferences_setsym(S("translation"), S(""));
    EXPECT_TRUE(fs::exists(settings() / "translation2.kivpref"));
    // The translation state is shared by the process and points into this test's folder, which is
    // about to go.
    translation_reset();
}

} // namespace

// A default set for another name space only: the preference reads as the
// empty symbol and the preferences file is written with it.
TEST_F(Registry, ADefaultTemplateOfAnotherNameSpaceWritesAnEmptyPreference)
{
    preferences_read();
    // Sets a default for "dsp" only, so the preference has no name to report and reads as the
    // empty symbol, not null.
    template_setdefault(S("drums"), S("dsp"));
    EXPECT_EQ(preferences_getsym(S("default_template")), S(""));
    ASSERT_EQ(preferences_write(), 0);
    const std::string text = read("kivpreferences.kivpref");
    // The key is written even though its value is empty.
    EXPECT_NE(text.find("default_template"), std::string::npos);
    // Leaves a default set for later tests that does not name the "dsp" one.
    template_setdefault(S("<none>"), S("box"));
}
