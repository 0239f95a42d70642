// The receiver's window-menu rows: listing the windows into the window
// menu (window items, sorted by title), choosing one, closing, minimising,
// restoring and raising them all, and marking every window's patcher clean
// or refreshing every window.
#include "app/receiver/receiver_internal.h"
#include "app/receiver/receiver_private.h"
#include "app/receiver/receiver_windows.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "ui/floating/floating.h"
#include "ui/windows/jwind.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace kiv::app;

// Builds the window menu's list from the open windows and acts on a chosen window or on them all.
// windowlist_collect makes one item per visible window that asks to be listed, sorted by title,
// and m_listwindows stores those items with their command ids in the shared list behind listed().
// A later choice comes back as an id, which app_selectwindowitem looks up there, so ids mean
// something only until the next listing. Items hold a bare window pointer plus a serial, and
// lookups test both before using the window. The bulk commands bypass the list and walk the
// windows directly.
struct t_windowitem {
    kiv_object ob;
    void *window;
    uint64_t serial;
    void *value;
};

namespace {

kiv_symbol *sym(const char *t)
{
    return gensym(t);
}

// Null until windowitem_new first registers the class; item_new allocates from it, so it relies on
// windowitem_new having run that step.
kiv_class *g_itemclass = nullptr;

bool live(void *x)
{
    return x && !object_isnogood(x);
}

// The window menu's list: each item with the command id it was listed under.
struct Listed {
    t_windowitem *item;
    kiv_int32 id;
};

// Owns its items through raw pointers, so entries must leave by way of forget_listed, which frees
// them. A plain clear would leak them.
std::vector<Listed> &listed()
{
    static std::vector<Listed> l;
    return l;
}

void forget_listed()
{
    for (const Listed &l : listed())
        object_free(l.item);
    listed().clear();
}

// A dead object or a missing attribute reads as 0, so a window without "visible" counts as hidden.
long attr_long(void *x, const char *name)
{
    return live(x) && object_attr_get(x, sym(name)) ? long(object_attr_getlong(x, sym(name))) : 0;
}

// The window-menu index step of the rows that end with it.
void menuindex(kiv_atom_long ac, kiv_atom *av)
{
    if (ac >= 2 && av && (av[1].type == KIV_A_LONG || av[1].type == KIV_A_FLOAT))
        app_menubarindex(atom_getlong(av + 1));
    else if (ac == 1 && av && (av[0].type == KIV_A_LONG || av[0].type == KIV_A_FLOAT))
        app_menubarindex(atom_getlong(av));
}

// The class method of "jwind" by name; null without it.
kiv_method window_classmethod(const char *name)
{
    // The entry is accepted only if its symbol is the one asked for; a missing class, a missing
    // entry or another name all give null, and the callers then skip their call.
    kiv_class *c = class_findbyname(sym("nobox"), sym("jwind"));
    kiv_symbol *s = sym(name);
    kiv_messlist *m = c ? class_mess(c, s) : nullptr;
    return m && m->m_sym == s ? m->m_fun : nullptr;
}

void *m_listwindows(kiv_app *, kiv_jmenu *menu, kiv_jmenuitem *item)
{
    // Frees the previous items even when no menu is given, so item pointers kept from an earlier
    // listing are dangling after this.
    forget_listed();
    kiv_jcommand *command = item ? jmenu_item_getcommand(item) : nullptr;
    // Old entries go before new ones are appended, otherwise each listing would add the windows
    // again.
    if (menu && command)
        jmenu_clearenums(menu, command);
    // Already sorted by title, so appending in this order gives both the menu and listed() the
    // same order.
    std::vector<t_windowitem *> items = windowlist_collect();
    for (t_windowitem *w : items) {
        char title[512];
        windowitem_gettitle(w, title);
        kiv_int32 id = 0;
        if (menu && command)
            id = jmenu_appendenum(menu, command, title, nullptr);
        else
            id = jcommand_allocid(sym("window"));
        // The list takes over the item here; it is freed at the next listing.
        listed().push_back({w, id});
    }
    return nullptr;
}

void *m_window(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // With two or more arguments the second is the id, with exactly one the first: (3, 12) selects
    // 12 and (12) selects 12 too. If the second of two is not a number nothing happens, as the
    // first is not tried instead.
    if (ac >= 2 && av && (av[1].type == KIV_A_LONG || av[1].type == KIV_A_FLOAT))
        app_selectwindowitem(atom_getlong(av + 1));
    else if (ac == 1 && av && (av[0].type == KIV_A_LONG || av[0].type == KIV_A_FLOAT))
        app_selectwindowitem(atom_getlong(av));
    return nullptr;
}

void *m_closeall(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // A class method, so it is called with a null instance.
    if (kiv_method f = window_classmethod("closeall"))
        reinterpret_cast<void *(*)(void *)>(f)(nullptr);
    menuindex(ac, av);
    return nullptr;
}

// The windows from the top-most (or bottom-most) along "next" (or "prev"),
// the visible ones.
std::vector<void *> walk(bool fromtop)
{
    std::vector<void *> out;
    void *w = jwind_getat(0);
    // Climbs (or descends) from window 0 to the end of the stack first, so that the collecting
    // loop starts at the extreme window.
    for (int guard = 0; w && guard < 100000; guard++) {
        void *n = fromtop ? jwind_getwindowabove(w) : jwind_getwindowbelow(w);
        if (!n)
            break;
        w = n;
    }
    for (int guard = 0; w && guard < 100000; guard++) {
        if (attr_long(w, "visible"))
            out.push_back(w);
        void *n = object_attr_get(w, sym(fromtop ? "next" : "prev")) ? object_attr_getobj(w, sym(fromtop ? "next" : "prev"))
                                                                     : nullptr;
        // Ends on a window linked to itself or one already collected. Hidden windows are not in
        // the result, so a ring made of them alone is ended by the guard count.
        if (n == w || std::find(out.begin(), out.end(), n) != out.end())
            break;
        w = live(n) ? n : nullptr;
    }
    return out;
}

void *m_minimizeall(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // The walk is finished before the first message goes out, so changes to the links while
    // minimising cannot disturb it.
    for (void *w : walk(true))
        object_method_typed(w, sym("minimize"), 0, nullptr, nullptr);
    menuindex(ac, av);
    return nullptr;
}

void *m_restoreall(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    for (void *w : walk(false))
        object_method_typed(w, sym("restore"), 0, nullptr, nullptr);
    menuindex(ac, av);
    return nullptr;
}

// Our own windows, bottom to top, raised in that order in one batch; the
// first with a menu bar (else the top one) keeps the focus.
void *m_bringalltofront(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    std::vector<void *> order;
    // Each lower window is put in front of the earlier ones: visiting A, B, C gives C, B, A, so A
    // is raised last. Meeting a window twice ends the loop.
    for (void *w = jwind_getat(0); w; w = jwind_getwindowbelow(w))
        if (std::find(order.begin(), order.end(), w) == order.end())
            order.insert(order.begin(), w);
        else
            break;
    void *noted = nullptr;
    for (void *w : order)
        if (attr_long(w, "visible") && attr_long(w, "reallyhasmenu") && !noted)
            noted = w;
    for (void *w : order)
        if (attr_long(w, "visible"))
            object_method(w, sym("bringtofront"));
    // Raised a second time, after all the others, so that it ends up last; with none noted, the
    // last window of the loop above keeps that place.
    if (noted)
        object_method(noted, sym("bringtofront"));
    menuindex(ac, av);
    return nullptr;
}

void *m_showclue(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    jclue_show();
    menuindex(ac, av);
    return nullptr;
}

void *m_hidesubs(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    menuindex(ac, av);
    return nullptr;
}

const Method kMethods[] = {
    {"listwindows", kmeth(m_listwindows), {C}, Doc::Sticky},
    {"window", kmeth(m_window), {G}, Doc::Sticky},
    {"subwindow", kmeth(m_window), {G}, Doc::Sticky},
    {"closeall", kmeth(m_closeall), {G}, Doc::Sticky},
    {"minimizeall", kmeth(m_minimizeall), {G}, Doc::Sticky},
    {"restoreall", kmeth(m_restoreall), {G}, Doc::Sticky},
    {"bringalltofront", kmeth(m_bringalltofront), {G}, Doc::Sticky},
    {"hidesubs", kmeth(m_hidesubs), {G}, Doc::Sticky},
    {"showclue", kmeth(m_showclue), {G}, Doc::Sticky},
};

void *item_new(void *window, void *value)
{
    auto *x = static_cast<t_windowitem *>(object_alloc(g_itemclass));
    if (!x)
        return nullptr;
    x->window = window;
    // Recorded at creation and later handed to object_islive with the pointer, to tell whether the
    // window still exists.
    x->serial = window ? object_serial(window) : 0;
    x->value = value;
    return x;
}

} // namespace

namespace kiv::app {

std::span<const Method> window_methods()
{
    return kMethods;
}

} // namespace kiv::app

extern "C" KIV_EXPORT t_windowitem *windowitem_new(void *window, void *value)
{
    // The class is remembered only after registration succeeds, so a failed attempt returns null
    // and the next call tries again.
    if (!g_itemclass) {
        kiv_class *c = class_new("windowitem", nullptr, nullptr, sizeof(t_windowitem), nullptr, 0);
        if (!c || class_register(sym("nobox"), c) != 0)
            return nullptr;
        g_itemclass = c;
    }
    return static_cast<t_windowitem *>(item_new(window, value));
}

extern "C" KIV_EXPORT void windowitem_gettitle(t_windowitem *item, char *buffer)
{
    if (!buffer)
        return;
    const char *t = "";
    // A window that has gone, or one with no title or an empty one, falls through to the
    // placeholder.
    if (item && item->window && object_islive(item->window, item->serial) && object_attr_get(item->window, sym("title")))
        if (kiv_symbol *s = object_attr_getsym(item->window, sym("title")); s && s->name)
            t = s->name;
    if (!t[0])
        t = "<untitled>";
    // Writes the full 512 bytes of the buffer, padding short titles with zeros; a 600-byte title
    // keeps its first 511 bytes.
    std::strncpy(buffer, t, 511);
    buffer[511] = 0;
}

extern "C" KIV_EXPORT int windowitem_compare(t_windowitem *a, t_windowitem *b)
{
    char ta[512], tb[512];
    windowitem_gettitle(a, ta);
    windowitem_gettitle(b, tb);
    // Capitals sort before small letters: "Zeta" comes before "alpha".
    return std::strcmp(ta, tb);
}

std::vector<t_windowitem *> windowlist_collect()
{
    std::vector<t_windowitem *> items;
    // The callback captures nothing, as it must convert to a plain function pointer, so the vector
    // travels through the argument.
    if (kiv_method f = window_classmethod("iterate"))
        reinterpret_cast<void *(*)(kiv_jwind_enumfn, void *)>(f)(
            [](void *, void *arg, void *wind) -> void * {
                if (attr_long(wind, "listwindow") && attr_long(wind, "visible"))
                    if (t_windowitem *i = windowitem_new(wind, wind))
                        static_cast<std::vector<t_windowitem *> *>(arg)->push_back(i);
                return nullptr;
            },
            &items);
    // Stable, so windows with equal titles, such as several untitled ones, keep the order in which
    // they were iterated.
    std::stable_sort(items.begin(), items.end(),
                     [](t_windowitem *a, t_windowitem *b) { return windowitem_compare(a, b) < 0; });
    // The caller owns the items and must free them or pass them to the list.
    return items;
}

extern "C" KIV_EXPORT void *app_windowitem_window(kiv_atom_long id)
{
    // An id whose window has closed since the listing gives null, though its entry is still there.
    for (const Listed &l : listed())
        if (l.id == id && l.item->window && object_islive(l.item->window, l.item->serial))
            return l.item->window;
    return nullptr;
}

extern "C" KIV_EXPORT kiv_int32 app_listedwindows(void **windows, kiv_int32 *ids, kiv_int32 max)
{
    kiv_int32 n = 0;
    for (const Listed &l : listed()) {
        if (n < max) {
            if (windows)
                windows[n] = l.item->window;
            if (ids)
                ids[n] = l.id;
        }
        // Counts past max as well: with 5 windows listed and max 3, three slots are filled and 5
        // is returned, so max 0 just asks for the count.
        n++;
    }
    return n;
}

extern "C" KIV_EXPORT void app_selectwindowitem(kiv_atom_long id)
{
    if (void *w = app_windowitem_window(id)) {
        // The method is looked up before it is called, so a listed window without "getwind" is
        // passed over, and the index step below still runs.
        void *wind = object_getmethod(w, sym("getwind")) ? object_method(w, sym("getwind")) : nullptr;
        if (live(wind)) {
            if (OptionKeyDown())
                object_method(wind, sym("movetomainscreen"));
            object_method(wind, sym("bringtofront"));
        }
    }
    app_menubarindex(id);
}

extern "C" KIV_EXPORT void app_refreshwindows(void)
{
    for (kiv_int32 i = 0, n = jwind_getcount(); i < n; i++)
        if (void *w = jwind_getat(i))
            object_method_typed(w, sym("refresh"), 0, nullptr, nullptr);
}

extern "C" KIV_EXPORT void app_markallclean(void)
{
    if (kiv_method f = window_classmethod("iterate"))
        reinterpret_cast<void *(*)(kiv_jwind_enumfn, void *)>(f)(
            [](void *assoc, void *, void *) -> void * {
                // The patcher comes from the attribute or, failing that, is the object itself if
                // it is a jpatcher; windows of other kinds end with null and are skipped.
                void *p = object_attr_get(assoc, sym("patcher")) ? object_attr_getobj(assoc, sym("patcher")) : nullptr;
                if (!p && object_classname(assoc) == sym("jpatcher"))
                    p = assoc;
                if (live(p) && object_classname(p) == sym("jpatcher"))
                    object_method(p, sym("clean")); // its "dirty" refuses writes
                return nullptr;
            },
            nullptr);
}
