// The custom menu bar over real windows: it replaces the bar of every
// window (they share one model), its Ctrl+S runs the custom item, an item
// sends its number, and "backtokiv" brings the application's bar back.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_sysmenu.h>

#include "../windows/windows_test_util.h"
#include "kernel/builtin.h"
#include "objects/menubar_testing.h"
#include "x11_session.h"

#include <string>
#include <vector>

namespace {

using namespace wintest;

// Swaps a custom menu bar in and out while two windows are open, and checks both the names the bar
// shows and the numbers its items send. Each of five outlets of the bar gets a Heard object that
// writes its outlet index and the number received into g_heard, which is cleared before each item
// is run. The application's menu names are read before the custom bar exists, because the last
// step compares against them.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

struct Heard {
    kiv_object ob;
    int outlet;
};
std::vector<std::string> g_heard;

void *heard_int(Heard *x, kiv_atom_long n)
{
    g_heard.push_back(std::to_string(x->outlet) + ":" + std::to_string(n));
    return nullptr;
}

kiv_class *heard_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("custombar_heard", nullptr, nullptr, sizeof(Heard), nullptr, 0);
        class_addmethod(k, kmeth(heard_int), "int", KIV_A_LONG, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

std::vector<std::string> bar_names()
{
    char names[32][64];
    const int n = kiv_windows_test_model_names(names, 32);
    std::vector<std::string> out;
    // The second bound keeps the loop inside the 32 rows should the count returned be larger.
    for (int i = 0; i < n && i < 32; i++)
        out.emplace_back(names[i]);
    return out;
}

void say(void *x, const char *selector, const std::vector<kiv_atom> &atoms)
{
    typedmess(x, S(selector), kiv_atom_long(atoms.size()), const_cast<kiv_atom *>(atoms.data()));
}

kiv_atom L(kiv_atom_long n)
{
    kiv_atom a;
    atom_setlong(&a, n);
    return a;
}

kiv_atom Y(const char *s)
{
    kiv_atom a;
    atom_setsym(&a, S(s));
    return a;
}

TEST(CustomBar, ReplacesEveryWindowsBarRunsItsItemsAndGoesBackToKiv)
{
    ASSERT_TRUE(xsession::open());
    load_interface();
    Window a("A"), b("B");
    for (Window *w : {&a, &b}) {
        kiv_windows_test_window_show(w->w);
        ASSERT_TRUE(xsession::run_until([&] { return xsession::viewable(kiv_windows_test_window_handle(w->w)); }));
    }
    // B was shown last; its activation is awaited so that the names read next come from a settled
    // state.
    ASSERT_TRUE(xsession::run_until([&] { return kiv_windows_test_window_is_active(b.w) == 1; }));
    const std::vector<std::string> app = bar_names();
    ASSERT_FALSE(app.empty());

    kiv_atom n = L(5);
    void *bar = object_new_typed(S("box"), S("menubar"), 1, &n);
    ASSERT_NE(bar, nullptr);
    std::vector<Heard *> ears;
    for (int i = 0; i < 5; i++) {
        auto *h = static_cast<Heard *>(object_alloc(heard_class()));
        h->outlet = i;
        outlet_add(outlet_nth(bar, i), h);
        ears.push_back(h);
    }
    S("#X")->thing = static_cast<kiv_object *>(bar);
    say(bar, "about", {Y("Mine")});
    say(bar, "file", {L(3), Y("Save"), Y("As.../S")});
    say(bar, "menutitle", {L(5), Y("Tools")});
    say(bar, "item", {L(5), L(7), Y("Go")});
    say(bar, "end", {});
    say(bar, "int", {L(1)});
    const std::vector<std::string> custom = {"File", "Edit", "Tools", "Window", "Help"};
    ASSERT_TRUE(xsession::run_until([&] { return bar_names() == custom; })) << "the bar every window shows";

    g_heard.clear();
    // The key goes to A although B was the window waited for as active, so the shortcut does not
    // depend on the window in front. The expected 1:3 is outlet 1 and item number 3, as given in
    // the file message.
    EXPECT_EQ(kiv_windows_test_window_key(a.w, 's', KIV_SHORTCUT_CONTROL, 's'), 1);
    EXPECT_EQ(g_heard, std::vector<std::string>({"1:3"})) << "Ctrl+S ran the custom item";
    g_heard.clear();
    kiv_jmenu *tools = kiv_menubar_test_menu(bar, 5);
    ASSERT_NE(tools, nullptr);
    // The command is looked up by the item's place, 1, but what arrives is its own number, 7, from
    // outlet 4, which serves menu 5 as outlets count from 0.
    jmenu_process(sysmenu_cmdid_get(jmenu_getnative(tools), 1), nullptr);
    EXPECT_EQ(g_heard, std::vector<std::string>({"4:7"}));

    kiv_atom zero = L(0);
    typedmess(S("menubar")->thing, S("backtokiv"), 1, &zero);
    ASSERT_TRUE(xsession::run_until([&] { return bar_names() == app; })) << "the application's bar is back";
    EXPECT_EQ(kiv_menubar_test_saved_held(), 0);
    // The bar goes first because its outlets are still connected to the Heard objects.
    freeobject(bar);
    for (Heard *h : ears)
        freeobject(h);
}

} // namespace
