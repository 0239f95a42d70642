// The patcher view's "command" and "updatecommand": the owner's method of
// the command's name first (its answer read as done or not), the view's own
// action otherwise, the owner's enabled answer when it gives one, and no
// command while an edit is in progress.
#include "../patcher/document_test_util.h"
#include "new_view.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_patcher.h>

#include "patcher/controller/jpatchercontroller.h"

#include <cstddef>
#include <string>
#include <vector>

using namespace dtest;

namespace {

using vtest::new_view;

// An owner that takes "dup" and answers with what the test set, notes the
// active view it saw, and answers "updatecommand" for "copy" only.
struct CmdOwner {
    // Kept as the first member, so a pointer to the struct is also a pointer to its object header.
    kiv_object ob;
    // Nothing in this struct's methods writes it: cmdowner_class publishes it as the "activeview"
    // attribute by its offset, and the tests expect it to hold the view during a call and null
    // afterwards.
    void *activeview;
    kiv_atom answer;
    long calls;
    // Copy of activeview taken inside a call, because the attribute is expected to be null again
    // by the time a test can look at it.
    void *seen;
};

// Registered with KIV_A_GIMMEBACK, so the answer travels through rv and the returned pointer
// carries nothing.
void *owner_dup(CmdOwner *o, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    o->calls++;
    o->seen = o->activeview;
    if (rv)
        *rv = o->answer;
    return nullptr;
}

// Gives two separate answers: *handled says whether the owner has an opinion, the return value
// whether the command is enabled. For a name other than "copy" it leaves *handled as the caller
// had it.
void *owner_updatecommand(CmdOwner *o, kiv_symbol *cmd, kiv_atom_long *handled)
{
    o->seen = o->activeview;
    if (cmd != S("copy"))
        return nullptr;
    *handled = 1;
    return nullptr; // disabled, whatever the view would say
}

kiv_class *cmdowner_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("pvtest_cmdowner", nullptr, nullptr, sizeof(CmdOwner), nullptr, 0);
        class_addmethod(k, kmeth(owner_dup), "dup", KIV_A_GIMMEBACK, 0);
        class_addmethod(k, kmeth(owner_updatecommand), "updatecommand", KIV_A_CANT, 0);
        class_addattr(k, attr_offset_new("activeview", S("object"), 0, nullptr, nullptr,
                                         kiv_uint32(offsetof(CmdOwner, activeview))));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

struct Commands : DocTest {
    void *p = nullptr, *v = nullptr;
    CmdOwner *owner = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        p = from_text(document_json({box_json("obj-1", "+ 1", 10, 10), box_json("obj-2", "+ 2", 10, 60)}, {}));
        ASSERT_NE(p, nullptr);
        owner = static_cast<CmdOwner *>(object_alloc(cmdowner_class()));
        v = new_view(p, owner);
        ASSERT_NE(v, nullptr);
    }
    // Runs even when an ASSERT in SetUp stopped early, hence the null checks. The view goes first,
    // while the owner and patcher it was made with still exist.
    void TearDown() override
    {
        if (v)
            freeobject(v);
        if (owner)
            freeobject(owner);
        if (p)
            freeobject(p);
    }
    // Gives the view's own "dup" one box to work on, so a run of it adds exactly one box to the
    // document.
    void select_first()
    {
        kiv_atom one;
        atom_setobj(&one, box(p, "obj-1"));
        object_attr_setvalueof(v, S("selectedboxes"), 1, &one);
    }
    void command(const char *name)
    {
        kiv_atom a;
        atom_setsym(&a, S(name));
        object_method_typed(v, S("command"), 1, &a, nullptr);
    }
    long enabled(const char *name, kiv_atom_long *handled)
    {
        *handled = 0;
        // The returned pointer is read as a number, null being 0; it goes through a pointer-sized
        // integer first because long may be narrower than a pointer.
        return long(reinterpret_cast<kiv_ptr_int>(object_method(v, S("updatecommand"), S(name), handled)));
    }
};

TEST_F(Commands, TheOwnersAnswerDecidesWhetherTheViewsOwnActionRunsToo)
{
    // The answer counts as done when it reads as a nonzero whole number: 2.5 becomes 2 and "7"
    // becomes 7, so the view stays out; 0.75 becomes 0 and "seven" gives no number, so the view's
    // action runs too.
    const struct {
        const char *name;
        kiv_atom answer;
        bool ownRuns;
    } rows[] = {
        {"a whole number", [] { kiv_atom a; atom_setlong(&a, 1); return a; }(), false},
        {"zero", [] { kiv_atom a; atom_setlong(&a, 0); return a; }(), true},
        {"a float truncated to 0", [] { kiv_atom a; atom_setfloat(&a, 0.75); return a; }(), true},
        {"a float of 2.5", [] { kiv_atom a; atom_setfloat(&a, 2.5); return a; }(), false},
        {"a number symbol", [] { kiv_atom a; atom_setsym(&a, gensym("7")); return a; }(), false},
        {"a symbol that is no number", [] { kiv_atom a; atom_setsym(&a, gensym("seven")); return a; }(), true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // Counted afresh in each row, since rows where the view acts leave a box behind: the
        // document grows from 2 boxes to 5 over the table.
        const size_t before = ids_in_order(p).size();
        select_first();
        owner->answer = r.answer;
        owner->calls = 0;
        owner->seen = nullptr;
        command("dup");
        EXPECT_EQ(owner->calls, 1);
        EXPECT_EQ(owner->seen, v) << "the owner's active view during the call";
        EXPECT_EQ(owner->activeview, nullptr) << "and none after it";
        EXPECT_EQ(ids_in_order(p).size(), before + (r.ownRuns ? 1 : 0));
    }
}

TEST_F(Commands, TheOwnersEnabledAnswerStandsWhenItGivesOne)
{
    select_first();
    kiv_atom_long handled = 0;
    EXPECT_EQ(enabled("copy", &handled), 0) << "the owner disables it";
    EXPECT_EQ(handled, 1);
    // Asks the view without going through its "updatecommand", which shows that the 0 above came
    // from the owner.
    EXPECT_EQ(object_commandenabled(v, S("copy")), 1) << "the view alone would enable it";
    EXPECT_EQ(enabled("dup", &handled), 1) << "the owner gives no answer: the view's enabler";
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(enabled("showmappings", &handled), 0);
    EXPECT_EQ(enabled("nosuchcommand", &handled), 0) << "no enabler: disabled";
    EXPECT_EQ(owner->seen, v);
    EXPECT_EQ(owner->activeview, nullptr);
}

TEST_F(Commands, ACommandDuringAnEditInProgressIsDropped)
{
    void *c = jpatcher_get_controller(p);
    ASSERT_NE(c, nullptr);
    select_first();
    // An answer of 0 lets the view's own action follow the owner's method, so a single command
    // exercises both paths.
    owner->answer = [] { kiv_atom a; atom_setlong(&a, 0); return a; }();
    owner->calls = 0;
    jpatchercontroller_begintransaction(c, S("move"));
    command("dup");
    EXPECT_EQ(owner->calls, 0);
    EXPECT_EQ(ids_in_order(p).size(), 2u);
    jpatchercontroller_endtransaction(c);
    command("dup");
    EXPECT_EQ(owner->calls, 1);
    // One owner call and three boxes also show that the first command was dropped and not kept for
    // later: a replay would have made two calls and four boxes.
    EXPECT_EQ(ids_in_order(p).size(), 3u);
}

} // namespace
