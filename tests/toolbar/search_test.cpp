// The search field and the snapshot menu box.
#include "toolbar_test_util.h"

#include <kiv/kiv_charset.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_patcher.h>

#include <cstring>

using namespace toolbartest;

namespace {

// An owner that searches itself, logging each text.
struct Searcher {
    // The header is the first member, so the pointer from object_alloc can be used both as a
    // kiv_object and as a Searcher.
    kiv_object ob;
    // Borrowed from the test. object_alloc is only given a size and runs no C++ constructor, so a
    // vector held by value here would never be constructed.
    std::vector<std::string> *texts;
};

void *searcher_search(Searcher *x, const char *text)
{
    x->texts->push_back(text);
    return nullptr;
}

// Builds and registers the class on the first call and returns the same pointer after that, so the
// tests of one process can share it without registering the name twice.
kiv_class *searcher_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("gtest_searcher", nullptr, nullptr, sizeof(Searcher), nullptr, 0);
        class_addmethod(k, kmeth(searcher_search), "performsearch", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The browser window's class as the search reaches it: each instance maker
// call is logged with its symbol.
std::vector<std::string> g_browsed;

struct Browser {
    kiv_object ob;
};

// Returns null, so no window object comes out of the call; the log entry is its whole effect. A
// null symbol is logged as "(none)" because a std::string cannot be built from a null pointer.
void *browser_new(kiv_symbol *s)
{
    g_browsed.push_back(s ? s->name : "(none)");
    return nullptr;
}

// Apart from start(), so that each test chooses when the class becomes known. The static makes
// repeated calls harmless: only the first one registers.
void register_browser()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("unibrowser", kmeth(browser_new), nullptr, sizeof(Browser), nullptr, KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    (void)c;
}

// Gives the expected encoding for a text. Percent-encoding can turn one byte into three
// characters, so the buffer has three per input byte plus the terminator: "é" is 2 bytes and needs
// up to 6.
std::string encoded(const char *text)
{
    std::vector<char> out(std::strlen(text) * 3 + 1);
    charset_urlencode(text, out.data());
    return out.data();
}

} // namespace

TEST(Search, AnOwnerThatSearchesGetsEveryChangeAndReturnOnceMore)
{
    start();
    register_browser();
    g_browsed.clear();
    // Made without a control, so that the owner is already set on the view when the control is
    // created below.
    Control c(nullptr, 200, 30);
    std::vector<std::string> texts;
    auto *owner = static_cast<Searcher *>(object_alloc(searcher_class()));
    owner->texts = &texts;
    object_attr_setobj(c.view, S("owner"), owner);
    c.object = kiv_toolbar_test_control(c.host, "toolbarsearchbar");
    kiv_toolbar_test_search_type(c.host, "o");
    kiv_toolbar_test_search_type(c.host, "os");
    kiv_toolbar_test_search_type(c.host, "osc");
    kiv_toolbar_test_search_return(c.host);
    // Three changes and one return give four entries. The return sends the current text again,
    // which is why "osc" appears twice.
    EXPECT_EQ(texts, (std::vector<std::string>{"o", "os", "osc", "osc"}));
    EXPECT_TRUE(g_browsed.empty());
    void *o = nullptr;
    kiv_method m = nullptr;
    // The control reports its live search target through the two pointers: the object to call and
    // the method to call on it.
    object_method(c.object, S("wantslivesearch"), &o, &m);
    EXPECT_EQ(o, owner);
    EXPECT_NE(m, nullptr);
    kiv_toolbar_test_host_free(c.host);
    // Control's destructor frees c.host, so the freed pointer has to be replaced by a fresh, empty
    // host or it would be freed twice. The first host goes before the owner, so the control is
    // gone before the object it calls.
    c.host = kiv_toolbar_test_host_new(c.view, 1, 10, 10);
    freeobject(owner);
}

TEST(Search, WithoutAnOwnerReturnOpensTheBrowserOnTheEncodedText)
{
    start();
    Control c("toolbarsearchbar", 200, 30);
    // no browser class yet: the search is dropped
    kiv_toolbar_test_search_type(c.host, "a b");
    kiv_toolbar_test_search_return(c.host);
    register_browser();
    // Cleared after the class is registered, so the checks below see only what the second text
    // causes.
    g_browsed.clear();
    kiv_toolbar_test_search_type(c.host, "sine wave/é");
    EXPECT_TRUE(g_browsed.empty()); // live typing does nothing without an owner
    kiv_toolbar_test_search_return(c.host);
    // The text goes out as one symbol, "#search/" followed by the encoded text, and the single
    // entry shows that one return makes one call.
    EXPECT_EQ(g_browsed, std::vector<std::string>{"#search/" + encoded("sine wave/é")});
}

TEST(Search, ALongMultiByteTextIsCutOnACharacterBoundary)
{
    start();
    register_browser();
    g_browsed.clear();
    std::string text;
    // Even steps add the 3-byte character and odd steps the 2-byte one, 5000 bytes in all, far
    // more than fits the limit of 512 once encoded.
    for (int i = 0; i < 2000; i++)
        text += i % 2 ? "\xC3\xA9" : "\xE2\x82\xAC"; // é and €, 2 and 3 bytes
    char out[4096];
    kiv_toolbar_test_search_encode(text.c_str(), 512, out, sizeof out);
    const std::string cut = out;
    EXPECT_LE(cut.size(), 511u);
    // A cut on a character boundary loses less than one encoded character, at most 9. With three
    // characters per byte, a pair takes 15, so 34 pairs give 510, the most that fits in 511.
    EXPECT_GT(cut.size(), 500u);
    // it is the encoding of a whole-character prefix
    size_t bytes = 0;
    // Grows a prefix by whole characters, in the same 3, 2, 3, 2 order as the text was built,
    // until its encoding is at least as long as the cut. A cut inside a character would make the
    // two strings differ.
    for (int i = 0; encoded(text.substr(0, bytes).c_str()).size() < cut.size(); i++)
        bytes += i % 2 ? 2 : 3;
    EXPECT_EQ(cut, encoded(text.substr(0, bytes).c_str()));
    Control c("toolbarsearchbar", 200, 30);
    kiv_toolbar_test_search_type(c.host, text.c_str());
    kiv_toolbar_test_search_return(c.host);
    ASSERT_EQ(g_browsed.size(), 1u);
    // The control gives the same cut as the direct call with 512, so typing and return go through
    // the same limit.
    EXPECT_EQ(g_browsed[0], "#search/" + cut);
    // plain text that fits is not cut
    kiv_toolbar_test_search_encode("abc", 512, out, sizeof out);
    EXPECT_STREQ(out, encoded("abc").c_str());
    // The limit counts the terminator: 3 leaves room for two characters, so "abc" becomes "ab".
    kiv_toolbar_test_search_encode("abc", 3, out, sizeof out);
    EXPECT_EQ(std::string(out), encoded("ab"));
}

namespace {

// A snapshot object with names, a current index and a log of what it was sent.
struct Snapshots {
    kiv_object ob;
    // Plain numbers that the tests change directly. The box learns of a new count only when it is
    // bound again or notified.
    kiv_atom_long count, current;
    std::vector<std::string> *log;
};

void *snap_update(Snapshots *x)
{
    x->log->push_back("updatefilesnapshots");
    return nullptr;
}

void *snap_count(Snapshots *x)
{
    // The method returns a pointer-sized value, so the number itself travels in the pointer;
    // nothing is pointed to.
    return reinterpret_cast<void *>(kiv_ptr_int(x->count));
}

void *snap_current(Snapshots *x)
{
    return reinterpret_cast<void *>(kiv_ptr_int(x->current));
}

void *snap_name(Snapshots *, kiv_atom_long i)
{
    // Names carry the zero-based index they were asked for, so a menu text shows exactly which
    // snapshot it stands for.
    return gensym(("snap " + std::to_string(i)).c_str());
}

void *snap_propose(Snapshots *, kiv_atom_long i)
{
    return gensym(("proposed after " + std::to_string(i)).c_str());
}

// Logs the event context as it is during the call, since it may be gone once the call returns. The
// entry holds its kind and variant and whether its object is this one; a missing context is logged
// too instead of being dereferenced.
void snap_add(Snapshots *x, kiv_atom_long n, kiv_symbol *name)
{
    kiv_eventcontext *c = eventcontext_get();
    x->log->push_back("addsnapshot " + std::to_string(n) + " " + name->name + " in " +
                      (c ? std::to_string(c->kind) + "/" + std::to_string(c->variant) +
                               (eventcontext_getobject(c) == x ? " naming it" : " naming another")
                         : std::string("no context")));
}

void snap_restore(Snapshots *x, kiv_atom_long id)
{
    x->log->push_back("restore " + std::to_string(id));
}

// The message names are the ones the box looks up by symbol, so a changed spelling here would
// leave the box without an answer. As with the searcher, the class is registered once per process.
kiv_class *snap_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("gtest_snapshots", nullptr, nullptr, sizeof(Snapshots), nullptr, 0);
        class_addmethod(k, kmeth(snap_update), "updatefilesnapshots", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(snap_count), "getnumsnapshots", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(snap_current), "getcurrentsnapshot", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(snap_name), "getsnapshotname", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(snap_propose), "proposename", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(snap_add), "addsnapshot", KIV_A_LONG, KIV_A_SYM, 0);
        class_addmethod(k, kmeth(snap_restore), "restore", KIV_A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Holds a patcher with one snapshot menu box, a view and a bound snapshot object. The patcher owns
// the box; the fixture frees the patcher, the view and the snapshots. A test that frees the view
// itself must set it to null.
struct SnapshotBox : ::testing::Test {
    void *p = nullptr, *view = nullptr, *box = nullptr;
    Snapshots *snaps = nullptr;
    std::vector<std::string> log;
    void SetUp() override
    {
        start();
        p = kivtest::new_patcher();
        view = kiv_toolbar_test_view_new(p);
        kiv_dictionary *d = dictionary_sprintf("@kivclass toolbarsnapshotmenu");
        kiv_dictionary *outer = dictionary_new();
        dictionary_appenddictionary(outer, S("box"), d);
        box = newobject_fromdictionary(p, outer);
        // Only outer is freed: d was appended to it and is not released on its own. The box has
        // been built by now and the dictionaries are no longer used.
        freeobject(outer);
        ASSERT_NE(box, nullptr);
        snaps = static_cast<Snapshots *>(object_alloc(snap_class()));
        snaps->count = 3;
        snaps->current = 1;
        // All three fields must be filled before snapshotobject is set below. Binding makes the
        // box send updatefilesnapshots at once, and snap_update writes through this pointer.
        snaps->log = &log;
        object_method(box, S("patcherview_vis"), view);
        object_method(box, S("newpatcherview"), view);
        object_attr_setobj(box, S("snapshotobject"), snaps);
    }
    void TearDown() override
    {
        // The order matters: the box goes with its patcher while the view and the snapshots it
        // refers to still exist.
        freeobject(p); // the box
        if (view)
            freeobject(view);
        freeobject(snaps);
    }
};

} // namespace

TEST_F(SnapshotBox, TheMenuListsTheNamesTicksTheCurrentOneThenNew)
{
    // Showing the box to a view adds exactly one component there, the menu.
    EXPECT_EQ(kiv_toolbar_test_view_components(view), 1);
    Answering a;
    kiv_toolbar_test_snapshot_press(box);
    ASSERT_EQ(a.seen.calls, 1);
    EXPECT_EQ(a.seen.texts, (std::vector<std::string>{"snap 0", "snap 1", "snap 2", "New..."}));
    // The flags line up with the texts. The current index is 1, so only the second entry is
    // ticked, and "New..." is not.
    EXPECT_EQ(a.seen.ticked, (std::vector<int>{0, 1, 0, 0}));
    // Nothing cleared the log since SetUp, so the first entry comes from binding: the file
    // snapshots are refreshed before anything else is sent.
    EXPECT_EQ(log.front(), "updatefilesnapshots");
}

TEST_F(SnapshotBox, ChoosingNewAddsOneInsideAnEventContextNamingTheSnapshots)
{
    Answering a;
    // Popup ids start at 1, because 0 means dismissed. Three snapshots take 1 to 3, so "New..." is
    // 4.
    a.seen.answer = 4; // "New..."
    log.clear();
    kiv_toolbar_test_snapshot_press(box);
    // The 3 is the count, which is the index after the last snapshot, and the proposed name was
    // asked for with the current index 1. An exact match also shows that opening the menu does not
    // refresh the list again.
    EXPECT_EQ(log, std::vector<std::string>{"addsnapshot 3 proposed after 1 in 2/772 naming it"});
    // The context must not outlive the call: afterwards there is either no current context or one
    // without an object.
    EXPECT_EQ(eventcontext_get() ? eventcontext_getobject(eventcontext_get()) : nullptr, nullptr);
    log.clear();
    a.seen.answer = 3; // "snap 2"
    kiv_toolbar_test_snapshot_press(box);
    // Popup id 3 becomes snapshot index 2, one less, as ids start at 1 and indexes at 0.
    EXPECT_EQ(log, std::vector<std::string>{"restore 2"});
}

TEST_F(SnapshotBox, OnlyIdsOfSnapshotsRestore)
{
    struct Row {
        kiv_atom_long id;
        const char *sent; // "" for nothing
    };
    // Here the ids are zero-based indexes, sent to the box directly. 9999 is restored although
    // only three snapshots exist, so the box checks the fixed range 0 to 9999 and not the count.
    const Row rows[] = {{0, "restore 0"}, {9999, "restore 9999"}, {10000, ""}, {-5, ""}, {-1, ""}, {-100, ""}};
    for (const Row &r : rows) {
        log.clear();
        object_method(box, S("itemselected"), reinterpret_cast<void *>(kiv_ptr_int(r.id)));
        EXPECT_EQ(log, *r.sent ? std::vector<std::string>{r.sent} : std::vector<std::string>{}) << r.id;
    }
}

TEST_F(SnapshotBox, AtMostTenThousandSnapshotsAreListed)
{
    snaps->count = 10001;
    // The box keeps the list it read at binding, so the changed count shows only after this
    // notification.
    object_notify(snaps, S("snapshotlistchanged"), nullptr);
    Answering a;
    kiv_toolbar_test_snapshot_press(box);
    ASSERT_EQ(a.seen.texts.size(), 10001u); // 10,000 and "New..."
    // The last listed name has index 9999, which matches the highest id that restores; the
    // snapshot with index 10000 is left out.
    EXPECT_EQ(a.seen.texts[9999], "snap 9999");
    EXPECT_EQ(a.seen.texts.back(), "New...");
}

TEST_F(SnapshotBox, SettingVisibleHidesTheMenuAndKeepsTheBox)
{
    EXPECT_EQ(kiv_toolbar_test_snapshot_visible(box), 1);
    object_attr_setchar(box, S("visible"), 0);
    EXPECT_EQ(kiv_toolbar_test_snapshot_visible(box), 0);
    object_attr_setchar(box, S("visible"), 1);
    EXPECT_EQ(kiv_toolbar_test_snapshot_visible(box), 1);
}

TEST_F(SnapshotBox, TheBoxLetsGoOfTheComponentItsViewDeletes)
{
    // The box is told first and the view freed after, so the box can drop its pointer before the
    // component is deleted.
    object_method(box, S("freepatcherview"), view);
    freeobject(view); // deletes the component it was handed
    // TearDown frees a view that is not null, so this prevents a second free.
    view = nullptr;
    // -1 means the box has no component any more, as opposed to 0 for one that is hidden.
    EXPECT_EQ(kiv_toolbar_test_snapshot_visible(box), -1);
    log.clear();
    snaps->count = 5;
    object_attr_setobj(box, S("snapshotobject"), snaps); // rebuilds no deleted menu
    object_notify(snaps, S("snapshotlistchanged"), nullptr);
    object_attr_setchar(box, S("visible"), 0);
    // The three steps above together send a single refresh and touch no deleted component.
    EXPECT_EQ(log, std::vector<std::string>{"updatefilesnapshots"});
}
