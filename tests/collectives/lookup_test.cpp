// Finding entries and files: volumes, names folded in the letters A-Z only,
// hidden resources, the look-up during a load through the patcher being
// loaded from a volume, the documents a load opens, and named data.
#include "coll_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_sched.h>

#include "kiv_test_patcher.h"

namespace {

using namespace colltest;

// Every test here runs against an emptied registry: the cleanup before the init drops collectives
// that an earlier test left open, and the one in TearDown lets a test return without freeing each
// collective it opened.
struct Lookup : ::testing::Test {
    void SetUp() override
    {
        start();
        xpcoll_cleanup();
        xpcoll_init();
    }
    void TearDown() override { xpcoll_cleanup(); }
};

TEST_F(Lookup, VolumesCountUpFromTen)
{
    // the writer's own collectives take volumes too: the bytes are made first
    const std::string empty = build({});
    // Set only after build() has run, so that the first collective opened below gets exactly 10.
    xpcoll_setnextvolume(10);
    kiv_xpcoll *a = open_bytes(empty);
    kiv_xpcoll *b = open_bytes(empty);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(xpcoll_getvol(a), 10);
    EXPECT_EQ(xpcoll_getvol(b), 11);
    EXPECT_EQ(xpcoll_findbyvolume(11), b);
    // Number 10 is free again from here, yet the next collective gets 12: the counter only moves
    // forward, so an old volume number cannot come to mean another collective.
    freeobject(a);
    // never reused, and the in-memory folder's number is skipped
    kiv_xpcoll *c = open_bytes(empty);
    EXPECT_EQ(xpcoll_getvol(c), 12);
    // Moves the counter to the last number it hands out. d takes 32766; the open after it returns
    // null and posts a message, because no further number is given.
    xpcoll_setnextvolume(32766);
    kiv_xpcoll *d = open_bytes(empty);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(xpcoll_getvol(d), 32766);
    kivtest::ConsoleMark mark;
    EXPECT_EQ(open_bytes(empty), nullptr);
    EXPECT_TRUE(mark.has("no volume number is left"));
    // While the counter is used up every open fails, so it goes back to a value with room.
    xpcoll_setnextvolume(10);
}

TEST_F(Lookup, NamesFoldOnlyTheLettersAToZ)
{
    // The second name is UTF-8: the bytes C3 89 are a capital E with an acute accent, C3 A9 the
    // small one. Only "top" carries flag 16, which the look-up without a name relies on.
    kiv_xpcoll *x = open_bytes(build({{"Patch.KIVPAT", "JSON", "{}"}, {"\xC3\x89t\xC3\xA9.txt", "TEXT", "e"},
                                      {"secret", "rsrc", "r", 0, fourcc("PICT"), 1}, {"top", "TEXT", "t", 16}}));
    ASSERT_NE(x, nullptr);
    // Type 0 accepts an entry of any type, while another type must match as well as the name. So
    // "patch.kivpat" is found with 0 and is missed with the text type. The hidden resource is
    // missed both with 0 and with its own type.
    struct Case {
        const char *name;
        kiv_uint32 type;
        bool found;
    } cases[] = {
        {"patch.kivpat", 0, true},          {"PATCH.kivpat", KIV_TYPE_JSON, true},
        {"patch.kivpat", KIV_TYPE_TEXT, false}, {"\xC3\x89t\xC3\xA9.txt", 0, true},
        {"\xC3\xA9t\xC3\xA9.txt", 0, false}, {"secret", 0, false},
        {"Secret", fourcc("rsrc"), false},  {"nothere", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xpcoll_findentry(x, gensym(c.name), c.type) != nullptr, c.found);
    }
    // without a name: the top document
    kiv_xpcentry *top = xpcoll_findentry(x, nullptr, 0);
    // A null name picks the entry flagged 16, although it is the last of the four in the
    // collective.
    ASSERT_NE(top, nullptr);
    EXPECT_STREQ(top->name->name, "top");
    // The search over all open collectives follows the same rules as the one within a collective:
    // "TOP" folds to "top", and the hidden resource stays unfound.
    EXPECT_EQ(xpcoll_findcontaining(gensym("TOP")), x);
    EXPECT_EQ(xpcoll_findcontaining(gensym("secret")), nullptr);
    freeobject(x);
}

TEST_F(Lookup, EntryMethodsReadAndChangeFlagsAndNames)
{
    // Flag 32 on b.txt is what makes haslowpriority answer 1 below.
    kiv_xpcoll *x = open_bytes(build({{"a.txt", "TEXT", "a", 1}, {"b.txt", "TEXT", "b", 32}}));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(kiv_atom_long(object_method(x, gensym("haslowpriority"))), 1);
    EXPECT_EQ(kiv_atom_long(object_method(x, gensym("getentryflags"), gensym("A.TXT"))), 1);
    // The new flags replace the old ones and are not added to them: 32 becomes 4. Had they been
    // combined to 36, the low priority bit would remain and the next check would still read 1. The
    // number travels in a pointer argument, as method arguments are untyped here.
    object_method(x, gensym("setentryflags"), gensym("b.txt"), reinterpret_cast<void *>(kiv_atom_long(4)));
    EXPECT_EQ(kiv_atom_long(object_method(x, gensym("haslowpriority"))), 0);
    // After this the old name must miss and the new one must be found with folding, so a look-up
    // may not work from names remembered at opening.
    object_method(x, gensym("renameentry"), gensym("a.txt"), gensym("New.txt"));
    EXPECT_EQ(xpcoll_findentry(x, gensym("a.txt"), 0), nullptr);
    ASSERT_NE(xpcoll_findentry(x, gensym("new.TXT"), 0), nullptr);
    EXPECT_EQ(kiv_atom_long(object_method(x, gensym("numconflicts"))), 0);
    freeobject(x);
}

// The documents a load opens, as its client sees them.
struct Opened {
    int count = 0;
    int objects = 0;
};

// Called once for each document opened. The object is null for a text document, which has nothing
// to free; a patcher arrives as an object and is freed here, as the test keeps no pointer to it.
void count_opened(void *client, kiv_xpcoll *, void *opened)
{
    auto *o = static_cast<Opened *>(client);
    o->count++;
    if (opened) {
        o->objects++;
        freeobject(opened);
    }
}

TEST_F(Lookup, ALoadOpensInitTextAndMarkedDocuments)
{
    // The smallest patcher the tests load: no boxes and no lines, so that nothing else is opened
    // on its behalf.
    const std::string patcher = "{ \"patcher\" : { \"boxes\" : [ ], \"lines\" : [ ] } }";
    // The count is the number of calls to the client, objects the number of calls that brought an
    // object. The prefix needs its asterisk: "init*setup.txt" opens unmarked, while "init2.txt"
    // opens only with flag 1. A marked external is not reported to the client.
    struct Case {
        const char *what;
        std::vector<Entry> entries;
        int count, objects;
    } cases[] = {
        {"init* text", {{"init*setup.txt", "TEXT", ""}}, 1, 0},
        {"Init* folds", {{"INIT*x.txt", "TEXT", ""}}, 1, 0},
        {"init2 alone", {{"init2.txt", "TEXT", ""}}, 0, 0},
        {"init2 marked", {{"init2.txt", "TEXT", "", 1}}, 1, 0},
        {"a marked patcher", {{"main.kivpat", "JSON", patcher, 1}}, 1, 1},
        {"an unmarked patcher", {{"main.kivpat", "JSON", patcher, 0}}, 0, 0},
        {"a marked external", {{"ext.kve64", "kv64", "x", 1}}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kiv_xpcoll *x = open_bytes(build(c.entries));
        ASSERT_NE(x, nullptr);
        Opened o;
        // The client has to be set before the load, since the calls come while xpcoll_load runs.
        xpcoll_setclientcallback(x, &o, count_opened);
        xpcoll_load(x, 0, nullptr);
        EXPECT_EQ(o.count, c.count);
        EXPECT_EQ(o.objects, c.objects);
        // One reference is left, the test's own: the load gave back whatever it took.
        EXPECT_EQ(x->busy, 1);
        freeobject(x);
    }
}

TEST_F(Lookup, APatcherKeepsItsCollectiveUntilItLetsGo)
{
    const std::string empty = build({});
    kiv_xpcoll *x = open_bytes(empty);
    ASSERT_NE(x, nullptr);
    // Read now, because x may no longer be touched once its last reference is gone; the number is
    // then the only way to ask for it.
    const short vol = xpcoll_getvol(x);
    void *p = kivtest::new_patcher();
    // The patcher takes a reference of its own, so busy stays at 1 when the test gives up its
    // reference on the next line.
    object_method(p, gensym("frontcoll"), x, nullptr);
    xpcoll_dereference(x);  // ours: the patcher's stays
    EXPECT_EQ(x->busy, 1);
    EXPECT_EQ(jpatcher_get_collective(p), x);
    // A null collective makes the patcher let go. Its reference was the last, so busy falls from 1
    // to 0 and the collective is freed within this call.
    object_method(p, gensym("setcoll"), nullptr);
    EXPECT_EQ(jpatcher_get_collective(p), nullptr);
    EXPECT_EQ(xpcoll_findbyvolume(vol), nullptr);  // its last reference went
    kiv_xpcoll *y = open_bytes(empty);
    object_method(p, gensym("setcoll"), y);
    xpcoll_dereference(y);
    // The second way to let go: freeing the patcher drops its reference to y, which leaves no
    // collective open.
    freeobject(p);
    EXPECT_EQ(xpcoll_count(), 0);
    // a collective freed at shutdown while a patcher keeps it is not told again
    void *q = kivtest::new_patcher();
    kiv_xpcoll *z = open_bytes(empty);
    object_method(q, gensym("frontcoll"), z, nullptr);
    // Here the order is reversed: the collective goes first, and freeing q afterwards must not
    // dereference the pointer it was given.
    xpcoll_cleanup();
    freeobject(q);
    EXPECT_EQ(xpcoll_count(), 0);
}

// A patcher being loaded from a volume, as the loader makes its boxes.
struct InVolume {
    void *patcher;
    // The file name and volume are set before the context begins, so that a look-up made inside it
    // can read the volume from the patcher.
    explicit InVolume(short volume, const char *filename = "host.kivpat")
    {
        patcher = kivtest::new_patcher();
        object_method(patcher, gensym("filename"), const_cast<char *>(filename), reinterpret_cast<void *>(kiv_atom_long(volume)));
        eventcontext_begin(KIV_EVENTCONTEXT_COLLECTIVE, 0, 0, patcher);
    }
    // The context ends before the patcher is freed, so it never refers to a freed object.
    ~InVolume()
    {
        eventcontext_end();
        freeobject(patcher);
    }
};

TEST_F(Lookup, LocatingFilesDuringALoadAsksTheVolumeFirst)
{
    kiv_xpcoll *x = open_bytes(build({{"sub.kivpat", "JSON", "{}"}, {"Lib.txt", "TEXT", "l"},
                                      {"later.kivpat", "JSON", "{}", 32}}));
    ASSERT_NE(x, nullptr);
    const kiv_uint32 json = KIV_TYPE_JSON;
    // A result of 0 means found and 1 means the search goes on. "SUB" becomes "SUB.kivpat": the
    // suffix is added to the caller's spelling, and folding then matches "sub.kivpat". The last
    // field tells whether path and type are written, which for a low priority entry happens even
    // though the result is 1.
    struct Case {
        const char *name;
        kiv_err result;
        const char *after;
        bool outs;
    } cases[] = {
        {"sub.kivpat", 0, "sub.kivpat", true},
        {"SUB", 0, "SUB.kivpat", true},         // completed with the type's suffix
        {"sub.kivhelp", 1, "sub.kivhelp", false}, // already has a suffix of the type
        {"later.kivpat", 1, "later.kivpat", true}, // low priority: the outs are written
        {"later", 1, "later.kivpat", true},
        {"lib.txt", 1, "lib.txt", false},         // another type
        {"none", 1, "none", false},
    };
    InVolume loading(xpcoll_getvol(x));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char name[KIV_FILENAME_MAX];
        // The name is copied to a full-sized buffer because the look-up writes the completed name
        // back in place.
        std::snprintf(name, sizeof name, "%s", c.name);
        // Both outs start at 0 for each case, otherwise a miss could pass with the values of the
        // case before it.
        short path = 0;
        kiv_uint32 type = 0;
        EXPECT_EQ(xpcoll_locatefile(name, &path, &type, &json, 1), c.result);
        EXPECT_STREQ(name, c.after);
        EXPECT_EQ(path == xpcoll_getvol(x) && type == json, c.outs);
    }
    // any type with no list, and no completion
    char name[KIV_FILENAME_MAX] = "lib.TXT";
    short path = 0;
    EXPECT_EQ(xpcoll_locatefile(name, &path, nullptr, nullptr, 0), 0);
    std::snprintf(name, sizeof name, "sub");
    // With no type list there is no suffix to complete with, so "sub" misses although "sub.kivpat"
    // is there.
    EXPECT_EQ(xpcoll_locatefile(name, &path, nullptr, nullptr, 0), 1);
    // locatefile_extended asks the collective first
    std::snprintf(name, sizeof name, "sub.kivpat");
    path = 0;
    EXPECT_EQ(locatefile_extended(name, &path, nullptr, &json, 1), 0);
    EXPECT_EQ(path, xpcoll_getvol(x));
    freeobject(x);
}

TEST_F(Lookup, WithoutAVolumeTheLookUpGoesOn)
{
    kiv_xpcoll *x = open_bytes(build({{"sub.kivpat", "JSON", "{}"}}));
    char name[KIV_FILENAME_MAX] = "sub.kivpat";
    short path = 0;
    // The collective is open and holds this very name, but no patcher is being loaded, so there is
    // no volume to ask.
    EXPECT_EQ(xpcoll_locatefile(name, &path, nullptr, nullptr, 0), 1);
    {
        kivtest::ConsoleMark mark;
        // Volume 0 belongs to no collective. The look-up still answers 1, so the caller searches
        // on, and posts a line naming the patcher.
        InVolume folder(0, "plain.kivpat");
        EXPECT_EQ(xpcoll_locatefile(name, &path, nullptr, nullptr, 0), 1);
        EXPECT_TRUE(mark.has("bad trigger of collective load for patcher plain.kivpat"));
    }
    freeobject(x);
}

TEST_F(Lookup, ACompletionTooLongForTheBufferIsNotTried)
{
    // 508 bytes and the 7 of ".kivpat" make 515, so the entry built under that full name cannot be
    // reached by completion.
    const std::string base(508, 'q');
    // "qqq…" + ".kivpat" would pass 511 bytes; ".json" fits
    kiv_xpcoll *x = open_bytes(build({{base + ".kivpat", "JSON", "{}"}}));
    ASSERT_NE(x, nullptr);
    InVolume loading(xpcoll_getvol(x));
    const kiv_uint32 json = KIV_TYPE_JSON;
    // The canary follows the name buffer directly, so a write past the end of the name changes it.
    struct Guarded {
        char name[KIV_FILENAME_MAX];
        char canary[16];
    } g;
    std::memset(&g, 'C', sizeof g);
    // The extra byte is the terminator; the rest of the buffer is filled with 'C' and would not
    // end the string.
    std::memcpy(g.name, base.c_str(), base.size() + 1);
    short path = 0;
    EXPECT_EQ(xpcoll_locatefile(g.name, &path, nullptr, &json, 1), 1);
    // A miss leaves the caller's name as it was, with no part of a suffix added.
    EXPECT_EQ(std::string(g.name), base);
    EXPECT_EQ(std::string(g.canary, sizeof g.canary), std::string(sizeof g.canary, 'C'));
    freeobject(x);
}

TEST_F(Lookup, NamedDataIsReusedAndFreedAMinuteAfterItsLastUse)
{
    // A scheduler of the test's own, with its clock set by hand, lets a minute pass without
    // waiting. The previous one is kept and put back at the end.
    kiv_scheduler *s = scheduler_new();
    kiv_scheduler *before = scheduler_set(s);
    scheduler_settime(s, 0);
    kiv_handle data = handle_of("named bytes");
    kiv_xpcoll *x = xpcoll_fromnameddata(data, 1, gensym("shared.txt"));
    ASSERT_NE(x, nullptr);
    // The name is the key, folded like entry names: a second request gives the same collective and
    // makes no new one. A null handle, or 0 as the second argument, gives null.
    EXPECT_EQ(xpcoll_fromnameddata(data, 1, gensym("SHARED.txt")), x);
    EXPECT_EQ(xpcoll_fromnameddata(nullptr, 1, gensym("other.txt")), nullptr);
    EXPECT_EQ(xpcoll_fromnameddata(data, 0, gensym("other.txt")), nullptr);
    kiv_xpcentry *e = xpcoll_findentry(x, gensym("shared.txt"), 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, KIV_TYPE_TEXT);
    const short vol = xpcoll_getvol(x);
    kiv_filehandle f = nullptr;
    ASSERT_EQ(path_opensysfile("shared.txt", vol, &f, KIV_READ_PERM), 0);
    EXPECT_EQ(read_all(f), "named bytes");
    sysfile_close(f);  // the last dereference arms the clock
    // The file was closed at time 0, so the minute ends at 60000: the collective is still found at
    // 59000 and is gone at 60001.
    scheduler_run(s, 59000);
    EXPECT_EQ(xpcoll_findbyvolume(vol), x);
    scheduler_run(s, 60001);
    EXPECT_EQ(xpcoll_findbyvolume(vol), nullptr);
    // The handle stays the caller's: it is freed here, after the collective that was made from it
    // has gone.
    sysmem_freehandle(data);
    scheduler_set(before);
    freeobject(s);
}

TEST_F(Lookup, CollectiveFilesAreKnownByTheirBytesAndSuffix)
{
    // A collective without entries is enough, as the format is recognised without looking at any
    // entry.
    const std::string bytes = build({});
    EXPECT_EQ(fileformat_sniffbytes(reinterpret_cast<const unsigned char *>(bytes.data()), kiv_ptr_int(bytes.size())),
              KIV_TYPE_COLLECTIVE);
    EXPECT_EQ(fileformat_suffixtotype("App.KVF"), KIV_TYPE_COLLECTIVE);
    // the application's collective is named after the program
    char name[KIV_FILENAME_MAX];
    standalone_collectivename(name);
    EXPECT_STREQ(name, "kiv_collectives_tests.kvf");
    EXPECT_EQ(standalone_opencollective(), 0);  // not a built application
}

}  // namespace
