// The side drawer's controller: its tabs, the views it keeps per tab, the
// drawer width (the view's own, else the global default) and the sidebar
// preferences. Main thread only.
#include "patcherframe/drawercontroller.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"
#include "patcher/attr_table.h"

#include <algorithm>
#include <cstring>

using kiv::attrs::out_atoms;
using kiv::attrs::out_long;
using kiv::attrs::out_obj;
using kiv::attrs::out_sym;

namespace {

// Keeps one view slot per drawer tab and opens the chosen view through the patcher view's own
// drawer message. A tab click or a show function sets activeviewname, takes the slot's view or has
// g_maker make it, and hands it to openInDrawer. The patcher view and the active view are held as
// pointer and serial pairs, because either can be freed while the controller lives; dc_notify
// clears the pointers when that is announced. The functions that act on a controller pass it
// through cast first, so a null or foreign pointer does nothing. drawercontroller_classinit must
// run before tab names or controllers are used, and drawercontroller_new calls it itself.
struct t_drawercontroller {
    kiv_object ob;
    void *patcherview;
    uint64_t patcherview_serial;
    void *further, *console, *inspector, *reference, *lesson, *snapshot, *mappings, *search;
    void *activeview;
    uint64_t activeview_serial;
    kiv_symbol *activeviewname;
    kiv_int32 drawerwidth;
};

// Null until the class is registered; cast refuses every pointer while it is.
kiv_class *g_class = nullptr;
// Used when the patcher view's own "drawerwidth" is 0.
kiv_int32 g_defaultwidth = 400;
// The index is the tab's identity throughout: 0 is the inspector, 1 the reference, 2 the console,
// 3 lessons, 4 snapshots, 5 mappings and 6 search.
kiv_symbol *g_tabs[7] = {};

DrawerViewMaker g_maker = drawercontroller_panelview;

kiv_symbol *S(const char *s) { return gensym(s); }

// The class comparison matters because the public functions take void pointers and go on to read
// fields of the struct.
t_drawercontroller *cast(void *x)
{
    return x && g_class && !object_isnogood(x) && object_class(x) == g_class ? static_cast<t_drawercontroller *>(x)
                                                                              : nullptr;
}

// The pointer counts only while an object with the recorded serial is live, so callers must use
// this result and not x->patcherview.
void *live_view(t_drawercontroller *x)
{
    return x->patcherview && object_islive(x->patcherview, x->patcherview_serial) ? x->patcherview : nullptr;
}

void *view_patcher(t_drawercontroller *x)
{
    void *v = live_view(x);
    return v ? object_attr_getobj(v, S("patcher")) : nullptr;
}

// The patcher's associated object, which may supply its own tabs and handle tab clicks. The
// "getassoc" message writes it through the pointer passed, so assoc starts null and stays so if
// nothing is written.
void *patcher_assoc(t_drawercontroller *x)
{
    void *p = view_patcher(x), *assoc = nullptr;
    if (p)
        object_method(p, S("getassoc"), &assoc);
    return assoc && !object_isnogood(assoc) ? assoc : nullptr;
}

void *current_tab_view(t_drawercontroller *x)
{
    void *v = live_view(x), *tab = nullptr;
    if (!v)
        return nullptr;
    // The message is sent only to a view that has a method for it; otherwise the view itself
    // stands for its current tab.
    if (zgetfn(v, S("currenttabpatcherview")))
        object_method(v, S("currenttabpatcherview"), &tab);
    return tab ? tab : v;
}

// Takes the slot by reference so that it ends up null even when the object in it was already bad,
// and the next show function makes a new view instead of reusing a closed one.
void close_view(void *&view)
{
    if (view && !object_isnogood(view))
        object_method(view, S("close"));
    view = nullptr;
}

// Before registration the slots are null and the empty symbol is returned, so callers get a symbol
// in either case.
kiv_symbol *tab_name(int i) { return g_tabs[i] ? g_tabs[i] : S(""); }

// The first selected box's object (the box itself when it holds none).
void *first_selected_object(void *view)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    void *obj = nullptr;
    if (view && object_attr_getvalueof(view, S("selectedboxes"), &ac, &av) == 0 && ac > 0 && av &&
        atom_gettype(av) == KIV_A_OBJ)
        obj = atom_getobj(av);
    // The atoms are freed here whether or not an object was found; obj was copied out of them
    // above.
    if (av)
        sysmem_freeptr(av);
    if (!obj || object_isnogood(obj))
        return nullptr;
    void *inner = jbox_get_object(obj);
    return inner && !object_isnogood(inner) ? inner : obj;
}

// ---- attributes ----

kiv_err activeview_get(t_drawercontroller *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_obj(x->activeview, ac, av);
}

// An empty, non-object or corrupt argument clears the active view.
kiv_err activeview_set(t_drawercontroller *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    void *v = ac > 0 && av && atom_gettype(av) == KIV_A_OBJ ? atom_getobj(av) : nullptr;
    if (v && object_isnogood(v))
        v = nullptr;
    // The old attachment goes before the new one is made, so setting the same view twice leaves
    // one attachment. A view that is no longer live is not touched.
    if (x->activeview && object_islive(x->activeview, x->activeview_serial))
        object_detach_byptr(x, x->activeview);
    x->activeview = v;
    // The serial is taken together with the pointer; a stale one would make the later liveness
    // tests fail or match the wrong object.
    x->activeview_serial = v ? object_serial(v) : 0;
    if (v)
        object_attach_byptr(x, v);
    return 0;
}

kiv_err activeviewname_get(t_drawercontroller *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_sym(x->activeviewname ? x->activeviewname : S(""), ac, av);
}

kiv_err activeviewname_set(t_drawercontroller *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    x->activeviewname = ac > 0 && av ? atom_getsym(av) : nullptr;
    return 0;
}

// The list is fetched first so that out_atoms can be asked for exactly that many atoms, which the
// loop then fills.
kiv_err tabs_get(t_drawercontroller *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    const std::vector<kiv_symbol *> tabs = drawercontroller_tabs(x);
    if (out_atoms(kiv_atom_long(tabs.size()), ac, av) != 0)
        return KIV_ERR_GENERIC;
    *ac = kiv_atom_long(tabs.size());
    for (size_t i = 0; i < tabs.size(); i++)
        atom_setsym(*av + i, tabs[i]);
    return 0;
}

// The tabs are read only from here; they come from the associated object or the built-in names.
kiv_err tabs_set(t_drawercontroller *, void *, kiv_atom_long, kiv_atom *)
{
    return KIV_ERR_GENERIC;
}

// 0 means there is no live view or the view has no width of its own; both callers treat the two
// alike.
long view_width(t_drawercontroller *x)
{
    void *v = live_view(x);
    return v ? long(object_attr_getlong(v, S("drawerwidth"))) : 0;
}

// With no width of its own the view reports the global default: own 0 and default 400 give 400,
// own 250 gives 250.
kiv_err drawerwidth_get(t_drawercontroller *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    const long own = view_width(x);
    return out_long(own ? own : g_defaultwidth, ac, av);
}

kiv_err drawerwidth_set(t_drawercontroller *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    // The value goes to the global default, and only while the view has no width of its own. With
    // a view width of 250 the call succeeds and the default stays as it was.
    if (view_width(x) == 0)
        drawercontroller_setdefaultwidth(long(atom_getlong(av)));
    return 0;
}

// ---- messages ----

void *dc_notify(t_drawercontroller *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *)
{
    // Other notifications are ignored. On "free" the sender is about to go, so it is only compared
    // by address and its pointer dropped.
    if (msg != S("free"))
        return nullptr;
    if (sender == x->activeview)
        x->activeview = nullptr;
    if (sender == x->patcherview)
        x->patcherview = nullptr;
    return nullptr;
}

// Detaches from the watched views first, so that closing the tab views below cannot send
// notifications for them to a controller that is being freed.
void dc_free(t_drawercontroller *x)
{
    if (x->activeview && object_islive(x->activeview, x->activeview_serial))
        object_detach_byptr(x, x->activeview);
    if (void *v = live_view(x))
        object_detach_byptr(x, v);
    // Closes the views kept in the tab slots. activeview is only watched and patcherview belongs
    // elsewhere, so neither is closed here.
    for (void **v : {&x->further, &x->console, &x->reference, &x->snapshot, &x->lesson, &x->mappings, &x->search,
                     &x->inspector})
        close_view(*v);
}

void *dc_new(kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    return object_alloc(g_class);
}

} // namespace

kiv_err drawercontroller_classinit(void)
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("drawercontroller", kmeth(dc_new), kmeth(dc_free), sizeof(t_drawercontroller), nullptr,
                             KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    // Without this method the attachments made to the active view and the patcher view would have
    // nowhere to deliver their "free" notice.
    class_addmethod(c, kmeth(dc_notify), "notify", KIV_A_CANT, 0);
    class_addattr(c, attribute_new("activeview", S("object"), 0, kmeth(activeview_get), kmeth(activeview_set)));
    class_addattr(c, attribute_new("activeviewname", S("symbol"), 0, kmeth(activeviewname_get),
                                   kmeth(activeviewname_set)));
    class_addattr(c, attribute_new("tabs", S("symbol"), 0, kmeth(tabs_get), kmeth(tabs_set)));
    class_addattr(c, attribute_new("drawerwidth", S("long"), 0, kmeth(drawerwidth_get), kmeth(drawerwidth_set)));
    class_register(S("nobox"), c);
    g_class = c;
    // The order must match the indices passed to tab_name by the show functions; moving a name
    // would open the wrong view for its tab.
    const char *names[7] = {"Inspector", "Reference", "Kiv", "Lessons", "Snapshots", "Mappings", "Search"};
    // Names are translated once, at registration, and the translated symbol is what tab arguments
    // are compared with.
    for (int i = 0; i < 7; i++)
        g_tabs[i] = translation_iscurrent() ? symbol_tr(S(names[i])) : S(names[i]);
    // the sidebar preferences, on unless the preferences file says otherwise
    const char *const prefs[2][2] = {{"newpatchershowsdrawer", "New Patcher Shows Sidebar"},
                                     {"helppatchershowsdrawer", "Help Patcher Shows Sidebar"}};
    for (const auto &pref : prefs) {
        kiv_atom stored;
        // Looked up before the preference is defined, so that a value the user has stored is told
        // apart from one never set; only the latter is turned on.
        const bool known = preferences_getatomforkey(S(pref[0]), &stored) == 0;
        if (preferences_define(pref[0], "char", pref[1], "onoff", "Interface", 0, nullptr, nullptr, 0) && !known)
            preferences_setchar(S(pref[0]), 1);
    }
    return 0;
}

void *drawercontroller_new(void *patcherview)
{
    drawercontroller_classinit();
    auto *x = static_cast<t_drawercontroller *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // The pointer and its serial are recorded together, and the attachment lets dc_notify clear
    // the pointer when the view is freed. A null view gives a controller whose live_view is null.
    x->patcherview = patcherview;
    x->patcherview_serial = patcherview ? object_serial(patcherview) : 0;
    if (patcherview)
        object_attach_byptr(x, patcherview);
    return x;
}

std::vector<kiv_symbol *> drawercontroller_tabs(void *cx)
{
    std::vector<kiv_symbol *> v;
    t_drawercontroller *x = cast(cx);
    if (!x)
        return v;
    // An associated object with "drawertabs" replaces the built-in list entirely, even when its
    // own list is empty. Atoms that are not symbols are skipped, so symbol, number, symbol gives
    // two tabs.
    if (void *assoc = patcher_assoc(x); assoc && object_attr_get(assoc, S("drawertabs"))) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (object_attr_getvalueof(assoc, S("drawertabs"), &ac, &av) == 0)
            for (kiv_atom_long i = 0; i < ac; i++)
                if (atom_gettype(av + i) == KIV_A_SYM)
                    v.push_back(atom_getsym(av + i));
        if (av)
            sysmem_freeptr(av);
        return v;
    }
    for (int i = 0; i < 7; i++)
        v.push_back(tab_name(i));
    return v;
}

// Does nothing when the patcher view is gone. The view passed is not stored, so the caller's slot
// remains the only record of it here.
void openInDrawer(void *cx, void *view)
{
    t_drawercontroller *x = cast(cx);
    if (void *v = x ? live_view(x) : nullptr)
        object_method(v, S("opendrawerwithpatcherview"), view);
}

void drawerTabClicked(void *cx, kiv_symbol *tab)
{
    t_drawercontroller *x = cast(cx);
    if (!x || !tab)
        return;
    // The associated object is asked first. The name is set before the call so that it is already
    // current while the object handles the click, and it stays set when the object reports the
    // click as handled.
    if (void *assoc = patcher_assoc(x); assoc && zgetfn(assoc, S("drawertabclicked"))) {
        x->activeviewname = tab;
        kiv_int32 handled = 0;
        object_method(assoc, S("drawertabclicked"), live_view(x), tab, &handled);
        if (handled)
            return;
    }
    // Symbols are interned, so comparing pointers compares names. The tab must therefore be the
    // translated symbol that drawercontroller_tabs gives out.
    if (tab == tab_name(0))
        showInspector(x, 0);
    else if (tab == tab_name(1))
        showReference(x);
    else if (tab == tab_name(2))
        showConsole(x);
}

// The inspector's view is made once; until the inspector is built it is the
// tab's panel, which the controller then closes with its other views.
void showInspector(void *cx, long)
{
    t_drawercontroller *x = cast(cx);
    if (!x)
        return;
    x->activeviewname = tab_name(0);
    if (!x->inspector)
        x->inspector = g_maker(x, tab_name(0), nullptr);
    openInDrawer(x, x->inspector);
}

void showReference(void *cx)
{
    t_drawercontroller *x = cast(cx);
    if (!x)
        return;
    x->activeviewname = tab_name(1);
    void *obj = first_selected_object(current_tab_view(x));
    // A selected object always gets a new page, since the selection may have changed. With nothing
    // selected an existing page is kept, and one is made only when there is none.
    if (obj || !x->reference) {
        close_view(x->reference);
        char page[1024] = {};
        if (obj) {
            if (object_isnogood(obj)) {
                error("zgetfn (%s): corrupt object", "refpagename");
            } else if (kiv_method m = zgetfn(obj, S("refpagename"))) {
                kiv_symbol *ns = nullptr;
                if (void *p = view_patcher(x))
                    ns = object_attr_getsym(p, S("classnamespace"));
                // The object's method writes its page name straight into the buffer, which holds
                // 1024 bytes including the terminator.
                m(obj, ns, page);
                // Ends the string at the last byte if the method filled the buffer without a
                // terminator.
                page[sizeof page - 1] = 0;
            }
        }
        // An empty name becomes null, so the maker can tell that no page was offered.
        x->reference = g_maker(x, tab_name(1), page[0] ? page : nullptr);
    }
    // When the maker gave no view the drawer is told to deactivate its current one.
    if (x->reference)
        openInDrawer(x, x->reference);
    else if (void *v = live_view(x))
        object_method(v, S("deactivatedrawerview"), v);
}

void showConsole(void *cx)
{
    t_drawercontroller *x = cast(cx);
    if (!x)
        return;
    // The console view is kept between visits, and drawercontroller_consoleview hands out this
    // same slot.
    if (!x->console)
        x->console = g_maker(x, tab_name(2), nullptr);
    x->activeviewname = tab_name(2);
    openInDrawer(x, x->console);
}

// The patcher's own lesson view when it keeps a live one, else the shared
// lesson view, made on first use.
void showLessons(void *cx)
{
    t_drawercontroller *x = cast(cx);
    if (!x)
        return;
    x->activeviewname = tab_name(3);
    void *own = nullptr;
    // The patcher may store a lesson view under this key. It is used only if it is a sound object
    // of class "patcherview".
    if (void *p = view_patcher(x))
        object_obex_lookup(p, S("##lessonview##"), &own);
    if (own && (object_isnogood(own) || object_classname(own) != S("patcherview")))
        own = nullptr;
    // The patcher's view is not put in x->lesson, so the controller does not close it when it is
    // freed.
    if (own) {
        openInDrawer(x, own);
        return;
    }
    if (!x->lesson)
        x->lesson = g_maker(x, tab_name(3), nullptr);
    openInDrawer(x, x->lesson);
}

// Unlike the other tabs, this one closes its old view and makes a new one on each call.
void showSnapshots(void *cx)
{
    t_drawercontroller *x = cast(cx);
    if (!x)
        return;
    close_view(x->snapshot);
    x->snapshot = g_maker(x, tab_name(4), nullptr);
    x->activeviewname = tab_name(4);
    openInDrawer(x, x->snapshot);
}

void showMappings(void *cx)
{
    t_drawercontroller *x = cast(cx);
    if (!x)
        return;
    if (!x->mappings)
        x->mappings = g_maker(x, tab_name(5), nullptr);
    // The active name changes only if there is a view to show, so a failed maker leaves the
    // previous tab as the active one.
    if (x->mappings) {
        x->activeviewname = tab_name(5);
        openInDrawer(x, x->mappings);
    }
}

void showSearch(void *cx)
{
    t_drawercontroller *x = cast(cx);
    if (!x)
        return;
    x->activeviewname = tab_name(6);
    if (!x->search)
        x->search = g_maker(x, tab_name(6), nullptr);
    openInDrawer(x, x->search);
}

// "Inspector" when the view has an enabler for "dialog" that answers true.
kiv_symbol *getDefaultTab(void *cx)
{
    t_drawercontroller *x = cast(cx);
    kiv_symbol *dialog = S("dialog");
    kiv_method enabler = nullptr;
    if (void *v = x ? live_view(x) : nullptr; v && object_getenabler(v, dialog, &enabler) == 0 && enabler &&
                                                reinterpret_cast<kiv_enabler_fn>(enabler)(v, dialog))
        return tab_name(0);
    // The console tab is the answer in every other case, including a null controller or a view
    // that is gone.
    return tab_name(2);
}

// The active name alone is not enough, because it stays set after the drawer is closed; the view
// must also report a drawer width above 0.
int drawercontroller_isshowing(void *cx, kiv_symbol *tab)
{
    t_drawercontroller *x = cast(cx);
    void *v = x ? live_view(x) : nullptr;
    if (!v || !tab || x->activeviewname != tab || !zgetfn(v, S("getdrawerwidth")))
        return 0;
    kiv_atom_long width = 0;
    object_method(v, S("getdrawerwidth"), &width);
    return width > 0 ? 1 : 0;
}

void *drawercontroller_consoleview(void *cx)
{
    t_drawercontroller *x = cast(cx);
    return x ? x->console : nullptr;
}

// Takes effect for views made from now on; views already in their slots are kept.
void drawercontroller_set_viewmaker(DrawerViewMaker maker)
{
    g_maker = maker ? maker : drawercontroller_panelview;
}

void *drawercontroller_panelview(void *, kiv_symbol *tab, const char *)
{
    // a patcher of its own, inside none that is being built
    kiv_symbol *building = S("#P");
    kiv_object *was = building->thing;
    building->thing = nullptr;
    void *p = object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    // Restored before the null test, so the former binding comes back even when no patcher could
    // be made.
    building->thing = was;
    if (!p)
        return nullptr;
    object_attr_setsym(p, S("title"), tab ? tab : S(""));
    kiv_atom a[2];
    atom_setobj(&a[0], p);
    atom_setsym(&a[1], S(""));
    void *v = object_new_typed(S("nobox"), S("patcherview"), 2, a);
    // A patcher without a view would have no holder, so it is freed here; otherwise only the view
    // is returned.
    if (!v)
        freeobject(p);
    return v;
}

long drawercontroller_defaultwidth(void)
{
    return g_defaultwidth;
}

// Limits the width to 0 through 1048576, which also makes the cast to 32 bits fit: -5 becomes 0.
void drawercontroller_setdefaultwidth(long width)
{
    g_defaultwidth = kiv_int32(std::clamp<long>(width, 0, 1 << 20));
}
