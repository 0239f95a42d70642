// The patcher view's toolbar side and clipboard enablers: the paste enabler
// from the clipboard's kinds, cut against copy while the debugger holds
// execution, the registered "transform_object" that does nothing, which
// commands the toolbars show, and the badges and scan progress painted over
// toolbar icons.
#include "../patcher/document_test_util.h"
#include "new_view.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_patcher.h>

#include "files/files_shared.h"
#include "kernel/builtin.h"
#include "patcher/clipboard_seams.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/patcher_shared.h"
#include "patcher/undo/undomanager.h"
#include "ui/menus/interface.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace dtest;

// C linkage carries no parameter types, so a signature that differs from the definition would
// still link and pass wrong arguments. The pixel buffer must hold width times height values.
extern "C" void kiv_patcherview_test_paintovericon(void *view, const char *cmd, long active, int width, int height,
                                                   uint32_t background, uint32_t *pixels);

namespace {

using vtest::new_view;

// The interface these tests read: the commands, their groups and the badge
// colours.
const char *kInterface = R"({"interface":{
  "commands":[{"message":"tcv_hidden"},{"message":"tcv_add"},{"message":"tcv_plain"},
              {"message":"tcv_default"},{"message":"tcv_ro"},
              {"message":"browser_plugin","caption":"Plug-ins"}],
  "commandgroups":[{"id":"patchereditor_hidden","commands":["tcv_hidden","tcv_add"]},
                   {"id":"readonlypatcher","commands":["tcv_hidden"]},
                   {"id":"readonlypatcher_hidden","commands":["tcv_ro"]},
                   {"id":"default_excluded","commands":["tcv_default"]}],
  "colors":[{"id":"toolbar_enabled_on","oncolor":[1.0,0.0,0.0,1.0]},
            {"id":"toolbar_background_active","oncolor":[0.0,0.0,1.0,1.0]}]}})";

// Each test starts with the command interface read from kInterface, a patcher of two boxes and an
// unlocked view on it with nothing selected. What the tests change outside these objects is put
// back in TearDown.
struct Toolbar : DocTest {
    void *p = nullptr, *v = nullptr;
    void SetUp() override
    {
        // The base fixture runs first because the interface file is written into its folder; the
        // menus are set up before that file is read into them.
        DocTest::SetUp();
        jmenu_init();
        folder.write("tcvtest.json", kInterface);
        ASSERT_EQ(jmenu_interface_fromfile("tcvtest.json", folder.id), 0);
        p = from_text(document_json({box_json("obj-1", "+ 1", 10, 10), box_json("obj-2", "+ 2", 10, 60)}, {}));
        ASSERT_NE(p, nullptr);
        v = new_view(p);
        ASSERT_NE(v, nullptr);
    }
    void TearDown() override
    {
        // The hold, the indicator and the clipboard are shared by the whole program. Resetting
        // them here also covers a test that stopped half way at a failed ASSERT.
        kernel_debuggerpaused_set(0);
        kiv::files::package_indicator_set(false);
        clipboard_store_seam(nullptr, 0);
        if (v)
            freeobject(v);
        if (p)
            freeobject(p);
    }
    void select_first()
    {
        // The selection is set through the view's attribute, with one atom for one box.
        kiv_atom one;
        atom_setobj(&one, box(p, "obj-1"));
        object_attr_setvalueof(v, S("selectedboxes"), 1, &one);
    }
    long visible(const char *name, long lists)
    {
        // The function returns a value, so it cannot use ASSERT, which needs a void function; an
        // unknown command is reported and the call goes on with null.
        kiv_jcommand *c = jcommand_lookup(S(name));
        EXPECT_NE(c, nullptr) << name;
        // The flag travels as a pointer-sized integer and the answer comes back the same way, so
        // neither is a real pointer. With 1 the patcher's own additions and exclusions count as
        // well as the interface's groups.
        return long(reinterpret_cast<kiv_ptr_int>(
            object_method(v, S("toolbarcommandvisible"), c, reinterpret_cast<void *>(kiv_ptr_int(lists)))));
    }
};

TEST_F(Toolbar, ThePasteEnablerReadsTheClipboardsKinds)
{
    // The three columns ask about one clipboard text in three states of the view. Patcher data can
    // be pasted into an unlocked patcher but not into text, "hello" is the reverse, and the old
    // patcher text suits both.
    const struct {
        const char *name, *text;
        long unlocked, locked, editing;
    } rows[] = {
        {"empty", nullptr, 0, 0, 0},
        {"plain text (1)", "hello", 0, 0, 1},
        {"old patcher text (1, 2)", "#N vpatcher 10 10 200 200;", 1, 0, 1},
        {"JSON patcher data (1, 4)", R"({"boxes":[]})", 1, 0, 0},
        {"other JSON (1, 16)", R"({"attributes":{}})", 0, 0, 1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // The length is worked out only for real text, since strlen must not be given null; null
        // with 0 empties the clipboard.
        clipboard_store_seam(r.text, r.text ? std::strlen(r.text) : 0);
        EXPECT_EQ(object_commandenabled(v, S("paste")), r.unlocked);
        // Locked and unlocked again before the edit begins, so that the last column measures the
        // edited text alone.
        patcherview_set_locked(v, 1);
        EXPECT_EQ(object_commandenabled(v, S("paste")), r.locked);
        patcherview_set_locked(v, 0);
        kiv_atom id;
        atom_setsym(&id, S("obj-1"));
        object_method_typed(v, S("begineditbox"), 1, &id, nullptr);
        EXPECT_EQ(object_commandenabled(v, S("paste")), r.editing) << "into the edited box's text";
        // Closes the editor so that the next row's first question is again about the patcher.
        object_method(v, S("endeditbox"));
    }
}

TEST_F(Toolbar, CutIsOffWhileTheDebuggerHoldsExecutionAndCopyIsNot)
{
    select_first();
    // The third row repeats the first to show that "cut" and "clr" come back once the hold is
    // released.
    const struct {
        int paused;
        long cut, copy, copycompressed, clr;
    } rows[] = {{0, 1, 1, 1, 1}, {1, 0, 1, 1, 0}, {0, 1, 1, 1, 1}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.paused);
        kernel_debuggerpaused_set(r.paused);
        EXPECT_EQ(object_commandenabled(v, S("cut")), r.cut);
        EXPECT_EQ(object_commandenabled(v, S("copy")), r.copy);
        EXPECT_EQ(object_commandenabled(v, S("copycompressed")), r.copycompressed);
        EXPECT_EQ(object_commandenabled(v, S("clr")), r.clr);
    }
}

TEST_F(Toolbar, TransformObjectIsRegisteredAndDoesNothing)
{
    kiv_method fn = nullptr;
    EXPECT_EQ(object_getcommand(v, S("transform_object"), &fn), 0);
    EXPECT_NE(fn, nullptr);
    // The unknown name gives the 0 above its meaning: a lookup that answered 0 for everything
    // would pass the first check but not this one.
    EXPECT_NE(object_getcommand(v, S("tcv_no_such_command"), &fn), 0);
    select_first();
    EXPECT_EQ(object_commandenabled(v, S("transform_object")), 1);
    const std::vector<std::string> before = ids_in_order(p);
    kiv_atom name, rv;
    atom_setsym(&name, S("flip"));
    // Preset to a value that the command is not expected to give, so the 0 read back must have
    // been written by the call.
    atom_setlong(&rv, -7);
    object_handlecommand(v, S("transform_object"), 1, &name, &rv);
    EXPECT_EQ(atom_getlong(&rv), 0);
    EXPECT_EQ(ids_in_order(p), before);
    void *c = jpatcher_get_controller(p);
    ASSERT_NE(c, nullptr);
    const char *undo = undomanager_topundoname(jpatchercontroller_getundomanager(c));
    // Either a null or an empty name counts as an empty undo list, and the name is printed if
    // there is one.
    EXPECT_TRUE(!undo || !undo[0]) << "no undo step: " << (undo ? undo : "");
}

TEST_F(Toolbar, TheGroupsAndThePatchersListsDecideWhatTheToolbarsShow)
{
    kiv_dictionary *d = dictionary_new();
    dictionary_appendsym(d, S("toolbaradditions"), S("tcv_add"));
    dictionary_appendsym(d, S("toolbarexclusions"), S("tcv_plain"));
    jpatcher_readtoolbarsettings(p, d);
    // The test made this dictionary and frees it once the settings have been read from it.
    freeobject(d);
    auto *x = static_cast<kiv_patcher *>(p);
    // The groups give the answer with lists 0; with 1, the additions and exclusions change it.
    // "tcv_add" is hidden by a group, so it gives 0 with lists 0, and the patcher's addition turns
    // that into 1. "browser_plugin" is in no group or list and stays shown.
    const struct {
        const char *name;
        bool readonly;
        long lists, shown;
    } rows[] = {
        {"tcv_hidden", false, 0, 0},
        {"tcv_hidden", true, 0, 1}, // hidden, and shown again in a read-only abstraction
        {"tcv_hidden", true, 1, 1},
        {"tcv_add", false, 0, 0},
        {"tcv_add", false, 1, 1}, // hidden by the groups, added by the patcher
        {"tcv_add", true, 1, 1},
        {"tcv_plain", false, 0, 1},
        {"tcv_plain", false, 1, 0}, // excluded by the patcher
        {"tcv_default", false, 0, 1},
        {"tcv_default", false, 1, 0},
        {"tcv_ro", false, 1, 1},
        {"tcv_ro", true, 0, 0},
        {"browser_plugin", false, 1, 1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.name) + (r.readonly ? " read-only" : "") + " lists " + std::to_string(r.lists));
        // Written straight into the patcher, so one patcher can play both parts. Both fields are
        // set for each row, so nothing carries over from the row before.
        x->abstraction = r.readonly ? 1 : 0;
        x->editedabstraction = 0;
        EXPECT_EQ(visible(r.name, r.lists), r.shown);
    }
    // an edited abstraction is no read-only patcher
    x->abstraction = 1;
    x->editedabstraction = 1;
    EXPECT_EQ(visible("tcv_hidden", 0), 0);
    EXPECT_EQ(visible("tcv_ro", 0), 1);
    x->abstraction = 0;
    x->editedabstraction = 0;
}

// An owner with a raw save of its own.
struct RawOwner {
    // The object header has to come first, as the class system reads it at the start of the memory
    // it allocates.
    kiv_object ob;
    long saves;
};

void *rawowner_save(RawOwner *o)
{
    o->saves++;
    // 5 differs from the -1 expected of a view without an owner, so the answer shows which way the
    // call went.
    return reinterpret_cast<void *>(kiv_ptr_int(5));
}

TEST_F(Toolbar, RawSaveIsTheOwnersElseMinusOneAndTheClicksDoNothing)
{
    // No constructor is given, so the test allocates the owner directly and sets its counter
    // itself. The static keeps the class from being registered twice.
    static kiv_class *k = [] {
        kiv_class *c = class_new("tcvtest_rawowner", nullptr, nullptr, sizeof(RawOwner), nullptr, 0);
        class_addmethod(c, kmeth(rawowner_save), "rawsave", KIV_A_CANT, 0);
        class_register(S("nobox"), c);
        return c;
    }();
    auto *owner = static_cast<RawOwner *>(object_alloc(k));
    owner->saves = 0;
    void *owned = new_view(p, owner);
    ASSERT_NE(owned, nullptr);
    // The view without an owner is asked first: saves staying 0 shows that the call did not reach
    // the owner. The second view then gives 5 and one save.
    const struct {
        void *view;
        long answer, flag, saves;
    } rows[] = {{v, -1, 0, 0}, {owned, 5, 1, 1}};
    for (const auto &r : rows) {
        kiv_atom_long flag = 0;
        EXPECT_EQ(long(reinterpret_cast<kiv_ptr_int>(object_method(r.view, S("rawsave"), &flag))), r.answer);
        // The flag of 1 comes from the view, since rawowner_save takes no such argument and cannot
        // set it.
        EXPECT_EQ(flag, r.flag);
        EXPECT_EQ(owner->saves, r.saves);
    }
    for (const char *sel : {"toolbarclick", "atbclick", "updatevisibletoolbarcommands", "refreshtoolbars",
                            "invalidatetoolbar", "hasfocus"}) {
        // The method is looked up first because a missing one could also give null, which would
        // make the next check pass for the wrong reason.
        EXPECT_NE(zgetfn(v, S(sel)), nullptr) << sel;
        EXPECT_EQ(object_method(v, S(sel)), nullptr) << sel << ": nothing to do without a window";
    }
    // The view was given the owner, so it goes first.
    freeobject(owned);
    freeobject(owner);
}

// ---- the badges ----

kiv_atom_long g_percent = 0;
kiv_atom_long scan_percent(kiv_atom_long)
{
    return g_percent;
}
kiv_symbol *scan_message(kiv_atom_long)
{
    return gensym("Scanning 7 of 14");
}

// The symbols' slots hold the addresses of the two functions above, cast to an object pointer, and
// not real objects. They outlive a test, so whoever binds them has to unbind them.
void bind_scan(bool on)
{
    gensym("##setplugpath_vstscan_percent##")->thing =
        on ? reinterpret_cast<kiv_object *>(reinterpret_cast<void *>(&scan_percent)) : nullptr;
    gensym("##setplugpath_vstscan_progressmsg##")->thing =
        on ? reinterpret_cast<kiv_object *>(reinterpret_cast<void *>(&scan_message)) : nullptr;
}

struct Icon {
    static constexpr int kW = 40, kH = 40;
    static constexpr uint32_t kBackground = 0xFF000000;
    // The pixels start at 0, which is not kBackground, so untouched() also fails if the painter
    // never filled the buffer.
    std::vector<uint32_t> px = std::vector<uint32_t>(kW * kH, 0);
    // Positions are fractions from 0 up to but not including 1. For 0.765 and 0.265 of a 40 by 40
    // icon the column is 30 and the row 10, which is index 430; a fraction of 1 would run past the
    // row or the buffer.
    uint32_t at(double fx, double fy) const { return px[size_t(int(fy * kH)) * kW + size_t(int(fx * kW))]; }
    bool untouched() const
    {
        for (uint32_t c : px)
            if (c != kBackground)
                return false;
        return true;
    }
};

Icon paint(void *v, const char *cmd, long active = 1)
{
    Icon i;
    kiv_patcherview_test_paintovericon(v, cmd, active, Icon::kW, Icon::kH, Icon::kBackground, i.px.data());
    return i;
}

// src blended over dst at the alpha byte, per channel.
uint32_t over(uint32_t src, int alpha, uint32_t dst)
{
    // The result is opaque whatever the alpha. 0x87CEEB at 204 over black is 0.8 of each channel:
    // 135 gives 108, 206 gives 165 and 235 gives 188, so 0xFF6CA5BC.
    uint32_t out = 0xFF000000;
    for (int shift : {0, 8, 16}) {
        const double s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        out |= uint32_t(std::lround(s * alpha / 255.0 + d * (1 - alpha / 255.0))) << shift;
    }
    return out;
}

void expect_near(uint32_t got, uint32_t want, const char *where)
{
    // Each channel may differ by 3, which leaves room for the painter's own rounding. Comparing
    // whole pixel values would not do, as a step of 1 in the red channel is 65536.
    for (int shift : {0, 8, 16, 24})
        EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), 3)
            << where << std::hex << ": got " << got << ", want " << want;
}

std::string caption()
{
    kiv_symbol *c = jcommand_getcaption(jcommand_lookup(gensym("browser_plugin")));
    return c ? c->name : "";
}

TEST_F(Toolbar, TheScanProgressDrawsABarBelow99AndItsCaptionComesBack)
{
    void *app = gensym("kiv")->thing;
    ASSERT_NE(app, nullptr);
    bind_scan(false);
    // nothing bound: -1, which counts as 99 or more, and the interface's caption stays
    EXPECT_EQ(kiv_atom_long(reinterpret_cast<kiv_ptr_int>(object_method(app, S("vstscan_getprogress")))), -1);
    EXPECT_EQ(object_method(app, S("vstscan_gettooltip")), nullptr);
    EXPECT_TRUE(paint(v, "browser_plugin").untouched());
    EXPECT_EQ(caption(), "Plug-ins");
    bind_scan(true);
    // The expected colours are built up in layers: the bar over the background, then the progress
    // over the bar. The second uses the first, so the order of these lines matters.
    const uint32_t blue = over(0xFF87CEEB, 204, Icon::kBackground);
    const uint32_t aqua = over(0xFF00FFFF, 230, blue);
    // Rows with and without a bar are mixed so that the interface's caption has to come back after
    // the scan's message has replaced it. Both 99 and negative values count as no scan, while 0
    // still draws the empty bar.
    const struct {
        kiv_atom_long percent;
        bool bar;
        const char *caption;
    } rows[] = {
        {50, true, "Scanning 7 of 14"}, {99, false, "Plug-ins"}, {30, true, "Scanning 7 of 14"},
        {-1, false, "Plug-ins"},        {-5, false, "Plug-ins"}, {0, true, "Scanning 7 of 14"},
        {100, false, "Plug-ins"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.percent);
        g_percent = r.percent;
        // Painting is also what updates the caption, so the percentage is set before it and the
        // caption read after it.
        const Icon i = paint(v, "browser_plugin");
        EXPECT_EQ(caption(), r.caption);
        if (!r.bar) {
            EXPECT_TRUE(i.untouched());
            continue;
        }
        // 0.725 + 2/40 is 0.775, which falls in pixel row 31.
        const double y = 0.725 + 2.0 / Icon::kH; // the bar's middle row
        // At 0.7 across, the bar is still unfilled in each of the rows that draw one, as the
        // largest of them is 50 percent.
        expect_near(i.at(0.7, y), blue, "past the progress");
        expect_near(i.at(0.05, y), Icon::kBackground, "left of the bar");
        expect_near(i.at(0.95, y), Icon::kBackground, "right of the bar");
        if (r.percent == 50) {
            // Three points spread over the filled half, all before the middle; 0.55 just after it
            // must show the bar alone.
            for (double x : {0.15, 0.3, 0.45})
                expect_near(i.at(x, y), aqua, "the progress");
            expect_near(i.at(0.55, y), blue, "just past half");
        }
    }
    // an inactive window draws nothing and leaves the caption alone
    g_percent = 50;
    // The last row left the interface's caption in place, and the percentage of 50 would draw a
    // bar in an active window, so the inactive flag alone accounts for the blank icon.
    EXPECT_TRUE(paint(v, "browser_plugin", 0).untouched());
    g_percent = 99;
    paint(v, "browser_plugin");
    EXPECT_EQ(caption(), "Plug-ins");
    bind_scan(false);
}

TEST_F(Toolbar, ThePackageBadgeFollowsTheIndicatorAndOtherCommandsDrawNothing)
{
    EXPECT_TRUE(paint(v, "packagemanager").untouched()) << "the scan keeps no indicator";
    kiv::files::package_indicator_set(true);
    const Icon i = paint(v, "packagemanager");
    // the dot's middle: (0.6 + 0.165) of the width, 0.1 of the height + 0.165 of the width
    expect_near(i.at(0.765, 0.265), 0xFFFF0000, "the badge");
    expect_near(i.at(0.3, 0.6), Icon::kBackground, "away from the badge");
    EXPECT_TRUE(paint(v, "packagemanager", 0).untouched()) << "an inactive window";
    // The indicator is still on here, so these icons stay blank because of their command and not
    // for want of a badge to draw.
    for (const char *cmd : {"omnibrowser", "openkivwindowsidebar", "tcv_plain"})
        EXPECT_TRUE(paint(v, cmd).untouched()) << cmd;
}

} // namespace
