// Mapping mode on a patcher view: "mappingenabled" by source with the ticks
// of "midimap" and "keymap" and the overlay, the parameter maps switching
// the views, making a box mappable as one undo step, the mapping context
// item's label and state by the box's parameter status, the enablers of the
// mapping commands, and the drawer tabs "Mappings" and "Search".
#include "../menus/menus_test_util.h"
#include "../patcher/document_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_loadbang.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_parametermap.h>

#include "patcher/controller/jpatchercontroller.h"
#include "params/param_map.h"
#include "patcher/undo/undomanager.h"
#include "patcherframe/drawercontroller.h"
#include "patcherframe/frame_testing.h"
#include "patcherview/mapping_testing.h"
#include "patcherview/patcherview_init.h"
#include "patcherview/patcherview_mapping.h"
#include "ui/windows/jwind.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

using namespace dtest;

namespace {

// ---- a box that is a parameter, or can be made one ----

struct Knob {
    kiv_jbox box;
    double value;
};

kiv_class *knob_class();

void *knob_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<Knob *>(object_alloc(knob_class()));
    if (!x)
        return nullptr;
    jbox_new(&x->box, 0, ac, av);
    x->box.b_object = x;
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

void knob_free(Knob *x)
{
    object_parameter_free(x);
    jbox_free(&x->box);
}

void *knob_getvalueof(Knob *x, kiv_atom_long *ac, kiv_atom **av)
{
    if (!ac || !av)
        return nullptr;
    if (!*av)
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
    *ac = 1;
    atom_setfloat(*av, x->value);
    return nullptr;
}

void *knob_setvalueof(Knob *x, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0 && av)
        x->value = atom_getfloat(av);
    return nullptr;
}

kiv_class *knob_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("mmtest_knob", kmeth(knob_new), kmeth(knob_free), sizeof(Knob), nullptr,
                                 KIV_A_GIMME, 0);
        k->c_flags |= KIV_CLASS_DICTIONARY;
        jbox_initclass(k, 0);
        class_addmethod(k, kmeth(knob_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(knob_setvalueof), "setvalueof", KIV_A_CANT, 0);
        class_register(S("box"), k);
        kiv_parameter_mappable_info info{};
        info.style = KIV_PARAM_MAPPABLE_0_127;
        class_parameter_mappable(k, &info);
        return k;
    }();
    return c;
}

std::string knob(const std::string &id, double x, double y, int enable)
{
    char r[200];
    std::snprintf(r, sizeof r, "%g, %g, 40, 20 ], \"parameter_enable\" : %d", x, y, enable);
    return "{ \"box\" : { \"id\" : \"" + id + "\", \"kivclass\" : \"mmtest_knob\", \"patching_rect\" : [ " + r +
           " } }";
}

void *new_view(void *patcher)
{
    kiv_atom a[2];
    atom_setobj(&a[0], patcher);
    atom_setsym(&a[1], S(""));
    return object_new_typed(S("nobox"), S("patcherview"), 2, a);
}

void mapping(void *view, long on, const char *source)
{
    object_method(view, S("mappingenabled"), reinterpret_cast<void *>(kiv_ptr_int(on)), source ? S(source) : nullptr,
                  nullptr);
}

long mode(void *view)
{
    return object_attr_getlong(view, S("ismappingenabled"));
}

// The overlay: 1 shown, 0 hidden, -1 none.
int shown(void *view, kiv_symbol **source = nullptr)
{
    return kiv_patcherview_test_overlay(view, source);
}

long state(const char *cmd)
{
    kiv_atom_long s = -1;
    jmenu_command_getstate(S(cmd), &s);
    return long(s);
}

void select(void *view, const std::vector<void *> &boxes)
{
    std::vector<kiv_atom> a(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&a[i], boxes[i]);
    object_attr_setvalueof(view, S("selectedboxes"), kiv_atom_long(a.size()), a.data());
}

long enabled(void *view, const char *cmd)
{
    return object_commandenabled(view, S(cmd));
}

void run(void *view, const char *cmd)
{
    kiv_atom r;
    object_handlecommand(view, S(cmd), 0, nullptr, &r);
}

const char *const kCommands[] = {"midimap",      "keymap",        "enablemidimapping", "enablekeymapping",
                                 "showmappings", "deletemapping", "enableformapping",  "showsidebarsearch"};

struct Mapping : DocTest {
    void *p = nullptr, *view = nullptr;
    kiv_jmenu *menu = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        patcherview_classinit();
        menutest::start();
        knob_class();
        for (const char *c : kCommands)
            if (!jcommand_lookup(S(c)))
                menutest::command({.name = c, .label = c});
        menu = menutest::menu("mmtest_menu", "Mapping", {"enableformapping"});
    }
    void open(const std::vector<std::string> &boxes)
    {
        p = from_text(document_json(boxes, {}));
        ASSERT_NE(p, nullptr);
        jpatcher_sendloadbang(p); // the parameters register with the hub
        view = new_view(p);
        ASSERT_NE(view, nullptr);
    }
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    void TearDown() override
    {
        if (p)
            parameter_map_setmappingmode(p, S("midi"), 0);
        if (view)
            freeobject(view);
        if (p)
            freeobject(p);
        if (menu)
            object_free(menu);
        qelem_service();
    }
    std::string item()
    {
        const std::vector<std::string> t = menutest::native_texts(menu);
        return t.empty() ? "" : t[0].substr(0, t[0].find('\t'));
    }
};

} // namespace

// The mode by source; the overlay shows in the mode for its source, and
// "midimap" and "keymap" are ticked for theirs.
TEST_F(Mapping, TheModeBySourceTicksItsCommandAndShowsTheOverlay)
{
    open({knob("k", 10, 10, 1)});
    ASSERT_NE(shown(view), -1);
    struct Case {
        long on;
        const char *source;
        long mode, midimap, keymap;
    };
    const Case cases[] = {{1, "midi", 1, 1, 0}, {1, "key", 2, 0, 1}, {1, "other", 0, 0, 0},
                          {1, nullptr, 0, 0, 0}, {0, "midi", 0, 0, 0}, {0, "key", 0, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.source ? c.source : "none") + (c.on ? " on" : " off"));
        mapping(view, c.on, c.source);
        EXPECT_EQ(mode(view), c.mode);
        EXPECT_EQ(state("midimap"), c.midimap);
        EXPECT_EQ(state("keymap"), c.keymap);
        kiv_symbol *source = nullptr;
        EXPECT_EQ(shown(view, &source), c.mode != 0 ? 1 : 0);
        ASSERT_NE(source, nullptr);
        EXPECT_STREQ(source->name, c.mode ? c.source : "");
    }
    // the mode switch of the surface keeps the overlay to the mapping mode
    mapping(view, 1, "key");
    patcherview_set_locked(view, 1);
    EXPECT_EQ(shown(view), 1);
    mapping(view, 0, nullptr);
    patcherview_set_locked(view, 0);
    EXPECT_EQ(shown(view), 0);
}

// The parameter maps tell every view of the patcher when their mode changes.
TEST_F(Mapping, TheParameterMapsSwitchTheViewsMode)
{
    open({knob("k", 10, 10, 1)});
    ASSERT_EQ(parameter_map_setmappingmode(p, S("key"), 1), 0);
    EXPECT_EQ(mode(view), 2);
    EXPECT_EQ(shown(view), 1);
    ASSERT_EQ(parameter_map_setmappingmode(p, S("midi"), 1), 0);
    EXPECT_EQ(mode(view), 1);
    // their focus on a parameter reaches the views' learning-focus box
    kiv::params::parameter_map_focusparameter(p, param_getlongname(p, box("k")));
    EXPECT_EQ(object_method(view, S("getlearningfocusbox")), box("k"));
    ASSERT_EQ(parameter_map_setmappingmode(p, S("midi"), 0), 0);
    EXPECT_EQ(mode(view), 0);
    EXPECT_EQ(shown(view), 0);
    EXPECT_EQ(object_method(view, S("getlearningfocusbox")), nullptr) << "none out of mapping mode";
    // Escape on the surface leaves the views' mapping mode
    mapping(view, 1, "midi");
    EXPECT_EQ(kiv_patcherview_test_escape(view), 1);
    EXPECT_EQ(mode(view), 0);
}

// Enabling sets "parameter_enable" in one undo step, switches the maps to the
// source and focuses the box; a box already on records nothing more.
TEST_F(Mapping, MakingABoxMappableIsOneUndoStep)
{
    open({knob("k", 10, 10, 0)});
    void *b = box("k");
    ASSERT_EQ(param_getboxstatus(p, b), 2);
    void *c = jpatcher_get_controller(p);
    ASSERT_NE(c, nullptr);
    kiv_undomanager *m = jpatchercontroller_getundomanager(c);
    const kiv_atom_long before = linklist_getsize(m->undo);
    patcherview_setboxmappable(view, S("midi"), b, 1);
    EXPECT_EQ(object_attr_getlong(b, S("parameter_enable")), 1);
    EXPECT_EQ(param_getboxstatus(p, b), 3);
    EXPECT_EQ(linklist_getsize(m->undo), before + 1);
    kiv_symbol *src = nullptr;
    EXPECT_EQ(parameter_map_getmappingmode(p, &src), 1);
    EXPECT_EQ(src, S("midi"));
    EXPECT_EQ(object_method(view, S("getlearningfocusbox")), b);
    patcherview_setboxmappable(view, S("midi"), b, 1); // already on: nothing recorded
    EXPECT_EQ(linklist_getsize(m->undo), before + 1);
    patcherview_setboxmappable(view, S("midi"), b, 0); // off in mapping mode: no focus
    EXPECT_EQ(object_method(view, S("getlearningfocusbox")), nullptr);
    EXPECT_EQ(object_attr_getlong(b, S("parameter_enable")), 0);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(object_attr_getlong(b, S("parameter_enable")), 1);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(object_attr_getlong(b, S("parameter_enable")), 0);
    EXPECT_EQ(linklist_getsize(m->undo), before);
}

TEST_F(Mapping, TheContextItemByParameterStatus)
{
    struct Case {
        long status;
        const char *label;
        int enabled;
    };
    const Case cases[] = {
        {3, "Disable for Mapping", 1}, {2, "Enable for Mapping", 1}, {1, "Enable for Mapping", 0},
        {0, "Enable for Mapping", 0}};
    for (const Case &c : cases) {
        int enabled = -1;
        EXPECT_STREQ(patcherview_mappingitem(c.status, &enabled), c.label);
        EXPECT_EQ(enabled, c.enabled);
    }
}

// The context menu's item reads the box's status: "Disable for Mapping" for
// a mapped box (3), "Enable for Mapping" for one that can be enabled (2);
// the command turns the box over, one undo step each.
TEST_F(Mapping, TheContextItemReadsTheBoxsStatusAndTurnsItOver)
{
    open({knob("on", 10, 10, 1), knob("off", 10, 60, 0), box_json("plain", "+ 1", 10, 110)});
    ASSERT_EQ(param_getboxstatus(p, box("on")), 3);
    ASSERT_EQ(param_getboxstatus(p, box("off")), 2);
    patcherview_setmappingctxbox(view, box("on"));
    EXPECT_EQ(enabled(view, "enableformapping"), 0) << "the maps are not in mapping mode";
    ASSERT_EQ(parameter_map_setmappingmode(p, S("midi"), 1), 0);
    struct Row {
        const char *box;
        long enabled;
        const char *label; // null: left as it was
    } rows[] = {
        {"on", 1, "Disable for Mapping"},
        {"off", 1, "Enable for Mapping"},
        {"plain", 0, nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.box);
        const std::string was = item();
        patcherview_setmappingctxbox(view, box(r.box));
        EXPECT_EQ(enabled(view, "enableformapping"), r.enabled);
        EXPECT_EQ(item(), r.label ? std::string(r.label) : was);
    }
    void *c = jpatcher_get_controller(p);
    kiv_undomanager *m = jpatchercontroller_getundomanager(c);
    const kiv_atom_long before = linklist_getsize(m->undo);
    patcherview_setmappingctxbox(view, box("on"));
    run(view, "enableformapping");
    EXPECT_EQ(param_getboxstatus(p, box("on")), 2) << "a mapped box is disabled";
    patcherview_setmappingctxbox(view, box("off"));
    run(view, "enableformapping");
    EXPECT_EQ(param_getboxstatus(p, box("off")), 3) << "an enable-able box is enabled";
    EXPECT_EQ(linklist_getsize(m->undo), before + 2);
    // a freed box is no context box
    void *gone = box("off");
    patcherview_setmappingctxbox(view, gone);
    EXPECT_EQ(object_attr_getobj(view, S("mapping_ctx_box")), gone);
    jpatcher_deleteobj(p, gone);
    EXPECT_EQ(object_attr_getobj(view, S("mapping_ctx_box")), nullptr);
    EXPECT_EQ(enabled(view, "enableformapping"), 0);
    run(view, "enableformapping");
    run(view, "deletemapping");
}

// The enablers: one selected parameter box for the box commands, a
// component for the source switches, a mapping of the current source for
// the delete, a parameter hub and a frame for the drawer tab.
TEST_F(Mapping, TheMappingCommandsEnablers)
{
    open({knob("a", 10, 10, 1), knob("b", 10, 60, 0), box_json("plain", "+ 1", 10, 110)});
    struct Row {
        const char *name;
        std::vector<const char *> selected;
        bool mapping;     // the maps in MIDI mapping mode
        bool ctxmapped;   // the context box "a" has a MIDI mapping
        std::vector<std::pair<const char *, long>> expect;
    } rows[] = {
        {"nothing selected", {}, false, false, {{"enablemidimapping", 0}, {"enablekeymapping", 0}}},
        {"one parameter box", {"a"}, false, false, {{"enablemidimapping", 1}, {"enablekeymapping", 1}}},
        {"one enable-able box", {"b"}, false, false, {{"enablemidimapping", 1}}},
        {"two boxes", {"a", "b"}, false, false, {{"enablemidimapping", 0}, {"enablekeymapping", 0}}},
        {"a box without parameter", {"plain"}, false, false, {{"enablemidimapping", 0}}},
        {"the source switches", {}, false, false, {{"midimap", 1}, {"keymap", 1}}},
        {"no frame", {}, false, false, {{"showmappings", 0}, {"showsidebarsearch", 0}}},
        {"delete without mapping mode", {}, false, true, {{"deletemapping", 0}}},
        {"delete without a mapping", {}, true, false, {{"deletemapping", 0}}},
        {"delete with a mapping", {}, true, true, {{"deletemapping", 1}}},
    };
    kiv_symbol *name = param_getlongname(p, box("a"));
    ASSERT_NE(name, nullptr);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<void *> boxes;
        for (const char *id : r.selected)
            boxes.push_back(box(id));
        select(view, boxes);
        parameter_map_setmappingmode(p, S("midi"), r.mapping ? 1 : 0);
        parameter_map_deletemappingfor(p, S("midi"), name);
        if (r.ctxmapped) {
            kiv_parameter_map_entry e;
            parameter_map_entry_init(&e, p);
            e.srctype = S("midi");
            e.srcname = S("7.ctrl.0.chan.midi");
            e.dstname = name;
            ASSERT_EQ(parameter_map_createmapping(p, &e), 0);
        }
        patcherview_setmappingctxbox(view, box("a"));
        for (const auto &[cmd, want] : r.expect)
            EXPECT_EQ(enabled(view, cmd), want) << cmd;
    }
    // the delete removes the context box's mapping of the current source
    run(view, "deletemapping");
    EXPECT_EQ(parameter_map_hasmapping(p, S("midi"), name), 0);
    parameter_map_setmappingmode(p, S("midi"), 0);
    // two selected: disabled, and forced it does nothing
    select(view, {box("a"), box("b")});
    run(view, "enablemidimapping");
    EXPECT_EQ(object_attr_getlong(box("b"), S("parameter_enable")), 0);
    EXPECT_EQ(parameter_map_getmappingmode(p, nullptr), 0);
    // one: made mappable for the command's source, and focused
    select(view, {box("b")});
    run(view, "enablekeymapping");
    EXPECT_EQ(object_attr_getlong(box("b"), S("parameter_enable")), 1);
    kiv_symbol *src = nullptr;
    EXPECT_EQ(parameter_map_getmappingmode(p, &src), 1);
    EXPECT_EQ(src, S("key"));
    EXPECT_EQ(object_method(view, S("getlearningfocusbox")), box("b"));
    // "keymap" twice: on, then off, its tick following; "midimap" moves the mode
    parameter_map_setmappingmode(p, S("key"), 0);
    run(view, "keymap");
    EXPECT_EQ(mode(view), 2);
    EXPECT_EQ(enabled(view, "keymap"), 1);
    EXPECT_EQ(state("keymap"), 1);
    run(view, "midimap");
    EXPECT_EQ(mode(view), 1);
    EXPECT_EQ(state("keymap"), 0);
    EXPECT_EQ(state("midimap"), 1);
    run(view, "midimap");
    EXPECT_EQ(mode(view), 0);
    EXPECT_EQ(state("midimap"), 0);
}

// ---- the drawer's tabs ----

namespace {

// Every tab's view: a view of a patcher of its own.
std::vector<std::pair<void *, void *>> g_tabviews;

void *tab_view(void *, kiv_symbol *, const char *)
{
    void *p = kivtest::new_patcher();
    void *v = new_view(p);
    g_tabviews.push_back({p, v});
    return v;
}

struct MappingDrawer : Mapping {
    void SetUp() override
    {
        Mapping::SetUp();
        jwind_setdisablequitonlastwindowclosed(1);
        drawercontroller_classinit();
        drawercontroller_set_viewmaker(tab_view);
    }
    void TearDown() override
    {
        view = nullptr; // the patcher's own
        Mapping::TearDown();
        drawercontroller_set_viewmaker(nullptr);
        for (auto &[tp, tv] : g_tabviews) {
            freeobject(tv);
            freeobject(tp);
        }
        g_tabviews.clear();
        qelem_service();
    }
    // The patcher shown in a window with its frame.
    void show(const std::vector<std::string> &boxes)
    {
        p = from_text(document_json(boxes, {}));
        ASSERT_NE(p, nullptr);
        jpatcher_sendloadbang(p); // the parameters register with the hub
        object_method(p, S("vis"));
        view = jpatcher_get_firstview(p);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(frame(), nullptr);
    }
    void *frame()
    {
        void *f = nullptr;
        object_method(view, S("getframecomponent"), &f);
        return f;
    }
    bool drawer_open() { return kiv_frame_test_frame_drawer(frame(), nullptr) == 1; }
    long tabstate(const char *cmd, const char *tab, long *open)
    {
        return patcherview_drawertabstate(view, S(cmd), S(tab), open, 1);
    }
};

} // namespace

// "showsidebarsearch" opens the drawer on "Search", then closes it; its tick
// is the drawer tab state, and a window that does not grow disables it.
TEST_F(MappingDrawer, SearchOpensAndClosesTheDrawerTickedFromItsTabState)
{
    show({box_json("plain", "+ 1", 10, 10)});
    long open = -1;
    EXPECT_EQ(tabstate("showsidebarsearch", "Search", &open), 1);
    EXPECT_EQ(open, 0);
    EXPECT_EQ(enabled(view, "showsidebarsearch"), 1);
    EXPECT_EQ(state("showsidebarsearch"), 0);
    run(view, "showsidebarsearch");
    EXPECT_TRUE(drawer_open());
    EXPECT_EQ(tabstate("showsidebarsearch", "Search", &open), 1);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(state("showsidebarsearch"), 1);
    EXPECT_EQ(tabstate("showmappings", "Mappings", &open), 1) << "another tab: not open on it";
    EXPECT_EQ(open, 0);
    EXPECT_EQ(state("showmappings"), 0);
    run(view, "showsidebarsearch");
    EXPECT_FALSE(drawer_open());
    EXPECT_EQ(tabstate("showsidebarsearch", "Search", &open), 1);
    EXPECT_EQ(open, 0);
    EXPECT_EQ(state("showsidebarsearch"), 0);
    ASSERT_FALSE(g_tabviews.empty());
    EXPECT_EQ(patcherview_get_visible(g_tabviews.back().second), 0) << "the drawer's view hidden with it";
    // a window that does not grow: not applicable
    void *w = nullptr;
    object_method(view, S("getholder"), &w);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(object_attr_getlong(w, S("hasgrow")), 1);
    object_attr_setlong(w, S("hasgrow"), 0);
    ASSERT_EQ(object_attr_getlong(w, S("hasgrow")), 0);
    EXPECT_EQ(tabstate("showsidebarsearch", "Search", &open), 0);
    EXPECT_EQ(enabled(view, "showsidebarsearch"), 0);
}

// "showmappings" needs a parameter hub; with one it opens the "Mappings" tab.
TEST_F(MappingDrawer, MappingsNeedAParameterHubAndOpenTheirTab)
{
    show({box_json("plain", "+ 1", 10, 10)});
    EXPECT_EQ(enabled(view, "showmappings"), 0) << "no parameter hub";
    freeobject(p);
    show({knob("k", 10, 10, 1)});
    EXPECT_EQ(enabled(view, "showmappings"), 1);
    run(view, "showmappings");
    EXPECT_TRUE(drawer_open());
    long open = 0;
    EXPECT_EQ(tabstate("showmappings", "Mappings", &open), 1);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(state("showmappings"), 1);
    run(view, "showmappings");
    EXPECT_FALSE(drawer_open());
    EXPECT_EQ(enabled(view, "showmappings"), 1);
    EXPECT_EQ(state("showmappings"), 0);
}
