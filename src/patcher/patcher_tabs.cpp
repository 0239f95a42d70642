// The tabs of patchers: each owner's tab objects, a subpatcher joining its
// parent's tabs while its "showontab" is set and leaving them when it is
// cleared or the subpatcher goes, the owner's own tab, and the tab class.
#include "patcher/patcher_tabs.h"

#include "patcher/attr_table.h"
#include "patcher/patcher_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// Links each owner patcher with the tab objects of its subpatchers, in two places that must agree:
// the g_tabs entry of the owner and the tabowner field of the subpatcher. join and leave change
// both sides together and then notify the owner. patcher_tabs_update compares what a subpatcher
// asks for with where it is now and calls them as needed, while patcher_tabs_free takes a dying
// patcher out in both its roles, as subpatcher and as owner. jpatcher_tabs reads the list and
// makes the owner's own tab on first demand.
struct t_patchertab {
    kiv_object ob;
    void *tabpatcher;
};

// An entry lives in g_tabs only while subs has something in it; root is freed together with the
// entry.
struct Tabs {
    t_patchertab *root = nullptr; // the owner's own tab, made when first shown
    std::vector<t_patchertab *> subs;
};

kiv_class *g_tabclass = nullptr;
// Keyed by plain pointers, so patcher_tabs_free has to run before a patcher's memory goes.
std::unordered_map<kiv_patcher *, Tabs> g_tabs;

kiv_err tabpatcher_get(t_patchertab *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return kiv::attrs::out_obj(x->tabpatcher, ac, av);
}

// The patcher's title, else its name, else "Untitled" (a tab has a name).
kiv_err tabname_get(t_patchertab *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_patcher *p = patcher_cast(x->tabpatcher);
    kiv_symbol *s = nullptr;
    // The first candidate with text wins: an empty title and the name "synth" give "synth". A null
    // patcher makes both candidates null, which ends in "Untitled".
    for (kiv_symbol *c : {p ? p->title : nullptr, p ? p->name : nullptr})
        if (!s && c && c->name[0])
            s = c;
    return kiv::attrs::out_sym(s ? s : gensym("Untitled"), ac, av);
}

// Shared by both attributes; refusing every set leaves make_tab as the one place that chooses a
// tab's patcher.
kiv_err readonly_set(t_patchertab *, void *, kiv_atom_long, kiv_atom *)
{
    return KIV_ERR_GENERIC;
}


void patchertab_classinit();

t_patchertab *make_tab(kiv_patcher *shown)
{
    // When registration fails g_tabclass stays null, the result is null, and the next tab tries
    // again.
    patchertab_classinit();
    auto *t = g_tabclass ? static_cast<t_patchertab *>(object_alloc(g_tabclass)) : nullptr;
    if (t)
        t->tabpatcher = shown;
    return t;
}

void free_tab(t_patchertab *t)
{
    if (t)
        freeobject(t);
}

bool shows_on_tab(const kiv_patcher *p)
{
    // Null, the empty symbol and "0" mean off; other text, such as "1", means on.
    const kiv_symbol *s = p->showontab;
    return s && s->name[0] && std::strcmp(s->name, "0") != 0;
}

void changed(kiv_patcher *owner)
{
    if (!owner->freeing)
        jpatcher_patchernotify(owner, psyms().tabschanged);
}

void leave(kiv_patcher *sub)
{
    auto *owner = static_cast<kiv_patcher *>(sub->tabowner);
    // Cleared before the lookup, so the subpatcher is released even if its owner has no entry.
    sub->tabowner = nullptr;
    auto it = owner ? g_tabs.find(owner) : g_tabs.end();
    if (it == g_tabs.end())
        return;
    std::vector<t_patchertab *> &subs = it->second.subs;
    // Walking backwards keeps the indexes still to be visited valid when erase shifts the later
    // tabs down.
    for (size_t i = subs.size(); i-- > 0;)
        if (subs[i]->tabpatcher == sub) {
            free_tab(subs[i]);
            subs.erase(subs.begin() + long(i));
        }
    // subs refers into the map entry, so it may not be used once the entry is erased.
    if (subs.empty()) {
        free_tab(it->second.root);
        g_tabs.erase(it);
    }
    changed(owner);
}

void join(kiv_patcher *owner, kiv_patcher *sub)
{
    t_patchertab *t = make_tab(sub);
    // Tested before g_tabs[owner] is touched, because that lookup would create an entry without
    // tabs.
    if (!t)
        return;
    g_tabs[owner].subs.push_back(t);
    sub->tabowner = owner;
    changed(owner);
}

} // namespace

void patcher_tabs_update(kiv_patcher *sub)
{
    // A patcher being freed counts as having no owner, so it can leave here but not join.
    auto *owner = sub->freeing ? nullptr : patcher_cast(jpatcher_get_parentpatcher(sub));
    const bool on = owner && owner != sub && shows_on_tab(sub);
    // For a move from parent A to parent B, leave drops A and nulls tabowner, which lets the next
    // test join B. When nothing differs neither call runs and no notification goes out.
    if (sub->tabowner && (!on || sub->tabowner != owner))
        leave(sub);
    if (on && !sub->tabowner)
        join(owner, sub);
}

void patcher_tabs_rootchanged(kiv_patcher *p)
{
    if (g_tabs.count(p))
        changed(p);
}

void patcher_tabs_free(kiv_patcher *p)
{
    if (p->tabowner)
        leave(p);
    auto it = g_tabs.find(p);
    if (it == g_tabs.end())
        return;
    // Moved out and erased before the objects are freed, so a lookup during the frees finds no
    // half-freed list.
    Tabs tabs = std::move(it->second);
    g_tabs.erase(it);
    for (t_patchertab *t : tabs.subs) {
        // Without this the surviving subpatcher would keep a pointer to the freed owner.
        if (kiv_patcher *sub = patcher_cast(t->tabpatcher))
            sub->tabowner = nullptr;
        free_tab(t);
    }
    free_tab(tabs.root);
}

std::vector<void *> jpatcher_tabs(void *patcher)
{
    kiv_patcher *p = patcher_cast(patcher);
    auto it = p ? g_tabs.find(p) : g_tabs.end();
    if (it == g_tabs.end() || it->second.subs.empty())
        return {};
    std::vector<void *> v;
    if (p->showrootpatcherontab) {
        if (!it->second.root)
            it->second.root = make_tab(p);
        if (it->second.root)
            v.push_back(it->second.root);
    }
    // The vector is the caller's copy, but the tab objects still belong to g_tabs and die in leave
    // or patcher_tabs_free.
    v.insert(v.end(), it->second.subs.begin(), it->second.subs.end());
    return v;
}

void *jpatcher_tabowner(void *patcher)
{
    kiv_patcher *p = patcher_cast(patcher);
    return p ? p->tabowner : nullptr;
}

namespace {

// The tab class, registered with the first tab.
void patchertab_classinit()
{
    if (g_tabclass)
        return;
    kiv_class *c = class_new("jpatchertab", nullptr, nullptr, sizeof(t_patchertab), nullptr, 0);
    if (!c)
        return;
    class_addattr(c, attribute_new("tabpatcher", gensym("object"), KIV_ATTR_SET_OPAQUE | KIV_ATTR_SET_OPAQUE_USER,
                                   kmeth(tabpatcher_get), kmeth(readonly_set)));
    class_addattr(c, attribute_new("tabname", gensym("symbol"), KIV_ATTR_SET_OPAQUE | KIV_ATTR_SET_OPAQUE_USER,
                                   kmeth(tabname_get), kmeth(readonly_set)));
    if (class_register(gensym("nobox"), c) != 0) {
        class_free(c);
        return;
    }
    // Set only after a successful registration, since make_tab takes a non-null value as ready for
    // use.
    g_tabclass = c;
}

} // namespace
