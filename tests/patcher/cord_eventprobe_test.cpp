// A cord's event probe: the outlet keeps its last message while the cord
// watches, the cord hands it out once it is newer than what the cord saw
// when it connected, and its patcher's views hear of each message.
#include "document_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_sysmem.h>

#include "../sched/sched_test_util.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace dtest;

namespace {

struct Data {
    bool result = false;
    kiv_symbol *sel = nullptr;
    std::vector<std::string> atoms;
};

// "eventprobe_getdata" with an array of 10, as the views ask.
Data getdata(void *l)
{
    Data d;
    // The ten atoms are the caller's own array and count tells its size on the way in. On the way
    // out count is the number filled.
    kiv_atom shown[10];
    kiv_atom_long count = 10;
    kiv_atom *av = shown;
    // The return value is not an error code: non-null says the message had more atoms than fit.
    d.result = object_method(l, S("eventprobe_getdata"), &d.sel, &count, &av) != nullptr;
    if (!d.sel) { // nothing: the outputs are cleared
        EXPECT_EQ(av, nullptr);
        EXPECT_EQ(count, 0);
        return d;
    }
    // With an array given, the atoms must be written into it. A changed pointer would mean a block
    // that this helper doesn't free.
    EXPECT_EQ(av, shown);
    for (kiv_atom_long i = 0; i < count; i++) {
        char *t = nullptr;
        kiv_atom_long size = 0;
        // Atoms are turned into text one by one, so that a list can be compared element by
        // element. Each text is a block of its own and is freed in the loop.
        atom_gettext(1, shown + i, &size, &t, 0);
        d.atoms.emplace_back(t ? t : "");
        sysmem_freeptr(t);
    }
    return d;
}

int heard(ptest::View *v)
{
    // The view's log also holds other notices, so only this exact line is counted.
    return int(std::count(v->log->begin(), v->log->end(), "linenotify watchpoint_gotmessage"));
}

struct EventProbe : DocTest {
    void *p = nullptr, *l = nullptr, *out = nullptr;
    void TearDown() override
    {
        // The cord and its outlet belong to the patcher and go with it, so l and out are not freed
        // here.
        if (p)
            freeobject(p);
    }
    void load()
    {
        p = from_text(document_json({box_json("src", "+ 1", 20, 20), box_json("dst", "+ 2", 20, 120)},
                                    {line_json("src", 0, "dst", 0)}));
        ASSERT_NE(p, nullptr);
        l = jpatcher_get_firstline(p);
        ASSERT_NE(l, nullptr);
        // Messages are sent straight from the outlet at the cord's source end, so the tests choose
        // what passes without having to make the box produce it.
        out = object_attr_getobj(l, S("outlet"));
        ASSERT_NE(out, nullptr);
    }
};

TEST_F(EventProbe, TheLastMessageTable)
{
    load();
    // The watch starts before the loop and runs through the table, so each row also checks that a
    // message fully replaces the one before it.
    object_method(l, S("eventprobe_start"));
    struct Case {
        const char *what;
        void (*send)(void *out);
        const char *sel;
        std::vector<std::string> atoms;
        bool more;
    };
    const Case cases[] = {
        {"an int", [](void *o) { outlet_int(o, 7); }, "int", {"7"}, false},
        {"a float", [](void *o) { outlet_float(o, 2.5); }, "float", {"2.5"}, false},
        {"a bang", [](void *o) { outlet_bang(o); }, "bang", {}, false},
        {"a list",
         [](void *o) {
             kiv_atom av[2];
             atom_setlong(av, 1);
             atom_setlong(av + 1, 2);
             outlet_list(o, nullptr, 2, av);
         },
         "list", {"1", "2"}, false},
        {"a message",
         [](void *o) {
             kiv_atom av[3];
             atom_setlong(av, 1);
             atom_setfloat(av + 1, 2.5);
             atom_setsym(av + 2, gensym("foo"));
             outlet_anything(o, gensym("set"), 3, av);
         },
         "set", {"1", "2.5", "foo"}, false},
        {"a list of 12 keeps 10 and says there is more",
         [](void *o) {
             // The atoms are 0 to 11. The array takes the first ten, 0 to 9, and the two left over
             // make the result true.
             kiv_atom av[12];
             for (int i = 0; i < 12; i++)
                 atom_setlong(av + i, i);
             outlet_list(o, nullptr, 12, av);
         },
         "list", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.send(out);
        const Data d = getdata(l);
        ASSERT_NE(d.sel, nullptr);
        EXPECT_STREQ(d.sel->name, c.sel);
        EXPECT_EQ(d.atoms, c.atoms);
        EXPECT_EQ(d.result, c.more);
    }
    object_method(l, S("eventprobe_stop"));
}

TEST_F(EventProbe, NothingIsKeptWhileNoProbeWatches)
{
    load();
    // The 3 is sent before the probe starts and so leaves no trace, even for a cord that was
    // already connected.
    outlet_int(out, 3);
    Data d = getdata(l);
    EXPECT_EQ(d.sel, nullptr);
    EXPECT_FALSE(d.result);
    EXPECT_TRUE(d.atoms.empty());
    object_method(l, S("eventprobe_start"));
    outlet_int(out, 4);
    object_method(l, S("eventprobe_stop"));
    outlet_int(out, 5); // not kept: the probe shows 4 still
    // Stopping ends the recording but doesn't clear it, so the kept 4 can still be read.
    d = getdata(l);
    ASSERT_NE(d.sel, nullptr);
    EXPECT_EQ(d.atoms, std::vector<std::string>{"4"});
}

TEST_F(EventProbe, ACordMadeAfterAMessageSeesNothingUntilTheNext)
{
    load();
    object_method(l, S("eventprobe_start"));
    outlet_int(out, 1);
    object_method(l, S("eventprobe_stop"));
    // The second cord leaves the same outlet as the first but enters inlet 1, so both share one
    // kept message and differ only in when they were connected.
    void *second = jpatcher_connect(p, box(p, "src"), 0, box(p, "dst"), 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(getdata(second).sel, nullptr);
    EXPECT_NE(getdata(l).sel, nullptr); // the first cord still sees it
    object_method(second, S("eventprobe_start"));
    // This message is newer than the second cord, so now it is handed out. The 1 kept from before
    // stays hidden from it.
    outlet_int(out, 2);
    const Data d = getdata(second);
    ASSERT_NE(d.sel, nullptr);
    EXPECT_EQ(d.atoms, std::vector<std::string>{"2"});
    object_method(second, S("eventprobe_stop"));
}

TEST_F(EventProbe, ACallerWithoutAnArrayGetsNothingMadeOnAnOldMessage)
{
    load();
    object_method(l, S("eventprobe_start"));
    outlet_int(out, 9);
    object_method(l, S("eventprobe_stop"));
    void *second = jpatcher_connect(p, box(p, "src"), 0, box(p, "dst"), 1);
    ASSERT_NE(second, nullptr);
    // The symbol starts out non-null so that the check below proves that the call cleared it.
    kiv_symbol *sel = gensym("x");
    // A count of 0 with a null av means the caller brings no array and wants one made. The block
    // count before and after shows whether anything was allocated for the old message.
    kiv_atom_long count = 0;
    kiv_atom *av = nullptr;
    const kiv_atom_long blocks = sysmem_blockcount();
    EXPECT_EQ(object_method(second, S("eventprobe_getdata"), &sel, &count, &av), nullptr);
    EXPECT_EQ(sysmem_blockcount(), blocks) << "a block made and dropped";
    EXPECT_EQ(sel, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(av, nullptr); // (a block made here would be reported as a leak)
    // on the newer message of the first cord a block is made for the caller
    EXPECT_EQ(object_method(l, S("eventprobe_getdata"), &sel, &count, &av), nullptr);
    // The first cord was connected before the 9 was sent, so it gets a block with that one atom.
    // The null result above means that nothing was left out.
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(atom_getlong(av), 9);
    // A block made by the call belongs to the caller.
    sysmem_freeptr(av);
}

TEST_F(EventProbe, TheViewsHearOnceForMessagesBeforeThePumpRuns)
{
    load();
    ptest::View *v = ptest::make_view(p);
    object_method(l, S("eventprobe_start"));
    // Five messages arrive before the queue is served. The notice is queued once, so the view
    // hears of the burst and not of each number.
    for (int i = 0; i < 5; i++)
        outlet_int(out, i);
    EXPECT_EQ(heard(v), 0); // told on the main thread's queue, not inside the send
    EXPECT_TRUE(schedtest::pump_until([&] { return heard(v) > 0; }));
    // Waiting stopped at the first notice; pumping further gives a surplus one the chance to
    // arrive before the exact count is checked.
    mainthread_pump_run(20);
    EXPECT_EQ(heard(v), 1);
    // Once the earlier notice has been delivered, a new message must queue another one.
    outlet_int(out, 6);
    EXPECT_TRUE(schedtest::pump_until([&] { return heard(v) > 1; }));
    EXPECT_EQ(heard(v), 2);
    // a cord freed with a message queued is not told
    outlet_int(out, 7);
    // The notice for 7 is still waiting when its cord is freed. The pump below must drop it
    // without touching the dead cord, so the count stays at 2.
    freeobject(l);
    l = nullptr;
    mainthread_pump_run(20);
    EXPECT_EQ(heard(v), 2);
    freeobject(v);
}

} // namespace
