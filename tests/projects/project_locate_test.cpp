// Finding files through projects: the project that owns the current call,
// the look-up of a file by name for a project, an item's own file, and the
// lower rooms' look-ups that go through the project.
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_external.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_jsvg.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "boxes/jdrag.h"
#include "kernel/builtin.h"
#include "kiv_test_patcher.h"
#include "project_test_util.h"

using projtest::Project;
using projtest::TempDir;

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The test classes: "time" and "trq_usurp" answer "getowner"; the video
// object answers "class_torrel"; "locatetest_thing" is any object in a
// patcher.
struct Thing {
    kiv_object ob;
    void *owner;
};

void *thing_getowner(Thing *x)
{
    return x->owner;
}

void *thing_torrel(Thing *)
{
    return reinterpret_cast<void *>(1);
}

kiv_class *make_class(const char *name, bool owner, bool torrel)
{
    kiv_class *c = class_findbyname(S("nobox"), S(name));
    if (c)
        return c;
    c = class_new(name, nullptr, nullptr, sizeof(Thing), nullptr, 0);
    if (owner)
        class_addmethod(c, kmeth(thing_getowner), "getowner", KIV_A_CANT, 0);
    if (torrel)
        class_addmethod(c, kmeth(thing_torrel), "class_torrel", KIV_A_CANT, 0);
    class_register(S("nobox"), c);
    return c;
}

Thing *new_thing(const char *cls, void *patcher, void *owner = nullptr)
{
    kiv_class *c = make_class(cls, !std::strcmp(cls, "time") || !std::strcmp(cls, "trq_usurp"),
                              !std::strcmp(cls, "locatetest_video"));
    auto *t = static_cast<Thing *>(object_alloc(c));
    t->owner = owner;
    if (patcher)
        object_obex_storeflags(t, S("#P"), patcher, 2);
    return t;
}

// The context project while a context of that kind names o.
void *context_project_with(kiv_uint32 kind, void *o)
{
    eventcontext_begin(kind, 0, 0, o);
    void *p = project_getcontextproject();
    eventcontext_end();
    return p;
}

} // namespace

TEST(ContextProject, FoundFromTheEventContexts)
{
    Project pr("Ctx", 0);
    ASSERT_NE(pr.x, nullptr);
    void *top = kivtest::new_patcher();
    void *sub = kivtest::new_patcher(top);
    void *top2 = kivtest::new_patcher();
    void *plain = kivtest::new_patcher();
    ASSERT_EQ(jpatcher_get_toppatcher(sub), top);
    object_attr_setobj(top, S("project"), pr.x);
    object_obex_storeflags(top2, S("project"), pr.x, 2);
    Thing *inner = new_thing("locatetest_thing", sub);
    Thing *inext = new_thing("locatetest_thing", top2);
    Thing *loose = new_thing("locatetest_thing", plain);
    Thing *timer = new_thing("time", nullptr, inner);
    Thing *usurp = new_thing("trq_usurp", nullptr, inext);
    Thing *video = new_thing("locatetest_video", nullptr);
    object_obex_storeflags(video, S("kivwrapper"), inner, 2);
    Thing *video_nowrap = new_thing("locatetest_video", nullptr);

    struct Case {
        const char *what;
        kiv_uint32 kind;
        void *object;
        void *want;
    } cases[] = {
        {"a subpatcher's object, through the top patcher's attribute", KIV_EVENTCONTEXT_UI, inner, pr.x},
        {"through the top patcher's extension", KIV_EVENTCONTEXT_UI, inext, pr.x},
        {"the project itself", KIV_EVENTCONTEXT_UI, pr.x, pr.x},
        {"a time object in a scheduler context", KIV_EVENTCONTEXT_SCHEDULER, timer, pr.x},
        {"a time object elsewhere is not replaced", KIV_EVENTCONTEXT_UI, timer, nullptr},
        {"a usurper in a queue context", KIV_EVENTCONTEXT_QUEUE, usurp, pr.x},
        {"a usurper elsewhere is not replaced", KIV_EVENTCONTEXT_SCHEDULER, usurp, nullptr},
        {"a video object through its wrapper", KIV_EVENTCONTEXT_UI, video, pr.x},
        {"a video object with no wrapper", KIV_EVENTCONTEXT_UI, video_nowrap, nullptr},
        {"a patcher of no project", KIV_EVENTCONTEXT_UI, loose, nullptr},
        {"a context without an object", KIV_EVENTCONTEXT_UI, nullptr, nullptr},
    };
    ASSERT_EQ(project_getcontextproject(), nullptr) << "no context";
    for (const Case &c : cases)
        EXPECT_EQ(context_project_with(c.kind, c.object), c.want) << c.what;

    // the top patcher carries over to an outer context without an object
    eventcontext_begin(KIV_EVENTCONTEXT_UI, 0, 0, nullptr);
    eventcontext_begin(KIV_EVENTCONTEXT_UI, 0, 0, loose);
    EXPECT_EQ(project_getcontextproject(), nullptr);
    eventcontext_end();
    eventcontext_end();

    for (void *o : {static_cast<void *>(inner), static_cast<void *>(inext), static_cast<void *>(loose),
                    static_cast<void *>(timer), static_cast<void *>(usurp), static_cast<void *>(video),
                    static_cast<void *>(video_nowrap)})
        object_free(o);
    object_attr_setobj(top, S("project"), nullptr);
    object_obex_chuck(top2, S("project"));
    for (void *p : {sub, top, top2, plain})
        freeobject(p);
}

// A context whose object was freed is skipped (an object made at the same
// address is not taken for it), and the walk goes on outwards.
TEST(ContextProject, AFreedContextObjectIsSkipped)
{
    Project pr("Freed", 0);
    void *top = kivtest::new_patcher();
    void *plain = kivtest::new_patcher();
    object_attr_setobj(top, S("project"), pr.x);
    Thing *outer = new_thing("locatetest_thing", top);
    Thing *gone = new_thing("locatetest_thing", plain);

    eventcontext_begin(KIV_EVENTCONTEXT_UI, 0, 0, gone);
    kiv_eventcontext *c = eventcontext_get();
    object_free(gone);
    // a new object in the project's patcher at the address the context
    // names (set by hand, as reuse of the freed block would): its serial
    // differs, so it is not taken for the freed one
    Thing *reused = new_thing("locatetest_thing", top);
    c->object = reused;
    EXPECT_EQ(project_getcontextproject(), nullptr);
    eventcontext_end();

    eventcontext_begin(KIV_EVENTCONTEXT_UI, 0, 0, outer);
    Thing *gone2 = new_thing("locatetest_thing", plain);
    eventcontext_begin(KIV_EVENTCONTEXT_UI, 0, 0, gone2);
    object_free(gone2);
    EXPECT_EQ(project_getcontextproject(), pr.x) << "the outer context answers";
    eventcontext_end();
    eventcontext_end();

    object_free(reused);
    object_free(outer);
    object_attr_setobj(top, S("project"), nullptr);
    freeobject(plain);
    freeobject(top);
}

namespace {

// A project over a folder of its own whose files its path cache holds, a
// global folder on the search path, and a loose document folder.
struct Folders {
    TempDir t;
    short projfolder, global, loose;
    Project pr;
    kiv_pathcache *cache;
    Folders()
        : projfolder(t.id("proj")), global(t.id("global")), loose(t.id("loose")), pr("Loc", t.id("proj"))
    {
        for (const char *f : {"g.txt", "it.txt", "x.kivpat", "h.kivhelp", "bare.json", "done.json.kivpat"})
            t.write(std::string("proj/") + f, "{}");
        for (const char *f : {"g.txt", "it.txt", "onlyglobal.txt"})
            t.write(std::string("global/") + f, "global");
        t.write("loose/d.txt", "loose");
        t.write("besideproj/d.txt", "loose");
        t.write("besideproj/other.kivproj", "{}");
        t.write("roots/inside/d.txt", "loose");
        // the cache the project made holds none of the files written since
        pathcache_fast_free(static_cast<kiv_pathcache *>(pr.x->pathcache));
        cache = pathcache_fast_new();
        pathcache_fast_add(cache, projfolder, 0);
        pr.x->pathcache = cache;
        path_clearsearchpath();
        path_addpath(global, 0, 0);
        path_setdefault(0, 0);
    }
    ~Folders()
    {
        path_clearsearchpath();
        path_setdefault(0, 0);
        path_setprojectroots(0, 0);
    }
};

constexpr kiv_uint32 kJson = KIV_TYPE_JSON;

// The last symbol of the last message a sink received.
struct Sink {
    kiv_object ob;
    kiv_symbol *last;
};

void *sink_anything(Sink *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    x->last = ac > 0 ? atom_getsym(av + ac - 1) : nullptr;
    return nullptr;
}

// The project the event reporter names while a context names o.
kiv_symbol *reported_project(void *o)
{
    static kiv_class *sc = [] {
        kiv_class *c = class_new("locatetest_sink", nullptr, nullptr, sizeof(Sink), nullptr, 0);
        class_addmethod(c, kmeth(sink_anything), "anything", KIV_A_GIMME, 0);
        class_register(S("nobox"), c);
        return c;
    }();
    kiv_class *rc = class_findbyname(S("box"), S("eventreporter"));
    if (!rc)
        return nullptr;
    using ctor = void *(*)(kiv_symbol *, kiv_atom_long, kiv_atom *);
    void *rep = reinterpret_cast<ctor>(rc->c_newmess.m_fun)(S("eventreporter"), 0, nullptr);
    auto *sink = static_cast<Sink *>(object_alloc(sc));
    sink->last = nullptr;
    outlet_add(outlet_nth(rep, 0), sink);
    eventcontext_begin(KIV_EVENTCONTEXT_UI, 0, 0, o);
    typedmess(rep, S("bang"), 0, nullptr);
    eventcontext_end();
    kiv_symbol *r = sink->last;
    freeobject(rep);
    object_free(sink);
    return r;
}

} // namespace

TEST(ProjectLocate, TheTableOfLookUps)
{
    Folders s;
    project_item *it = projtest::add(s.pr.x, "it.txt", "textfile", 1, 0, s.projfolder);
    ASSERT_NE(it, nullptr);
    const std::string fullname = s.t.dir() + "/global/g.txt";
    struct Case {
        const char *what;
        const char *name;
        bool typed;
        int local_in; // -1: no local_inout
        kiv_int32 flags;
        short setdefault;
        kiv_err want;
        const char *wantname;
        short wantpath;
        int wantlocal;
    } cases[] = {
        {"global wanted skips the project's copy", "g.txt", false, 0, 0, 0, 0, "g.txt", s.global, 0},
        {"any version: the project's copy", "g.txt", false, 1, 0, 0, 0, "g.txt", s.projfolder, 1},
        {"no local flag: the project's copy", "g.txt", false, -1, 0, 0, 0, "g.txt", s.projfolder, -1},
        {"project first: an item with a folder at once", "it.txt", false, 1, 1, 0, 0, "it.txt", s.projfolder, 1},
        {"project first: the search path next", "onlyglobal.txt", false, 1, 1, 0, 0, "onlyglobal.txt", s.global, 0},
        {"x.pat finds x.kivpat", "x.pat", true, 1, 0, 0, 0, "x.kivpat", s.projfolder, 1},
        {".help finds .kivhelp", "h.help", true, 1, 0, 0, 0, "h.kivhelp", s.projfolder, 1},
        {"a bare name takes the kind's suffixes", "bare", true, 1, 0, 0, 0, "bare.json", s.projfolder, 1},
        {"a name with a wanted suffix is not completed", "done.json", true, 1, 0, 0, -1, "done.json", 0, -2},
        {"the search path after the project", "onlyglobal.txt", false, 1, 0, 0, 0, "onlyglobal.txt", s.global, 0},
        {"the default folder, reported local", "d.txt", false, 1, 0, s.loose, 0, "d.txt", s.loose, 1},
        {"project first: the default folder too", "d.txt", false, 1, 1, s.loose, 0, "d.txt", s.loose, 1},
        {"no default folder beside a project file", "d.txt", false, 1, 0, s.t.id("besideproj"), -1, "d.txt", 0,
         -2},
        {"nothing found restores the name", "nothing.pat", true, 1, 0, 0, -1, "nothing.pat", 0, -2},
        {"a full name is searched as it is", fullname.c_str(), false, 1, 0, 0, 0, "g.txt",
         s.global, 0},
    };
    for (const Case &c : cases) {
        path_setdefault(c.setdefault, 0);
        char name[KIV_FILENAME_MAX];
        std::snprintf(name, sizeof name, "%s", c.name);
        short path = 0;
        kiv_uint32 type = 0;
        kiv_int32 local = c.local_in;
        kiv_err e = project_locatefile_extended(s.pr.x, name, &path, &type, c.typed ? &kJson : nullptr,
                                                c.typed ? 1 : 0, c.local_in < 0 ? nullptr : &local, c.flags);
        EXPECT_EQ(e, c.want) << c.what;
        EXPECT_STREQ(name, c.wantname) << c.what;
        if (c.want == 0) {
            EXPECT_EQ(path, c.wantpath) << c.what;
            if (c.wantlocal >= 0) {
                EXPECT_EQ(local, c.wantlocal) << c.what;
            }
        } else {
            EXPECT_EQ(local, c.local_in) << c.what << ": the local flag is left alone";
        }
    }
    // inside the default projects folder there is no fall-back either
    path_setprojectroots(s.t.id("roots"), 0);
    path_setdefault(s.t.id("roots/inside"), 0);
    char name[KIV_FILENAME_MAX] = "d.txt";
    short path = 0;
    EXPECT_NE(project_locatefile_extended(s.pr.x, name, &path, nullptr, nullptr, 0, nullptr, 0), 0);
    EXPECT_STREQ(name, "d.txt");
    // the message: flag set asks for the global version
    std::snprintf(name, sizeof name, "g.txt");
    EXPECT_EQ(project_locatefile_method(s.pr.x, name, 1, &path, nullptr), 0);
    EXPECT_EQ(path, s.global);
    EXPECT_EQ(reinterpret_cast<kiv_atom_long>(object_method(s.pr.x, S("locatefile"), name, 0, &path)), 0);
    EXPECT_EQ(path, s.projfolder);
}

TEST(ProjectLocate, NamesThatDoNotFitFailCleanly)
{
    Folders s;
    // a name past the 2048 bytes read
    std::vector<char> huge(3001, 'n');
    huge[3000] = '\0';
    short path = 0;
    EXPECT_EQ(project_locatefile_extended(s.pr.x, huge.data(), &path, nullptr, &kJson, 1, nullptr, 0), -1);
    EXPECT_EQ(std::strlen(huge.data()), 3000u);
    EXPECT_EQ(project_locatefile_extended(s.pr.x, nullptr, &path, nullptr, nullptr, 0, nullptr, 0), -1);
    char empty[4] = "";
    EXPECT_EQ(project_locatefile_extended(s.pr.x, empty, &path, nullptr, nullptr, 0, nullptr, 0), -1);

    // a 512-byte buffer behind which a canary sits: completing a 506-byte
    // name with ".kivpat" would pass 511 bytes
    struct Guarded {
        char name[KIV_FILENAME_MAX];
        char canary[16];
    } g;
    std::memset(&g, 'C', sizeof g);
    std::string stem(506, 'a');
    std::memcpy(g.name, stem.c_str(), stem.size() + 1);
    ASSERT_NE(projtest::add(s.pr.x, (std::string(504, 'a') + ".kivpat").c_str(), "patcher", 1, 0, s.projfolder),
              nullptr);
    EXPECT_EQ(project_locatefile_extended(s.pr.x, g.name, &path, nullptr, &kJson, 1, nullptr, 0), -1);
    EXPECT_EQ(std::string(g.name), stem);
    for (char c : g.canary)
        EXPECT_EQ(c, 'C');
    // an item whose name is longer than the buffer (its index key is cut at
    // 511 bytes, so the cut name finds it) is not written back
    const std::string longitem(600, 'b');
    ASSERT_NE(projtest::add(s.pr.x, longitem.c_str(), "textfile", 1, 0, s.projfolder), nullptr);
    const std::string cut(511, 'b');
    std::memcpy(g.name, cut.c_str(), cut.size() + 1);
    EXPECT_EQ(project_locatefile_extended(s.pr.x, g.name, &path, nullptr, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(std::string(g.name), cut);
    for (char c : g.canary)
        EXPECT_EQ(c, 'C');
    // an item name of exactly 511 bytes still fits
    std::string edge(504, 'a');
    std::memcpy(g.name, edge.c_str(), edge.size() + 1);
    EXPECT_EQ(project_locatefile_extended(s.pr.x, g.name, &path, nullptr, &kJson, 1, nullptr, 0), 0);
    EXPECT_EQ(std::strlen(g.name), 511u);
    EXPECT_EQ(path, s.projfolder);
    for (char c : g.canary)
        EXPECT_EQ(c, 'C');
}

TEST(ProjectLocate, AnItemsOwnFile)
{
    Folders s;
    project_item *found_full = projtest::add(s.pr.x, "onlyglobal.txt", "textfile", 1);
    project_item *found_local = projtest::add(s.pr.x, "g.txt", "textfile", 1);
    project_item *embedded = projtest::add(s.pr.x, "emb.kivpat", "patcher", 1, 0, kProjectNoFolder);
    project_item *noembed = projtest::add(s.pr.x, "lost.kivpat", "patcher", 1, 0, kProjectNoFolder);
    project_item *withfolder = projtest::add(s.pr.x, "x.kivpat", "patcher", 1, 0, s.projfolder);
    ASSERT_TRUE(found_full && found_local && embedded && noembed && withfolder);
    embedded->embedded = reinterpret_cast<void *>(1);
    path_setdefault(s.loose, 0);
    s.t.write("loose/onlyloose.txt", "x");
    project_item *found_default = projtest::add(s.pr.x, "onlyloose.txt", "textfile", 1);

    struct Case {
        const char *what;
        project_item *item;
        kiv_err want;
        short wantpath;
        short wantfolder;
    } cases[] = {
        {"found on the search path: not project-local, folder 0", found_full, 0, s.global, 0},
        {"found by the project's own places: folder 0", found_local, 0, s.projfolder, 0},
        {"found as project-local by the full look-up: that folder", found_default, 0, s.loose, s.loose},
        {"an embedded patcher", embedded, 0, kProjectNoFolder, kProjectNoFolder},
        {"an embedded item without its patcher", noembed, 1, 0, kProjectNoFolder},
        {"an item whose file is in its folder", withfolder, 0, s.projfolder, s.projfolder},
    };
    for (const Case &c : cases) {
        char name[2048];
        short path = -99;
        kiv_int32 local = 1;
        EXPECT_EQ(project_item_locate(s.pr.x, c.item, name, &path, &local) == 0 ? 0 : 1, c.want) << c.what;
        EXPECT_STREQ(name, c.item->name->name) << c.what;
        if (c.want == 0 || c.item->folder == kProjectNoFolder) {
            EXPECT_EQ(path, c.wantpath) << c.what;
        }
        EXPECT_EQ(c.item->folder, c.wantfolder) << c.what;
    }
    embedded->embedded = nullptr;
}

// The lower rooms' look-ups by name go through the project of the patcher
// whose object asks.
TEST(ProjectLocate, TheLowerRoomsAskTheContextProject)
{
    Folders s;
    void *top = kivtest::new_patcher();
    object_attr_setobj(top, S("project"), s.pr.x);
    Thing *asker = new_thing("locatetest_thing", top);
    s.t.write("proj/picture.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><rect width=\"4\" "
              "height=\"4\"/></svg>");
    std::string ext = s.t.dir() + "/proj/locprops.kve64";
    ASSERT_EQ(std::system(("cp '" KIV_TEST_EXTERNAL "' '" + ext + "'").c_str()), 0);
    pathcache_fast_free(s.cache);
    s.pr.x->pathcache = s.cache = pathcache_fast_new();
    pathcache_fast_add(s.cache, s.projfolder, 0);

    auto found = [](const char *n) {
        char name[KIV_FILENAME_MAX];
        std::snprintf(name, sizeof name, "%s", n);
        short path = 0;
        return locatefile_extended(name, &path, nullptr, nullptr, 0) == 0 ? path : short(0);
    };
    EXPECT_EQ(found("x.kivpat"), 0) << "outside the project's patcher";
    kiv_jsvg *svg = nullptr;

    ASSERT_NE(projtest::add(s.pr.x, "inloose.txt", "textfile", 1, 0, s.loose), nullptr);
    EXPECT_EQ(found("inloose.txt"), 0);
    eventcontext_begin(KIV_EVENTCONTEXT_UI, 0, 0, asker);
    EXPECT_EQ(found("x.kivpat"), s.projfolder);
    EXPECT_EQ(found("inloose.txt"), s.loose) << "the project's item";
    jsvg_load_cached(S("picture.svg"), &svg);
    EXPECT_NE(svg, nullptr) << "the SVG cache";
    EXPECT_EQ(external_getobjectproperty(S("locprops"), 0, S("version")), S("99.0.0")) << "an external's properties";

    // a document of a project saved with "savesingletons" on joins no cache
    ASSERT_EQ(preferences_getchar(S("savesingletons")), 1);
    locatefile_setsearchformissing(0);
    const std::string stem = "loctest-single-" + std::to_string(::getpid()) + ".kivpat";
    ASSERT_EQ(jpatcher_saveto(top, nullptr, stem.c_str(), s.global), 0);
    eventcontext_end();
    char name[KIV_FILENAME_MAX];
    std::snprintf(name, sizeof name, "%s", stem.c_str());
    short path = 0;
    EXPECT_NE(locatefile_search(name, &path, nullptr, nullptr, 0, 0), 0);
    // outside a project it does
    void *other = kivtest::new_patcher();
    const std::string stem2 = "loctest-single2-" + std::to_string(::getpid()) + ".kivpat";
    ASSERT_EQ(jpatcher_saveto(other, nullptr, stem2.c_str(), s.global), 0);
    std::snprintf(name, sizeof name, "%s", stem2.c_str());
    EXPECT_EQ(locatefile_search(name, &path, nullptr, nullptr, 0, 0), 0);
    locatefile_setsearchformissing(1);

    // the event reporter names the project of the context's object
    EXPECT_EQ(reported_project(asker), S("Loc"));
    EXPECT_EQ(reported_project(s.pr.x), S("Loc")) << "a project names itself";
    EXPECT_EQ(reported_project(other), S("<none>"));

    object_free(asker);
    object_attr_setobj(top, S("project"), nullptr);
    freeobject(top);
    freeobject(other);
}

// A dropped file's name is looked up through the project of the patcher
// whose object asks, before the search path.
TEST(ProjectLocate, ADroppedFileIsResolvedThroughTheProjectFirst)
{
    Folders s;
    ASSERT_NE(projtest::add(s.pr.x, "it.txt", "textfile", 1, 0, s.projfolder), nullptr);
    void *top = kivtest::new_patcher();
    object_attr_setobj(top, S("project"), s.pr.x);
    Thing *asker = new_thing("locatetest_thing", top);
    const std::string full = s.t.dir() + "/proj/it.txt";
    auto resolved = [&](void *context) {
        void *item = jdrag_newfiledrag(S(full.c_str()), S("file"), nullptr);
        if (context)
            eventcontext_begin(KIV_EVENTCONTEXT_UI, 0, 0, context);
        jdrag_resolvefilename(item);
        if (context)
            eventcontext_end();
        kiv_symbol *name = nullptr;
        object_method(item, S("getname"), &name);
        std::string out = name ? name->name : "";
        freeobject(item);
        return out;
    };
    // the search path finds the global copy first: the full name stays
    EXPECT_EQ(resolved(nullptr), full) << "no project";
    // the project's item comes before the search path
    EXPECT_EQ(resolved(asker), "it.txt") << "through the project";
    // without the search for missing files, the search path alone
    locatefile_setsearchformissing(0);
    EXPECT_EQ(resolved(asker), full) << "missing files not searched";
    locatefile_setsearchformissing(1);
    object_free(asker);
    object_attr_setobj(top, S("project"), nullptr);
    freeobject(top);
}

// A local item's file is looked up in the project's path cache by the item's
// lowered name when the name is plain ASCII, else by its name: both find it
// whatever case the caller and the disk use.
TEST(ProjectLocate, ALocalItemIsFoundInThePathCacheWhateverTheCase)
{
    Folders s;
    s.t.write("proj/Mixed Case.TXT", "x");
    s.t.write("proj/\xC3\xBC" "ber.txt", "x"); // "über", composed
    pathcache_fast_free(s.cache);
    s.pr.x->pathcache = s.cache = pathcache_fast_new();
    pathcache_fast_add(s.cache, s.projfolder, 0);
    struct Case {
        const char *item, *asked;
        bool plain;
    } cases[] = {
        {"Mixed Case.TXT", "mixed case.txt", true},
        {"mixed case.txt", "MIXED CASE.TXT", true},
        {"\xC3\x9C" "ber.txt", "\xC3\xBC" "BER.txt", false}, // "Über" asked as "üBER"
        {"u\xCC\x88" "ber.txt", "u\xCC\x88" "ber.txt", false}, // decomposed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        project_item *item = projtest::add(s.pr.x, c.item, "textfile", 1);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->plainkey != 0, c.plain);
        char name[KIV_FILENAME_MAX];
        std::snprintf(name, sizeof name, "%s", c.asked);
        short path = 0;
        kiv_uint32 type = 0;
        EXPECT_EQ(project_locatefile_extended(s.pr.x, name, &path, &type, nullptr, 0, nullptr, 0), 0);
        EXPECT_EQ(path, s.projfolder);
        project_foreachitem(
            s.pr.x,
            [](t_project *, project_item *i, const project_category *, void *arg) -> kiv_atom_long {
                return i == arg ? 1 : 0;
            },
            item);
    }
}
