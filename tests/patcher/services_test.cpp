// Smaller patcher services: notices shown once in the outermost patcher
// with a view (an ordinary error without one) and their dismissal, the
// colour tables (with indexes outside them), the hub holder, toolbar
// settings, the default box font, the class factory, string order and the
// relay's word-to-atom routine.
#include "patcher_test_util.h"

#include "patcher/patcher_notices.h"

#include <kiv/kiv_obex.h>
#include <kiv/kiv_post.h>

#include <cfloat>
#include <cmath>

using namespace ptest;

using Services = PatcherTest;

namespace {

// Holds the param of the last dismissal reported to the object, plus 100. The tests read 0 as "not
// told yet". The object header comes first, so the pointer from object_alloc can be cast to this
// type.
struct Owner {
    kiv_object ob;
    kiv_atom_long dismissed;
};

// Adding 100 keeps a call with param 0 apart from no call: param 5 leaves 105, param 0 would leave
// 100.
void *owner_dismissed(Owner *o, kiv_atom_long param)
{
    o->dismissed = param + 100;
    return nullptr;
}

Owner *make_owner()
{
    // The static initialiser registers the class on the first call; later calls just allocate
    // another instance.
    static kiv_class *c = [] {
        kiv_class *k = class_new("ptest_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        // Dismissal reaches the owner by this message name; under another name the handler would
        // not run and dismissed would stay 0.
        class_addmethod(k, kmeth(owner_dismissed), "errordismissed", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return static_cast<Owner *>(object_alloc(c));
}

} // namespace

TEST_F(Services, NoticesShowOnceAndWithoutAViewBecomeErrors)
{
    Box *b = make_box(p, "obj-1");
    {
        // Scoped to this block, so the count covers the error posted without a view and nothing
        // that follows.
        kivtest::ConsoleMark mark;
        jpatcher_error_obtrusive(p, b->inner, "no window to show this", nullptr, nullptr, nullptr);
        EXPECT_EQ(mark.count("no window to show this"), 1);
        EXPECT_EQ(jpatcher_noticecount(p), 0);
    }
    View *v = make_view(p);
    kivtest::ConsoleMark mark;
    jpatcher_error_obtrusive(p, b->inner, "shown once", "link", nullptr, S("dont"));
    // Same sender and same text make a duplicate, although the link text and the last argument
    // differ from the first call. The count stays at 1.
    jpatcher_error_obtrusive(p, b->inner, "shown once", nullptr, nullptr, nullptr);
    EXPECT_EQ(jpatcher_noticecount(p), 1);
    EXPECT_TRUE(mark.lines().empty()); // shown in the window, not posted
    EXPECT_EQ(v->vis, 1);
    // One log entry after two calls: the duplicate does not notify the view a second time.
    EXPECT_EQ(*v->log, (std::vector<std::string>{"patchernotify obtrusiveerror"}));

    // a subpatcher's notice goes to the outermost patcher with a view
    void *sub = kivtest::new_patcher(p);
    jpatcher_error_obtrusive(sub, b->inner, "from inside", nullptr, nullptr, nullptr);
    EXPECT_EQ(jpatcher_noticecount(p), 2);
    EXPECT_EQ(jpatcher_noticecount(sub), 0);

    // dismissing tells the owner with its param
    Owner *o = make_owner();
    // This is the third notice in line, after "shown once" and "from inside". Dismissal takes the
    // oldest first, so two calls leave the owner untouched and the third reports 5, giving 105.
    jpatcher_shownotice(p, b->inner, "owned", o, 5, nullptr, nullptr, nullptr);
    jpatcher_dismisserror(p);
    jpatcher_dismisserror(p);
    EXPECT_EQ(o->dismissed, 0);
    jpatcher_dismisserror(p);
    EXPECT_EQ(o->dismissed, 105);
    EXPECT_EQ(jpatcher_noticecount(p), 0);
    jpatcher_dismisserror(p); // nothing left: nothing happens
    freeobject(o);
    freeobject(sub);
    freeobject(v);
}

TEST_F(Services, ObtrusiveErrorsOfObjectsInPatchers)
{
    Box *b = make_box(p, "obj-1");
    kivtest::ConsoleMark mark;
    // The arguments are formatted into the text before it is posted, so the console is searched
    // for the finished sentence.
    object_error_obtrusive(b->inner, "seen by %s", "the patcher");
    EXPECT_EQ(mark.count("seen by the patcher"), 1); // no view: one ordinary error
    View *v = make_view(p);
    // A second mark, set once the view exists, leaves out the line posted above; otherwise the
    // emptiness check below would fail.
    kivtest::ConsoleMark later;
    object_error_obtrusive(b->inner, "in the window");
    EXPECT_TRUE(later.lines().empty());
    EXPECT_EQ(jpatcher_noticecount(p), 1);
    // an object in no patcher: an ordinary error
    Inner *loose = static_cast<Inner *>(object_alloc(inner_class()));
    object_error_obtrusive(loose, "nowhere");
    EXPECT_EQ(later.count("nowhere"), 1);
    freeobject(loose);
    freeobject(v);
}

TEST_F(Services, BoxColourAndPaletteTables)
{
    // The table is matched on red, green and blue given as 16-bit values over 65535; an alpha of
    // 0.3 does not prevent the match.
    kiv_jrgba c{52428 / 65535.0, 39976 / 65535.0, 24903 / 65535.0, 0.3};
    EXPECT_EQ(get_boxcolor_index_from_jrgba(&c), 1);
    kiv_jrgba red{1, 0, 0, 1};
    EXPECT_EQ(get_boxcolor_index_from_jrgba(&red), -1);
    // Casting a NaN, or a double beyond an integer's range, to that integer is undefined in C++,
    // so such components have to be turned away before a cast.
    kiv_jrgba odd{DBL_MAX, -DBL_MAX, std::nan(""), 1};
    EXPECT_EQ(get_boxcolor_index_from_jrgba(&odd), -1); // no undefined conversion
    kiv_jrgba out{};
    set_jrgba_from_palette_index(1, &out);
    EXPECT_EQ(out.red + out.green + out.blue, 0.0);
    set_jrgba_from_palette_index(10, &out);
    EXPECT_EQ(out.blue, 56797 / 65535.0);
    // One step below the table, one step above it and the lowest short. Each gives opaque white:
    // four components of 1 add up to 4.0.
    for (short bad : {short(-1), short(16), short(-32768)}) {
        set_jrgba_from_palette_index(bad, &out);
        EXPECT_EQ(out.red + out.green + out.blue + out.alpha, 4.0) << bad;
    }
    // without a cord class no cord can be made
    Box *a = make_box(p, "obj-1"), *b = make_box(p, "obj-2");
    EXPECT_EQ(jpatcher_connect_legacycolor(p, a, 0, b, 0, nullptr, 3, 1), KIV_ERR_GENERIC);
}

TEST_F(Services, HubHolderIsTheOutermostPatcherOfADevice)
{
    // The chain is p, device, inner, deeper, from the outside in. Without a mark the search from
    // the deepest patcher climbs to p.
    void *device = kivtest::new_patcher(p);
    void *inner = kivtest::new_patcher(device);
    void *deeper = kivtest::new_patcher(inner);
    EXPECT_EQ(jpatcher_get_hubholder(deeper), p); // no device: the top
    Box *mark = make_box(nullptr, "obj-1", true);
    // The three patchers share one box as their mark while p has none, so the climb has to stop at
    // device.
    for (void *x : {device, inner, deeper})
        ASSERT_EQ(object_obex_storeflags(x, S("##plugdevice##"), mark, 2), 0);
    EXPECT_EQ(jpatcher_get_hubholder(deeper), device); // not the host's top patcher
    // The entries point at one shared box, so they are taken out before it is freed, once, below.
    for (void *x : {device, inner, deeper})
        object_obex_chuck(x, S("##plugdevice##"));
    freeobject(mark);
    // Freed from the inside out, so no patcher outlives the one it was made in.
    freeobject(deeper);
    freeobject(inner);
    freeobject(device);
}

TEST_F(Services, ToolbarSettingsTakeSymbolsAndStrings)
{
    kiv_dictionary *d = dictionary_new();
    kiv_atom av[3];
    atom_setsym(&av[0], S("zoom"));
    atom_setlong(&av[1], 3);
    atom_setsym(&av[2], S("grid"));
    dictionary_appendatoms(d, S("toolbaradditions"), 3, av);
    // A single symbol instead of an array is read as a list of one.
    dictionary_appendsym(d, S("toolbarexclusions"), S("lock"));
    jpatcher_readtoolbarsettings(p, d);
    kiv_patcher *x = static_cast<kiv_patcher *>(p);
    ASSERT_EQ(linklist_getsize(x->toolbaradditions), 3);
    // The number 3 is not dropped: it becomes the empty symbol and keeps its place, so the list
    // still has three items.
    EXPECT_EQ(linklist_getindex(x->toolbaradditions, 1), S(""));
    EXPECT_EQ(linklist_getindex(x->toolbarexclusions, 0), S("lock"));
    EXPECT_EQ(jpatcher_get_toolbaradditions(p), x->toolbaradditions);
    EXPECT_EQ(jpatcher_get_toolbarexclusions(p), x->toolbarexclusions);
    EXPECT_EQ(jpatcher_get_toolbaradditions(d), nullptr) << "not a patcher";
    char added = 0;
    jpatcher_readstyles(p, d, &added); // no "styles": nothing
    EXPECT_EQ(added, 0);
    freeobject(d);
}

TEST_F(Services, FontFactoryAndOrder)
{
    double size = 0;
    kiv_symbol *name = nullptr;
    // Asked with 3, the call answers 3 while the patcher sets no font and 0 once the three boxfont
    // fields are filled. A name comes back in the first case too.
    EXPECT_EQ(jpatcher_getboxfont(p, 3, &size, &name), 3); // no default font of its own
    EXPECT_NE(name, nullptr);
    kiv_patcher *x = static_cast<kiv_patcher *>(p);
    x->boxfont_num = 1;
    x->boxfont_name = S("Courier");
    // The size is cut to a whole number, not rounded: 11.9 comes back as 11.0.
    x->boxfont_size = 11.9;
    EXPECT_EQ(jpatcher_getboxfont(p, 3, &size, &name), 0);
    EXPECT_EQ(name, S("Courier"));
    EXPECT_EQ(size, 11.0);

    EXPECT_EQ(jpatcher_getclassfactory(p), gensym("#N")->thing);
    EXPECT_EQ(jpatcher_getclassfactory(nullptr), gensym("#N")->thing);
    // an empty name space (a document's number or empty text there) is "box"
    x->classnamespace = S("");
    EXPECT_EQ(jpatcher_getclassfactory(p), gensym("#N")->thing);
    x->classnamespace = S("box");

    // The answer is 1 when the first string sorts before the second or equals it; a prefix sorts
    // before the longer string.
    EXPECT_EQ(jpatcher_strsortsbefore("abc", "abd"), 1);
    EXPECT_EQ(jpatcher_strsortsbefore("abd", "abc"), 0);
    EXPECT_EQ(jpatcher_strsortsbefore("ab", "abc"), 1);
    EXPECT_EQ(jpatcher_strsortsbefore("abc", "ab"), 0);
    EXPECT_EQ(jpatcher_strsortsbefore("same", "same"), 1);
    // As a signed byte 0xC3 is -61, below 'a' at 97. Compared as unsigned it would be 195 and the
    // answer 0.
    EXPECT_EQ(jpatcher_strsortsbefore("\xC3", "a"), 1); // signed bytes

    Box *b = make_box(p, "obj-1");
    EXPECT_EQ(object_boxattr_isclass(b->inner, S("jpatcher")), 0);
    EXPECT_EQ(object_boxattr_isclass(p, S("jpatcher")), 0); // a patcher's own box is none
}

TEST_F(Services, RelayWordsBecomeAtoms)
{
    // Expected atom type, value and return code for one word. The value counts for numbers; for
    // symbols the text itself is compared.
    struct Case {
        const char *text;
        int type;
        double value;
        kiv_atom_long result;
    } cases[] = {
        {"-", KIV_A_SYM, 0, 1},         {".", KIV_A_SYM, 0, 1},
        {"-5", KIV_A_LONG, -5, 1},      {"5-", KIV_A_SYM, 0, 1},
        {"1.2.3", KIV_A_SYM, 0, 1},     {"-.5", KIV_A_FLOAT, -0.5, 1},
        {"3.", KIV_A_FLOAT, 3.0, 1},    {"007", KIV_A_LONG, 7, 1},
        {"x", KIV_A_SYM, 0, 1},         {"7", KIV_A_LONG, 7, 1},
        {"3000000000", KIV_A_LONG, 3000000000.0, 1},
        {"-9223372036854775808", KIV_A_LONG, -9223372036854775808.0, 1},
        {"99999999999999999999", KIV_A_FLOAT, 99999999999999999999.0, 1},
        {"", KIV_A_SYM, 0, 0},
    };
    for (const Case &c : cases) {
        // The atom starts zeroed, so the empty word's row shows that a symbol atom is written even
        // when the result is 0.
        kiv_atom a{};
        EXPECT_EQ(jpatcher_relay_texttoatom(&a, c.text), c.result) << c.text;
        EXPECT_EQ(a.type, c.type) << c.text;
        if (c.type == KIV_A_LONG) {
            // Compared as doubles, which hold the whole numbers in this table exactly, including
            // the lowest 64-bit one. The twenty-digit word exceeds 64 bits and so is expected as a
            // float.
            EXPECT_EQ(double(a.w.l), c.value) << c.text;
        } else if (c.type == KIV_A_FLOAT) {
            EXPECT_EQ(a.w.f, c.value) << c.text;
        } else {
            EXPECT_STREQ(a.w.s->name, c.text) << c.text;
        }
    }
    // With empty text a null atom is accepted, and the answer is still 0.
    EXPECT_EQ(jpatcher_relay_texttoatom(nullptr, ""), 0);
}

TEST_F(Services, TheFirstNoticeNamesItsSenderOnlyWhileItLives)
{
    View *v = make_view(p);
    Inner *sender = static_cast<Inner *>(object_alloc(inner_class()));
    Owner *o = make_owner();
    jpatcher_shownotice(p, sender, "from a sender", o, 7, "more", "kiv:open", S("quiet"));
    PatcherNotice n;
    // Reading the first notice leaves it in place: the same one is read again after the frees
    // below.
    ASSERT_TRUE(jpatcher_firstnotice(p, &n));
    EXPECT_EQ(n.object, sender);
    EXPECT_EQ(n.owner, o);
    EXPECT_EQ(n.param, 7);
    EXPECT_EQ(n.message, "from a sender");
    EXPECT_EQ(n.linktext, "more");
    EXPECT_EQ(n.hyperlink, "kiv:open");
    EXPECT_EQ(n.dontshowid, S("quiet"));
    // the sender and the owner are freed while the notice shows
    freeobject(sender);
    freeobject(o);
    ASSERT_TRUE(jpatcher_firstnotice(p, &n));
    EXPECT_EQ(n.object, nullptr);
    EXPECT_EQ(n.owner, nullptr);
    EXPECT_EQ(n.message, "from a sender");
    // a new owner, likely at the freed one's address, is not taken for it
    Owner *next = make_owner();
    jpatcher_dismisserror(p); // the dead owner is not told
    EXPECT_EQ(next->dismissed, 0);
    freeobject(next);
    // With no notice left the call answers false and also empties the struct, which still held the
    // earlier message.
    EXPECT_FALSE(jpatcher_firstnotice(p, &n));
    EXPECT_TRUE(n.message.empty());
    freeobject(v);
}
