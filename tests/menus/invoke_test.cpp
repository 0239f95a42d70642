// Invoking commands with a recording receiver: toggles, the inverted
// message, enumerated items, the "window" and "owner" targets, a freed
// receiver, and the enabling pass before a menu is shown.
#include "menus_test_util.h"

#include <kiv/kiv_eventcontext.h>

namespace {

using namespace menutest;
using Log = std::vector<std::string>;

// Each test gets two fresh recorders, r mostly as the command's receiver and app to stand in for
// the object bound to "kiv". Bound objects declared in a test body are destroyed before TearDown
// runs, so the names are released before r and app are freed.
struct Invoke : ::testing::Test {
    Recorder *r = nullptr, *app = nullptr;
    void SetUp() override
    {
        start();
        r = recorder();
        app = recorder();
    }
    void TearDown() override
    {
        object_free(r);
        object_free(app);
    }
};

TEST_F(Invoke, TogglesSendTheInvertedStateThenOptionsDirty)
{
    // Both names have to be bound before the invoke: the toggle goes to r, while the follow-up
    // "optionsdirty" is looked for in app's log.
    Bound target("invoke_toggle_target", r), kiv("kiv", app);
    kiv_jcommand *c = command({.name = "invoke_toggle", .label = "T", .target = "invoke_toggle_target", .flags = 17});
    ASSERT_EQ(jmenu_item_invoke(c, nullptr, 0, nullptr), 0);
    EXPECT_EQ(*r->log, Log{"invoke_toggle 0"});
    // The whole log is compared, so a second "optionsdirty" would fail here as well as a missing
    // one.
    EXPECT_EQ(*app->log, Log{"optionsdirty"});
    // flag 2: no "optionsdirty"
    kiv_jcommand *quiet =
        command({.name = "invoke_quiet", .label = "Q", .target = "invoke_toggle_target", .flags = 1 | 2 | 16});
    jmenu_item_invoke(quiet, nullptr, 0, nullptr);
    EXPECT_EQ(r->log->back(), "invoke_quiet 0");
    // The size is still 1 from the first command, which shows that the quiet one added nothing.
    EXPECT_EQ(app->log->size(), 1u);
    // from a menu item the check mark of its native entry counts
    kiv_jmenu *m = menu("invoke_toggle_menu", "M", {"invoke_toggle"});
    const kiv_int32 id = jmenu_item_getid(jmenu_getitem(m, 0));
    // The state is set to 0 first, so the click must send its inverse: "invoke_toggle 1", where
    // the direct invoke above sent 0.
    EXPECT_EQ(jmenu_command_setstate(S("invoke_toggle"), 0), 0);
    EXPECT_EQ(jmenu_process(id, nullptr), 0);
    EXPECT_EQ(r->log->back(), "invoke_toggle 1");
    object_free(m);
}

TEST_F(Invoke, AnItemShowingTheInvertedLabelSendsTheInvertedMessage)
{
    Bound target("invoke_inv_target", r);
    command({.name = "invoke_show",
             .label = "Show Grid",
             .target = "invoke_inv_target",
             .invmsg = "invoke_hide",
             .invlabel = "Hide Grid"});
    kiv_jmenu *m = menu("invoke_inv_menu", "M", {"invoke_show"});
    // The id is read from the live item, and later messages are compared with it, because this
    // command, unlike the toggle, sends the item id as its argument.
    const kiv_int32 id = jmenu_item_getid(jmenu_getitem(m, 0));
    jmenu_process(id, nullptr);
    EXPECT_EQ(r->log->back(), "invoke_show " + std::to_string(id));
    // The inversion is made on the command after the menu exists. The item already in m must take
    // the new label, and the same id must now send "invoke_hide" instead of "invoke_show".
    jmenu_command_invert(S("invoke_show"), 1);
    EXPECT_EQ(native_texts(m), Log{"Hide Grid"});
    jmenu_process(id, nullptr);
    EXPECT_EQ(r->log->back(), "invoke_hide " + std::to_string(id));
    EXPECT_EQ(jmenu_process(999999, nullptr), -1) << "no command has that id";
    object_free(m);
}

TEST_F(Invoke, EnumeratedItemsSendTextIdAndData)
{
    Bound target("invoke_enum_target", r);
    *r->items = {"alpha", "beta"};
    command({.name = "invoke_list", .target = "invoke_enum_target", .enumtarget = "invoke_enum_target",
             .enummsg = "enumerate"});
    command({.target = "invoke_enum_target", .enumtarget = "invoke_enum_target", .enummsg = "enumerate"});
    kiv_jmenu *m = menu("invoke_enum_menu", "M", {"invoke_list"});
    // One command entry has become two items, in the order of r->items. This is an ASSERT because
    // the next line reads the second item. The extra parentheses keep the comma inside the braces
    // from splitting the macro's arguments.
    ASSERT_EQ(native_texts(m), (Log{"alpha", "beta"}));
    const kiv_int32 id = jmenu_item_getid(jmenu_getitem(m, 1));
    EXPECT_EQ(jmenu_process(id, nullptr), 0);
    // The last 0 is the data argument, as rec_enumerate passes nullptr for it.
    EXPECT_EQ(r->log->back(), "invoke_list beta " + std::to_string(id) + " 0");
    // a command without a name sends the item text as the selector
    kiv_jmenu *n = menu("invoke_enum_menu2", "N");
    jmenu_addcommand(n, jcommand_lookup(S("")));
    const kiv_int32 id2 = jmenu_item_getid(jmenu_getitem(n, 0));
    jmenu_process(id2, nullptr);
    EXPECT_EQ(r->log->back(), "alpha " + std::to_string(id2) + " 0");
    object_free(m);
    object_free(n);
}

TEST_F(Invoke, WindowAndOwnerTargetsResolve)
{
    Recorder *assoc = recorder();
    // "window" ends at r itself, as rec_getwind returns its own object, while "owner" goes on
    // through getassoc to this second recorder. The two logs therefore tell the targets apart.
    r->assoc = assoc;
    kiv_jcommand *w = command({.name = "invoke_inwindow", .target = "window"});
    kiv_jcommand *o = command({.name = "invoke_forowner", .target = "owner"});
    EXPECT_EQ(jmenu_item_invoke(w, nullptr, 7, r), 0);
    EXPECT_EQ(r->log->back(), "invoke_inwindow 7");
    EXPECT_EQ(jmenu_item_invoke(o, nullptr, 8, r), 0);
    EXPECT_EQ(assoc->log->back(), "invoke_forowner 8");
    // no target: no receiver
    EXPECT_EQ(jmenu_item_invoke(w, nullptr, 7, nullptr), -1);
    EXPECT_EQ(jmenu_item_invoke(o, nullptr, 8, nullptr), -1);
    // the invocation's target is the current owner while it runs, in a menu context
    EXPECT_EQ(jmenu_getcurrentowner(), nullptr);
    // r->assoc still points here, so this may be freed only after the last invoke. Freeing r later
    // is no problem, as rec_free does not touch assoc.
    object_free(assoc);
}

TEST_F(Invoke, AFreedReceiverGetsNothing)
{
    Recorder *gone = recorder();
    Bound target("invoke_gone_target", gone);
    kiv_jcommand *c = command({.name = "invoke_togone", .target = "invoke_gone_target", .flags = 1});
    Bound kiv("kiv", app);
    // The Bound destructor later only writes the symbol's old value back and never reads through
    // the freed pointer.
    object_free(gone); // still bound: the binding is stale
    kivtest::ConsoleMark mark;
    EXPECT_EQ(jmenu_item_invoke(c, nullptr, 1, nullptr), -1);
    EXPECT_TRUE(mark.has("method invoke_togone called on invalid object"));
    EXPECT_TRUE(app->log->empty()) << "nothing else happens";
    // the same for a freed window
    kiv_jcommand *w = command({.name = "invoke_freedwindow", .target = "window"});
    Recorder *win = recorder();
    object_free(win);
    // Here the stale pointer comes in as the window argument rather than through a bound name.
    EXPECT_EQ(jmenu_item_invoke(w, nullptr, 1, win), -1);
    EXPECT_TRUE(mark.has("method invoke_freedwindow called on invalid object"));
}

TEST_F(Invoke, UpdateEnablesItemsByTheReceiversAnswer)
{
    Bound target("invoke_upd_target", r);
    // This recorder's class has no "updatecommand" method, which gives the case where the receiver
    // cannot answer.
    Recorder *plain = recorder(false);
    Bound other("invoke_upd_plain", plain);
    command({.name = "invoke_upd", .label = "U", .target = "invoke_upd_target"});
    command({.name = "invoke_noupd", .label = "N", .target = "invoke_upd_plain"});
    command({.name = "invoke_updowner", .label = "O", .target = "owner"});
    kiv_jmenu *sub = menu("invoke_upd_sub", "Sub", {"invoke_upd"});
    // The native items are counted from 1 in this order: 1 invoke_upd, 2 invoke_noupd, 3
    // invoke_updowner, 4 the submenu.
    kiv_jmenu *m = menu("invoke_upd_menu", "M", {"invoke_upd", "invoke_noupd", "invoke_updowner", "invoke_upd_sub"});
    kiv_sysmenu *n = jmenu_getnative(m);
    r->enabled = 0;
    jmenu_update(m, r);
    EXPECT_EQ(sysmenu_getenable(n, 1), 0);
    EXPECT_EQ(sysmenu_getenable(n, 2), 1) << "no method: left as it was";
    EXPECT_EQ(sysmenu_getenable(n, 3), 0) << "the owner was asked";
    EXPECT_EQ(sysmenu_getenable(jmenu_getnative(sub), 1), 0) << "the pass recurses into submenus";
    // The front entry is the first question asked: the command's name followed by the state passed
    // in, here 0.
    EXPECT_EQ(r->log->front(), "updatecommand invoke_upd 0");
    r->enabled = 1;
    jmenu_update(m, r);
    EXPECT_EQ(sysmenu_getenable(n, 1), 1);
    // askupdate: the answer, or -1 without receiver or method
    EXPECT_EQ(jcommand_askupdate(jcommand_lookup(S("invoke_upd")), nullptr), 1);
    EXPECT_EQ(jcommand_askupdate(jcommand_lookup(S("invoke_noupd")), nullptr), -1);
    EXPECT_EQ(jcommand_askupdate(jcommand_lookup(S("invoke_updowner")), nullptr), -1);
    // frozen: nothing is asked
    const size_t asked = r->log->size();
    // The freeze takes no menu argument, so it has to be lifted again before the test ends or
    // later tests would run with it on.
    jmenu_setfrozen(1);
    jmenu_update(m, r);
    jmenu_setfrozen(0);
    EXPECT_EQ(r->log->size(), asked);
    object_free(m);
    object_free(sub);
    object_free(plain);
}

} // namespace
