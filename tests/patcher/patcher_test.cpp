// The patcher class: its construction forms, attribute flags and filters,
// the changed state (controller serials, the hand-set flag, subpatchers),
// saving with "appversion" and the saved attributes, untitled names, the
// registry of open patchers, and the class prototype a patcher overrides.
#include "patcher_test_util.h"

#include "../files/files_test_util.h"
#include "app/startup/ui_classes.h"
#include "graphics/lookandfeel/lookandfeel_testing.h"
#include "graphics/lookandfeel/program_lookandfeel.h"

#include <kiv/kiv_callforms.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patchertraversal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace ptest;

using PatcherClass = PatcherTest;

namespace {

// Gives the private record behind the opaque patcher pointer, so a test can read the stored field
// itself or set one (path, filetype) without going through the attribute setters.
kiv_patcher *rec(void *p)
{
    return static_cast<kiv_patcher *>(p);
}

} // namespace

TEST_F(PatcherClass, ConstructionForms)
{
    // The six-value form is x, y, width, height as floats, then two integers. The loop stores 10,
    // 20, 30, 40, so x reads back as 10 and height as 40.
    kiv_atom six[6];
    for (int i = 0; i < 4; i++)
        atom_setfloat(six + i, 10.0 * (i + 1));
    atom_setlong(six + 4, 1);
    atom_setlong(six + 5, 0);
    void *r = object_new_typed_byname(S("nobox"), S("jpatcher"), 6, six, 0);
    ASSERT_NE(r, nullptr);
    kiv_rect rect{};
    ASSERT_EQ(jpatcher_get_rect(r, &rect), 0);
    EXPECT_EQ(rect.x, 10);
    EXPECT_EQ(rect.height, 40);
    freeobject(r);

    kiv_dictionary *d = dictionary_new();
    dictionary_appendsym(d, S("title"), S("From a dictionary"));
    kiv_atom a;
    atom_setobj(&a, d);
    // The patcher does not take over the dictionary passed to it: d is extended and used again
    // after the first patcher is freed, and the test frees it at the end.
    void *q = object_new_typed_byname(S("nobox"), S("jpatcher"), 1, &a, 0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(jpatcher_get_title(q), S("From a dictionary"));
    // a patcher shows the editor's toolbars unless its maker names a set
    EXPECT_EQ(object_attr_getsym(q, S("toolbarid")), S("patchereditor"));
    freeobject(q);
    dictionary_appendsym(d, S("toolbarid"), S(""));
    q = object_new_typed_byname(S("nobox"), S("jpatcher"), 1, &a, 0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(object_attr_getsym(q, S("toolbarid")), S(""));
    freeobject(q);
    freeobject(d);

    // the kernel's patcher_newwithrect asks for the six-value form
    void *w = patcher_newwithrect(5, 6, 105, 206);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(jpatcher_get_rect(w, &rect), 0);
    // The four arguments are edges, not a size: left 5, top 6, right 105, bottom 206 give a width
    // of 105 - 5 = 100 and a height of 206 - 6 = 200.
    EXPECT_EQ(rect.width, 100);
    EXPECT_EQ(rect.height, 200);
    EXPECT_EQ(jpatcher_is_patcher(w), 1);
    freeobject(w);
    EXPECT_EQ(jpatcher_is_patcher(nullptr), 0);
}

TEST_F(PatcherClass, AttributeFlagsAndFilters)
{
    kiv_patcher *x = rec(p);
    // An out-of-range value is no error: the setter returns 0 and clamps to 0..10000, so 20000 is
    // stored as 10000 and -5 as 0. The field is read through the record to see what was really
    // kept.
    EXPECT_EQ(object_attr_setlong(p, S("boxanimatetime"), 20000), 0);
    EXPECT_EQ(x->boxanimatetime, 10000);
    object_attr_setlong(p, S("boxanimatetime"), -5);
    EXPECT_EQ(x->boxanimatetime, 0);

    // read-only (0x202): neither code nor a message sets it
    make_box(p, "obj-1");
    EXPECT_NE(object_attr_setlong(p, S("count"), 5), 0);
    kiv_atom five;
    atom_setlong(&five, 5);
    typedmess(p, S("count"), 1, &five);
    // One box was added, so the count is 1. Had the accessor or the typed message got through, it
    // would read 5.
    EXPECT_EQ(jpatcher_get_count(p), 1);
    EXPECT_EQ(object_attr_usercanget(p, S("count")), 1);

    // hidden from the user (0x300): code reads and sets it freely
    EXPECT_EQ(object_attr_setsym(p, S("classnamespace"), S("dsp.plexa")), 0);
    EXPECT_EQ(object_attr_getsym(p, S("classnamespace")), S("dsp.plexa"));
    EXPECT_EQ(object_attr_usercanget(p, S("classnamespace")), 0);
    EXPECT_EQ(object_attr_usercanset(p, S("classnamespace")), 0);

    // enumerations: four font styles, three toolbar pins
    kiv_atom_long ac = 0;
    // Count and pointer start at zero and null, the call supplies the array, and the caller frees
    // it. Both are reset before the second query because av still points to the memory just freed.
    kiv_atom *av = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof(p, S("fontface"), S("enumvals"), &ac, &av), 0);
    EXPECT_EQ(ac, 4);
    sysmem_freeptr(av);
    ac = 0;
    av = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof(p, S("lefttoolbarpinned"), S("enumvals"), &ac, &av), 0);
    EXPECT_EQ(ac, 3);
    EXPECT_EQ(atom_getsym(av), S("last saved"));
    sysmem_freeptr(av);

    object_attr_setlong(p, S("fileversion"), 1);
    EXPECT_EQ(jpatcher_get_fileversion(p), 1);
    EXPECT_EQ(jpatcher_get_currentfileversion(), 1);
    EXPECT_EQ(jpatcher_getfiletype(p), 0x4A534F4Eu); // 'JSON'
}

TEST_F(PatcherClass, DirtyFollowsTheControllerAndTheHandSetFlag)
{
    // without a controller a new patcher is unchanged
    EXPECT_EQ(jpatcher_get_dirty(p), 0);
    // read-only for the accessor; the messages use the patcher's own setter
    EXPECT_NE(jpatcher_set_dirty(p, 1), 0);
    EXPECT_EQ(jpatcher_get_dirty(p), 0);
    typedmess(p, S("dirty"), 0, nullptr);
    EXPECT_EQ(jpatcher_get_dirty(p), 1);
    typedmess(p, S("clean"), 0, nullptr);
    EXPECT_EQ(jpatcher_get_dirty(p), 0);

    // With a controller the patcher also counts as changed when the controller's top serial
    // differs from the saved one. "clean" copies the top serial into the saved one, so after it
    // both are 4.
    Controller *c = make_controller(p);
    c->top = 4;
    EXPECT_EQ(jpatcher_get_dirty(p), 1); // saved serial 0, top 4
    typedmess(p, S("clean"), 0, nullptr);
    EXPECT_EQ(jpatcher_getsavedserial(p), 4);
    EXPECT_EQ(jpatcher_get_dirty(p), 0);
    // "dirty" raises the flag only; the saved serial stays
    typedmess(p, S("dirty"), 0, nullptr);
    EXPECT_EQ(jpatcher_getsavedserial(p), 4);
    typedmess(p, S("clean"), 0, nullptr);
    // Here the hand-set flag is down and the serials alone differ (saved 4, top 5), which is
    // enough to make the patcher changed. Putting top back to 4 makes them equal again, so the
    // subpatcher checks below start from an unchanged parent.
    c->top = 5;
    EXPECT_EQ(jpatcher_get_dirty(p), 1);
    c->top = 4;

    // a changed subpatcher makes its parent changed; cleaning the parent cleans it
    Box *b = make_box(p, "obj-1");
    void *sub = kivtest::new_patcher(p);
    // From here the inner object holds the subpatcher and inner_free releases it, so the test has
    // no freeobject of its own for it.
    static_cast<Inner *>(b->inner)->sub = sub;
    EXPECT_EQ(jpatcher_get_dirty(p), 0);
    typedmess(sub, S("dirty"), 0, nullptr);
    // Nothing was set on the parent itself, so this 1 comes from asking the boxes' inner objects
    // for their subpatchers.
    EXPECT_EQ(jpatcher_get_dirty(p), 1);
    typedmess(p, S("clean"), 0, nullptr);
    EXPECT_EQ(jpatcher_get_dirty(sub), 0);
    EXPECT_EQ(jpatcher_get_dirty(p), 0);
}

namespace {

// The layout of the test's inner object, of a class that answers no
// "subpatcher" until the test gives it one.
kiv_class *late_inner_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("ptest_lateinner", nullptr, kmeth(inner_free), sizeof(Inner), nullptr, 0);
        class_obexoffset_set(k, offsetof(Inner, obex));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Gives a box an inner object of the late class, setting both the test's own pointer and the one
// in the box record. It does not free an earlier inner object, so the box has to be made bare.
Inner *wrap_late_inner(Box *b)
{
    auto *in = static_cast<Inner *>(object_alloc(late_inner_class()));
    b->inner = in;
    b->jb.b_object = in;
    return in;
}

} // namespace

// Cleaning a patcher cleans the subpatchers its boxes' objects report, among
// boxes whose objects report none, and those of a class that learns to
// report them later.
TEST_F(PatcherClass, CleaningReachesEverySubpatcherTheBoxesReport)
{
    // Boxes whose objects answer no "subpatcher" stand on both sides of the one that does, so a
    // walk that gave up at the first of them would never reach obj-2.
    Box *plain1 = make_box(p, "obj-1", true);
    Inner *late = wrap_late_inner(plain1);
    Box *holder = make_box(p, "obj-2");
    Box *plain2 = make_box(p, "obj-3", true);
    wrap_late_inner(plain2);
    void *sub = kivtest::new_patcher(p);
    static_cast<Inner *>(holder->inner)->sub = sub;
    typedmess(sub, S("dirty"), 0, nullptr);
    ASSERT_EQ(jpatcher_get_dirty(sub), 1);
    typedmess(p, S("clean"), 0, nullptr);
    EXPECT_EQ(jpatcher_get_dirty(sub), 0);
    EXPECT_EQ(jpatcher_get_dirty(p), 0);

    // only the late class's objects now: asked and answered "none" once
    static_cast<Inner *>(holder->inner)->sub = nullptr;
    // The subpatcher changes hands. With the holder's pointer cleared, a single inner object
    // refers to it, and inner_free releases it once.
    late->sub = sub;
    typedmess(sub, S("dirty"), 0, nullptr);
    typedmess(p, S("clean"), 0, nullptr);
    EXPECT_EQ(jpatcher_get_dirty(sub), 1); // not reported: its class has no "subpatcher"
    // The late class was in the patcher during both cleanings above and had no such method then.
    // The next "clean" succeeds only if a method added to a class already in use is noticed, so an
    // earlier answer of "none" must not be kept for good.
    ASSERT_EQ(class_addmethod(late_inner_class(), kmeth(inner_subpatcher), "subpatcher", KIV_A_CANT, 0), 0);
    typedmess(p, S("clean"), 0, nullptr);
    EXPECT_EQ(jpatcher_get_dirty(sub), 0);
}

TEST_F(PatcherClass, SetDirtyTellsTheViewsUpToTheFirstPatcherWithAFile)
{
    void *sub = kivtest::new_patcher(p);
    // One view on each level records what it is told, which shows how far up the notice travels.
    View *top = make_view(p), *inner = make_view(sub);
    jpatcher_setdirty(sub);
    // While the subpatcher's path is 0 the notice goes on to the parent, so each view logs one
    // "patchernotify dirty". Once the path is 7, the subpatcher's own view still hears it and the
    // parent's does not.
    EXPECT_EQ(*inner->log, (std::vector<std::string>{"patchernotify dirty"}));
    EXPECT_EQ(*top->log, (std::vector<std::string>{"patchernotify dirty"}));
    top->log->clear();
    inner->log->clear();
    rec(sub)->path = 7; // an abstraction: a file of its own
    jpatcher_setdirty(sub);
    EXPECT_EQ(inner->log->size(), 1u);
    EXPECT_TRUE(top->log->empty());
    // The views go before the patchers they show, because view_free takes the view out of its
    // patcher's list. No box holds this subpatcher, so the test frees it itself.
    freeobject(inner);
    freeobject(sub);
    freeobject(top);
}

TEST_F(PatcherClass, SaveWritesTheDocumentAndClearsDirtyOnlyOnSuccess)
{
    filestest::TempDir tmp;
    short path = tmp.id();
    object_attr_setsym(p, S("title"), S("Saved Title"));
    object_attr_setlong(p, S("gridonopen"), 1);
    typedmess(p, S("dirty"), 0, nullptr);
    // A successful save does more than write: it clears the changed state, takes over the file
    // name and path, and makes the patcher findable among the open ones under that name. The
    // checks below follow these effects in turn.
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "song.kivpat", path), 0);
    EXPECT_EQ(jpatcher_get_dirty(p), 0);
    EXPECT_EQ(jpatcher_get_filename(p), S("song.kivpat"));
    EXPECT_EQ(jpatcher_get_name(p), S("song.kivpat"));
    EXPECT_EQ(rec(p)->path, path);
    EXPECT_EQ(jpatcher_findopenbyname("song.kivpat", path), p);
    // A path of 0 searches by name alone. The same name with path + 1 finds nothing, so a path
    // that is given has to match.
    EXPECT_EQ(jpatcher_findopenbyname("song.kivpat", 0), p);
    EXPECT_EQ(jpatcher_findopenbyname("song.kivpat", short(path + 1)), nullptr);

    kiv_dictionary *doc = nullptr;
    ASSERT_EQ(dictionary_read("song.kivpat", path, &doc), 0);
    ASSERT_NE(doc, nullptr);
    void *pd = nullptr;
    // The saved attributes sit one level down, under "patcher", and "appversion" is a further
    // dictionary inside that. Only doc is freed at the end, since the nested ones belong to it.
    ASSERT_EQ(dictionary_getdictionary(doc, S("patcher"), &pd), 0);
    auto *patcherdict = static_cast<kiv_dictionary *>(pd);
    kiv_symbol *title = nullptr;
    EXPECT_EQ(dictionary_getsym(patcherdict, S("title"), &title), 0);
    EXPECT_EQ(title, S("Saved Title"));
    kiv_atom_long grid = 0;
    EXPECT_EQ(dictionary_getlong(patcherdict, S("gridonopen"), &grid), 0);
    EXPECT_EQ(grid, 1);
    EXPECT_EQ(dictionary_hasentry(patcherdict, S("count")), 0); // not a saved attribute
    void *av = nullptr;
    ASSERT_EQ(dictionary_getdictionary(patcherdict, S("appversion"), &av), 0);
    auto *appversion = static_cast<kiv_dictionary *>(av);
    kiv_atom_long n = -1;
    // The version word packs one digit into each group of four bits. A word of 0x0865, for
    // example, gives major 8, minor 6 and revision 5.
    const short word = kivversion();
    // The comma operator runs the read first and then yields n, so the value compared is the one
    // just fetched.
    EXPECT_EQ((dictionary_getlong(appversion, S("major"), &n), n), (word >> 8) & 15);
    EXPECT_EQ((dictionary_getlong(appversion, S("minor"), &n), n), (word >> 4) & 15);
    EXPECT_EQ((dictionary_getlong(appversion, S("revision"), &n), n), word & 15);
    kiv_symbol *arch = nullptr;
    EXPECT_EQ(dictionary_getsym(appversion, S("architecture"), &arch), 0);
    EXPECT_EQ(arch, S("x64"));
    EXPECT_EQ((dictionary_getlong(appversion, S("modernui"), &n), n), 1);
    freeobject(doc);

    // a failed save: the error, and the name, the changed state and the old file stay
    const std::string old = slurp(tmp.dir() + "/song.kivpat");
    object_attr_setsym(p, S("title"), S("Changed"));
    typedmess(p, S("dirty"), 0, nullptr);
    // A directory with the target's name makes the save fail, since a file cannot be written over
    // it. The last check makes sure the directory is still there and was not replaced.
    tmp.sub("blocked.kivpat");
    // The mark is set just before the call, so the count of 1 covers this save's message and not
    // earlier console output.
    kivtest::ConsoleMark mark;
    EXPECT_NE(jpatcher_saveto(p, nullptr, "blocked.kivpat", path), 0);
    EXPECT_EQ(mark.count("jpatcher_saveto: error"), 1);
    EXPECT_EQ(jpatcher_get_dirty(p), 1);
    EXPECT_EQ(jpatcher_get_filename(p), S("song.kivpat"));
    EXPECT_EQ(slurp(tmp.dir() + "/song.kivpat"), old);
    EXPECT_TRUE(std::filesystem::is_directory(tmp.dir() + "/blocked.kivpat"));
}

namespace {

// Stands in for the application object that the symbol "kiv" is bound to. The log belongs to the
// test and is only pointed to.
struct App {
    kiv_object ob;
    std::vector<std::string> *got;
};

// Joins the message name and its arguments with spaces, symbols by name and other atoms as
// integers. With path id 12 the log line would read "makeakvd audio device.akvd 12".
void *app_makeakvd(App *a, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    std::string line = s->name;
    for (kiv_atom_long i = 0; i < ac; i++)
        line += " " + std::string(av[i].type == KIV_A_SYM ? av[i].w.s->name : std::to_string(av[i].w.l));
    a->got->push_back(line);
    return nullptr;
}

} // namespace

TEST_F(PatcherClass, ADeviceIsAnnouncedOnlyAfterItWasWritten)
{
    static kiv_class *ac = [] {
        kiv_class *k = class_new("ptest_app", nullptr, nullptr, sizeof(App), nullptr, 0);
        class_addmethod(k, kmeth(app_makeakvd), "makeakvd", KIV_A_GIMME, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *app = static_cast<App *>(object_alloc(ac));
    std::vector<std::string> got;
    app->got = &got;
    // The binding of "kiv" is global to the process, so the previous object is kept and put back
    // before app is freed. Otherwise the symbol would go on pointing to freed memory in later
    // tests.
    kiv_object *saved = S("kiv")->thing;
    S("kiv")->thing = &app->ob;
    rec(p)->filetype = 0x616B7664; // 'akvd'
    filestest::TempDir tmp;
    short path = tmp.id();
    // The directory blocks the first save. The log must still be empty after it, which shows that
    // the announcement waits for a successful write.
    tmp.sub("taken.akvd");
    EXPECT_NE(jpatcher_saveto(p, nullptr, "taken.akvd", path), 0);
    EXPECT_TRUE(got.empty());
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "device.akvd", path), 0);
    EXPECT_EQ(got, (std::vector<std::string>{"makeakvd audio device.akvd " + std::to_string(path)}));
    S("kiv")->thing = saved;
    freeobject(app);
}

TEST_F(PatcherClass, ADeviceOfAProjectIsAnnouncedWithItsKindAndAnnotation)
{
    static kiv_class *ac = class_findbyname(S("nobox"), S("ptest_app2"));
    if (!ac) {
        ac = class_new("ptest_app2", nullptr, nullptr, sizeof(App), nullptr, 0);
        class_addmethod(ac, kmeth(app_makeakvd), "makeakvd", KIV_A_GIMME, 0);
        class_register(S("nobox"), ac);
    }
    auto *app = static_cast<App *>(object_alloc(ac));
    std::vector<std::string> got;
    app->got = &got;
    kiv_object *saved = S("kiv")->thing;
    S("kiv")->thing = &app->ob;
    void *project = object_new(S("nobox"), S("project"), S("Dev"), nullptr, nullptr);
    ASSERT_NE(project, nullptr);
    // object_method passes its arguments as pointers, so the type code is cast to a pointer-sized
    // integer first. This code turns the announced kind into "midi", where the patcher without a
    // project announced "audio".
    object_method(project, S("setakvdtype"), reinterpret_cast<void *>(kiv_ptr_int(0x6D6D6D6D))); // 'mmmm'
    object_attr_setsym(project, S("browsertext"), S("notes"));
    object_attr_setobj(p, S("project"), project);
    rec(p)->filetype = 0x616B7664; // 'akvd'
    filestest::TempDir tmp;
    short path = tmp.id();
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "device.akvd", path), 0);
    // The project's annotation follows the path as a last argument. The announcement without a
    // project ends at the path.
    EXPECT_EQ(got, (std::vector<std::string>{"makeakvd midi device.akvd " + std::to_string(path) + " notes"}));
    EXPECT_EQ(object_attr_getsym(project, S("browsertext")), S("notes")); // left as it was
    // The patcher lets go of the project before it is freed, so it is not left holding a dead
    // pointer until teardown.
    object_attr_setobj(p, S("project"), nullptr);
    S("kiv")->thing = saved;
    object_free(project);
    freeobject(app);
}

TEST_F(PatcherClass, SavingASubpatcherToAnotherFileKeepsItsNameAndState)
{
    filestest::TempDir tmp;
    // The parent makes the difference here: saving this patcher writes a copy. The file appears on
    // disk, while the name, the changed state and the list of open patchers stay as they were,
    // unlike after saving a top-level patcher.
    void *sub = kivtest::new_patcher(p);
    typedmess(sub, S("dirty"), 0, nullptr);
    ASSERT_EQ(jpatcher_saveto(sub, nullptr, "copy.kivpat", tmp.id()), 0);
    EXPECT_TRUE(std::filesystem::exists(tmp.dir() + "/copy.kivpat"));
    EXPECT_EQ(jpatcher_get_filename(sub), S(""));
    EXPECT_EQ(jpatcher_get_dirty(sub), 1);
    EXPECT_EQ(jpatcher_findopenbyname("copy.kivpat", 0), nullptr);
    freeobject(sub);
}

TEST_F(PatcherClass, UntitledPatchersCountUp)
{
    void *a = jpatcher_new_untitled();
    void *b = jpatcher_new_untitled();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The number starts after the eight letters of "Untitled", so substr(8) of "Untitled12" is
    // "12". Earlier tests in the same process may have used up numbers, so the two names are
    // compared with each other and not with fixed values.
    std::string na = jpatcher_get_name(a)->name, nb = jpatcher_get_name(b)->name;
    ASSERT_EQ(na.rfind("Untitled", 0), 0u);
    EXPECT_EQ(std::stoi(nb.substr(8)), std::stoi(na.substr(8)) + 1);
    // Reporting a name as seen moves the counter on: after 900 the next new patcher gets 901, so
    // it cannot clash with the name seen.
    jpatcher_untitled_seen("Untitled900");
    void *c = jpatcher_new_untitled();
    EXPECT_EQ(jpatcher_get_name(c), S("Untitled901"));
    EXPECT_NE(rec(a)->patcherid, rec(b)->patcherid);
    for (void *x : {a, b, c})
        freeobject(x);
}

namespace {

struct Defaults {
    kiv_object ob;
    kiv_dictionary *proto;
};

// Hands out a clone, so the receiver has a dictionary of its own while proto stays with the test,
// which frees it at the end. The class asked about is ignored.
void *defaults_prototype(Defaults *d, kiv_class *)
{
    return dictionary_clone(d->proto);
}

} // namespace

TEST_F(PatcherClass, ThePatchersDefaultsOverrideAClassPrototype)
{
    static kiv_class *dc = [] {
        kiv_class *k = class_new("ptest_defaults", nullptr, nullptr, sizeof(Defaults), nullptr, 0);
        class_addmethod(k, kmeth(defaults_prototype), "createoverriddenprototype", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *def = static_cast<Defaults *>(object_alloc(dc));
    def->proto = dictionary_new();
    dictionary_appendlong(def->proto, S("size"), 99);
    kiv_class *target = class_new("ptest_prototyped", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    // The patcher's defaults object is looked up under this name, so storing it here is what lets
    // it answer for the target class.
    ASSERT_EQ(object_obex_storeflags(p, S("defaults"), def, 2), 0);

    // "#P" is bound to the patcher being built. The prototype lookup goes to the patcher's
    // defaults only while p is bound there, and the old binding returns right after the call so
    // that the second dictionary is filled without a patcher.
    kiv_symbol *building = S("#P");
    kiv_object *saved = building->thing;
    building->thing = static_cast<kiv_object *>(p);
    kiv_dictionary *dest = dictionary_new();
    dictionary_applyclassprototype(dest, target);
    building->thing = saved;
    kiv_atom_long size = 0;
    EXPECT_EQ(dictionary_getlong(dest, S("size"), &size), 0);
    EXPECT_EQ(size, 99);
    freeobject(dest);
    // without a patcher being built the class's own prototype serves
    kiv_dictionary *plain = dictionary_new();
    dictionary_applyclassprototype(plain, target);
    EXPECT_EQ(dictionary_hasentry(plain, S("size")), 0);
    freeobject(plain);
    // The entry is removed before the object is freed. Removing it does not free the object, and
    // leaving it would give the patcher a stale pointer until teardown.
    object_obex_chuck(p, S("defaults"));
    freeobject(def->proto);
    freeobject(def);
    class_free(target);
}

TEST_F(PatcherClass, DependencyEntries)
{
    EXPECT_EQ(jpatcher_dependencycount(p), 0);
    kiv_atom av[2];
    atom_setsym(&av[0], S("helper.kivpat"));
    atom_setlong(&av[1], 3);
    typedmess(p, S("dependency"), 2, av);
    typedmess(p, S("dependency"), 2, av); // once
    // An entry is identified by name and number together. Sending the same pair twice leaves one
    // entry, so index 1 is already past the end, and a search with 4 in place of 3 finds nothing.
    EXPECT_EQ(jpatcher_dependencycount(p), 1);
    kiv_symbol *name = nullptr;
    kiv_atom_long second = 0;
    EXPECT_EQ(jpatcher_getdependency(p, 0, &name, &second), 0);
    EXPECT_EQ(name, S("helper.kivpat"));
    EXPECT_EQ(second, 3);
    EXPECT_EQ(jpatcher_getdependency(p, 1, &name, &second), KIV_ERR_GENERIC);
    EXPECT_NE(jpatcher_finddependency(p, S("helper.kivpat"), 3), nullptr);
    EXPECT_EQ(jpatcher_finddependency(p, S("helper.kivpat"), 4), nullptr);
    EXPECT_EQ(jpatcher_getdependencylist(p), nullptr); // no "dependencylist" class yet
}

// The interface's set-up step makes the program's look-and-feel the
// toolkit's default.
TEST_F(PatcherClass, InterfaceSetUpInstallsTheProgramLookAndFeel)
{
    EXPECT_EQ(jpatcher_initclasses_gui(), 0);
    EXPECT_EQ(kiv_lookandfeel_test_default(), kiv_lookandfeel_seam());
}

TEST_F(PatcherClass, StartUpListAndTheFilenameMethod)
{
    EXPECT_EQ(jpatcher_initclasses(), 0); // once only: later calls return at once
    EXPECT_EQ(jpatcher_initclasses_gui(), 0);
    EXPECT_NE(class_getifloaded(S("nobox"), S("jpatcher")), nullptr);
    EXPECT_NE(class_getifloaded(S("nobox"), S("kivwindow")), nullptr);
    EXPECT_NE(class_getifloaded(S("nobox"), S("indexmap")), nullptr);
    EXPECT_NE(object_findregistered(S("nobox"), S("__pattr_marker_tab")), nullptr);

    // The arguments go in untyped: the name as a plain C string, the path as an integer cast to a
    // pointer. The patcher answers the name as a symbol afterwards.
    object_method(p, S("filename"), const_cast<char *>("named.kivpat"), reinterpret_cast<void *>(5));
    EXPECT_EQ(jpatcher_get_filename(p), S("named.kivpat"));
    EXPECT_EQ(rec(p)->path, 5);
    kiv_dictionary *d = dictionary_new();
    // The patcher adds its entries to the dictionary it is given, which stays the caller's to
    // free.
    object_method(p, S("appendtodictionary"), d);
    EXPECT_EQ(dictionary_entryisdictionary(d, S("appversion")), 1);
    EXPECT_EQ(dictionary_hasentry(d, S("fontname")), 1);
    freeobject(d);
}
