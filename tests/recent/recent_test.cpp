// Recent items in a settings folder of the test's own: the lists read from
// "recentitems.txt" and written back, the submenu and its lookups, the
// arrays, and opening files by type.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_sysmenu.h>

#include "app/menus/recent.h"
#include "kernel/builtin.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "kiv_test_tempdir.h"
#include "objects/menubar_testing.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The same text gives the same symbol, so the tests can compare a returned name with S("...") by
// pointer.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

const char *kPatcher = "{ \"patcher\": { \"rect\": [10, 10, 200, 200], \"boxes\": [], \"lines\": [] } }";

// Points XDG_CONFIG_HOME at a temporary folder, replacing any value already set, so that the lists
// are read and written there and not in the user's own settings.
struct Env {
    kivtest::TempDir t{"kivrecent"};
    Env()
    {
        fs::create_directories(t.dir() + "/config/Kiv");
        setenv("XDG_CONFIG_HOME", (t.dir() + "/config").c_str(), 1);
    }
    std::string settings() const { return t.dir() + "/config/Kiv"; }
};

// One Env serves all the tests, so files written to docs by one test are still there for the next.
Env &env()
{
    static Env e; // before the kernel reads the settings folder
    return e;
}

// The environment has to be set before the kernel starts. Then both copies of the lists go, the
// one in memory and the one on disk; if either stayed, entries of an earlier test would come back.
void start()
{
    env();
    kivtest::ensure_kernel();
    recent_test_forget();
    fs::remove(env().settings() + "/recentitems.txt");
}

// The paths of the recent files in list order. The array comes from recent_getlist and is freed
// here after its names are copied.
std::vector<std::string> files()
{
    kiv_atom_long n = 0;
    kiv_atom *a = nullptr;
    recent_getlist(&n, &a);
    std::vector<std::string> out;
    for (kiv_atom_long i = 0; i < n; i++)
        out.emplace_back(atom_getsym(a + i)->name);
    sysmem_freeptr(a);
    return out;
}

// A file that can't be opened reads as an empty string.
std::string read(const std::string &file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Recent, BeforeAnyListThereIsNoneAndAFailedArrayAnswersZero)
{
    start();
    // Both outputs start with wrong values, so the call has to write them even when there is no
    // list.
    kiv_atom_long n = 5;
    kiv_atom *a = reinterpret_cast<kiv_atom *>(1);
    recent_getlist(&n, &a);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(a, nullptr);
    recent_add(); // changes nothing
    EXPECT_TRUE(files().empty());
    env().t.write("docs/a.kivpat", kPatcher);
    recent_note("a.kivpat", env().t.id("docs"), 0);
    EXPECT_EQ(files().size(), 1u);
    kivtest::ConsoleMark m;
    // One file is in the list by now, so there is something to allocate an array for. The failure
    // is switched off again right after the call, or later lists would fail too.
    recent_test_fail_arrays(1);
    n = 5;
    recent_getlist(&n, &a);
    recent_test_fail_arrays(0);
    EXPECT_EQ(n, 0); // not a count over no array
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(m.count("sysmem_newptr: unable to allocate block of size"), 1);
}

TEST(Recent, KeptListsSurviveAWriteAndAReload)
{
    start();
    const short docs = env().t.id("docs");
    // Noting one.kivpat a second time moves it to the front and adds no second entry.
    for (const char *f : {"one.kivpat", "two.kivpat", "one.kivpat"}) {
        env().t.write(std::string("docs/") + f, kPatcher);
        recent_note(f, docs, 0);
    }
    env().t.write("docs/p.kivproj", "{}");
    // The last argument picks the list: 1 is for projects, so p.kivproj doesn't show up in
    // files().
    recent_note("p.kivproj", docs, 1);
    const std::string dir = env().t.dir() + "/docs/";
    const std::vector<std::string> want = {dir + "one.kivpat", dir + "two.kivpat"};
    EXPECT_EQ(files(), want); // the latest first, each once
    // Nothing asks for a save here: recent_note has already written the file.
    const std::string text = read(env().settings() + "/recentitems.txt");
    EXPECT_NE(text.find("recentfile"), std::string::npos) << text;
    EXPECT_NE(text.find("recentproject"), std::string::npos) << text;
    // With the lists in memory dropped, the next call must rebuild them from the file in the same
    // order.
    recent_test_forget();
    EXPECT_EQ(files(), want);
    kiv_atom_long n = 0;
    kiv_atom *a = nullptr;
    recent_project_getlist(&n, &a);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(std::string(atom_getsym(a)->name), dir + "p.kivproj");
    sysmem_freeptr(a);
    // the lists are cut
    for (int i = 0; i < KIV_RECENT_MAX + 5; i++) {
        // Five more names than the list can hold are noted, on top of the two already there.
        const std::string f = "many" + std::to_string(i) + ".kivpat";
        env().t.write("docs/" + f, kPatcher);
        recent_note(f.c_str(), docs, 0);
    }
    EXPECT_EQ(files().size(), size_t(KIV_RECENT_MAX));
}

// Records what "sendrecentlist" answers.
struct Recorder {
    kiv_object ob;
};
std::vector<std::string> g_heard;
// Bound to "anything", so it gets every message that has no method of its own. Each path arrives
// as the message name, which is why s is recorded and the arguments are not.
void *heard(Recorder *, kiv_symbol *s, kiv_atom_long, kiv_atom *)
{
    g_heard.emplace_back(s->name);
    return nullptr;
}

TEST(Recent, ALineOfTheFileShowsInTheReceiversList)
{
    start();
    env().t.write("docs/line.kivpat", kPatcher);
    const std::string folder = env().t.dir() + "/docs";
    // The temporary stream closes at the end of this statement, so the line is on disk before the
    // list is asked for. The lists were forgotten in start(), so the entry can only come from this
    // file.
    std::ofstream(env().settings() + "/recentitems.txt") << "kiv recentfile line.kivpat \"" << folder << "\" 0;\n";
    // Static, so that the class is registered once even if the test is run repeatedly.
    static kiv_class *c = [] {
        kiv_class *k = class_new("recent_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(k, kmeth(heard), "anything", KIV_A_GIMME, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *r = static_cast<Recorder *>(object_alloc(c));
    // The message names its receiver by symbol, and the answers go to the object bound to that
    // symbol.
    S("recent_heard")->thing = &r->ob;
    g_heard.clear();
    kiv_atom a;
    atom_setsym(&a, S("recent_heard"));
    typedmess(S("kiv")->thing, S("sendrecentlist"), 1, &a);
    EXPECT_EQ(g_heard, std::vector<std::string>({folder + "/line.kivpat"}));
    // The symbol is unbound before the object is freed, or it would keep pointing at freed memory.
    S("recent_heard")->thing = nullptr;
    freeobject(r);
}

TEST(Recent, TheSubmenuSetsIndexesAndLookupsFindOnlyWhatItListed)
{
    start();
    const short docs = env().t.id("docs");
    // a.kivpat is noted last, so it takes index 0 and b.kivpat index 1.
    for (const char *f : {"b.kivpat", "a.kivpat"}) {
        env().t.write(std::string("docs/") + f, kPatcher);
        recent_note(f, docs, 0);
    }
    jmenu_init();
    kiv_jcommand *c = jcommand_new(S("recent_testcmd"), S("Recent"), S("recent_nobody"), nullptr, nullptr, nullptr,
                                   nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                   nullptr);
    kiv_jmenu *m = jmenu_new(S("recent_testmenu"), S("R"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
                             0, nullptr);
    recent_buildmenu(m, c, 0);
    ASSERT_EQ(jmenu_getitemcount(m), 2);
    kiv_symbol *name = nullptr;
    short path = 0;
    // Takes the command id of the submenu's first entry from the native menu; the id leads back to
    // index 0.
    const kiv_int32 first = sysmenu_cmdid_get(jmenu_getnative(m), 1);
    EXPECT_EQ(recent_index_of_id(first, 0), 0);
    ASSERT_EQ(recent_lookup_index(0, 0, &name, &path), 0);
    EXPECT_EQ(name, S("a.kivpat"));
    // a later entry is in no submenu yet: its index finds nothing
    env().t.write("docs/c.kivpat", kPatcher);
    recent_note("c.kivpat", docs, 0);
    EXPECT_NE(recent_lookup_index(2, 0, &name, &path), 0);
    EXPECT_NE(recent_lookup_index(-1, 0, &name, &path), 0);
    // An id that belongs to no entry gives -1, which the index lookup above refuses in turn.
    EXPECT_EQ(recent_index_of_id(999999, 0), -1);
    const std::string full = env().t.dir() + "/docs/c.kivpat";
    // A lookup by full path goes through the list itself, so it finds c.kivpat although no submenu
    // shows it yet.
    ASSERT_EQ(recent_lookup_name(S(full.c_str()), 0, &name, &path), 0);
    EXPECT_EQ(name, S("c.kivpat"));
    EXPECT_NE(recent_lookup_name(S("/no/such/file.kivpat"), 0, &name, &path), 0);
    freeobject(m);
}

TEST(Recent, FilesOpenByType)
{
    start();
    const short docs = env().t.id("docs");
    env().t.write("docs/x.kivlesson", "{ \"lesson\": 1 }");
    env().t.write("docs/broken.kivlesson", "not json {");
    env().t.write("docs/open.kivpat", kPatcher);
    // The type outweighs the extension: x.kivlesson opened as a project goes to "project". Type 0
    // goes nowhere, even for a real patcher.
    const struct Row {
        const char *name;
        kiv_uint32 type;
        const char *route;
    } rows[] = {
        {"x.kivlesson", KIV_TYPE_TEXT, "lesson"},
        {"x.kivlesson", KIV_FOURCC('k', 'L', 's', 'n'), "lesson"},
        {"x.kivlesson", KIV_TYPE_PROJECT, "project"},
        {"p.kivproj", KIV_TYPE_PROJECT, "project"},
        {"p.kivzip", KIV_FOURCC('k', 'Z', 'i', 'p'), "project"},
        {"c.kivc", KIV_FOURCC('k', 'i', 'v', 'c'), "collective"},
        {"c.kivc", KIV_TYPE_COLLECTIVE, "collective"},
        {"x.kivlesson", 0, ""},
        {"open.kivpat", 0, ""},
    };
    for (const Row &r : rows) {
        file_openbytype(r.name, docs, r.type);
        // The first row of type 0 follows a collective, so an empty route also shows that the last
        // one is cleared on each call.
        EXPECT_STREQ(recent_test_lastroute(), r.route) << r.name << " " << r.type;
    }
    kivtest::ConsoleMark m;
    // The name and type fit a lesson but the text isn't JSON, which must give one message.
    file_openbytype("broken.kivlesson", docs, KIV_TYPE_TEXT);
    EXPECT_EQ(m.count("lesson broken.kivlesson: can't open"), 1);
    // a patcher loads (and is noted as recent)
    file_openbytype("open.kivpat", docs, KIV_TYPE_JSON);
    EXPECT_STREQ(recent_test_lastroute(), "load");
    EXPECT_EQ(kiv_menubar_test_free_patcher("open.kivpat"), 1);
    const std::vector<std::string> f = files();
    // Stops the test on an empty list, as front() on an empty vector is undefined.
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f.front(), env().t.dir() + "/docs/open.kivpat");
}

} // namespace
