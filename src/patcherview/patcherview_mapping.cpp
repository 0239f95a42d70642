// The view's mapping mode: "mappingenabled" and the commands' ticks, the
// learning-focus box, the overlay it answers, making a box mappable, the
// mapping commands (enabling a box, switching a source, the context menu's
// enable and delete), and the drawer tabs "Mappings" and "Search" with
// their state and toggle.
#include "patcherview/patcherview_mapping.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_parametermap.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"

#include "patcher/attr_table.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcherframe/PatcherFrameComponent.h"
#include "patcherframe/drawercontroller.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/ParameterMappingOverlay.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/patcherview.h"
#include "patcherview/patcherview_window.h"

namespace kiv::patcherview {

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

void *top_of(t_patcherview *v)
{
    void *t = v->patcher ? jpatcher_get_toppatcher(v->patcher) : nullptr;
    return t ? t : v->patcher;
}

// The source being mapped, or null while the parameter maps are not in
// mapping mode.
kiv_symbol *mapping_source(t_patcherview *v)
{
    kiv_symbol *src = nullptr;
    return v->patcher && parameter_map_getmappingmode(top_of(v), &src) && src && src != S("") ? src : nullptr;
}

// The box of the open mapping menu while it lives.
void *ctx_box(t_patcherview *v)
{
    return v->mapping_ctx_box && object_islive(v->mapping_ctx_box, v->mapping_ctx_box_serial) ? v->mapping_ctx_box
                                                                                            : nullptr;
}

// The box when it takes part in the view's patcher's parameter system.
void *parameter_box(t_patcherview *v, void *box)
{
    return box && v->patcher && param_isparameterbox(v->patcher, box, 1) ? box : nullptr;
}

// The first selected box when exactly one is selected.
void *single_selected(t_patcherview *v)
{
    if (!v->component || v->component->getSelectedBoxCount() != 1)
        return nullptr;
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    selectedcomponentset_getatoms(&v->component->selectedBoxes, 0, 0, &n, &av);
    void *box = av && n > 0 && atom_gettype(av) == KIV_A_OBJ ? atom_getobj(av) : nullptr;
    sysmem_freeptr(av);
    return box;
}

kiv_atom_long answer(kiv_atom *rv, kiv_atom_long r)
{
    if (rv)
        atom_setlong(rv, r);
    return r;
}

// ---- the mode, the learning focus and the overlay ----

// "mappingenabled" (on, source or none, colour or none): 1 for MIDI
// mapping, 2 for key mapping, else 0; the surface and its overlay follow,
// and "midimap" and "keymap" are ticked for their mode.
void *m_mappingenabled(t_patcherview *v, kiv_atom_long on, kiv_symbol *source, double *colour)
{
    v->ismappingenabled = 0;
    if (!v->component)
        return nullptr;
    const char mode = !on ? 0 : source == S("midi") ? 1 : source == S("key") ? 2 : 0;
    v->component->setMappingMode(mode != 0, source, colour);
    v->ismappingenabled = mode;
    jmenu_command_setstate(S("midimap"), mode == 1 ? 1 : 0);
    jmenu_command_setstate(S("keymap"), mode == 2 ? 1 : 0);
    schedule_refresh(v);
    return nullptr;
}

void *m_getlearningfocusbox(t_patcherview *v)
{
    if (!v->ismappingenabled || !v->component)
        return nullptr;
    BoxComponent *b = v->component->learningFocus.getComponent();
    return b ? b->box() : nullptr;
}

// A box of the surface becomes the focus, revealed; none clears it.
void *m_setlearningfocusbox(t_patcherview *v, void *box)
{
    if (!v->component || !v->ismappingenabled)
        return nullptr;
    if (!box) {
        v->component->setLearningFocus(nullptr);
        return nullptr;
    }
    if (BoxComponent *b = v->component->getBoxComponent(box))
        v->component->setLearningFocus(b, true);
    return nullptr;
}

void *m_repaintlearningfocusbox(t_patcherview *v)
{
    if (v->component)
        v->component->setLearningFocus(v->component->learningFocus.getComponent(), false);
    return nullptr;
}

void *m_mappingoverlaycomponent(t_patcherview *v, juce::Component **out)
{
    if (out)
        *out = v->component && v->component->viewport ? v->component->viewport->overlay.get() : nullptr;
    return nullptr;
}

// ---- the drawer tabs ----

kiv_symbol *tab_named(const char *name)
{
    return translation_iscurrent() ? symbol_tr(S(name)) : S(name);
}

kiv_symbol *tab_of(kiv_symbol *cmd)
{
    return tab_named(cmd == S("showmappings") ? "Mappings" : "Search");
}

// The window's "assoc" view, else the view.
t_patcherview *frame_view(t_patcherview *v)
{
    void *r = nullptr;
    object_method(v, S("rootpatcherview"), &r);
    t_patcherview *f = view_cast(r);
    return f ? f : v;
}

kiv::patcherframe::PatcherFrameComponent *frame_component(t_patcherview *v)
{
    return dynamic_cast<kiv::patcherframe::PatcherFrameComponent *>(frame_of(v));
}

void *drawer_controller(t_patcherview *v)
{
    return v->drawercontroller && !object_isnogood(v->drawercontroller) ? v->drawercontroller : nullptr;
}

bool drawer_open_on(t_patcherview *r, kiv_symbol *tab)
{
    kiv::patcherframe::PatcherFrameComponent *f = frame_component(r);
    void *c = drawer_controller(r);
    return f && f->isDrawerOpen() && c && object_attr_getsym(c, S("activeviewname")) == tab;
}

void close_drawer(t_patcherview *r)
{
    kiv::patcherframe::PatcherFrameComponent *f = frame_component(r);
    if (!f)
        return;
    void *tabview = nullptr;
    object_method(r, S("currenttabpatcherview"), &tabview);
    f->closeDrawer();
    void *c = drawer_controller(r);
    void *d = c ? object_attr_getobj(c, S("activeview")) : nullptr;
    t_patcherview *dv = d && !object_isnogood(d) ? view_cast(d) : nullptr;
    if (dv && dv != tabview && patcherview_get_visible(dv)) {
        object_method(dv, S("activate"), reinterpret_cast<void *>(kiv_ptr_int(0)));
        object_method(dv, S("invis"));
    }
    if (t_patcherview *t = view_cast(tabview))
        object_method(t, S("activate"), reinterpret_cast<void *>(kiv_ptr_int(1)));
    if (void *attr = object_attr_get(r, S("patcherdraweropen")))
        object_notify(r, S("attr_modified"), attr);
}

// Closes the drawer when it is open on the tab, else opens that tab.
void toggle_drawer_tab(t_patcherview *v, kiv_symbol *cmd)
{
    t_patcherview *r = frame_view(v);
    kiv_symbol *tab = tab_of(cmd);
    if (drawer_open_on(r, tab)) {
        close_drawer(r);
        return;
    }
    void *c = drawer_controller(r);
    if (!c)
        return;
    if (cmd == S("showmappings"))
        showMappings(c);
    else
        showSearch(c);
}

bool has_hub(t_patcherview *v)
{
    void *holder = v->patcher ? jpatcher_get_hubholder(v->patcher) : nullptr;
    void *hub = nullptr;
    return holder && object_obex_lookup(holder, S("_parameter_hub"), &hub) == 0 && hub;
}

} // namespace

// ---- the commands ----

// "enablemidimapping" / "enablekeymapping": the single selected box.
kiv_atom_long cmd_enablemapping(t_patcherview *v, kiv_symbol *cmd, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    if (void *box = single_selected(v))
        patcherview_setboxmappable(v, S(cmd == S("enablekeymapping") ? "key" : "midi"), box, 1);
    return answer(rv, 0);
}

kiv_atom_long en_enablemapping(t_patcherview *v, kiv_symbol *)
{
    return parameter_box(v, single_selected(v)) ? 1 : 0;
}

// The context menu's item: "Disable for Mapping" for a mapped box (status 3).
kiv_atom_long en_enableformapping(t_patcherview *v, kiv_symbol *cmd)
{
    void *box = ctx_box(v);
    if (!box || !v->component || !mapping_source(v) || !parameter_box(v, box))
        return 0;
    int enabled = 0;
    const char *label = patcherview_mappingitem(param_getboxstatus(v->patcher, box), &enabled);
    jmenu_command_settext(cmd, label);
    return enabled ? 1 : 0;
}

kiv_atom_long cmd_enableformapping(t_patcherview *v, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    kiv_symbol *source = mapping_source(v);
    void *box = parameter_box(v, ctx_box(v));
    if (v->component && source && box)
        patcherview_setboxmappable(v, source, box, param_getboxstatus(v->patcher, box) != 3);
    return answer(rv, 0);
}

// The context box's mapping of the current source, by its long name.
kiv_atom_long en_deletemapping(t_patcherview *v, kiv_symbol *)
{
    kiv_symbol *source = mapping_source(v);
    void *box = parameter_box(v, ctx_box(v));
    kiv_symbol *name = v->component && source && box ? param_getlongname(v->patcher, box) : nullptr;
    return name && parameter_map_hasmapping(top_of(v), source, name) ? 1 : 0;
}

kiv_atom_long cmd_deletemapping(t_patcherview *v, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    kiv_symbol *source = mapping_source(v);
    void *box = v->component && source ? ctx_box(v) : nullptr;
    if (kiv_symbol *name = box ? param_getlongname(v->patcher, box) : nullptr)
        parameter_map_deletemappingfor(top_of(v), source, name);
    return answer(rv, 0);
}

// "midimap" / "keymap": the source's mapping mode turned over; ticked while on.
kiv_atom_long cmd_sourcemap(t_patcherview *v, kiv_symbol *cmd, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    const bool midi = cmd == S("midimap");
    const char mode = midi ? 1 : 2;
    if (v->patcher)
        parameter_map_setmappingmode(v->patcher, S(midi ? "midi" : "key"), v->ismappingenabled == mode ? 0 : 1);
    return answer(rv, 0);
}

kiv_atom_long en_sourcemap(t_patcherview *v, kiv_symbol *cmd)
{
    jmenu_command_setstate(cmd, v->ismappingenabled == (cmd == S("midimap") ? 1 : 2) ? 1 : 0);
    return v->component ? 1 : 0;
}

// "showmappings" / "showsidebarsearch": the drawer opened on the tab or closed.
kiv_atom_long cmd_drawertab(t_patcherview *v, kiv_symbol *cmd, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    toggle_drawer_tab(v, cmd);
    return answer(rv, 0);
}

// Ticked from the drawer's state; "showmappings" only with a parameter hub.
kiv_atom_long en_drawertab(t_patcherview *v, kiv_symbol *cmd)
{
    long open = 0;
    const long state = patcherview_drawertabstate(v, cmd, tab_of(cmd), &open, 1);
    if (cmd == S("showmappings") && !has_hub(v))
        return 0;
    return state != 0 ? 1 : 0;
}

kiv_err mapping_ctx_box_get(t_patcherview *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return kiv::attrs::out_obj(ctx_box(v), ac, av);
}

void add_mapping_methods(kiv_class *c)
{
    struct Method {
        const char *name;
        kiv_method fn;
    } methods[] = {
        {"mappingenabled", kmeth(m_mappingenabled)},
        {"getlearningfocusbox", kmeth(m_getlearningfocusbox)},
        {"setlearningfocusbox", kmeth(m_setlearningfocusbox)},
        {"repaintlearningfocusbox", kmeth(m_repaintlearningfocusbox)},
        {"mappingoverlaycomponent", kmeth(m_mappingoverlaycomponent)},
    };
    for (const Method &m : methods)
        class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
}

} // namespace kiv::patcherview

void patcherview_setboxmappable(void *view, kiv_symbol *source, void *box, long on)
{
    using namespace kiv::patcherview;
    t_patcherview *v = view_cast(view);
    if (!v || !box || object_isnogood(box) || !parameter_box(v, box))
        return;
    // the box's own attribute, else its object's (which the box passes on)
    kiv_symbol *attr = S("parameter_enable");
    void *holder = object_attr_get(box, attr) ? box : nullptr;
    if (!holder)
        if (void *obj = jbox_get_object(box); obj && obj != box && !object_isnogood(obj) && object_attr_get(obj, attr))
            holder = obj;
    if (holder && (object_attr_getlong(holder, attr) != 0) != (on != 0))
        if (void *controller = jpatcher_get_controller(v->patcher)) {
            kiv_atom target, value;
            atom_setobj(&target, box);
            atom_setlong(&value, on ? 1 : 0);
            // the controller's own transaction: one undo step
            jpatchercontroller_sendsetattr(controller, 1, &target, attr, -1, 1, &value);
        }
    if (on) {
        if (source)
            parameter_map_setmappingmode(v->patcher, source, 1);
        m_setlearningfocusbox(v, box);
    } else if (v->ismappingenabled && v->component) {
        v->component->setLearningFocus(nullptr);
    }
}

const char *patcherview_mappingitem(long status, int *enabled)
{
    if (enabled)
        *enabled = status == 2 || status == 3;
    return str_tr(status == 3 ? "Disable for Mapping" : "Enable for Mapping");
}

void patcherview_setmappingctxbox(void *view, void *box)
{
    t_patcherview *v = kiv::patcherview::view_cast(view);
    if (!v)
        return;
    const bool live = box && !object_isnogood(box);
    v->mapping_ctx_box = live ? box : nullptr;
    v->mapping_ctx_box_serial = live ? object_serial(box) : 0;
}

long patcherview_drawertabstate(void *view, kiv_symbol *command, kiv_symbol *tabname, long *out, long setstate)
{
    using namespace kiv::patcherview;
    if (out)
        *out = 0;
    t_patcherview *v = view_cast(view);
    if (!v)
        return 0;
    t_patcherview *r = frame_view(v);
    void *w = live_window(r);
    void *wind = w && zgetfn(w, S("getwind")) ? object_method(w, S("getwind")) : nullptr;
    if (!frame_component(r) || !wind || object_isnogood(wind) || !object_attr_getlong(wind, S("hasgrow")))
        return 0;
    const bool open = drawer_open_on(r, tabname);
    if (setstate && command)
        jmenu_command_setstate(command, open ? 1 : 0);
    if (out)
        *out = open ? 1 : 0;
    return 1;
}
