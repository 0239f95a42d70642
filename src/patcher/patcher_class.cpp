// The patcher class "jpatcher": construction in its three forms, the
// process-wide patcher id table and registry, the changed-state logic, the
// writer, the direct-call methods of the bookkeeping, and the class-init.
#include "patcher/patcher_private.h"

#include <initializer_list>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "kernel/hooks.h"
#include "graphics/hooks.h"
#include "patcher/box_walk.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/patcher_seams.h"
#include "patcher/templates/templates.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

// The patcher class registers here, builds and frees its objects, tracks them process-wide and
// decides whether they count as changed. patcher_classinit sets g_class only once registration
// succeeds; until then patcher_cast answers null for everything. patcher_new enters each finished
// patcher in g_idtable and g_patchers, and patcher_free takes it out of both, so id lookups and
// patcher_foreach depend on that pair staying in step. Messages arrive through the m_ functions,
// thin wrappers that mostly hand over to jpatcher_ calls, window_target or the dependency list.
// Pointers to foreign objects are mostly kept with their serial and tested before use.
kiv_class *g_class = nullptr;
kiv_hashtab *g_idtable = nullptr;
kiv_hashtab *g_markertable = nullptr;
std::atomic<long> g_idcounter{0};
std::vector<kiv_patcher *> g_patchers; // every live patcher, in the order made

kiv_symbol *S(const char *s) { return gensym(s); }

// Quit task installed by patcher_markertable_make. The registered name is cleared before the table
// is freed, so a lookup by name can't return a dead table, and the null test makes a second run do
// nothing.
void free_markertable(void *)
{
    if (g_markertable) {
        object_register(S("nobox"), S("__pattr_marker_tab"), nullptr);
        freeobject(g_markertable);
        g_markertable = nullptr;
    }
}

// Made on first use, so callers need no order among themselves; the result is null when the
// allocation failed, and a later call tries again. The table only refers to patchers and must not
// free them, hence the no-free flag.
kiv_hashtab *idtable()
{
    if (!g_idtable) {
        g_idtable = hashtab_new(497);
        if (g_idtable) {
            hashtab_readonly(g_idtable, 1);
            hashtab_flags(g_idtable, KIV_HT_NOFREE);
        }
    }
    return g_idtable;
}

bool is_number(const kiv_atom &a)
{
    return a.type == KIV_A_LONG || a.type == KIV_A_FLOAT;
}

// The three forms: nothing; a dictionary of attributes; a rectangle (x, y,
// width, height) with two more numbers. Attribute arguments may follow.
void apply_arguments(kiv_patcher *p, kiv_atom_long ac, kiv_atom *av)
{
    // With no arguments the patcher keeps the values patcher_new gave it.
    if (ac < 1 || !av)
        return;
    if (atomisdictionary(av)) {
        auto *d = reinterpret_cast<kiv_dictionary *>(atom_getobj(av));
        // a subpatcher knows the box that holds it from the start
        void *box = nullptr;
        // The box is set before the contents load, because code running during the load may ask
        // the patcher which box holds it. A box that is already bad is ignored and p->box stays as
        // it was.
        if (dictionary_getobject(d, gensym("###box###"), &box) == 0 && box && !object_isnogood(box))
            p->box = box;
        if (patcher_document_is(d))
            patcher_document_load(p, d);
        else
            attr_dictionary_process(p, d);
        // a new subpatcher of a box whose patcher names a subpatcher template
        kiv_symbol *t = nullptr;
        // Comes after the load, so the template is applied to a patcher that already has its
        // contents. An absent or empty name means no template.
        if (dictionary_getsym(d, gensym("newobj_subpatcher_template"), &t) == 0 && t && t->name[0])
            template_applysubpatcher(p, t);
        ac--;
        av++;
    } else if (ac >= 4 && is_number(av[0]) && is_number(av[1]) && is_number(av[2]) && is_number(av[3])) {
        // For 100 200 640 480 1 0 followed by attribute arguments, the first four go into both
        // rect and defrect, used grows from 4 to 6, and the attributes start at av[6]. The fifth
        // and sixth numbers are skipped, not stored. With only three leading numbers this branch
        // isn't taken and everything goes to attr_args_process.
        for (int i = 0; i < 4; i++)
            p->rect[i] = p->defrect[i] = atom_getfloat(av + i);
        int used = 4;
        while (used < 6 && used < ac && is_number(av[used]))
            used++;
        ac -= used;
        av += used;
    }
    // The count is passed as a short, so it is capped: 40000 would otherwise wrap to -25536.
    if (ac > 0)
        attr_args_process(p, short(ac > 32767 ? 32767 : ac), av);
}

// Order matters here: the lists exist before anything can add to them, the id and registry entries
// exist before the controller is made, and the arguments come last because they may load whole
// documents that look back at this patcher.
void *patcher_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *p = static_cast<kiv_patcher *>(object_alloc(g_class));
    if (!p)
        return nullptr;
    p->views = linklist_new();
    // freeobject runs patcher_free on a half-built patcher. No id has been given and g_patchers
    // has no entry yet, which is one reason patcher_free tests patcherid and the result of its
    // search.
    if (!p->views || patcher_boxes_new(p) != 0) {
        freeobject(p);
        return nullptr;
    }
    // The list refers to views without owning them, so dropping an entry must not free the view.
    linklist_flags(p->views, KIV_LL_NOFREE);
    // The cast stores the 16-bit pattern with all bits set, which reads as -1 in a short.
    p->boxfont_num = short(65535);
    patcher_attrs_init(p);
    object_initstylerecord(p); // its own values of styled attributes
    // a patcher made while another is being built lies inside it
    void *building = psyms().sharp_P->thing;
    // The symbol may be bound to nothing or to something other than a patcher; patcher_cast turns
    // both into null, and the patcher then gets no parent here. The serial goes with the pointer
    // so that a parent freed later can be told from a new object at the same address.
    if (kiv_patcher *parent = patcher_cast(building)) {
        p->parent = parent;
        p->parent_serial = object_serial(parent);
    }
    char id[32];
    // The counter is raised before use, so the first id is pat-1. It is atomic and never goes
    // back, so the id of a freed patcher isn't given to a later one. The longest 64-bit value
    // still fits in the 32 bytes.
    std::snprintf(id, sizeof id, "pat-%ld", ++g_idcounter);
    p->patcherid = gensym(id);
    if (kiv_hashtab *t = idtable())
        hashtab_storeflags(t, p->patcherid, p, KIV_HT_NOFREE);
    g_patchers.push_back(p);
    // the controller comes right after the patcher, before its contents
    p->controller = object_new(psyms().nobox, gensym("jpatchercontroller"), p);
    // The dictionary's own attributes are defined first, since apply_arguments then processes
    // values from the same dictionary.
    if (ac > 0 && av && atomisdictionary(av))
        patcher_defineattributes(p, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    apply_arguments(p, ac, av);
    return p;
}

// The collective a patcher keeps: referenced while kept ("fopen"), released
// ("fclose") when another takes its place or the patcher goes.
void keep_collective(kiv_patcher *p, void *collective)
{
    // Setting the same collective again must not send a second fopen, because only one fclose will
    // follow when it is let go.
    if (p->collective == collective)
        return;
    // The fields change before any message goes out, so code called back from fopen or fclose
    // already sees the new collective. The new one is opened before the old one is closed.
    void *old = p->collective;
    const uint64_t oldserial = p->collective_serial;
    p->collective = collective;
    p->collective_serial = collective ? object_serial(collective) : 0;
    if (collective)
        object_method(collective, gensym("fopen"));
    // a collective freed by the program's shutdown is not told
    if (old && object_islive(old, oldserial))
        object_method(old, gensym("fclose"));
}

// Tears down in dependency order: contents and views get their notice while the patcher is still
// whole, then boxes, lists, helper objects and finally the registry entries go. Each pointer is
// cleared once released, so code reached from a later step finds null and not a freed object.
void patcher_free(kiv_patcher *p)
{
    // Runs while p->freeing is still 0, so code it triggers sees a normal patcher through
    // getfreed. From the next line on, m_vis makes no new view and m_window keeps no more
    // messages.
    patcher_freebang(p);
    p->freeing = 1;
    patcher_tabs_free(p);
    jpatcher_notifyviews(p, psyms().free);
    // The field is cleared before the free, because the listener may call jpatcher_detachlistener
    // on its way out. The serial test skips a listener that has already gone.
    if (void *l = p->overflowlistener) {
        p->overflowlistener = nullptr;
        if (object_islive(l, p->overflowlistener_serial))
            freeobject(l);
    }
    patcher_boxes_free(p);
    delete p->heldwindow;
    p->heldwindow = nullptr;
    // Passing null releases the collective: it gets its fclose if it is still live.
    keep_collective(p, nullptr);
    patcher_pvars_free(p);
    patcher_boxmessages_free(p);
    patcher_notices_free(p);
    for (kiv_linklist **l : {&p->toolbaradditions, &p->toolbarexclusions, &p->dependencies, &p->views}) {
        if (*l)
            linklist_chuck(*l);
        *l = nullptr;
    }
    if (p->dependencylist && !object_isnogood(p->dependencylist))
        freeobject(p->dependencylist);
    p->dependencylist = nullptr;
    if (p->controller && !object_isnogood(p->controller))
        freeobject(p->controller);
    p->controller = nullptr;
    if (g_idtable && p->patcherid)
        hashtab_chuckkey(g_idtable, p->patcherid);
    // The search may find nothing when patcher_new failed before it registered the patcher.
    auto it = std::find(g_patchers.begin(), g_patchers.end(), p);
    if (it != g_patchers.end())
        g_patchers.erase(it);
}

// ---- methods ----

void *m_dirty(kiv_patcher *p)
{
    patcher_setdirtystate(p, true);
    return nullptr;
}

void *m_clean(kiv_patcher *p)
{
    patcher_setdirtystate(p, false);
    return nullptr;
}

void *m_setclassnamespace(kiv_patcher *p, kiv_symbol *s)
{
    // A null or empty name falls back to the box namespace, so the field is never null after this
    // call.
    p->classnamespace = s && s->name[0] ? s : psyms().box;
    return nullptr;
}

void *m_filename(kiv_patcher *p, const char *name, kiv_atom_long path)
{
    patcher_setfilename(p, gensym(name ? name : ""), short(path));
    return nullptr;
}

// Opened as a collective's document; the flag (top-level patchers may not be
// closed) has no window to act on yet.
void *m_frontcoll(kiv_patcher *p, void *collective, kiv_atom_long)
{
    keep_collective(p, collective);
    return nullptr;
}

// Does the same as m_frontcoll: the old collective is released and the new one referenced.
void *m_setcoll(kiv_patcher *p, void *collective)
{
    keep_collective(p, collective);
    return nullptr;
}

// A project that lives inside this patcher (a device's): it becomes the
// patcher's project and is told of the patcher's saves.
void *m_embedproject(kiv_patcher *p, void *project)
{
    // A null or bad project leaves the present one in place; this call can't be used to remove it.
    if (!project || object_isnogood(project))
        return nullptr;
    object_attr_setobj(p, S("project"), project);
    p->embeddedproject = project;
    // The serial lets later code check that the project is still the same live object before
    // telling it of a save.
    p->embeddedproject_serial = object_serial(project);
    return nullptr;
}

void *m_deleteobj(kiv_patcher *p, void *box)
{
    jpatcher_deleteobj(p, box);
    return nullptr;
}

void *m_iterate(kiv_patcher *p, kiv_patcher_fn fn, void *arg, kiv_atom_long flags, kiv_atom_long *result)
{
    jpatcher_iterate(p, fn, arg, flags, result);
    return nullptr;
}

// The parameter hub of the patcher's hub holder (made when create is set).
void *m_gethub(kiv_patcher *p, kiv_atom_long create)
{
    return kiv::kernel_hooks.param_hub_get(p, create != 0);
}

// The patcher's parameters changed: its clients are told.
void *m_pupdate(kiv_patcher *p)
{
    static kiv_symbol *const s_pupdate = gensym("pupdate");
    object_notify(p, s_pupdate, nullptr);
    return nullptr;
}

void *m_traverse(kiv_patcher *p, kiv_patcher_fn fn, void *arg, kiv_atom_long *result)
{
    jpatcher_traverse(p, fn, arg, result);
    return nullptr;
}

// The patcher and its subpatchers, each once per walk (the table holds the
// ids of those visited): the first non-zero answer of fn, else 0.
kiv_atom_long traverse_unique(kiv_patcher *p, kiv_patcher_fn fn, void *arg, kiv_hashtab *visited, int depth)
{
    // The depth limit ends the recursion even when visited is null and nothing else stops a cycle.
    // The starting patcher has depth 0, so patchers down to depth 256 are visited.
    if (depth > 256 || !fn)
        return 0;
    // The id is stored before fn and the contents run, so a patcher that contains itself through
    // several levels is met a second time and skipped.
    if (visited && p->patcherid) {
        void *seen = nullptr;
        if (hashtab_lookup(visited, p->patcherid, &seen) == 0)
            return 0;
        hashtab_store(visited, p->patcherid, p);
    }
    // The patcher is visited before its contents, and its box list is only read after fn returns.
    if (kiv_atom_long r = fn(p, arg))
        return r;
    for (void *b : patcher_items(p->boxes)) {
        kiv_atom_long index = 0;
        // One object may hold several subpatchers. The index is passed by address and carries the
        // position from call to call until null ends the loop. The sp != p test skips an object
        // that answers with the patcher it sits in.
        while (void *sub = object_subpatcher(jbox_get_object(b), &index, nullptr))
            if (kiv_patcher *sp = patcher_cast(sub); sp && sp != p)
                if (kiv_atom_long r = traverse_unique(sp, fn, arg, visited, depth + 1))
                    return r;
    }
    return 0;
}

void *m_traverseunique(kiv_patcher *p, kiv_patcher_fn fn, void *arg, kiv_hashtab *visited, void **stop)
{
    // stop receives the patcher the walk started from, not the one at which fn answered. It is
    // left untouched when no answer was non-zero, so the caller must clear it beforehand.
    if (traverse_unique(p, fn, arg, visited, 0) && stop)
        *stop = p;
    return nullptr;
}

// What a window message reaches: the first view when it answers the
// selector, else the view's window object.
void *window_target(kiv_patcher *p, kiv_symbol *s)
{
    void *view = jpatcher_get_firstview(p);
    if (!view || object_isnogood(view))
        return nullptr;
    if (zgetfn(view, s))
        return view;
    // Both the view and the window are asked for a method before they are called, so a missing one
    // gives null instead of an error. A window that is the view itself is refused, as the view has
    // already failed to answer s.
    void *w = zgetfn(view, S("getwind")) ? object_method(view, S("getwind")) : nullptr;
    return w && w != view && !object_isnogood(w) && zgetfn(w, s) ? w : nullptr;
}

// The "window" messages kept while the patcher had no view, sent to its new one.
void replay_window(kiv_patcher *p)
{
    // The list is detached from the patcher first, so a window message arriving during the replay
    // can't change the vector being walked.
    std::vector<std::vector<kiv_atom>> *held = p->heldwindow;
    p->heldwindow = nullptr;
    if (!held)
        return;
    // The target is looked up afresh for each message, since an earlier one may have changed the
    // view or its window. Without a target the messages are dropped, and the list is deleted
    // either way.
    for (std::vector<kiv_atom> &m : *held)
        if (void *t = window_target(p, S("window")))
            object_method_typed(t, S("window"), kiv_atom_long(m.size()), m.data(), nullptr);
    delete held;
}

// "vis" and "front": the patcher shown in a window through its first view,
// a window view made for it when it has none (while the view class is there).
void *m_vis(kiv_patcher *p)
{
    if (p->freeing)
        return nullptr;
    void *view = jpatcher_get_firstview(p);
    if (view && object_isnogood(view))
        view = nullptr;
    bool made = false;
    // Only a view class that is already loaded is used, so without one this does nothing visible.
    // The held messages are replayed before vis is sent, so they reach the window before it is
    // asked to show.
    if (!view && class_getifloaded(S("nobox"), S("patcherview"))) {
        kiv_atom a;
        atom_setobj(&a, p);
        view = object_new_typed(S("nobox"), S("patcherview"), 1, &a);
        replay_window(p);
        made = view != nullptr;
    }
    if (view)
        object_method(view, psyms().vis);
    // a help patcher opens with its sidebar unless it was closed in it
    if (made && p->ishelpfile && !p->helpsidebarclosed)
        patcher_opendrawer_ifpreferred(p, "helppatchershowsdrawer");
    return nullptr;
}

// A message is delivered at once when something answers it. Otherwise it is kept only while there
// is no view, the patcher isn't being freed and it has at most 64 arguments. replay_window sends
// the kept ones in arrival order.
void *m_window(kiv_patcher *p, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (void *t = window_target(p, s)) {
        object_method_typed(t, s, ac, av, nullptr);
        return nullptr;
    }
    // before its first view: kept for it (words and numbers only)
    if (jpatcher_get_firstview(p) || p->freeing || ac > 64)
        return nullptr;
    // One unsuitable atom drops the whole message. An object pointer could be dead by the time of
    // the replay, while numbers and symbols stay valid.
    for (kiv_atom_long i = 0; i < ac; i++)
        if (av[i].type != KIV_A_LONG && av[i].type != KIV_A_FLOAT && av[i].type != KIV_A_SYM)
            return nullptr;
    if (!p->heldwindow)
        p->heldwindow = new std::vector<std::vector<kiv_atom>>;
    // At most 64 messages are held; later ones are dropped and the earlier ones stay. The atoms
    // are copied, because av belongs to the caller.
    if (p->heldwindow->size() < 64)
        p->heldwindow->emplace_back(av, av + ac);
    return nullptr;
}

// "script": the connecting form by box names, "connect" from outlet to
// inlet, its cord hidden after "hidden"; the made cord, or null.
void *m_script(kiv_patcher *p, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // For hidden connect a 0 b 1, the first word is taken off and five atoms remain: av[1] and
    // av[3] name the boxes, av[2] is outlet 0 of a, av[4] is inlet 1 of b. Fewer than five, or a
    // name that isn't a symbol, makes no cord.
    bool hidden = false;
    if (ac > 0 && atom_getsym(av) == S("hidden")) {
        hidden = true;
        ac--;
        av++;
    }
    if (ac < 5 || atom_getsym(av) != S("connect") || av[1].type != KIV_A_SYM || av[3].type != KIV_A_SYM)
        return nullptr;
    void *from = jpatcher_getboxbyvarname(p, av[1].w.s);
    void *to = jpatcher_getboxbyvarname(p, av[3].w.s);
    if (!from || !to)
        return nullptr;
    void *line = jpatcher_connect(p, from, atom_getlong(av + 2), to, atom_getlong(av + 4));
    if (line && hidden)
        jpatchline_set_hidden(line, 1);
    return line;
}

void *m_savewindow(kiv_patcher *p, kiv_binbuf *b, kiv_symbol *receiver)
{
    if (void *t = window_target(p, S("savewindow")))
        object_method(t, S("savewindow"), b, receiver);
    return nullptr;
}

void *m_topmost(kiv_patcher *p, void *owner, kiv_atom_long on)
{
    // The flag is widened to pointer size because the untyped call passes its arguments as
    // pointers.
    if (void *t = window_target(p, S("topmost")))
        object_method(t, S("topmost"), owner, reinterpret_cast<void *>(intptr_t(on)));
    return nullptr;
}

// Writes 0 or 1. It turns 1 only after patcher_freebang has run in patcher_free.
void *m_getfreed(kiv_patcher *p, char *flag)
{
    if (flag)
        *flag = char(p->freeing);
    return nullptr;
}

void *m_getassoc(kiv_patcher *p, void **out)
{
    if (out)
        *out = p->assoc;
    return nullptr;
}

// The host device of the patcher's hub holder ("##plugdevice##"), or none.
void *m_getplugdevice(kiv_patcher *p, void **out)
{
    // out is set to null before the lookup, so the caller gets a definite null when there is no
    // hub holder or it has no device.
    if (!out)
        return nullptr;
    *out = nullptr;
    static kiv_symbol *const s_plugdevice = gensym("##plugdevice##");
    void *holder = jpatcher_get_hubholder(p);
    void *dev = nullptr;
    if (holder && object_obex_lookup(holder, s_plugdevice, &dev) == 0)
        *out = dev;
    return nullptr;
}

// Stored as a bare pointer: no serial is taken and patcher_free doesn't release it, so whoever
// sets it stays its owner.
void *m_setassoc(kiv_patcher *p, void *assoc)
{
    p->assoc = assoc;
    return nullptr;
}

void *m_patchernotify(kiv_patcher *p, kiv_symbol *msg)
{
    jpatcher_patchernotify(p, msg);
    return nullptr;
}

void *m_getnamedbox(kiv_patcher *p, kiv_symbol *name)
{
    return jpatcher_getboxbyvarname(p, name);
}

void *m_getdependencylist(kiv_patcher *p)
{
    return jpatcher_getdependencylist(p);
}

// The integer result travels back in a pointer-sized value, since methods return void pointers;
// m_restorelines does the same.
void *m_baglines(kiv_patcher *p, void *box, kiv_atom_long *ac, kiv_atom **av)
{
    return reinterpret_cast<void *>(kiv_ptr_int(jpatcher_box_pushtemp_collect(p, box, ac, av)));
}

void *m_restorelines(kiv_patcher *p, kiv_atom_long ac, kiv_atom *av)
{
    return reinterpret_cast<void *>(kiv_ptr_int(jpatcher_restorelines(p, ac, av)));
}

// The prototype of a class as the patcher's own defaults give it, or null.
void *m_getoverriddenprototype(kiv_patcher *p, kiv_class *c)
{
    static kiv_symbol *const s_defaults = S("defaults"), *const s_create = S("createoverriddenprototype");
    void *defaults = nullptr;
    // A patcher without defaults of its own gives null, which tells the caller to use the class's
    // ordinary prototype.
    if (!c || object_obex_lookup(p, s_defaults, &defaults) != 0 || !defaults || object_isnogood(defaults))
        return nullptr;
    return object_method(defaults, s_create, c);
}

// Plain data in sysmem storage, so it needs no constructor or destructor. The name is an interned
// symbol and can be compared by pointer.
struct Dependency {
    kiv_symbol *name;
    kiv_atom_long second;
};

// "dependency" name [number]: enters the pair once.
void *m_dependency(kiv_patcher *p, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || av[0].type != KIV_A_SYM)
        return nullptr;
    kiv_symbol *name = av[0].w.s;
    // A missing number counts as 0, so a name alone and the same name with 0 are one pair and the
    // second is ignored. The same name with 2 is a separate entry.
    kiv_atom_long second = ac > 1 ? atom_getlong(av + 1) : 0;
    if (jpatcher_finddependency(p, name, second))
        return nullptr;
    if (!p->dependencies) {
        p->dependencies = linklist_new();
        if (!p->dependencies)
            return nullptr;
        // The entries come from sysmem_newptr, and the list must be told so to release them the
        // matching way.
        linklist_flags(p->dependencies, KIV_LL_SYSMEM);
    }
    auto *d = static_cast<Dependency *>(sysmem_newptr(sizeof(Dependency)));
    if (d) {
        d->name = name;
        d->second = second;
        linklist_append(p->dependencies, d);
    }
    return nullptr;
}

} // namespace

// ---- shared with the other patcher files ----

kiv_class *patcher_class()
{
    // Null until patcher_classinit has succeeded.
    return g_class;
}

namespace {

// The patcher this thread cast last, with its state word and the word's value
// then: while the word holds that value (serials are never reused) it is the
// same slot block, so it need not be located again.
struct CastKept {
    const void *x;
    std::atomic<uint64_t> *st;
    uint64_t m;
};
// constinit rules out run-time initialisation, and the initial-exec model keeps access to the
// variable cheap on this much-used path.
constinit __attribute__((tls_model("initial-exec"))) thread_local CastKept t_castkept{};

} // namespace

// Turns an arbitrary pointer into a patcher, or null when it is null, not live or of another
// class. The exported functions rely on it to accept whatever they are handed.
kiv_patcher *patcher_cast(void *x)
{
    if (!x || !g_class)
        return nullptr;
    CastKept &k = t_castkept;
    // x is non-null here, so a match means k was filled and k.st is valid. Live state and class
    // are still tested on this short path; only finding the block is saved.
    if (x == k.x && k.st->load(std::memory_order_acquire) == k.m)
        return objlive_slot_state(x, k.st) == 2 && kobj_class(x) == g_class ? static_cast<kiv_patcher *>(x) : nullptr;
    std::atomic<uint64_t> *st;
    // Objects outside the slab blocks have no state word to remember, so they take the full check
    // each time and are never kept.
    if (!kiv::slab::state_at(x, &st))
        return objlive_state_outside(x) == 2 && kobj_class(x) == g_class ? static_cast<kiv_patcher *>(x) : nullptr;
    // The word is read before the checks. If the object is freed in between, the kept value is
    // already out of date and the next call takes the long path.
    const uint64_t m = st->load(std::memory_order_acquire);
    if (objlive_slot_state(x, st) != 2 || kobj_class(x) != g_class)
        return nullptr;
    k = CastKept{x, st, m};
    return static_cast<kiv_patcher *>(x);
}

extern "C" KIV_EXPORT kiv_hashtab *jpatcher_idtable(void)
{
    return idtable();
}

// Uses g_idtable directly, so a lookup never creates the table. Unknown ids and null give null.
void *patcher_fromid(kiv_symbol *id)
{
    void *p = nullptr;
    if (!id || !g_idtable || hashtab_lookup(g_idtable, id, &p) != 0)
        return nullptr;
    return p;
}

void patcher_foreach(bool (*fn)(kiv_patcher *p, void *arg), void *arg)
{
    // Walks a copy, because fn may make or free patchers and so change g_patchers. Patchers freed
    // meanwhile fail patcher_cast and are skipped; those made meanwhile aren't visited. The walk
    // ends when fn returns true.
    std::vector<kiv_patcher *> copy = g_patchers;
    for (kiv_patcher *p : copy)
        if (patcher_cast(p) && fn(p, arg))
            return;
}

void patcher_markertable_make()
{
    // Calls after the first do nothing, so the table is registered once and has one quit task.
    if (g_markertable)
        return;
    g_markertable = hashtab_new(0);
    if (!g_markertable)
        return;
    object_register(S("nobox"), S("__pattr_marker_tab"), g_markertable);
    quittask_install(free_markertable, nullptr);
}

namespace {

// The controller's top serial number ("topserialnumber"); false when there
// is no controller to ask.
bool controller_topserial(void *controller, int64_t *serial)
{
    if (!controller || object_isnogood(controller))
        return false;
    // The method returns its number in a pointer-sized value, which is turned back into an
    // integer. On false, serial is left as it was.
    kiv_method m = zgetfn(controller, psyms().topserialnumber);
    if (!m)
        return false;
    *serial = int64_t(reinterpret_cast<intptr_t>(fn_as<void *(*)(void *)>(m)(controller)));
    return true;
}

} // namespace

// A patcher counts as changed when its flag is set, when the controller's top serial differs from
// the one kept at the last save, or when a patcher inside it is changed. With savedserial 12, a
// top of 12 is unchanged while both 13 and 11 are changed. Without a controller only the flag and
// the contents count.
bool patcher_isdirty(kiv_patcher *p)
{
    if (p->dirtyflag)
        return true;
    int64_t top = 0;
    if (controller_topserial(p->controller, &top) && top != p->savedserial)
        return true;
    for (void *b : patcher_items(p->boxes)) {
        void *obj = jbox_get_object(b);
        kiv_atom_long index = 0;
        while (void *sub = object_subpatcher(obj, &index, nullptr))
            if (kiv_patcher *sp = patcher_cast(sub); sp && sp != p && patcher_isdirty(sp))
                return true;
    }
    return false;
}

// A quick filter before the costlier object_subpatcher walk. The last answer is kept per thread
// for one class and one method generation, so runs of boxes of the same class cost one lookup.
bool may_hold_subpatchers(void *x)
{
    if (!x || !objlive_valid(x))
        return false;
    struct Answer {
        kiv_class *c = nullptr;
        uint64_t gen = 0; // 0: none kept
        bool answers = false;
    };
    constinit __attribute__((tls_model("initial-exec"))) static thread_local Answer t_last;
    kiv_class *c = kobj_class(x);
    const uint64_t gen = method_gen();
    // The generation is part of the key so that an answer isn't reused after the set of methods
    // has changed.
    if (c != t_last.c || gen != t_last.gen)
        t_last = Answer{c, gen, c && class_answers_subpatcher(c)};
    return t_last.answers;
}

bool class_answers_subpatcher(kiv_class *c)
{
    static kiv_symbol *const s = gensym("subpatcher");
    kiv_messlist *m = class_mess(c, s);
    // The entry must carry the asked symbol itself and have a function; an entry for anything else
    // doesn't count.
    return m && m->m_sym == s && m->m_fun;
}

void patcher_setdirtystate(kiv_patcher *p, bool dirty)
{
    if (dirty) {
        p->dirtyflag = 1;
    } else {
        p->dirtyflag = 0;
        int64_t top = 0;
        // Moving savedserial up to the present top is what makes patcher_isdirty false again;
        // clearing the flag alone wouldn't be enough after an edit counted by the controller.
        if (controller_topserial(p->controller, &top))
            p->savedserial = top;
        // subpatchers without a file of their own are saved with this one
        SubpatcherHolders holders;
        for (void *b : patcher_items(p->boxes)) {
            void *obj = box_wrapped_object(b);
            if (!holders.may_hold(obj))
                continue;
            kiv_atom_long index = 0;
            // A subpatcher with a non-zero path has its own file, so saving this patcher doesn't
            // save it and its state is left alone.
            while (void *sub = object_subpatcher(obj, &index, nullptr))
                if (kiv_patcher *sp = patcher_cast(sub); sp && sp != p && sp->path == 0)
                    patcher_setdirtystate(sp, false);
        }
    }
    // Runs for both states, after the flag and serial are final. Nested patchers have made their
    // own call by then.
    jpatcher_setdirty(p);
}

// All three fields are set before the notice goes out, so listeners read the new name and path
// together. A null filename becomes the empty symbol.
void patcher_setfilename(kiv_patcher *p, kiv_symbol *filename, short path)
{
    p->filename = filename ? filename : psyms().empty;
    p->path = path;
    p->name = p->filename;
    jpatcher_patchernotify(p, psyms().filename);
}

extern "C" KIV_EXPORT int64_t jpatcher_getsavedserial(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    return p ? p->savedserial : 0;
}

// Changes what patcher_isdirty compares against, without touching the dirty flag.
extern "C" KIV_EXPORT void jpatcher_setsavedserial(void *x, int64_t serial)
{
    if (kiv_patcher *p = patcher_cast(x))
        p->savedserial = serial;
}

// Returns the address of the field itself, so the caller can write through it; it is valid only
// while the patcher lives.
extern "C" KIV_EXPORT unsigned char *jpatcher_outletsdisabled(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    return p ? &p->outlets_disabled : nullptr;
}

// The patcher owns its listener: a different live one already attached is freed here, and the last
// one goes in patcher_free. Attaching the same listener again only renews its serial.
extern "C" KIV_EXPORT void jpatcher_attachlistener(void *x, void *listener)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p)
        return;
    if (p->overflowlistener && p->overflowlistener != listener &&
        object_islive(p->overflowlistener, p->overflowlistener_serial))
        freeobject(p->overflowlistener);
    p->overflowlistener = listener;
    p->overflowlistener_serial = object_serial(listener);
}

extern "C" KIV_EXPORT void jpatcher_detachlistener(void *x, void *listener)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p)
        return;
    // The listener is let go without being freed, so it can be detached from its own free routine.
    if (p->overflowlistener == listener)
        p->overflowlistener = nullptr;
    patcher_notices_forgetowner(p, listener);
}

// Finds the first patcher, in the order made, with this file name. A path of 0 matches any folder,
// otherwise the path must agree too. Patchers held by a box are passed over, so only top-level
// ones are found. Names are interned, so comparing pointers is enough.
extern "C" KIV_EXPORT void *jpatcher_findopenbyname(const char *name, short path)
{
    if (!name)
        return nullptr;
    struct Want {
        kiv_symbol *name;
        short path;
        void *found;
    } want{gensym(name), path, nullptr};
    patcher_foreach(
        [](kiv_patcher *p, void *arg) {
            auto *w = static_cast<Want *>(arg);
            if (p->filename != w->name || (w->path && p->path != w->path) || p->box)
                return false;
            w->found = p;
            return true;
        },
        &want);
    return want.found;
}

extern "C" KIV_EXPORT kiv_atom_long jpatcher_dependencycount(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    return p && p->dependencies ? linklist_getsize(p->dependencies) : 0;
}

// Either output pointer may be null when the caller doesn't want that part. A bad patcher, an
// empty list or an index without an entry gives an error and leaves the outputs untouched.
extern "C" KIV_EXPORT kiv_err jpatcher_getdependency(void *x, kiv_atom_long index, kiv_symbol **name,
                                                     kiv_atom_long *second)
{
    kiv_patcher *p = patcher_cast(x);
    auto *d = p && p->dependencies ? static_cast<Dependency *>(linklist_getindex(p->dependencies, index)) : nullptr;
    if (!d)
        return KIV_ERR_GENERIC;
    if (name)
        *name = d->name;
    if (second)
        *second = d->second;
    return 0;
}

extern "C" KIV_EXPORT void *jpatcher_finddependency(void *x, kiv_symbol *name, kiv_atom_long second)
{
    kiv_patcher *p = patcher_cast(x);
    // For a null p the count is 0, so the loop never reaches p->dependencies.
    for (kiv_atom_long i = 0, n = jpatcher_dependencycount(p); i < n; i++) {
        auto *d = static_cast<Dependency *>(linklist_getindex(p->dependencies, i));
        if (d && d->name == name && d->second == second)
            return d;
    }
    return nullptr;
}

// The list object belongs to the patcher, which frees it in patcher_free; callers must not. It is
// made on first request, and only when its class is already loaded, so null is a normal answer.
extern "C" KIV_EXPORT void *jpatcher_getdependencylist(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p)
        return nullptr;
    kiv_symbol *cls = S("dependencylist");
    // A list object that has gone bad is forgotten and replaced. A good one is built again only
    // when the patcher has a parent patcher; a top-level patcher gets its list as it stands.
    if (!p->dependencylist || object_isnogood(p->dependencylist)) {
        p->dependencylist = nullptr;
        if (class_getifloaded(S("nobox"), cls)) {
            kiv_atom a;
            atom_setobj(&a, p);
            p->dependencylist = object_new_typed_byname(S("nobox"), cls, 1, &a, 0);
            if (p->dependencylist)
                object_method(p->dependencylist, S("build"));
        }
    } else if (jpatcher_findparentpatcher(p)) {
        object_method(p->dependencylist, S("build"));
    }
    return p->dependencylist;
}

// ---- class-init ----

kiv_err patcher_classinit()
{
    // A second call does nothing and reports success.
    if (g_class)
        return 0;
    kiv_class *c = class_new("jpatcher", kmeth(patcher_new), kmeth(patcher_free), sizeof(kiv_patcher), nullptr,
                             KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    // Tells the class where the obex pointer lies in the struct; lookups such as the one for
    // defaults in m_getoverriddenprototype depend on it.
    class_obexoffset_set(c, kiv_int32(offsetof(kiv_patcher, obex)));
    kiv::graphics::hooks.patcher_views = jpatcher_viewlist;
    patcher_attrs_register(c);
    patcher_boxmessages_register(c);
    patcher_document_register(c);
    patcher_loadbang_register(c);
    patcher_workspace_register(c);
    patcher_moveboxes_register(c);
    patcher_edit_register(c);
    patcher_paste_register(c);
    patcher_drag_register(c);
    patcher_pvars_register(c);
    patcher_hittest_register(c);
    patcher_hidden_register(c);
    patcher_find_register(c);
    patcher_latency_register(c);

    // Everything added between this and the matching clear is marked undocumented. The methods
    // registered by the calls above are outside that range.
    class_sticky(c, S("sticky_method"), S("undocumented"), attribute_new_parse("undocumented", S("long"), 0, "1"));
    struct Method {
        const char *name;
        kiv_method fn;
        int code;
    } methods[] = {
        {"dirty", kmeth(m_dirty), 0},
        {"clean", kmeth(m_clean), 0},
        {"setclassnamespace", kmeth(m_setclassnamespace), KIV_A_SYM},
        {"dependency", kmeth(m_dependency), KIV_A_GIMME},
        {"filename", kmeth(m_filename), KIV_A_CANT},
        {"deleteobj", kmeth(m_deleteobj), KIV_A_CANT},
        {"frontcoll", kmeth(m_frontcoll), KIV_A_CANT},
        {"setcoll", kmeth(m_setcoll), KIV_A_CANT},
        {"appendtodictionary", kmeth(patcher_m_appendtodictionary), KIV_A_CANT},
        {"iterate", kmeth(m_iterate), KIV_A_CANT},
        {"traverse", kmeth(m_traverse), KIV_A_CANT},
        {"traverseunique", kmeth(m_traverseunique), KIV_A_CANT},
        {"getfreed", kmeth(m_getfreed), KIV_A_CANT},
        {"vis", kmeth(m_vis), KIV_A_CANT},
        {"front", kmeth(m_vis), 0},
        {"window", kmeth(m_window), KIV_A_GIMME},
        {"script", kmeth(m_script), KIV_A_GIMME},
        {"savewindow", kmeth(m_savewindow), KIV_A_CANT},
        {"topmost", kmeth(m_topmost), KIV_A_CANT},
        {"getassoc", kmeth(m_getassoc), KIV_A_CANT},
        {"getplugdevice", kmeth(m_getplugdevice), KIV_A_CANT},
        {"gethub", kmeth(m_gethub), KIV_A_CANT},
        {"pupdate", kmeth(m_pupdate), KIV_A_CANT},
        {"setassoc", kmeth(m_setassoc), KIV_A_CANT},
        {"patchernotify", kmeth(m_patchernotify), KIV_A_CANT},
        {"getnamedbox", kmeth(m_getnamedbox), KIV_A_CANT},
        {"getdependencylist", kmeth(m_getdependencylist), KIV_A_CANT},
        {"baglines", kmeth(m_baglines), KIV_A_CANT},
        {"restorelines", kmeth(m_restorelines), KIV_A_CANT},
        {"getoverriddenprototype", kmeth(m_getoverriddenprototype), KIV_A_CANT},
        {"embedproject", kmeth(m_embedproject), KIV_A_CANT},
    };
    for (const Method &m : methods)
        class_addmethod(c, m.fn, m.name, m.code, 0);
    class_sticky_clear(c, S("sticky_method"), S("undocumented"));

    // On failure the class is freed and g_class stays null, so patcher_cast keeps refusing and a
    // later call can try again.
    if (kiv_err e = class_register(S("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    // Set only now, so no code sees a class that is still lacking methods. The id table is then
    // made ahead of the first patcher.
    g_class = c;
    idtable();
    return 0;
}
