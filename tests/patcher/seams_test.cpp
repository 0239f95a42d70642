// What other layers now ask of real patchers: the console store attaches
// once to the named patcher of a posting object and forgets it when it
// goes; the event reporter names the object's top-level patcher file; the
// legacy box-name call reads the box's scripting name.
#include "patcher_test_util.h"

#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>

#include "console/kivwindow.h"

using namespace ptest;

using Seams = PatcherTest;

// Two patchers are compared: the fixture's, which has no name, must stay unattached after a post,
// while the named one is attached by its posts and dropped once freed. The console is drained
// before each check that follows a post, so the answers reflect the posts just made.
TEST_F(Seams, APostAttachesTheConsoleStoreToItsNamedPatcherOnce)
{
    ASSERT_NE(kivwindow_getobject(), nullptr);
    Box *b = make_box(p, "obj-1");
    object_post(b->inner, "from an unnamed patcher");
    kivwindow_drainall();
    EXPECT_EQ(kivwindow_haspatcher(p), 0); // only named patchers

    void *named = kivtest::new_patcher();
    static_cast<kiv_patcher *>(named)->name = S("song.kivpat");
    Box *c = make_box(named, "obj-1");
    object_post(c->inner, "first");
    object_post(c->inner, "second");
    kivwindow_drainall();
    EXPECT_EQ(kivwindow_haspatcher(named), 1);
    EXPECT_EQ(kivwindow_patcherof(c->inner), named);
    kiv_symbol *ns = nullptr, *regname = nullptr;
    EXPECT_EQ(object_findregisteredbyptr(&ns, &regname, named), 0); // registered to be attached to
    freeobject(named);
    // The pointer is dangling by now, so this lookup has to go by address alone.
    EXPECT_EQ(kivwindow_haspatcher(named), 0);
}

namespace {

// The object header comes first so that a Sink pointer can serve as an object pointer. The vector
// is borrowed from the test, which must set it before a message arrives and keep it alive as long
// as the sink.
struct Sink {
    kiv_object ob;
    std::vector<std::string> *got;
};

// Joins the selector and the symbol arguments with spaces; atoms of other types are dropped, so a
// number sent by the reporter would not show in the line.
void *sink_anything(Sink *s, kiv_symbol *sel, kiv_atom_long ac, kiv_atom *av)
{
    std::string line = sel->name;
    for (kiv_atom_long i = 0; i < ac; i++)
        if (av[i].type == KIV_A_SYM)
            line += std::string(" ") + av[i].w.s->name;
    s->got->push_back(line);
    return nullptr;
}

} // namespace

TEST_F(Seams, TheEventReporterNamesTheTopLevelPatchersFile)
{
    // The static initializer registers the class once per process, even if the test body runs
    // again.
    static kiv_class *sc = [] {
        kiv_class *k = class_new("ptest_sink", nullptr, nullptr, sizeof(Sink), nullptr, 0);
        class_addmethod(k, kmeth(sink_anything), "anything", KIV_A_GIMME, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    kiv_class *rc = class_findbyname(S("box"), S("eventreporter"));
    ASSERT_NE(rc, nullptr);
    using ctor = void *(*)(kiv_symbol *, kiv_atom_long, kiv_atom *);
    void *rep = fn_as<ctor>(rc->c_newmess.m_fun)(S("eventreporter"), 0, nullptr);
    auto *sink = static_cast<Sink *>(object_alloc(sc));
    std::vector<std::string> got;
    sink->got = &got;
    ASSERT_EQ(outlet_add(outlet_nth(rep, 0), sink), 0);

    // The box sits in a patcher nested in the fixture's, and only the outer one is given a
    // filename below, so the second line can match only if the reporter climbs to the top.
    void *sub = kivtest::new_patcher(p);
    Box *b = make_box(sub, "obj-1");
    // The bang has to fall between begin and end, while the context naming the inner object is
    // current.
    eventcontext_begin(2, 512, 0, b->inner);
    typedmess(rep, S("bang"), 0, nullptr);
    eventcontext_end();
    static_cast<kiv_patcher *>(p)->filename = S("top.kivpat");
    eventcontext_begin(2, 512, 0, b->inner);
    typedmess(rep, S("bang"), 0, nullptr);
    eventcontext_end();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "event class_ui variant_mouse ptest_inner patcher_untitled <none>");
    EXPECT_EQ(got[1], "event class_ui variant_mouse ptest_inner top.kivpat <none>");
    freeobject(rep);
    freeobject(sink);
    freeobject(sub);
}

TEST_F(Seams, LegacyBoxNameReadsTheScriptingName)
{
    Box *b = make_box(p, "obj-1");
    // The name differs from the id "obj-1", so reading the id by mistake would fail the check.
    object_attr_setsym(b, S("varname"), S("knob"));
    kiv_symbol *name = nullptr;
    EXPECT_EQ(patcher_boxname(p, b, &name), 0);
    EXPECT_EQ(name, S("knob"));
}
